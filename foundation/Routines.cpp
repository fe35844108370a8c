/*
 * Windows version checks, the per-user and all-users data folders, a file's creation time, and the
 * record of the main and last active windows that dialogs take their owner from. The folder
 * lookups trim their paths and end them with '/' through AddTrailingBackslash. The window
 * functions share two guarded pointers: the forms set them and GetOwnerWindow reads them.
 */
#include "Routines.h"

#include "platform/Exceptions.h"
#include "platform/FolderWalk.h"
#include "platform/ProgramFolder.h"
#include "platform/TextLines.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#include <sys/stat.h>

bool IsVistaOrWin7(int majorVersion, int minorVersion, int buildNumber)
{
    // Vista and 7 both have major version 6. For example, 6.1 build 7601 passes, while 6.2 and 6.1
    // builds below 7600 do not.
    if (majorVersion != 6)
        return false;
    return (minorVersion == 0 && buildNumber >= 6000) || (minorVersion == 1 && buildNumber >= 7600);
}

bool IsVistaOrWin7()
{
    // On Windows, Qt's micro version is the build number.
    const QOperatingSystemVersion system = QOperatingSystemVersion::current();
    return system.type() == QOperatingSystemVersion::Windows
        && IsVistaOrWin7(system.majorVersion(), system.minorVersion(), system.microVersion());
}

QString GetAppDataFolder()
{
    return UserConfigFolder();
}

QString GetCommonAppDataFolder()
{
    return LocateCommonAppDataFolder().Path;
}

TCommonAppDataFolder LocateCommonAppDataFolder()
{
    const QString configured = qEnvironmentVariable("QOR_COMMON_APPDATA");
    // When the variable is set it is used as it is, whether or not the folder exists or can be
    // written.
    if (!configured.isEmpty())
        return { AddTrailingBackslash(configured), true };
    const QString machine
        = AddTrailingBackslash(qEnvironmentVariable("QOR_MACHINE_APPDATA", QStringLiteral("/var/lib")));
    // QFileInfo::isWritable is false for a path that does not exist, so a missing machine folder
    // also falls back to the per-user data location.
    if (QFileInfo(machine).isWritable())
        return { machine, true };
    return { AddTrailingBackslash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)), false };
}

QString AddTrailingBackslash(const QString& text)
{
    QString result = TrimControlsAndBlanks(text);
    if (!result.isEmpty() && !result.endsWith(u'/'))
        result += u'/';
    return result;
}

TDateTime GetFileCreationTime(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, QStringLiteral("No such file or directory")));
    // birthTime is invalid where the platform or file system records no creation time.
    QDateTime created = info.birthTime();
    if (!created.isValid())
        created = info.lastModified();
    return DateTimeFromQDateTime(created.toUTC());
}

namespace {

// QPointer clears itself when its widget is destroyed, so a closed form is never returned as a
// dangling pointer.
QPointer<QWidget> gMainForm;
QPointer<QWidget> gActiveForm;

} // namespace

void SetMainForm(QWidget* form)
{
    gMainForm = form;
}

QWidget* MainForm()
{
    return gMainForm;
}

void SetActiveForm(QWidget* form)
{
    gActiveForm = form;
}

QWidget* GetOwnerWindow()
{
    // The window with focus comes first, then a modal widget, then the last active form while it
    // is still shown, and finally the main form, which may be null.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (gActiveForm && gActiveForm->isVisible())
        return gActiveForm;
    return gMainForm;
}
