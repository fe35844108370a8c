#include "platform/IniFile.h"
#include "shell/QorClientSettings.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

bool SameSettings(const TClientSettings& a, const TClientSettings& b)
{
    return a.ServerHostName() == b.ServerHostName() && a.ServerPort() == b.ServerPort()
        && a.ConnectingTimeLimit() == b.ConnectingTimeLimit() && a.RecentServers() == b.RecentServers()
        && a.MainFormPlacement() == b.MainFormPlacement() && a.Maximized() == b.Maximized();
}

} // namespace

// A settings file is untrusted: whatever it holds, reading it neither
// crashes nor runs away, and the settings read from it survive a save and a
// second read unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TIniFile ini;
    ini.SetBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TClientSettings loaded(QSize(1920, 1080));
    loaded.LoadFromIni(ini);

    loaded.SaveToIni(ini);
    TIniFile saved;
    saved.SetBytes(ini.Bytes());
    TClientSettings reloaded(QSize(1920, 1080));
    reloaded.LoadFromIni(saved);
    if (!SameSettings(loaded, reloaded))
        __builtin_trap();
    return 0;
}
