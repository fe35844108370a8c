// The per-user registry file as the program finds it at start: every value
// the program reads, and whatever else the file holds, read in both types.
// At exit the program writes its language choice and drops the old value;
// that must stick whatever the file held before, when it is small enough to
// be read at all.

#include "platform/IniFile.h"
#include "platform/RegistryStore.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const QString kKey = QStringLiteral("Software\\Qor Testing System");
const QString kLanguage = QStringLiteral("app_language");
const QString kLegacyLanguage = QStringLiteral("language");

void ReadValue(const TRegistryStore& registry, const QString& key, const QString& name)
{
    const bool exists = registry.ValueExists(key, name);
    const std::optional<QString> text = registry.ReadString(key, name);
    const std::optional<int32_t> number = registry.ReadInteger(key, name);
    Check(!(text && number));
    Check(exists || (!text && !number));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A file that large is neither read nor written; the tests see to it.
    if (size > size_t(kMaxSettingsFileSize))
        return 0;
    static QTemporaryDir folder;
    // One name, as the program has: settings objects keep every file they
    // read, and a new name each time would only grow that cache.
    const QString fileName = folder.filePath(QStringLiteral("registry.ini"));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }

    TRegistryStore registry(fileName);
    for (const char* name : { "app_language", "language", "client_startup_x", "client_startup_y",
                              "client_startup_width", "client_startup_height" })
        ReadValue(registry, kKey, QLatin1String(name));
    const QStringList keys = QSettings(fileName, QSettings::IniFormat).allKeys();
    for (qsizetype i = 0; i < std::min<qsizetype>(keys.size(), 16); ++i) {
        QString key = keys[i];
        const qsizetype slash = key.lastIndexOf(u'/');
        ReadValue(registry, key.left(std::max<qsizetype>(slash, 0)).replace(u'/', u'\\'), key.mid(slash + 1));
    }

    registry.ReadInteger(kKey, kLegacyLanguage);
    registry.DeleteValue(kKey, kLegacyLanguage);
    registry.WriteString(kKey, kLanguage, QStringLiteral("Deutsch"));
    const TRegistryStore reopened(fileName);
    Check(reopened.ReadString(kKey, kLanguage) == QStringLiteral("Deutsch"));
    Check(!reopened.ValueExists(kKey, kLegacyLanguage));
    QFile::remove(fileName);
    return 0;
}
