#include "RegistryStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kStringPrefix = QStringLiteral("sz:");
const QString kIntegerPrefix = QStringLiteral("dword:");

QString SettingsKey(const QString& key, const QString& name)
{
    QString path = key;
    path.replace(u'\\', u'/');
    return path + u'/' + name;
}

std::optional<QString> RawValue(const QString& fileName, const QString& key, const QString& name)
{
    QSettings settings(fileName, QSettings::IniFormat);
    const QVariant value = settings.value(SettingsKey(key, name));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void WriteRaw(const QString& fileName, const QString& key, const QString& name, const QString& value)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSettings settings(fileName, QSettings::IniFormat);
    settings.setValue(SettingsKey(key, name), value);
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

bool TRegistryStore::ValueExists(const QString& key, const QString& name) const
{
    return RawValue(FFileName, key, name).has_value();
}

std::optional<QString> TRegistryStore::ReadString(const QString& key, const QString& name) const
{
    const std::optional<QString> raw = RawValue(FFileName, key, name);
    if (!raw || !raw->startsWith(kStringPrefix))
        return std::nullopt;
    return raw->mid(kStringPrefix.size());
}

std::optional<int32_t> TRegistryStore::ReadInteger(const QString& key, const QString& name) const
{
    const std::optional<QString> raw = RawValue(FFileName, key, name);
    if (!raw || !raw->startsWith(kIntegerPrefix))
        return std::nullopt;
    bool ok = false;
    const int value = raw->mid(kIntegerPrefix.size()).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void TRegistryStore::WriteString(const QString& key, const QString& name, const QString& value)
{
    WriteRaw(FFileName, key, name, kStringPrefix + value);
}

void TRegistryStore::WriteInteger(const QString& key, const QString& name, int32_t value)
{
    WriteRaw(FFileName, key, name, kIntegerPrefix + QString::number(value));
}

void TRegistryStore::DeleteValue(const QString& key, const QString& name)
{
    QSettings settings(FFileName, QSettings::IniFormat);
    settings.remove(SettingsKey(key, name));
}
