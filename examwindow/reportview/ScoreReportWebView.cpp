#include "ScoreReportWebView.h"

#include <QOpenGLContext>
#include <QPrinter>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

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

TScoreReportWebView::TScoreReportWebView(QWidget* parent)
    : TScoreReportBrowser(parent)
    , FProfile(NewReportProfile(this))
    , FInterceptor(new TReportUrlRequestInterceptor(this))
    , FView(new QWebEngineView(this))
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
    FView->setPage(new TReportPage(FProfile, *FInterceptor, FView));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView);
    QObject::connect(FView, &QWebEngineView::printFinished, FView, [this](bool ok) {
        const std::function<void(bool)> finished = std::move(FPrintFinished);
        FPrintFinished = nullptr;
        FPrinter.reset();
        if (finished)
            finished(ok);
    });
}

TScoreReportWebView::~TScoreReportWebView()
{
    // The page, the view's child, must go before its profile.
    delete FView;
}

void TScoreReportWebView::Navigate(const QString& fileName, const QString& folder)
{
    FInterceptor->Folder = folder;
    const QUrl url = QUrl::fromLocalFile(fileName);
    if (!fileName.isEmpty() && IsUrlInsideFolder(url, folder))
        FView->load(url);
}

void TScoreReportWebView::Print(std::unique_ptr<QPrinter> printer, std::function<void(bool ok)> finished)
{
    if (FPrinter) {
        if (finished)
            finished(false);
        return;
    }
    FPrinter = std::move(printer);
    FPrintFinished = std::move(finished);
    FView->print(FPrinter.get());
}

TScoreReportBrowser* TScoreReportViewPlugin::NewScoreReportBrowser(QWidget* parent)
{
    // Loaded after the application started, the web engine leaves the
    // OpenGL context it shares with Qt Quick to be made here, before its
    // first view; it warns that it would rather have had it made before the
    // application, which would load an OpenGL driver into every start-up.
    if (!QOpenGLContext::globalShareContext())
        QtWebEngineQuick::initialize();
    return new TScoreReportWebView(parent);
}
