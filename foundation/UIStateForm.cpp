/*
 * Hides focus rectangles and accelerator underlines on each form until the user reaches for the
 * keyboard. Each form constructor sets the message font and attaches a tracker that sees its
 * window's show and activation events, plus every key press in the application that lands on a
 * widget of that window. Tab, arrow and Alt keys become triggers, NextKeyboardCues folds each one
 * into the current cues, and ApplyCues stores the result as two bits in a dynamic property on the
 * window. Focus visibility also goes to WA_KeyboardFocusChange, while underlines only follow the
 * property through TKeyboardCueStyle.
 */
#include "UIStateForm.h"

#include "foundation/Routines.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>

namespace {

// Bit 0 holds FocusVisible and bit 1 AcceleratorsVisible, so after Alt the value is 1 | 1 << 1 =
// 3.
const char* const kCuesProperty = "qorKeyboardCues";

void ApplyCues(QWidget* window, TKeyboardCues cues)
{
    window->setProperty(kCuesProperty, QVariant::fromValue(int(cues.FocusVisible) | int(cues.AcceleratorsVisible) << 1));
    window->setAttribute(Qt::WA_KeyboardFocusChange, cues.FocusVisible);
    // Focus rectangles and underlines are painted by the child widgets, so every child is
    // repainted; otherwise they keep the old look until something else repaints them.
    window->update();
    for (QWidget* child : window->findChildren<QWidget*>())
        child->update();
}

// Watches the key presses that reach any widget of its window.
class TKeyboardCueTracker : public QObject
{
public:
    TKeyboardCueTracker(QWidget* window, TFormKind kind)
        : QObject(window)
        , FWindow(window)
        , FKind(kind)
    {
        // The window filter sees Show and WindowActivate, but key presses go to the focused child,
        // so the application-wide filter is needed to see them at all.
        window->installEventFilter(this);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Showing maps to Shown, which NextKeyboardCues turns into both cues hidden.
        if (watched == FWindow && event->type() == QEvent::Show)
            Trigger(TCueTrigger::Shown);
        else if (watched == FWindow && event->type() == QEvent::WindowActivate)
            SetActiveForm(FWindow);
        else if (event->type() == QEvent::KeyPress)
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == FWindow)
                if (const std::optional<TCueTrigger> trigger = TriggerOf(static_cast<QKeyEvent*>(event)->key()))
                    if (*trigger != TCueTrigger::Arrow || !TakesArrowKeys(FWindow->focusWidget()))
                        Trigger(*trigger);
        // The base result is returned and no event is consumed, so the key still reaches its
        // widget.
        return QObject::eventFilter(watched, event);
    }

private:
    static std::optional<TCueTrigger> TriggerOf(int key)
    {
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return TCueTrigger::Tab;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down: return TCueTrigger::Arrow;
        case Qt::Key_Alt: return TCueTrigger::Alt;
        default: return std::nullopt;
        }
    }

    void Trigger(TCueTrigger trigger)
    {
        const TKeyboardCues current = KeyboardCuesOf(FWindow);
        const TKeyboardCues next = NextKeyboardCues(FKind, current, trigger);
        // Shown is applied even when nothing changes, so the property exists from the first show
        // on and the style starts reading it.
        if (next != current || trigger == TCueTrigger::Shown)
            ApplyCues(FWindow, next);
    }

    QWidget* FWindow;
    TFormKind FKind;
};

} // namespace

bool TakesArrowKeys(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractScrollArea*>(widget)
        || qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QTabBar*>(widget);
}

TKeyboardCues NextKeyboardCues(TFormKind kind, TKeyboardCues cues, TCueTrigger trigger)
{
    switch (trigger) {
    case TCueTrigger::Shown: return {};
    case TCueTrigger::Tab: cues.FocusVisible = true; break;
    // On a main window an arrow only keeps focus visible if it already was; in a dialog it turns
    // focus on.
    case TCueTrigger::Arrow: cues.FocusVisible = cues.FocusVisible || kind == TFormKind::Dialog; break;
    case TCueTrigger::Alt: cues = { true, true }; break;
    }
    return cues;
}

TKeyboardCues KeyboardCuesOf(const QWidget* window)
{
    // A window without the property gives toInt() 0, so both cues read as hidden.
    const int bits = window->property(kCuesProperty).toInt();
    return { (bits & 1) != 0, (bits & 2) != 0 };
}

int TKeyboardCueStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* returnData) const
{
    // Only windows that already carry the property are overridden; any other window keeps the base
    // style's answer.
    if (hint == SH_UnderlineShortcut && widget && widget->window()->property(kCuesProperty).isValid())
        return KeyboardCuesOf(widget->window()).AcceleratorsVisible;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void SetSystemMessageFont(QWidget* form)
{
    form->setFont(QApplication::font("QMessageBox"));
}

TUIStateForm::TUIStateForm(QWidget* parent)
    : QDialog(parent)
{
    SetSystemMessageFont(this);
    // The tracker is created with this form as its parent, so the form owns it.
    new TKeyboardCueTracker(this, TFormKind::Dialog);
}

TUIStateMainForm::TUIStateMainForm(QWidget* parent)
    : QMainWindow(parent)
{
    SetSystemMessageFont(this);
    new TKeyboardCueTracker(this, TFormKind::MainWindow);
}
