#pragma once

#include "examwindow/ScoreReportBrowser.h"

#include <QObject>

class QWebEngineProfile;
class QWebEngineView;
class TReportUrlRequestInterceptor;

// The report browser on the web engine: a web view on a private profile,
// filling the widget.
class TScoreReportWebView : public TScoreReportBrowser
{
public:
    explicit TScoreReportWebView(QWidget* parent = nullptr);
    ~TScoreReportWebView() override;

    void Navigate(const QString& fileName, const QString& folder) override;
    void Print(std::unique_ptr<QPrinter> printer, std::function<void(bool ok)> finished) override;

private:
    QWebEngineProfile* FProfile;
    TReportUrlRequestInterceptor* FInterceptor;
    QWebEngineView* FView;
    std::unique_ptr<QPrinter> FPrinter;
    std::function<void(bool ok)> FPrintFinished;
};

// The plugin the program loads when it first shows a template report.
class TScoreReportViewPlugin : public QObject, public TScoreReportBrowserFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TScoreReportBrowserFactory_iid)
    Q_INTERFACES(TScoreReportBrowserFactory)

public:
    TScoreReportBrowser* NewScoreReportBrowser(QWidget* parent) override;
};
