#include "RegistryStore.h"

#include "IniFile.h"
#include "FolderWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

const QString kStringPrefix = QStringLiteral("sz:");
const QString kIntegerPrefix = QStringLiteral("dword:");

QString SettingsKey(const QString& key, const QString& name)
{
    QString path = key;
    path.replace(u'\\', u'/');
    return path + u'/' + name;
}

std::optional<QString> RawValue(const QSettings& settings, const QString& key, const QString& name)
{
    const QVariant value = settings.value(SettingsKey(key, name));
    if (!value.isValid())
        return std::nullopt;
    // The INI parser splits an unquoted value at its commas.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

std::optional<QString> StringOf(const std::optional<QString>& raw)
{
    if (!raw || raw->startsWith(kIntegerPrefix))
        return std::nullopt;
    // A value typed in by hand carries no prefix and is a string.
    if (raw->startsWith(kStringPrefix))
        return raw->mid(kStringPrefix.size());
    return raw;
}

std::optional<int32_t> IntegerOf(const std::optional<QString>& raw)
{
    if (!raw || !raw->startsWith(kIntegerPrefix))
        return std::nullopt;
    bool ok = false;
    const int value = raw->mid(kIntegerPrefix.size()).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

TRegistryStore::TRegistryStore(QString fileName)
    : FFileName(std::move(fileName))
{
}

QString TRegistryStore::DefaultFileName()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Qor Testing System/registry.ini"));
}

// Checked before every use: the INI parser reads the whole file at once, so
// its size must be known to be sane first.
bool TRegistryStore::Readable() const
{
    if (!FUnreadable)
        FUnreadable = !SettingsFileFault(FFileName).isEmpty();
    return !FUnreadable;
}

bool TRegistryStore::ValueExists(const QString& key, const QString& name) const
{
    if (!Readable())
        return false;
    const QSettings settings(FFileName, QSettings::IniFormat);
    return RawValue(settings, key, name).has_value();
}

std::optional<QString> TRegistryStore::ReadString(const QString& key, const QString& name) const
{
    if (!Readable())
        return std::nullopt;
    const QSettings settings(FFileName, QSettings::IniFormat);
    return StringOf(RawValue(settings, key, name));
}

std::optional<int32_t> TRegistryStore::ReadInteger(const QString& key, const QString& name) const
{
    if (!Readable())
        return std::nullopt;
    const QSettings settings(FFileName, QSettings::IniFormat);
    return IntegerOf(RawValue(settings, key, name));
}

// Each write that changes something costs the file's rewrite with its flushes
// to disk, so a value that is already stored is left alone.
void TRegistryStore::WriteString(const QString& key, const QString& name, const QString& value)
{
    if (!Readable())
        return;
    QSettings settings(FFileName, QSettings::IniFormat);
    if (StringOf(RawValue(settings, key, name)) == value || !MakeOwnFolder())
        return;
    settings.setValue(SettingsKey(key, name), kStringPrefix + value);
}

void TRegistryStore::WriteInteger(const QString& key, const QString& name, int32_t value)
{
    if (!Readable())
        return;
    QSettings settings(FFileName, QSettings::IniFormat);
    if (IntegerOf(RawValue(settings, key, name)) == value || !MakeOwnFolder())
        return;
    settings.setValue(SettingsKey(key, name), kIntegerPrefix + QString::number(value));
}

// QSettings would make a missing folder itself, through the umask. It also
// goes by the name, with ".." dropped as text, so it may write only where
// that name leads to the very folder walked to and judged.
bool TRegistryStore::MakeOwnFolder() const
{
    TFolderWalk walk;
    walk.Path = QFileInfo(FFileName).path();
    walk.MakeMode = walk.OwnMode = kOwnFolderMode;
    const TFolderReached reached = WalkToFolder(walk);
    struct stat walked {};
    struct stat named {};
    return reached.IsSafe() && fstat(reached.Descriptor.Get(), &walked) == 0
        && stat(QFile::encodeName(QFileInfo(FFileName).absolutePath()).constData(), &named) == 0
        && walked.st_dev == named.st_dev && walked.st_ino == named.st_ino;
}

void TRegistryStore::DeleteValue(const QString& key, const QString& name)
{
    if (!Readable())
        return;
    QSettings settings(FFileName, QSettings::IniFormat);
    if (settings.contains(SettingsKey(key, name)) && MakeOwnFolder())
        settings.remove(SettingsKey(key, name));
}
