// The tagged blocks that end a launch reply, as the launch reads them before
// the exam window shows: they either read to the very end of the reply or
// fail with the format error alone.

#include "examwindow/CustomScoreReport.h"
#include "foundation/QorExceptions.h"
#include "netclient/QorServerRecords.h"
#include "platform/richtext/RVStyle.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TRVStyle styles;
    TCustomScoreReport report;
    try {
        ReadLaunchTaggedBlocks(stream, styles, report);
    } catch (const EQorIncorrectFileFormat&) {
        return 0;
    }
    if (stream.Position() != stream.Size())
        __builtin_trap();
    return 0;
}
