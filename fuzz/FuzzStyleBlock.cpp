#include "foundation/RichViewRoutines.h"
#include "platform/Exceptions.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Style data is untrusted: any bytes may raise the program's own errors,
// but nothing else may escape, crash or run away with memory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TRVStyle style;
    try {
        LoadRVStyles(style, stream);
    } catch (const Exception&) {
    }
    return 0;
}
