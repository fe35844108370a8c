/*
 * Routes every message box to an installed sink or, when none is installed, to a built-in one that
 * turns a request's flags into a modal Qt box and maps the button pressed back to IDYES, IDNO or
 * IDOK.
 */
#include "MessageBoxSink.h"

#include "WindowPlacement.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

void SetButtonText(QMessageBox& box, QMessageBox::StandardButton button, const QString& text)
{
    if (!text.isEmpty())
        box.button(button)->setText(text);
}

class TScreenMessageBoxSink : public TMessageBoxSink
{
public:
    int Show(const TMessageBoxRequest& request) override
    {
        // The high nibble picks the icon: 0x10 gives Critical, 0x30 Warning, and anything else,
        // information or none, Information.
        const uint32_t icon = request.Flags & 0xF0;
        QMessageBox box(icon == MB_ICONERROR         ? QMessageBox::Critical
                            : icon == MB_ICONWARNING ? QMessageBox::Warning
                                                     : QMessageBox::Information,
                        request.Caption, request.Text, QMessageBox::NoButton, request.Owner);
        // Texts carry server messages and names, which must never be taken for markup.
        box.setTextFormat(Qt::PlainText);
        // Only MB_YESNO in the low nibble gives two buttons; every other value falls back to a
        // single Ok.
        if ((request.Flags & 0x0F) == MB_YESNO) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            SetButtonText(box, QMessageBox::Yes, request.YesText);
            SetButtonText(box, QMessageBox::No, request.NoText);
        } else {
            box.setStandardButtons(QMessageBox::Ok);
            SetButtonText(box, QMessageBox::Ok, request.OkText);
        }
        CenterDialogOnShow(&box);
        // Any result other than Yes or No reads as IDOK.
        switch (box.exec()) {
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        default: return IDOK;
        }
    }
};

TMessageBoxSink* gInstalledSink = nullptr;

} // namespace

TMessageBoxSink& MessageBoxSink()
{
    static TScreenMessageBoxSink screenSink;
    return gInstalledSink ? *gInstalledSink : screenSink;
}

void SetMessageBoxSink(TMessageBoxSink* sink)
{
    gInstalledSink = sink;
}
