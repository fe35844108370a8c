// The server the command line names, as the client takes it from its first
// argument: the name never keeps a line break, the port changes only with a number after a colon, and whatever was taken
// survives the settings file that keeps it for the next start.

#include "platform/IniFile.h"
#include "shell/QorClientSettings.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Arguments reach the program as C strings.
    const QByteArray bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0').front();
    const QString argument = QString::fromLocal8Bit(bytes);

    TClientSettings settings(QSize(1920, 1080));
    settings.SetServerHostName(QStringLiteral("earlier"));
    settings.SetServerPort(2424);
    settings.ParseCommandLine({ argument, QStringLiteral("ignored:1") });
    const QString name = settings.ServerHostName();
    if (argument == QStringLiteral("update_success")) {
        Check(name == QStringLiteral("earlier") && settings.ServerPort() == 2424);
        return 0;
    }
    Check(!name.contains(u'\r') && !name.contains(u'\n'));
    if (!argument.contains(u':'))
        Check(settings.ServerPort() == 2424);

    TIniFile ini;
    settings.SaveToIni(ini);
    TIniFile saved;
    saved.SetBytes(ini.Bytes());
    TClientSettings reloaded(QSize(1920, 1080));
    reloaded.LoadFromIni(saved);
    Check(reloaded.ServerHostName() == name && reloaded.ServerPort() == settings.ServerPort());
    return 0;
}
