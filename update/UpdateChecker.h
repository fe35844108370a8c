#pragma once

#include "platform/RegistryStore.h"
#include "update/SoftwareUpdater.h"
#include "update/VerifiedProgram.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

class TCheckForUpdateForm;

// Starts the verified program detached with its arguments, as
// StartVerifiedProgram does; false when it did not start.
using TProcessStarter = std::function<bool(const TVerifiedProgram& AProgram, const QStringList& AArguments)>;

// The update-info address: the built-in update server, or the one
// QOR_UPDATE_URL names (scheme, host and port), with the normal or the debug path.
QString UpdateInfoAddress(bool ADebugUpdateMode);

// The update check behind the update dialog: it fetches the document, asks
// the user, makes sure a verified updater lies in the download folder and
// starts it with a command line describing this installation.
class TUpdateChecker : public TSoftwareUpdater
{
public:
    TUpdateChecker();
    ~TUpdateChecker() override;

    const QString& ProgramName() const { return FProgramName; }
    void SetProgramName(const QString& AValue) { FProgramName = AValue; }
    // The folder the program runs from; the running program's by default.
    const QString& ProgramFolder() const { return FProgramFolder; }
    void SetProgramFolder(const QString& AValue) { FProgramFolder = AValue; }
    const QString& UpdaterPath() const { return FUpdaterPath; }
    TUpdateFile* UpdaterProgram() const { return FUpdaterProgram; }
    void SetProcessStarter(TProcessStarter AStarter) { FProcessStarter = std::move(AStarter); }
    // The account whose folders the check may close to others before it
    // saves or starts the updater there; the running one by default.
    void SetUser(uid_t AUser) { FUser = AUser; }
    // The dialog while a check runs.
    TCheckForUpdateForm* CheckForUpdateForm() const { return FCheckForUpDateForm; }

    // Runs the dialog; true when the user agreed and a verified updater is on disk.
    bool CheckForUpdate();
    // The updater's arguments: program folder, product name, build, address,
    // program name and the component when there is one, each blank written "%20"
    // except in the address.
    QStringList UpdaterParameters() const;
    // Starts the verified updater once its folders and the file itself have
    // been checked again, by its real path once that is checked to lead to
    // the file just verified; false when it is gone or no longer the
    // verified copy, when others may now write its folders, or when it did
    // not start.
    bool RunUpdateProgram();
    // Why RunUpdateProgram returned false, for the user.
    const QString& StartFailure() const { return FStartFailure; }
    // Whether the current user's settings hold "debug_update"; reads
    // without creating anything.
    static bool DebugUpdateMode(const TRegistryStore& ARegistry = TRegistryStore());

protected:
    void CollectFiles() override;
    void DoUpdateInfoLoaded(bool ASuccess, const QString& AErrorString) override;

private:
    int LoadUpdateInfo();
    int DownloadUpdater();
    void UpdaterDownloaded(bool ASuccess, bool ACompared, const QString& AFileName, const QString& AErrorString);

    QString FProgramName;
    QString FProgramFolder;
    QString FUpdaterPath;
    QString FStartFailure;
    TUpdateFile* FUpdaterProgram = nullptr;
    TCheckForUpdateForm* FCheckForUpDateForm = nullptr;
    uid_t FUser;
    TProcessStarter FProcessStarter;
};
