/*
 * Decides how the web view of a template report is made. A maker installed through
 * SetScoreReportBrowserMaker is used first; otherwise the view comes from the report view plugin,
 * loaded at run time, except when the effective user id is 0.
 */
#include "ScoreReportBrowser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

#include <unistd.h>

namespace {

TScoreReportBrowserMaker gScoreReportBrowserMaker;

} // namespace

QString ScoreReportBrowserPluginFile()
{
    const QString name = QStringLiteral("libqor_reportview.so");
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString beside = programFolder.filePath(name);
    const QString installed = QDir::cleanPath(programFolder.filePath(QStringLiteral("../lib/qor-client/") + name));
    // The file beside the program wins when it exists, and also when neither exists, so a load
    // error names that file.
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
}

TScoreReportBrowser* LoadScoreReportBrowser(const QString& pluginFile, QWidget* parent)
{
    QPluginLoader loader(pluginFile);
    QObject* plugin = loader.instance();
    auto* factory = qobject_cast<TScoreReportBrowserFactory*>(plugin);
    if (!factory) {
        // The warning tells a plugin that loaded but offers no factory apart from one that failed
        // to load.
        qWarning("No report view from %s: %s", qUtf8Printable(pluginFile),
            plugin ? "another kind of plugin" : qUtf8Printable(loader.errorString()));
        return nullptr;
    }
    return factory->NewScoreReportBrowser(parent);
}

TScoreReportBrowser* CreateScoreReportBrowser(QWidget* parent)
{
    // An empty std::function tests false, so an empty maker falls through to the plugin.
    if (gScoreReportBrowserMaker)
        return gScoreReportBrowserMaker(parent);
    if (geteuid() == 0)
        return nullptr;
    return LoadScoreReportBrowser(ScoreReportBrowserPluginFile(), parent);
}

void SetScoreReportBrowserMaker(TScoreReportBrowserMaker maker)
{
    gScoreReportBrowserMaker = std::move(maker);
}
