#pragma once

#include "foundation/QorUIStateForm.h"
#include "platform/RegistryStore.h"
#include "update/UpdateChecker.h"

#include <QPixmap>
#include <QRect>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QUrl;

// The update check of this program: it shows itself as "Qor Client".
class TClientUpdateChecker : public TUpdateChecker
{
protected:
    QString GetDisplayName() const override { return QStringLiteral("Qor Client"); }
};

// Product, build, version, component, address (normal or debug, as the
// registry says) and program name of this program.
void SetUpClientUpdateChecker(TClientUpdateChecker& AChecker, const TRegistryStore& ARegistry = TRegistryStore());

// Runs the update check; once the updater has started, closes AMainWindow,
// which ends the program. An updater that does not start leaves the program
// running after an error box. APrepare, when given, adjusts the checker first.
void RunClientUpdateCheck(QWidget* AMainWindow, const std::function<void(TClientUpdateChecker&)>& APrepare = {});

// Where the About box puts what follows the notice, from the client width,
// the notice's left and the bottom of the e-mail caption (in the panel), the
// notice's height for a width, the panel's top, the OK button's height, the
// web caption's left and the widths of the two captions.
struct TAboutLayoutInput
{
    int ClientWidth = 0;
    int NoticeLeft = 0;
    int EmailCaptionBottom = 0;
    std::function<int(int)> NoticeHeightForWidth;
    int PanelTop = 0;
    int OKHeight = 0;
    int WebCaptionLeft = 0;
    int WebCaptionWidth = 0;
    int EmailCaptionWidth = 0;
};
struct TAboutLayout
{
    QRect Notice;
    int PanelHeight = 0;
    int OKTop = 0;
    int ClientHeight = 0;
    int CheckForUpdateTop = 0;
    int LinkLeft = 0;
};
TAboutLayout LayOutAboutForm(const TAboutLayoutInput& AInput);

// Opens an address with the desktop; false when nothing could open it.
using TURLOpener = std::function<bool(const QUrl& AURL)>;

// The program's name and version, the maker's web and e-mail links, the
// notice, and the way to the update check.
class TAboutForm : public TQorUIStateForm
{
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);

    void SetURLOpener(TURLOpener AOpener) { FURLOpener = std::move(AOpener); }
    // Adjusts the checker of Check for Update before it runs.
    void SetUpdateCheckPreparation(std::function<void(TClientUpdateChecker&)> APrepare)
    {
        FPrepareUpdateCheck = std::move(APrepare);
    }

    void WebLinkStaticText1Click();
    void EmailLinkStaticText1Click();
    void mnuCheckForUpdateClick();

    QFrame* AboutPanel = nullptr;
    QFrame* TopPanel = nullptr;
    QLabel* LogoImage = nullptr;
    QLabel* AppNameStaticText = nullptr;
    QLabel* WebStaticText = nullptr;
    QLabel* WebLinkStaticText = nullptr;
    QLabel* EmailStaticText = nullptr;
    QLabel* EmailLinkStaticText = nullptr;
    QLabel* WarningStaticText = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* mnuCheckForUpdate = nullptr;

protected:
    void AfterLocalize() override { SetAboutTexts(); }
    void showEvent(QShowEvent* event) override;

private:
    void SetAboutTexts();
    void FitButtonsToCaptions();
    void FormShow();

    TURLOpener FURLOpener;
    std::function<void(TClientUpdateChecker&)> FPrepareUpdateCheck;
};

// The banner's logo, drawn for the box.
QPixmap AboutLogoPicture();
