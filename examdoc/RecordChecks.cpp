/*
 * Reads list counts and skips sized data in exam streams, holding every count or length against
 * the bytes the stream still holds before anything is allocated or passed over. The skips raise
 * EReadError like a short read would. ReadReplyData turns stream and range errors into the format
 * error.
 */
#include "RecordChecks.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorStream.h"

void RaiseIncorrectFileFormat()
{
    throw EQorIncorrectFileFormat(LocalizedString(QStringLiteral("INVALID_FILE_FORMAT")));
}

int32_t ReadCount(TStream& stream, int64_t minEntrySize)
{
    const int32_t count = ReadInteger(stream);
    // With minEntrySize 4 and 10 bytes left, a count of 2 (8 bytes) passes and a count of 3 (12
    // bytes) is refused.
    if (count < 0 || count * minEntrySize > stream.Remaining())
        RaiseIncorrectFileFormat();
    return count;
}

int32_t ReadCountOrNone(TStream& stream, int64_t minEntrySize)
{
    const int32_t count = ReadInteger(stream);
    // A negative count gives an empty list and reads nothing further.
    if (count < 0)
        return 0;
    if (count * minEntrySize > stream.Remaining())
        RaiseIncorrectFileFormat();
    return count;
}

void ReadReplyData(const std::function<void()>& reader)
{
    try {
        reader();
    } catch (const EStreamError&) {
        RaiseIncorrectFileFormat();
    } catch (const ERangeError&) {
        RaiseIncorrectFileFormat();
    }
}

void SkipChecked(TStream& stream, int64_t count)
{
    if (count > stream.Remaining())
        throw EReadError();
    stream.Seek(count, TSeekOrigin::soCurrent);
}

void SkipBlockChecked(TStream& stream)
{
    const int32_t n = ReadInteger(stream);
    if (n > 0)
        SkipChecked(stream, n);
}
