#pragma once

#include <QString>

#include <cstdint>

class QWidget;

// Button and icon flags and answers of a message box, with the values the
// callers have always compared against.
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_YESNO = 0x04;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct TMessageBoxRequest
{
    QWidget* Owner = nullptr;
    QString Caption;
    QString Text;
    uint32_t Flags = MB_OK;
    // The buttons' texts in the program's language; an empty one leaves the
    // toolkit's own.
    QString OkText;
    QString YesText;
    QString NoText;
};

// Where every message box goes: the screen, or a test's script.
class TMessageBoxSink
{
public:
    virtual ~TMessageBoxSink() = default;
    // Shows the box modally and returns the answer (IDOK, IDYES or IDNO).
    virtual int Show(const TMessageBoxRequest& request) = 0;
};

// The installed sink; by default one that shows a real box centred on its owner.
TMessageBoxSink& MessageBoxSink();
// Installs sink (not owned) in place of the real one; nullptr restores the real one.
void SetMessageBoxSink(TMessageBoxSink* sink);
