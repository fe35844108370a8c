#pragma once

#include <QString>
#include <QWebEngineView>

#include <functional>

class QUrl;
class QWebEngineProfile;
class TReportUrlRequestInterceptor;

// Whether url is a local file URL of a file inside folder (below it, not the
// folder itself); "." and ".." are resolved before the test.
bool IsUrlInsideFolder(const QUrl& url, const QString& folder);

// The web view that shows a processed report template. It runs on a private
// profile that keeps nothing on disk and runs no scripts, and loads only
// local files of the one folder it was given: other files, remote addresses
// and navigation out of the folder get nothing, so that a template can
// neither read the candidate's files nor reach the network.
class TScoreReportBrowser : public QWebEngineView
{
    Q_OBJECT

public:
    explicit TScoreReportBrowser(QWidget* parent = nullptr);
    ~TScoreReportBrowser() override;

    // Shows the file, which must lie inside folder; an empty file name, or
    // one outside the folder, leaves the view blank.
    void Navigate(const QString& fileName, const QString& folder);
    const QString& AllowedFolder() const;

private:
    QWebEngineProfile* FProfile;
    TReportUrlRequestInterceptor* FInterceptor;
};

// Makes the web view of a template report; none when it cannot be made.
using TScoreReportBrowserMaker = std::function<TScoreReportBrowser*(QWidget* parent)>;

// The web view for a template report, or none. Running as root the web
// engine cannot start its sandbox, and a server's page is not run without
// one: then there is none.
TScoreReportBrowser* CreateScoreReportBrowser(QWidget* parent);
// Installs maker in place of the real one; an empty one restores it.
void SetScoreReportBrowserMaker(TScoreReportBrowserMaker maker);
