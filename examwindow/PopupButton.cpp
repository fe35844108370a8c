/*
 * Draws and drives the exam window's review button: a tool button with a drop arrow painted over
 * it that opens its menu above itself, plus the accessibility interface a screen reader sees for
 * it. Free functions work out the shown caption, the menu position and the arrow rows, so painting
 * and opening only apply them. Mouse presses, the listed keys and the accessible actions all go
 * through OpenMenu, which runs the menu modally and then emits clicked.
 */
#include "examwindow/PopupButton.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

QString CaptionWithoutAccelerator(const QString& caption)
{
    // Example: "R&eview & Go" loses its first "&" and becomes "Review & Go", and the doubling
    // below turns it into "Review && Go", which the button draws as "Review & Go".
    QString shown = caption;
    const qsizetype marker = shown.indexOf(u'&');
    if (marker >= 0)
        shown.remove(marker, 1);
    // Any "&" left is shown as itself rather than marking a letter.
    return shown.replace(u'&', QStringLiteral("&&"));
}

QPoint PopupMenuTopLeft(QPoint buttonTopLeft, int itemCount)
{
    // Example: a menu of three items opens 66 pixels above the button's top-left corner, and its
    // left edge stays at the button's left edge.
    return buttonTopLeft - QPoint(0, 20 * itemCount + 6);
}

std::vector<TArrowLine> PopupArrowLines(QSize buttonSize, int arrowWidth)
{
    const int areaLeft = buttonSize.width() - arrowWidth;
    const int areaRight = buttonSize.width() - 2;
    const int areaTop = 2;
    const int areaBottom = buttonSize.height() - 2;
    const int halfWidth = (areaRight - areaLeft) / 2;
    const int halfHeight = (areaBottom - areaTop) / 2;
    const int quarter = halfWidth / 2;
    std::vector<TArrowLine> lines;
    // Each pass moves the row one pixel down and narrows it by one pixel on each side; a 75 by 25
    // button with width 13 gives 61 to 68 at y 12, then 62 to 67, 63 to 66 and 64 to 65 at y 15,
    // and the fifth pass stops.
    for (int k = 0;; ++k) {
        const int left = areaLeft + quarter - 3 + k;
        const int right = areaRight - quarter - 3 - k;
        if (left >= right + 1)
            break;
        // A row where left meets right would be empty, since Right is excluded, so it is skipped
        // and the next pass ends the loop.
        if (left < right)
            lines.push_back({ areaBottom - (quarter + halfHeight) + 1 + k, left, right });
    }
    return lines;
}

class TPopupButtonAccessible : public QAccessibleWidget
{
public:
    explicit TPopupButtonAccessible(TPopupButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu)
    {
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Button()->text();
        return QAccessibleWidget::text(type);
    }

    int childCount() const override { return Button()->FPopupMenu ? 1 : 0; }

    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && Button()->FPopupMenu ? QAccessible::queryAccessibleInterface(Button()->FPopupMenu)
                                                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && Button()->FPopupMenu && child->object() == Button()->FPopupMenu ? 0 : -1;
    }

    QStringList actionNames() const override { return { showMenuAction(), pressAction() }; }

    void doAction(const QString& name) override
    {
        if (!Button()->isEnabled())
            return;
        // Both actions open the menu without the pressed look, because nothing holds the button
        // down.
        if (name == showMenuAction() || name == pressAction())
            Button()->OpenMenu(false);
    }

private:
    TPopupButton* Button() const { return static_cast<TPopupButton*>(widget()); }
};

namespace {

QAccessibleInterface* PopupButtonAccessibleFactory(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<TPopupButton*>(object))
        return new TPopupButtonAccessible(button);
    return nullptr;
}

} // namespace

TPopupButton::TPopupButton(QWidget* parent)
    : QToolButton(parent)
{
    // The static's initializer runs only once, so the factory is installed once however many
    // buttons are built.
    static const bool accessible = (QAccessible::installFactory(PopupButtonAccessibleFactory), true);
    Q_UNUSED(accessible);
    setGeometry(0, 0, 75, 25);
    // Only the menu opens from this button.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void TPopupButton::SetArrowWidth(int value)
{
    if (FArrowWidth == value)
        return;
    FArrowWidth = value;
    update();
}

void TPopupButton::SetCaption(const QString& value)
{
    FAmpersandCaption = value;
    setText(CaptionWithoutAccelerator(value));
}

void TPopupButton::mousePressEvent(QMouseEvent* event)
{
    if (!FPopupMenu) {
        QToolButton::mousePressEvent(event);
        return;
    }
    event->accept();
    // Any mouse button opens the menu, but only the left one shows the button pressed while the
    // menu is open.
    OpenMenu(event->button() == Qt::LeftButton);
}

void TPopupButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (!FPopupMenu || event->isAutoRepeat() || event->modifiers() != Qt::NoModifier
        || (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Down)) {
        QToolButton::keyPressEvent(event);
        return;
    }
    event->accept();
    OpenMenu(true);
}

void TPopupButton::OpenMenu(bool pressed)
{
    if (!FPopupMenu)
        return;
    if (pressed) {
        setDown(true);
        // The button is painted at once, before exec's modal loop starts.
        repaint();
    }
    const QPointer<TPopupButton> self(this);
    FPopupMenu->exec(PopupMenuTopLeft(mapToGlobal(QPoint(0, 0)), int(FPopupMenu->actions().size())));
    // The button can be destroyed while the menu runs, for instance by a chosen action, and the
    // guard keeps the code after the menu off a dead object.
    if (!self)
        return;
    // The menu's loop took the real release, so the release runs here.
    setDown(false);
    update();
    Q_EMIT clicked();
}

void TPopupButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setPen(isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Dark));
    for (const TArrowLine& line : PopupArrowLines(size(), FArrowWidth))
        painter.drawLine(line.Left, line.Y, line.Right - 1, line.Y);
}
