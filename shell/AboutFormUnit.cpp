/*
 * Builds the About dialog and the update check it can start. The constructor places the controls
 * at designed positions. SetAboutTexts fills in the captions and fonts. Each application-made show
 * then runs FormShow, which measures the labels and the notice and, through LayOutAboutForm, moves
 * the notice, panel, buttons and links and sets the dialog's height. Link and button clicks go
 * through CatchAndShowError. Check for Update closes the dialog first and then runs
 * RunClientUpdateCheck against the parent window.
 */
#include "AboutFormUnit.h"

#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"
#include "shell/MainFormUnit.h"
#include "update/QorVersionUtils.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>

namespace {

// The designed client size. FormShow keeps the width and replaces the height.
constexpr QSize kClientSize(410, 311);
constexpr QColor kTopPanelColor(135, 176, 220);
constexpr QSize kLogoSize(213, 29);
// The buttons as designed: their narrowest, widened for longer captions.
constexpr QRect kOKButtonRect(323, 281, 75, 23);
constexpr QRect kCheckForUpdateRect(8, 280, 150, 23);
constexpr int32_t kProductBuild = 1030;
const QString kProgramTitle = QStringLiteral("Qor Client");
const QString kWebAddress = QStringLiteral("www.qor-testing.example");
const QString kSupportAddress = QStringLiteral("support@qor-testing.example");

// A caption that acts on a click of the left button.
class TLinkLabel : public QLabel
{
public:
    // The cursor marks the caption as clickable.
    TLinkLabel(QWidget* parent, std::function<void()> onClick)
        : QLabel(parent)
        , FOnClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        // The callback fires only when the left button is released inside the label, so pressing
        // and dragging off cancels.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            FOnClick();
    }

private:
    std::function<void()> FOnClick;
};

QLabel* AddLabel(QWidget* parent, const char* name, QPoint pos, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(pos);
    // Sizes the label to its text, so later reads of its width and height match the caption.
    label->adjustSize();
    return label;
}

} // namespace

void SetUpClientUpdateChecker(TClientUpdateChecker& AChecker, const TRegistryStore& ARegistry)
{
    AChecker.SetProductName(kProductFolderName);
    AChecker.SetProductBuild(kProductBuild);
    AChecker.SetProductVersion(ProgramVersion());
    AChecker.SetComponent(kProgramTitle);
    AChecker.SetUpdateInfoURL(UpdateInfoAddress(TUpdateChecker::DebugUpdateMode(ARegistry)));
    // Only the file name of the running executable is passed, without its directory.
    AChecker.SetProgramName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void RunClientUpdateCheck(QWidget* AMainWindow, const std::function<void(TClientUpdateChecker&)>& APrepare)
{
    TClientUpdateChecker checker;
    SetUpClientUpdateChecker(checker);
    // The hook runs after the defaults are set, so it can override any of them.
    if (APrepare)
        APrepare(checker);
    // Returns quietly whenever CheckForUpdate reports false.
    if (!checker.CheckForUpdate())
        return;
    // When the update program starts, the main window is closed; when it fails to start, its
    // failure text is shown as an error.
    if (checker.RunUpdateProgram()) {
        if (AMainWindow)
            AMainWindow->close();
        return;
    }
    ShowError(AMainWindow, checker.StartFailure());
}

// Stacks the dialog from the e-mail caption downward. For example, width 410 and caption bottom
// 124 with notice left 14 and height 40 give a notice at y 129, 390 wide. The panel is then 184
// high, OK sits at -2+184+10 = 192, and with a 23-high button the client is 225. Caption widths 30
// and 42 at left 14 put the links at 61.
TAboutLayout LayOutAboutForm(const TAboutLayoutInput& AInput)
{
    TAboutLayout layout;
    const int noticeWidth = AInput.ClientWidth - 20;
    layout.Notice = QRect(AInput.NoticeLeft, AInput.EmailCaptionBottom + 5, noticeWidth,
        AInput.NoticeHeightForWidth ? AInput.NoticeHeightForWidth(noticeWidth) : 0);
    layout.PanelHeight = layout.Notice.y() + layout.Notice.height() + 15;
    layout.OKTop = AInput.PanelTop + layout.PanelHeight + 10;
    layout.ClientHeight = layout.OKTop + AInput.OKHeight + 10;
    layout.CheckForUpdateTop = layout.OKTop;
    layout.LinkLeft = std::max(AInput.WebCaptionWidth, AInput.EmailCaptionWidth) + AInput.WebCaptionLeft + 5;
    return layout;
}

QPixmap AboutLogoPicture()
{
    // Drawn on a transparent pixmap: a white disc with a coloured disc inside and a white bar,
    // then bold white text from x 32, centred vertically.
    QPixmap picture(kLogoSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(QRect(2, 3, 23, 23));
    painter.setBrush(kTopPanelColor);
    painter.drawEllipse(QRect(8, 9, 11, 11));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawRect(QRect(17, 19, 9, 4));
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(QRect(32, 0, kLogoSize.width() - 32, kLogoSize.height()), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Qor Testing System"));
    return picture;
}

TAboutForm::TAboutForm(QWidget* parent)
    : TQorUIStateForm(parent)
    , FURLOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    // The icon is the square emblem at the logo's left edge.
    setWindowIcon(QIcon(AboutLogoPicture().copy(0, 0, 29, 29)));
    setFixedSize(kClientSize);

    AboutPanel = new QFrame(this);
    AboutPanel->setObjectName(QStringLiteral("AboutPanel"));
    AboutPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Offset by -2 so the raised edge lies just outside the left and top of the client area.
    AboutPanel->setGeometry(-2, -2, 415, 267);

    TopPanel = new QFrame(AboutPanel);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setGeometry(0, 0, AboutPanel->width(), 40);
    TopPanel->setAutoFillBackground(true);
    QPalette banner = TopPanel->palette();
    banner.setColor(QPalette::Window, kTopPanelColor);
    TopPanel->setPalette(banner);
    LogoImage = new QLabel(TopPanel);
    LogoImage->setObjectName(QStringLiteral("LogoImage"));
    LogoImage->setGeometry(QRect(QPoint(193, 6), kLogoSize));
    LogoImage->setPixmap(AboutLogoPicture());

    AppNameStaticText = AddLabel(AboutPanel, "AppNameStaticText", QPoint(14, 48), kProgramTitle);
    WebStaticText = AddLabel(AboutPanel, "WebStaticText", QPoint(14, 88), QStringLiteral("Web:"));
    WebLinkStaticText = new TLinkLabel(AboutPanel, [this] { CatchAndShowError(this, [this] { WebLinkStaticText1Click(); }); });
    WebLinkStaticText->setObjectName(QStringLiteral("WebLinkStaticText"));
    WebLinkStaticText->move(61, 88);
    EmailStaticText = AddLabel(AboutPanel, "EmailStaticText", QPoint(14, 108), QStringLiteral("E-mail:"));
    EmailLinkStaticText
        = new TLinkLabel(AboutPanel, [this] { CatchAndShowError(this, [this] { EmailLinkStaticText1Click(); }); });
    EmailLinkStaticText->setObjectName(QStringLiteral("EmailLinkStaticText"));
    EmailLinkStaticText->move(61, 108);
    WarningStaticText = new QLabel(AboutPanel);
    WarningStaticText->setObjectName(QStringLiteral("WarningStaticText"));
    WarningStaticText->setGeometry(14, 202, 400, 40);
    WarningStaticText->setWordWrap(true);
    WarningStaticText->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(kOKButtonRect);
    // OK is the default button and Check for Update has auto-default off, so Enter always means
    // OK.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    mnuCheckForUpdate = new QPushButton(QStringLiteral("Check for &Update..."), this);
    mnuCheckForUpdate->setObjectName(QStringLiteral("mnuCheckForUpdate"));
    mnuCheckForUpdate->setGeometry(kCheckForUpdateRect);
    mnuCheckForUpdate->setAutoDefault(false);
    connect(mnuCheckForUpdate, &QPushButton::clicked, this,
        [this] { CatchAndShowError(this, [this] { mnuCheckForUpdateClick(); }); });
    OKButton->setFocus();
}

void TAboutForm::SetAboutTexts()
{
    QFont bold = AppNameStaticText->font();
    bold.setBold(true);
    AppNameStaticText->setFont(bold);
    for (QLabel* link : { WebLinkStaticText, EmailLinkStaticText }) {
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
        QPalette colours = link->palette();
        // The links take the palette's link colour as their text colour.
        colours.setColor(QPalette::WindowText, colours.color(QPalette::Link));
        link->setPalette(colours);
    }
    AppNameStaticText->setText(
        Format(QStringLiteral("%s %s"), { kProgramTitle, FormatVersionString(ProgramVersion()) }));
    WebLinkStaticText->setText(kWebAddress);
    EmailLinkStaticText->setText(kSupportAddress);
    for (QLabel* label : { AppNameStaticText, WebStaticText, WebLinkStaticText, EmailStaticText, EmailLinkStaticText })
        label->adjustSize();
    FitButtonsToCaptions();
}

void TAboutForm::FitButtonsToCaptions()
{
    // Check for Update grows from its left edge, OK from its right one.
    mnuCheckForUpdate->resize(
        ButtonWidthForCaption(mnuCheckForUpdate, kCheckForUpdateRect.width()), mnuCheckForUpdate->height());
    FitRightAlignedButtonRow({ { OKButton, kOKButtonRect.x(), kOKButtonRect.width() } });
}

void TAboutForm::showEvent(QShowEvent* event)
{
    // Spontaneous shows come from the window system, such as a restore. Only shows the application
    // makes lay the dialog out again.
    if (!event->spontaneous())
        CatchAndShowError(this, [this] { FormShow(); });
    TQorUIStateForm::showEvent(event);
}

void TAboutForm::FormShow()
{
    // The buttons are fitted first, so the OK height read below is the final one.
    FitButtonsToCaptions();
    TAboutLayoutInput input;
    input.ClientWidth = width();
    input.NoticeLeft = WarningStaticText->x();
    input.EmailCaptionBottom = EmailStaticText->y() + EmailStaticText->height();
    input.NoticeHeightForWidth = [this](int noticeWidth) { return WarningStaticText->heightForWidth(noticeWidth); };
    input.PanelTop = AboutPanel->y();
    input.OKHeight = OKButton->height();
    input.WebCaptionLeft = WebStaticText->x();
    // The caption widths are measured from their text rather than taken from the labels.
    input.WebCaptionWidth = GetTextWidthInWindow(WebStaticText->text(), this);
    input.EmailCaptionWidth = GetTextWidthInWindow(EmailStaticText->text(), this);
    const TAboutLayout layout = LayOutAboutForm(input);
    WarningStaticText->setGeometry(layout.Notice);
    AboutPanel->resize(AboutPanel->width(), layout.PanelHeight);
    OKButton->move(OKButton->x(), layout.OKTop);
    // The height comes from the layout; the width keeps the designed value.
    setFixedSize(width(), layout.ClientHeight);
    mnuCheckForUpdate->move(mnuCheckForUpdate->x(), layout.CheckForUpdateTop);
    WebLinkStaticText->move(layout.LinkLeft, WebLinkStaticText->y());
    EmailLinkStaticText->move(layout.LinkLeft, EmailLinkStaticText->y());
}

void TAboutForm::WebLinkStaticText1Click()
{
    // The address gets a scheme and a trailing slash. If nothing can open it, a localized error is
    // shown.
    if (!FURLOpener(QUrl(QStringLiteral("https://") + kWebAddress + u'/')))
        ShowError(this, LocalizedString(QStringLiteral("CANT_OPEN_INTERNET_BROWSER")));
}

void TAboutForm::EmailLinkStaticText1Click()
{
    if (!FURLOpener(QUrl(QStringLiteral("mailto:") + kSupportAddress)))
        ShowError(this, LocalizedString(QStringLiteral("MAIL_CLIENT_ERROR")));
}

void TAboutForm::mnuCheckForUpdateClick()
{
    // The dialog is hidden and finished before the check runs, so it is gone if the check closes
    // the parent window. An empty FPrepareUpdateCheck is skipped by RunClientUpdateCheck.
    hide();
    done(QDialog::Rejected);
    RunClientUpdateCheck(parentWidget(), FPrepareUpdateCheck);
}
