// The exam entry as the exam window reads it from the launch reply, and the
// file properties in both layouts. What reads must write bytes that read back
// to the same bytes again.

#include "examdoc/ExamListContainer.h"
#include "examdoc/QorFileProperties.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// A failed check traps, so the fuzzer records the input as a crash.
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void FuzzEntry(const QByteArray& input)
{
    TExamListItem entry;
    // Only this first read is guarded; a throw while reading the written bytes back escapes and
    // fails the run.
    try {
        TMemoryStream stream(input);
        entry.LoadFromStream(stream);
    } catch (const Exception&) {
        return;
    }
    TMemoryStream written;
    entry.SaveToStream(written);
    TExamListItem copy;
    TMemoryStream again(written.Bytes());
    copy.LoadFromStream(again);
    // Reading back must consume exactly the bytes that were written.
    Check(again.Position() == written.Size());
    TMemoryStream rewritten;
    copy.SaveToStream(rewritten);
    // The two writes are compared with each other, not with the input, so an input in another
    // encoding that reads the same still passes.
    Check(rewritten.Bytes() == written.Bytes());
}

void FuzzProperties(const QByteArray& input, int layout)
{
    TQorFileProperties properties;
    int64_t end = 0;
    try {
        TMemoryStream stream(input);
        properties.ReadFromStream(stream, layout);
        // The end offset is kept only when the full read succeeds.
        end = stream.Position();
    } catch (const Exception&) {
        return;
    }
    TMemoryStream skipped(input);
    // The skip takes no layout, yet it must end where the full read ended in both layouts.
    TQorFileProperties::PassDataReading(skipped);
    Check(skipped.Position() == end);

    TMemoryStream written;
    properties.WriteToStream(written, layout);
    TQorFileProperties copy;
    TMemoryStream again(written.Bytes());
    copy.ReadFromStream(again, layout);
    Check(again.Position() == written.Size());
    TMemoryStream rewritten;
    copy.WriteToStream(rewritten, layout);
    Check(rewritten.Bytes() == written.Bytes());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    FuzzEntry(input);
    // Each input is read under both date layouts.
    FuzzProperties(input, TQorFileProperties::kLocalDatesLayout);
    FuzzProperties(input, TQorFileProperties::kUnixDatesLayout);
    return 0;
}
