/*
 * Centres dialogs on their parent's window: CenteredDialogPosition does the arithmetic, and
 * CenterDialogOnShow applies it on every Show event through an event filter.
 */
#include "WindowPlacement.h"

#include <QEvent>
#include <QWidget>

QPoint CenteredDialogPosition(const QRect& parentGeometry, const QSize& dialogSize)
{
    // Parent at (100, 50), 800 by 600, with a dialog of 301 by 200, gives (349, 250).
    return { parentGeometry.left() + (parentGeometry.width() - dialogSize.width()) / 2,
             parentGeometry.top() + (parentGeometry.height() - dialogSize.height()) / 2 };
}

namespace {

class TCenterOnShowFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* dialog = static_cast<QWidget*>(watched);
            if (const QWidget* parent = dialog->parentWidget())
                dialog->move(CenteredDialogPosition(parent->window()->frameGeometry(), dialog->frameGeometry().size()));
        }
        // The Show event is only observed, never consumed.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void CenterDialogOnShow(QWidget* dialog)
{
    // The filter is a child of the dialog, so it is destroyed with it.
    dialog->installEventFilter(new TCenterOnShowFilter(dialog));
}
