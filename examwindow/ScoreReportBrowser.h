#pragma once

#include <QDir>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <QtPlugin>

#include <functional>
#include <memory>

class QPrinter;

// Whether url is a local file URL of a file inside folder (below it, not the
// folder itself); "." and ".." are resolved before the test. Inline, for the
// report view plugin holds to it and links nothing of ours.
inline bool IsUrlInsideFolder(const QUrl& url, const QString& folder)
{
    if (folder.isEmpty() || !url.isLocalFile() || !url.host().isEmpty())
        return false;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(url.toLocalFile());
    return path.startsWith(root + u'/') && path.size() > root.size() + 1;
}

// The web view that shows a processed report template. It keeps nothing on
// disk, runs no scripts and loads only local files of the one folder it was
// given: other files, remote addresses and navigation out of the folder get
// nothing, so that a template can neither read the candidate's files nor
// reach the network. The web engine behind it lives in a plugin of its own
// that is loaded only when a template report is shown; the class carries no
// meta-object, so that the plugin needs nothing of this library but this
// header.
class TScoreReportBrowser : public QWidget
{
public:
    using QWidget::QWidget;

    // Shows the file, which must lie inside folder; an empty file name, or
    // one outside the folder, leaves the view blank.
    virtual void Navigate(const QString& fileName, const QString& folder) = 0;
    // Prints the page shown on the printer, kept until the printout is done;
    // finished then tells whether it printed. A printout asked for while one
    // runs fails at once.
    virtual void Print(std::unique_ptr<QPrinter> printer, std::function<void(bool ok)> finished) = 0;
};

// What the report view plugin offers.
class TScoreReportBrowserFactory
{
public:
    virtual ~TScoreReportBrowserFactory() = default;
    virtual TScoreReportBrowser* NewScoreReportBrowser(QWidget* parent) = 0;
};

#define TScoreReportBrowserFactory_iid "org.qor.client.ScoreReportBrowserFactory/1.1"
Q_DECLARE_INTERFACE(TScoreReportBrowserFactory, TScoreReportBrowserFactory_iid)

// The report view plugin: in the program's folder, else where an installed
// program keeps its libraries.
QString ScoreReportBrowserPluginFile();
// A web view made by the plugin in file; none when it cannot be loaded.
TScoreReportBrowser* LoadScoreReportBrowser(const QString& pluginFile, QWidget* parent);

// Makes the web view of a template report; none when it cannot be made.
using TScoreReportBrowserMaker = std::function<TScoreReportBrowser*(QWidget* parent)>;

// The web view for a template report, or none. Running as root the web
// engine cannot start its sandbox, and a server's page is not run without
// one: then there is none.
TScoreReportBrowser* CreateScoreReportBrowser(QWidget* parent);
// Installs maker in place of the real one; an empty one restores it.
void SetScoreReportBrowserMaker(TScoreReportBrowserMaker maker);
