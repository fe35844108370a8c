#include "UpdateChecker.h"

#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorRoutine.h"
#include "foundation/Routines.h"
#include "platform/FolderWalk.h"
#include "platform/ProgramFolder.h"
#include "update/CheckForUpdateFormUnit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kUpdateServer = QStringLiteral("https://updates.qor-testing.example");
const QString kUpdatePath = QStringLiteral("/update/qor_ts/update.php");
const QString kDebugUpdatePath = QStringLiteral("/dev_update/qor_ts/update.php");
const QString kRegistryKey = QStringLiteral("Software\\Qor Testing System");
const QString kDebugUpdateValue = QStringLiteral("debug_update");

// What the dialog says of a folder that the updater is neither saved in nor
// started from; empty for a safe one.
// A missing folder holds nothing that others could have planted.
QString FolderFaultText(const TProgramFolder& AFolder)
{
    switch (AFolder.Safety()) {
    case TFolderSafety::Safe:
        break;
    case TFolderSafety::Unsafe:
        return Format(LocalizedString(QStringLiteral("UPDATE_FOLDER_UNSAFE")), { AFolder.FaultFolder() });
    case TFolderSafety::Unusable:
        if (AFolder.Error() == ENOENT)
            break;
        return Format(LocalizedString(QStringLiteral("UPDATE_FOLDER_UNUSABLE")),
            { AFolder.FaultFolder(), QString::fromLocal8Bit(std::strerror(AFolder.Error())) });
    }
    return {};
}

} // namespace

QString UpdateInfoAddress(bool ADebugUpdateMode)
{
    QString server = qEnvironmentVariable("QOR_UPDATE_URL", kUpdateServer);
    while (server.endsWith(u'/'))
        server.chop(1);
    return server + (ADebugUpdateMode ? kDebugUpdatePath : kUpdatePath);
}

TUpdateChecker::TUpdateChecker()
    : FProgramFolder(QCoreApplication::applicationDirPath())
    , FUser(geteuid())
    , FProcessStarter(StartVerifiedProgram)
{
}

TUpdateChecker::~TUpdateChecker() = default;

bool TUpdateChecker::CheckForUpdate()
{
    const std::unique_ptr<TCheckForUpdateForm> form = CreateQorForm<TCheckForUpdateForm>();
    FCheckForUpDateForm = form.get();
    const auto forgetForm = qScopeGuard([this] { FCheckForUpDateForm = nullptr; });
    form->SetProductName(GetDisplayName());
    form->SetHTTPDownloaderLink(&HTTPDownloader());
    if (LoadUpdateInfo() != mrOk)
        return false;
    for (;;) {
        const int result = DownloadUpdater();
        if (result != mrRetry)
            return result == mrOk;
        FUpdaterProgram->RefreshDownloader();
    }
}

int TUpdateChecker::LoadUpdateInfo()
{
    LoadUpdateInfoFromURL();
    return FCheckForUpDateForm->exec();
}

void TUpdateChecker::DoUpdateInfoLoaded(bool ASuccess, const QString& AErrorString)
{
    TCheckForUpdateForm& form = *FCheckForUpDateForm;
    if (!ASuccess) {
        form.ShowErrorForm(AErrorString);
        return;
    }
    // A document that names its version or updater badly says why on the
    // error page rather than leaving the check waiting.
    try {
        if (IsUpdateAvailable()) {
            GetFilesNeedForUpdate();
            form.ShowAskToUpdateForm(ProgramVersion(), ProductVersion());
        } else {
            form.ShowNoUpdateAvaibleForm();
        }
    } catch (const std::exception& error) {
        form.ShowErrorForm(ExceptionText(error));
    }
}

void TUpdateChecker::CollectFiles()
{
    // The raw element, so that a broken entry raises its reason instead of
    // passing for a missing one.
    const QDomElement updater = TUpdateInfoXML::FindNodeByName(UpdateInfoXML().FilesSection(), QStringLiteral("updater"));
    if (updater.isNull())
        return;
    auto file = std::make_unique<TUpdateFile>(updater);
    file->SetURL(URLToUpdateFolder());
    FUpdaterProgram = file.get();
    MutableFiles().push_back(std::move(file));
}

int TUpdateChecker::DownloadUpdater()
{
    TCheckForUpdateForm& form = *FCheckForUpDateForm;
    if (!FUpdaterProgram) {
        form.ShowErrorForm(LocalizedString(QStringLiteral("UNABLE_TO_START_UPDATE")));
        return form.exec();
    }
    const TCommonAppDataFolder common = LocateCommonAppDataFolder();
    FUpdaterProgram->SetDownloadingDirectory(common.Path + ProductName());
    FUpdaterProgram->SetFolderMode(common.MachineWide ? kSharedFolderMode : kOwnFolderMode);
    FUpdaterProgram->SetUser(FUser);
    // Walked to once: the copy is checked, and the download staged, in the
    // folder reached now.
    TProgramFolder folder = FUpdaterProgram->UpdaterFolder(true);
    if (const QString fault = FolderFaultText(folder); !fault.isEmpty()) {
        form.ShowErrorForm(fault);
        return form.exec();
    }
    bool verified = false;
    try {
        verified = FUpdaterProgram->CompareFile(folder);
    } catch (const std::exception&) {
        // An unreadable copy is fetched anew; saving over it reports what is wrong.
    }
    if (verified) {
        UpdaterDownloaded(true, true, FUpdaterProgram->UpdaterPath(), QString());
        return mrOk;
    }
    form.ProgressBar->setMaximum(int(std::min<uint32_t>(FUpdaterProgram->Size(), INT_MAX)));
    form.ProgressBar->setValue(0);
    FUpdaterProgram->SetOnWorkLink([&form](THTTPDownloader* sender, TWorkMode mode, int32_t count) {
        form.OnUpdaterDownloading(sender, mode, count);
    });
    FUpdaterProgram->SetOnFileDownloadEvent(
        [this](bool success, bool compared, const QString& fileName, const QString& errorString) {
            UpdaterDownloaded(success, compared, fileName, errorString);
        });
    form.ShowDownloadUpdaterForm();
    form.SetUpdaterFile(FUpdaterProgram);
    FUpdaterProgram->DownloadUpdater(std::move(folder));
    return form.exec();
}

void TUpdateChecker::UpdaterDownloaded(bool ASuccess, bool ACompared, const QString&, const QString& AErrorString)
{
    TCheckForUpdateForm& form = *FCheckForUpDateForm;
    if (!ASuccess) {
        form.ShowErrorForm(AErrorString);
    } else if (ACompared) {
        FUpdaterPath = FUpdaterProgram->UpdaterPath();
        form.done(mrOk);
    } else {
        form.ShowDownloadingErrorForm();
    }
}

QStringList TUpdateChecker::UpdaterParameters() const
{
    QStringList parameters { EncodeSpaces(AddTrailingBackslash(FProgramFolder)), EncodeSpaces(ProductName()),
        QString::number(ProductBuild()), UpdateInfoURL(), EncodeSpaces(FProgramName) };
    if (!Component().isEmpty())
        parameters.append(EncodeSpaces(Component()));
    return parameters;
}

bool TUpdateChecker::RunUpdateProgram()
{
    FStartFailure = Format(LocalizedString(QStringLiteral("UPDATER_START_ERROR")), { FUpdaterPath });
    if (FUpdaterPath.isEmpty() || !FUpdaterProgram)
        return false;
    // The folders may have been opened to others since the download, and
    // the file replaced: walked to once more, and the copy checked there.
    FUpdaterProgram->SetUser(FUser);
    const TProgramFolder folder = FUpdaterProgram->UpdaterFolder(false);
    if (const QString fault = FolderFaultText(folder); !fault.isEmpty()) {
        FStartFailure = fault;
        return false;
    }
    TVerifiedCopy copy;
    try {
        copy = FUpdaterProgram->OpenVerifiedCopy(folder);
    } catch (const std::exception&) {
        // A copy that can no longer be read is not the one verified.
    }
    // A copy kept from an earlier version of the program may lack leave to
    // run; it is given on the file just verified, through its descriptor.
    // That same file is started by its name in the folder reached, which
    // only the user and root may change: the start checks once more that
    // the name leads to it.
    TVerifiedProgram program;
    if (!copy.IsOpen() || fchmod(copy.File.Get(), kOwnProgramMode) != 0
        || !DescribeVerifiedProgram(copy.Folder.Descriptor(), QFile::encodeName(FUpdaterProgram->Name()), copy.File.Get(), program))
        return false;
    return FProcessStarter(program, UpdaterParameters());
}

bool TUpdateChecker::DebugUpdateMode(const TRegistryStore& ARegistry)
{
    return ARegistry.ValueExists(kRegistryKey, kDebugUpdateValue);
}
