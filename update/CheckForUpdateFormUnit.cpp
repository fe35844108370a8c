/*
 * Builds the update-check dialog in code: a fixed-size window whose stacked widget holds six
 * pages, each with labels and buttons at fixed pixel positions. The checker switches pages through
 * the Show methods, and each button ends the dialog through done with mrOk, mrCancel or mrRetry.
 * done first cancels the transfer the current page waits on, then stops the loader animation.
 * Captions are set again on every localization, after which buttons widen leftwards for their
 * captions. Labels are resized whenever their text changes, because every position is absolute.
 */
#include "CheckForUpdateFormUnit.h"

#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"
#include "update/QorVersionUtils.h"
#include "update/SoftwareUpdater.h"

#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>

#include <algorithm>

namespace {

constexpr QSize kClientSize(369, 173);
constexpr QSize kButtonSize(75, 23);
constexpr QPoint kButtonPos(275, 129);
// Update Now ends at 194 + 75 = 269, leaving a 6-pixel gap before Cancel at 275.
constexpr QPoint kUpdateNowPos(194, 129);
// Retry ends at 191 + 75 = 266, leaving 9 pixels before Cancel.
constexpr QPoint kRetryPos(191, 129);
// German and French captions have Update Now 5 pixels before Cancel.
constexpr int kTranslatedUpdateNowLeft = 275 - 5 - 75;

// Language indexes that change the layout; index 0, which CurrentLanguageIndex returns without a
// store, matches neither.
enum TLanguageIndex { liGerman = 1, liFrench = 2 };

QWidget* AddPage(QStackedWidget* pages, const char* name)
{
    auto* page = new QWidget(pages);
    page->setObjectName(QLatin1String(name));
    pages->addWidget(page);
    return page;
}

QLabel* AddLabel(QWidget* page, const char* name, QPoint pos, bool wordWrap)
{
    auto* label = new QLabel(page);
    label->setObjectName(QLatin1String(name));
    label->move(pos);
    label->setWordWrap(wordWrap);
    // Top-left alignment keeps the first line of text at the label's position whatever height the
    // label is given.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* AddButton(QWidget* page, const char* name, const QString& text, QPoint pos = kButtonPos)
{
    auto* button = new QPushButton(text, page);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(QRect(pos, kButtonSize));
    // With auto-default off, focus alone does not make a button the default; only the buttons
    // given setDefault answer Enter.
    button->setAutoDefault(false);
    return button;
}

// A single-line label sized to its text.
void SetAutoSizeText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

// A word-wrapped label as wide as given and as tall as its text needs.
void SetWrappedText(QLabel* label, const QString& text, int width)
{
    label->setText(text);
    // heightForWidth gives the height that word wrap needs at that width, so a longer text pushes
    // the label's bottom down, not its right edge.
    label->resize(width, label->heightForWidth(width));
}

int CurrentLanguageIndex()
{
    // Without a localization store the form uses the layout of index 0, the one that matches
    // neither liGerman nor liFrench.
    return ClientLocalizationStore ? ClientLocalizationStore->GetCurrentLanguageIndexWithOutAuto() : 0;
}

} // namespace

TCheckForUpdateForm::TCheckForUpdateForm(QWidget* parent)
    : TQorUIStateForm(parent)
    , FLoaderAnimGifImage(new QMovie(QStringLiteral(":/update/LOADER"), QByteArray("GIF"), this))
{
    setObjectName(QStringLiteral("CheckForUpdateForm"));
    setWindowTitle(QStringLiteral("Software Updater"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    // The fixed size is set first so that rect() below is already 369 by 173 and the stacked
    // widget covers the whole window.
    setFixedSize(kClientSize);

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(rect());

    CheckForUpdateTabSheet = AddPage(PageControl, "CheckForUpdateTabSheet");
    AnimImage = AddLabel(CheckForUpdateTabSheet, "AnimImage", QPoint(16, 12), false);
    StatusLabel = AddLabel(CheckForUpdateTabSheet, "StatusLabel", QPoint(135, 19), true);
    StatusLabel->resize(215, 82);
    CancelButton = AddButton(CheckForUpdateTabSheet, "CancelButton", QStringLiteral("&Cancel"));
    CancelButton->setDefault(true);
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        CancelCheckForUpdate();
        done(mrCancel);
    });

    NoUpdatesAvaibleTabSheet = AddPage(PageControl, "NoUpdatesAvaibleTabSheet");
    NoUpdateLabel = AddLabel(NoUpdatesAvaibleTabSheet, "NoUpdateLabel", QPoint(16, 10), true);
    NoUpdatesAvaibleCloseButton
        = AddButton(NoUpdatesAvaibleTabSheet, "NoUpdatesAvaibleCloseButton", QStringLiteral("Close"));
    connect(NoUpdatesAvaibleCloseButton, &QPushButton::clicked, this, [this] { done(mrCancel); });

    AskForUpdateTabSheet = AddPage(PageControl, "AskForUpdateTabSheet");
    NewVersionLabel = AddLabel(AskForUpdateTabSheet, "NewVersionLabel", QPoint(16, 10), false);
    YourVersionLabel = AddLabel(AskForUpdateTabSheet, "YourVersionLabel", QPoint(16, 35), false);
    LatestVersionLabel = AddLabel(AskForUpdateTabSheet, "LatestVersionLabel", QPoint(16, 60), false);
    UpdateNowLabel = AddLabel(AskForUpdateTabSheet, "UpdateNowLabel", QPoint(16, 90), false);
    AskForUpdateCancelButton = AddButton(AskForUpdateTabSheet, "AskForUpdateCancelButton", QStringLiteral("&Cancel"));
    connect(AskForUpdateCancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    UpdateNowButton = AddButton(AskForUpdateTabSheet, "UpdateNowButton", QStringLiteral("&Update Now"), kUpdateNowPos);
    UpdateNowButton->setDefault(true);
    connect(UpdateNowButton, &QPushButton::clicked, this, [this] { done(mrOk); });

    ErrorMsgTabSheet = AddPage(PageControl, "ErrorMsgTabSheet");
    ErrorMsgLabel = AddLabel(ErrorMsgTabSheet, "ErrorMsgLabel", QPoint(16, 10), true);
    CloseButton = AddButton(ErrorMsgTabSheet, "CloseButton", QStringLiteral("Close"));
    connect(CloseButton, &QPushButton::clicked, this, [this] { done(mrCancel); });

    DownloadUpdaterTabSheet = AddPage(PageControl, "DownloadUpdaterTabSheet");
    DownloadingProgressLabel = AddLabel(DownloadUpdaterTabSheet, "DownloadingProgressLabel", QPoint(10, 11), false);
    ProgressBar = new QProgressBar(DownloadUpdaterTabSheet);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(10, 46, 340, 16);
    ProgressBar->setTextVisible(false);
    CancelDownloadUpdaterButton
        = AddButton(DownloadUpdaterTabSheet, "CancelDownloadUpdaterButton", QStringLiteral("&Cancel"));
    connect(CancelDownloadUpdaterButton, &QPushButton::clicked, this, [this] {
        CancelDownloadUpdater();
        done(mrCancel);
    });

    ErrorDownloadingUpdaterTabSheet = AddPage(PageControl, "ErrorDownloadingUpdaterTabSheet");
    ErrorDownloadingMsgLabel
        = AddLabel(ErrorDownloadingUpdaterTabSheet, "ErrorDownloadingMsgLabel", QPoint(16, 10), true);
    CancelDownloadButton = AddButton(ErrorDownloadingUpdaterTabSheet, "CancelDownloadButton", QStringLiteral("&Cancel"));
    connect(CancelDownloadButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    OKDownloadButton
        = AddButton(ErrorDownloadingUpdaterTabSheet, "OKDownloadButton", QStringLiteral("&Retry"), kRetryPos);
    OKDownloadButton->setDefault(true);
    connect(OKDownloadButton, &QPushButton::clicked, this, [this] { done(mrRetry); });

    PageControl->setCurrentWidget(CheckForUpdateTabSheet);
    // Frame 0 is loaded so that currentPixmap has a size to fit the label to; the movie itself
    // only starts in showEvent.
    AnimImage->setMovie(FLoaderAnimGifImage);
    FLoaderAnimGifImage->jumpToFrame(0);
    AnimImage->resize(FLoaderAnimGifImage->currentPixmap().size());
}

TCheckForUpdateForm::~TCheckForUpdateForm() = default;

void TCheckForUpdateForm::Localization()
{
    setWindowTitle(LocalizedString(QStringLiteral("UPDATER_CAPTION")));
    SetAutoSizeText(UpdateNowLabel, LocalizedString(QStringLiteral("DOWNLOAD_NOW")));
    SetAutoSizeText(DownloadingProgressLabel, LocalizedString(QStringLiteral("DOWNLOAD_UPDATE_PROGRAM")));
    const QString cancel = LocalizedString(QStringLiteral("CancelButton"));
    for (QPushButton* button : { AskForUpdateCancelButton, CancelDownloadUpdaterButton, CancelDownloadButton })
        button->setText(cancel);
    // The no-updates Close button copies CloseButton's caption, so both Close captions stay the
    // same.
    NoUpdatesAvaibleCloseButton->setText(CloseButton->text());
    OKDownloadButton->setText(LocalizedString(QStringLiteral("RetryButton")));
    // Button widths depend on the captions just set, so they are fitted again after every change
    // of text.
    FitButtonsToCaptions();
}

void TCheckForUpdateForm::FitButtonsToCaptions()
{
    // Buttons keep their right edges and grow leftwards for longer captions;
    // a button before another keeps its gap.
    const int width = kButtonSize.width();
    // Each entry gives a button, its designed left edge and its designed width; with one button
    // per row, each keeps its right edge at 275 + 75 = 350.
    for (QPushButton* button : { CancelButton, NoUpdatesAvaibleCloseButton, CloseButton, CancelDownloadUpdaterButton })
        FitRightAlignedButtonRow({ { button, kButtonPos.x(), width } });
    const int language = CurrentLanguageIndex();
    // In German and French, Update Now starts at 195 and ends at 270, 5 pixels before Cancel; in
    // every other language it starts at 194.
    const int updateNowLeft
        = language == liGerman || language == liFrench ? kTranslatedUpdateNowLeft : kUpdateNowPos.x();
    FitRightAlignedButtonRow(
        { { UpdateNowButton, updateNowLeft, width }, { AskForUpdateCancelButton, kButtonPos.x(), width } });
    FitRightAlignedButtonRow(
        { { OKDownloadButton, kRetryPos.x(), width }, { CancelDownloadButton, kButtonPos.x(), width } });
}

void TCheckForUpdateForm::showEvent(QShowEvent* event)
{
    // Only non-spontaneous show events, the ones raised by showing the form from the program,
    // rebuild the texts; a window-system re-show such as restoring from minimized does not.
    if (!event->spontaneous())
        CatchAndShowError(this, [this] { FormShow(); });
    TQorUIStateForm::showEvent(event);
    // The animation restarts on every show, spontaneous ones included; done is what stops it.
    FLoaderAnimGifImage->start();
}

void TCheckForUpdateForm::FormShow()
{
    FitButtonsToCaptions();
    // The width leaves a 16-pixel margin on each side: 369 - 16 - 16 = 337.
    SetWrappedText(NoUpdateLabel, Format(LocalizedString(QStringLiteral("NO_UPDATE_AVAIBLE")), { FProductName }),
        width() - NoUpdateLabel->x() - 16);
    // StatusLabel keeps the 215 by 82 size set in the constructor and wraps inside it, so it is
    // not resized here.
    StatusLabel->setText(LocalizedString(QStringLiteral("CHECK_FOR_UPDATE")) + u' ' + FProductName + QStringLiteral("..."));
    SetAutoSizeText(NewVersionLabel, Format(LocalizedString(QStringLiteral("NEW_VERSION_AVAIBLE")), { FProductName }));
}

void TCheckForUpdateForm::ShowErrorForm(const QString& AErrorString)
{
    // Same margins as the no-update text: 369 - 16 - 16 = 337 pixels.
    SetWrappedText(ErrorMsgLabel, AErrorString, width() - ErrorMsgLabel->x() - 16);
    PageControl->setCurrentWidget(ErrorMsgTabSheet);
}

void TCheckForUpdateForm::ShowNoUpdateAvaibleForm()
{
    PageControl->setCurrentWidget(NoUpdatesAvaibleTabSheet);
}

void TCheckForUpdateForm::ShowAskToUpdateForm(const QString& ANewVersion, const QString& AOldVersion)
{
    SetAutoSizeText(LatestVersionLabel,
        LocalizedString(QStringLiteral("LATEST_VERSION")) + u' ' + FormatVersionString(ANewVersion));
    SetAutoSizeText(YourVersionLabel,
        LocalizedString(QStringLiteral("YOUR_VERSION")) + u' ' + FormatVersionString(AOldVersion));
    PageControl->setCurrentWidget(AskForUpdateTabSheet);
    // In French the new-version text is wrapped to 369 - 16 - 5 = 348 pixels, and the two version
    // lines move down below it: your version 21 pixels below its bottom, the latest version 5
    // pixels below that. Each position is computed from the label above it, so calling this again
    // gives the same layout.
    if (CurrentLanguageIndex() == liFrench) {
        NewVersionLabel->setWordWrap(true);
        SetWrappedText(NewVersionLabel, NewVersionLabel->text(), width() - NewVersionLabel->x() - 5);
        YourVersionLabel->move(YourVersionLabel->x(), NewVersionLabel->y() + NewVersionLabel->height() + 21);
        LatestVersionLabel->move(LatestVersionLabel->x(), YourVersionLabel->y() + YourVersionLabel->height() + 5);
    }
}

void TCheckForUpdateForm::ShowDownloadUpdaterForm()
{
    SetAutoSizeText(DownloadingProgressLabel, LocalizedString(QStringLiteral("DOWNLOAD_UPDATE_PROGRAM")));
    PageControl->setCurrentWidget(DownloadUpdaterTabSheet);
}

void TCheckForUpdateForm::ShowDownloadingErrorForm()
{
    SetWrappedText(ErrorDownloadingMsgLabel,
        Format(LocalizedString(QStringLiteral("DOWNLOADING_ERROR")), { FUpdaterFile ? FUpdaterFile->Name() : QString() }),
        width() - 30);
    PageControl->setCurrentWidget(ErrorDownloadingUpdaterTabSheet);
}

void TCheckForUpdateForm::OnUpdaterDownloading(THTTPDownloader*, TWorkMode, int32_t AWorkCount)
{
    // The count is clamped to the bar's own range; a count past the maximum shows a full bar, not
    // an ignored value.
    ProgressBar->setValue(std::clamp(AWorkCount, ProgressBar->minimum(), ProgressBar->maximum()));
}

void TCheckForUpdateForm::CancelCheckForUpdate()
{
    // Without a downloader link there is no check to stop, and the status text stays as it is.
    if (!FHTTPDownloaderLink)
        return;
    StatusLabel->setText(LocalizedString(QStringLiteral("CANCELING_CAPTION")));
    // repaint draws the cancelling caption at once, before Stop is called, without waiting for the
    // event loop.
    StatusLabel->repaint();
    FHTTPDownloaderLink->Stop();
}

void TCheckForUpdateForm::CancelDownloadUpdater()
{
    SetAutoSizeText(DownloadingProgressLabel, LocalizedString(QStringLiteral("CANCELING_DOWNLOAD")));
    DownloadingProgressLabel->repaint();
    if (FUpdaterFile)
        FUpdaterFile->StopDownloading();
}

void TCheckForUpdateForm::FormClose()
{
    // Only the checking and downloading pages have a transfer in progress; the other pages close
    // as they are.
    if (PageControl->currentWidget() == DownloadUpdaterTabSheet)
        CancelDownloadUpdater();
    else if (PageControl->currentWidget() == CheckForUpdateTabSheet)
        CancelCheckForUpdate();
}

void TCheckForUpdateForm::done(int result)
{
    // Every way of closing passes through here, reject included, so the transfer is stopped before
    // the dialog returns its result.
    FormClose();
    FLoaderAnimGifImage->stop();
    TQorUIStateForm::done(result);
}

void TCheckForUpdateForm::reject()
{
    // Escape and the window's close button end up here, so they take the same cancelling path as
    // the Cancel buttons.
    done(mrCancel);
}
