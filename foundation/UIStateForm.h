#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QProxyStyle>

// Keyboard cues: focus rectangles and accelerator underlines stay hidden
// until the user reaches for the keyboard, as desktop users expect.
enum class TFormKind { Dialog, MainWindow };
enum class TCueTrigger { Shown, Tab, Arrow, Alt };

struct TKeyboardCues
{
    bool FocusVisible = false;
    bool AcceleratorsVisible = false;
    friend bool operator==(const TKeyboardCues&, const TKeyboardCues&) = default;
};

// Dialogs show the focus on Tab and arrows, main windows on Tab only; Alt
// shows both cues; showing a window hides both.
TKeyboardCues NextKeyboardCues(TFormKind kind, TKeyboardCues cues, TCueTrigger trigger);

// Whether the widget moves within itself on arrow keys (edits, lists and
// other scrolling views, combo boxes, sliders, tab bars). Only when the
// focus is on none of these does an arrow move the focus for the dialog and
// so count as a keyboard cue.
bool TakesArrowKeys(const QWidget* widget);

// Applies each window's accelerator cue to the underlines the style draws.
// Installed once for the application.
class TKeyboardCueStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// The window's cues as they stand now.
TKeyboardCues KeyboardCuesOf(const QWidget* window);

// The form font every window takes: the system's message font.
void SetSystemMessageFont(QWidget* form);

// Base of the program's dialogs.
class TUIStateForm : public QDialog
{
    Q_OBJECT

public:
    explicit TUIStateForm(QWidget* parent = nullptr);
};

// Base of the program's main windows.
class TUIStateMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TUIStateMainForm(QWidget* parent = nullptr);
};
