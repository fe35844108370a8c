/*
 * Declares the update-check dialog and the result codes its buttons end it with. The checker sets
 * the product name, the updater file and the downloader before showing the pages that use them. It
 * switches pages with the Show methods and passes download progress to OnUpdaterDownloading. The
 * widget pointers are public so the checker can reach them; the constructor creates them all as
 * children of the form.
 */
#pragma once

#include "foundation/QorUIStateForm.h"
#include "update/HTTPDownloader.h"

#include <QString>

#include <cstdint>

class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TUpdateFile;

// The dialog's results as the update check compares them.
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
// mrRetry is given only by the Retry button of the download-error page, mrOk only by Update Now.
constexpr int mrRetry = 4;

// The one window of an update check: six pages, one shown at a time and
// switched by the checker. Every way of closing it stops the transfer its
// page waits for.
class TCheckForUpdateForm : public TQorUIStateForm
{
    Q_OBJECT

public:
    explicit TCheckForUpdateForm(QWidget* parent = nullptr);
    ~TCheckForUpdateForm() override;

    const QString& ProductName() const { return FProductName; }
    void SetProductName(const QString& AValue) { FProductName = AValue; }
    // The form does not own the file; with null, the download error shows an empty name and
    // cancelling a download sends no stop.
    void SetUpdaterFile(TUpdateFile* AValue) { FUpdaterFile = AValue; }
    // Not owned; with null, cancelling the check closes the dialog without changing the status
    // text.
    void SetHTTPDownloaderLink(THTTPDownloader* AValue) { FHTTPDownloaderLink = AValue; }
    // The checker can reach the loader animation through this, but done stops it on every close.
    QMovie* LoaderAnimation() const { return FLoaderAnimGifImage; }

    void ShowErrorForm(const QString& AErrorString);
    void ShowNoUpdateAvaibleForm();
    void ShowAskToUpdateForm(const QString& ANewVersion, const QString& AOldVersion);
    void ShowDownloadUpdaterForm();
    void ShowDownloadingErrorForm();
    void OnUpdaterDownloading(THTTPDownloader* ASender, TWorkMode AWorkMode, int32_t AWorkCount);

    void CancelCheckForUpdate();
    void CancelDownloadUpdater();
    void done(int result) override;
    void reject() override;

    QStackedWidget* PageControl = nullptr;
    QWidget* CheckForUpdateTabSheet = nullptr;
    QLabel* AnimImage = nullptr;
    QLabel* StatusLabel = nullptr;
    QPushButton* CancelButton = nullptr;
    QWidget* NoUpdatesAvaibleTabSheet = nullptr;
    QLabel* NoUpdateLabel = nullptr;
    QPushButton* NoUpdatesAvaibleCloseButton = nullptr;
    QWidget* AskForUpdateTabSheet = nullptr;
    QLabel* NewVersionLabel = nullptr;
    QLabel* YourVersionLabel = nullptr;
    QLabel* LatestVersionLabel = nullptr;
    QLabel* UpdateNowLabel = nullptr;
    QPushButton* AskForUpdateCancelButton = nullptr;
    QPushButton* UpdateNowButton = nullptr;
    QWidget* ErrorMsgTabSheet = nullptr;
    QLabel* ErrorMsgLabel = nullptr;
    QPushButton* CloseButton = nullptr;
    QWidget* DownloadUpdaterTabSheet = nullptr;
    QLabel* DownloadingProgressLabel = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* CancelDownloadUpdaterButton = nullptr;
    QWidget* ErrorDownloadingUpdaterTabSheet = nullptr;
    QLabel* ErrorDownloadingMsgLabel = nullptr;
    QPushButton* CancelDownloadButton = nullptr;
    QPushButton* OKDownloadButton = nullptr;

protected:
    // Runs on each change of language: it sets the captions again and refits the buttons to them.
    void AfterLocalize() override { Localization(); }
    void showEvent(QShowEvent* event) override;

private:
    void Localization();
    // Every button as wide as its caption needs, never narrower than designed.
    void FitButtonsToCaptions();
    void FormShow();
    void FormClose();

    QString FProductName;
    TUpdateFile* FUpdaterFile = nullptr;
    THTTPDownloader* FHTTPDownloaderLink = nullptr;
    // Created in the constructor's initializer list with the form as its parent, so it is never
    // null once the form exists.
    QMovie* FLoaderAnimGifImage;
};
