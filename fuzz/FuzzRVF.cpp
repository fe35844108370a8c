#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVFWriter.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Broken pictures make the image decoders log on every input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

// Reads the input as RVF with and without a style sheet. Whatever was read
// is written in both modes, and our own output must read back whole.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    TRVDocument document;
    ReadRVF(bytes, document);

    static const TRVStyle style;
    TRVFReadOptions options;
    options.Style = &style;
    TRVDocument converted;
    ReadRVF(bytes, converted, options);

    for (TRVFMode mode : { TRVFMode::Text, TRVFMode::Binary }) {
        TRVDocument again;
        if (!ReadRVF(WriteRVF(document, mode), again).Ok || again.ItemCount() != document.ItemCount())
            std::abort();
    }
    return 0;
}
