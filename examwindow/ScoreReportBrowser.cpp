#include "ScoreReportBrowser.h"

#include <QDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include <unistd.h>

bool IsUrlInsideFolder(const QUrl& url, const QString& folder)
{
    if (folder.isEmpty() || !url.isLocalFile() || !url.host().isEmpty())
        return false;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(url.toLocalFile());
    return path.startsWith(root + u'/') && path.size() > root.size() + 1;
}

// Lets through only requests for files of the allowed folder. Qt calls it on
// the user-interface thread.
class TReportUrlRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    QString Folder;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!IsUrlInsideFolder(info.requestUrl(), Folder))
            info.block(true);
    }
};

namespace {

TScoreReportBrowserMaker gScoreReportBrowserMaker;

// The report runs no scripts; should a page ever run one all the same, its
// WebRTC must still send nothing over UDP, which only the web engine's
// command line can hold for every page. No switch keeps WebRTC off TCP. The
// engine reads its command line once, when the first profile starts it.
QWebEngineProfile* NewReportProfile(QObject* parent)
{
    [[maybe_unused]] static const bool flagged = [] {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --force-webrtc-ip-handling-policy=disable_non_proxied_udp");
        return true;
    }();
    // Without a storage name the profile is off the record.
    return new QWebEngineProfile(parent);
}

// Keeps navigation inside the folder and opens no other windows.
class TReportPage : public QWebEnginePage
{
public:
    TReportPage(QWebEngineProfile* profile, const TReportUrlRequestInterceptor& interceptor, QObject* parent)
        : QWebEnginePage(profile, parent)
        , FInterceptor(interceptor)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return IsUrlInsideFolder(url, FInterceptor.Folder);
    }

private:
    const TReportUrlRequestInterceptor& FInterceptor;
};

} // namespace

TScoreReportBrowser::TScoreReportBrowser(QWidget* parent)
    : QWebEngineView(parent)
    , FProfile(NewReportProfile(this))
    , FInterceptor(new TReportUrlRequestInterceptor(this))
{
    FProfile->setUrlRequestInterceptor(FInterceptor);
    FProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    FProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = FProfile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // The template's own style sheets and pictures are file URLs too.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    setPage(new TReportPage(FProfile, *FInterceptor, this));
}

TScoreReportBrowser::~TScoreReportBrowser()
{
    // A page must go before its profile.
    delete page();
}

void TScoreReportBrowser::Navigate(const QString& fileName, const QString& folder)
{
    FInterceptor->Folder = folder;
    const QUrl url = QUrl::fromLocalFile(fileName);
    if (!fileName.isEmpty() && IsUrlInsideFolder(url, folder))
        load(url);
}

const QString& TScoreReportBrowser::AllowedFolder() const
{
    return FInterceptor->Folder;
}

TScoreReportBrowser* CreateScoreReportBrowser(QWidget* parent)
{
    if (gScoreReportBrowserMaker)
        return gScoreReportBrowserMaker(parent);
    if (geteuid() == 0)
        return nullptr;
    return new TScoreReportBrowser(parent);
}

void SetScoreReportBrowserMaker(TScoreReportBrowserMaker maker)
{
    gScoreReportBrowserMaker = std::move(maker);
}
