// Exhibit data as the exhibit windows take it from a question or testlet:
// the first four bytes are the exhibit count, the rest the records. Each
// picture is decoded and the windows sized for it. Records that read must
// write and read back the same, and a picture may fail only with the
// graphic error, never come out larger than its limits allow.

#include "views/ExhibitRecords.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

// The image decoders are plugins, found through the application object; broken
// pictures make them log on every input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    new QCoreApplication(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int32_t count = int32_t(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16
        | uint32_t(data[3]) << 24);
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data) + 4, qsizetype(size) - 4));
    std::vector<TExhibitRecord> records;
    try {
        records = ReadExhibitRecords(stream, count);
    } catch (const EQorIncorrectFileFormat&) {
        return 0;
    }
    Check(int32_t(records.size()) == count);

    std::vector<TExhibitRecord> pictures;
    std::vector<QSize> sizes;
    for (const TExhibitRecord& record : records) {
        if (!ExhibitHasPicture(record)) {
            Check(record.Picture.isEmpty());
            continue;
        }
        pictures.push_back(record);
        try {
            const QImage image = DecodeExhibitPicture(record);
            Check(!image.isNull());
            Check(int64_t(image.width()) * image.height() <= 25'000'000);
            sizes.push_back(image.size());
            ExhibitFormSize(image.size(), QSize(1904, 1001), 25);
        } catch (const EInvalidGraphic&) {
        }
    }
    MultipleExhibitFormSize(sizes, QSize(1904, 1001), QSize(1920, 1080));

    TMemoryStream written;
    WriteExhibitBlock(pictures, written);
    written.SetPosition(0);
    Check(ReadExhibitRecords(written, int32_t(pictures.size())) == pictures);
    Check(written.Position() == written.Size());
    return 0;
}
