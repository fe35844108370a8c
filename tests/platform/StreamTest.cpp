/*
 * Tests the memory and file streams: writes past the end grow the stream, gaps read as zeros,
 * plain reads deliver what there is while full reads raise EReadError, size changes pull the
 * position back, reserved room and MoveRestTo hand-over. A table-driven test replays one list of
 * steps on a file stream and on a memory stream over the same bytes. Each step factory returns a
 * closure that renders what a call gave as text, and Outcome adds position and size. Any
 * difference in bytes, raising, position or size therefore shows as a string mismatch at that
 * step.
 */
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "tests/support/Bytes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(MemoryStream, WritingPastTheEndGrowsAndReadingThereDeliversNothing)
{
    TMemoryStream stream;
    // Seeking to 3 on an empty stream is allowed; the write then grows the size to 5, and the
    // three skipped bytes read as zero.
    stream.Seek(3, TSeekOrigin::soBeginning);
    stream.WriteBuffer("\x01\x02", 2);
    EXPECT_EQ(stream.Bytes(), HexBytes("00 00 00 01 02"));
    // Seeking 10 past the end of the 5-byte stream gives position 15 without growing the size, so
    // nothing remains.
    EXPECT_EQ(stream.Seek(10, TSeekOrigin::soEnd), 15);
    EXPECT_EQ(stream.Remaining(), 0);
    char byte = 0;
    // A plain read there returns 0, while ReadBuffer, which demands the full count, raises.
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    EXPECT_THROW(stream.ReadBuffer(&byte, 1), EReadError);
}

TEST(MemoryStream, BytesNoWriteReachedReadAsZeroWhereEarlierBytesLay)
{
    TMemoryStream stream;
    const QByteArray earlier(64, '\xFF');
    stream.WriteBuffer(earlier.constData(), earlier.size());
    // Shrinking to zero and growing again must not bring back the earlier 0xFF bytes; growth fills
    // with zeros.
    stream.SetSize(0);
    stream.SetSize(3);
    EXPECT_EQ(stream.Bytes(), HexBytes("00 00 00"));
    stream.SetSize(0);
    // Position 4 lies past the empty stream's end, so the one-byte write fills offsets 0 to 3 with
    // zeros first.
    stream.SetPosition(4);
    stream.WriteBuffer("\x01", 1);
    EXPECT_EQ(stream.Bytes(), HexBytes("00 00 00 00 01"));
}

TEST(MemoryStream, ShortFullReadRaisesAfterPlainReadDeliversWhatThereIs)
{
    TMemoryStream stream(HexBytes("0A 0B 0C"));
    char bytes[4] = {};
    // Only 3 of the 4 requested bytes exist, and Read returns that count without raising.
    EXPECT_EQ(stream.Read(bytes, 4), 3);
    stream.SetPosition(1);
    // From position 1 only two bytes remain, so a full read of three raises.
    EXPECT_THROW(stream.ReadBuffer(bytes, 3), EReadError);
}

TEST(MemoryStream, SetSizeKeepsPositionInside)
{
    TMemoryStream stream(HexBytes("01 02 03 04"));
    stream.SetPosition(4);
    // Position 4 lies past the new size 2, so it is pulled back to 2.
    stream.SetSize(2);
    EXPECT_EQ(stream.Position(), 2);
    EXPECT_EQ(stream.Bytes(), HexBytes("01 02"));
    EXPECT_THROW(stream.SetSize(-1), ERangeError);
}

TEST(MemoryStream, ReservedRoomKeepsTheBytesInPlaceAsWritesFillIt)
{
    TMemoryStream stream(HexBytes("01 02"));
    stream.SetPosition(2);
    // Reserve adds room but not size, so the contents are still the two bytes.
    stream.Reserve(4096);
    EXPECT_EQ(stream.Bytes(), HexBytes("01 02"));
    const uint8_t* memory = stream.Memory();
    const QByteArray rest(4094, '\x5A');
    stream.WriteBuffer(rest.constData(), rest.size());
    // Writing 4094 bytes after the first 2 fills 4096 exactly, so the reserved block is used
    // without moving and the pointer taken before stays valid.
    EXPECT_EQ(stream.Memory(), memory);
    EXPECT_EQ(stream.Size(), 4096);
    EXPECT_THROW(stream.Reserve(-1), ERangeError);
}

TEST(MemoryStream, MoveRestToHandsOverTheBytesFromThePosition)
{
    const struct
    {
        const char* name;
        int64_t position;
        const char* moved;
    } rows[] = {
        { "from the start", 0, "01 02 03 04" },
        { "from inside", 3, "04" },
        { "from beyond the end", 6, "" },
    };
    // For each start, the bytes from the position to the end replace the target's contents, the
    // target is rewound, and the source is left empty. Position 6 is past the 4-byte end, so
    // nothing moves and the target ends empty.
    for (const auto& row : rows) {
        TMemoryStream source(HexBytes("01 02 03 04"));
        source.SetPosition(row.position);
        TMemoryStream target(HexBytes("AA BB"));
        target.SetPosition(1);
        source.MoveRestTo(target);
        EXPECT_EQ(target.Bytes(), HexBytes(row.moved)) << row.name;
        EXPECT_EQ(target.Position(), 0) << row.name;
        EXPECT_EQ(source.Size(), 0) << row.name;
        EXPECT_EQ(source.Position(), 0) << row.name;

        // Moving into the same stream must keep only the rest, as with a separate target.
        TMemoryStream self(HexBytes("01 02 03 04"));
        self.SetPosition(row.position);
        self.MoveRestTo(self);
        EXPECT_EQ(self.Bytes(), HexBytes(row.moved)) << row.name << " into itself";
        EXPECT_EQ(self.Position(), 0) << row.name << " into itself";
    }
}

TEST(FileStream, WritesReadsAndReportsMissingFiles)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("data.bin"));
    {
        TFileStream file(fileName, TFileMode::fmCreate);
        file.WriteBuffer("abcdef", 6);
        EXPECT_EQ(file.Size(), 6);
        // After writing 6 bytes the position is 6; cutting the size to 4 pulls it back to 4.
        file.SetSize(4);
        EXPECT_EQ(file.Position(), 4);
    }
    {
        TFileStream file(fileName, TFileMode::fmOpenRead);
        // Two before the end of the 4-byte file is offset 2, so the next two bytes are "cd".
        EXPECT_EQ(file.Seek(-2, TSeekOrigin::soEnd), 2);
        char bytes[2];
        file.ReadBuffer(bytes, 2);
        EXPECT_EQ(QByteArray(bytes, 2), QByteArray("cd"));
        // At the end a full read of even one byte raises.
        EXPECT_THROW(file.ReadBuffer(bytes, 1), EReadError);
    }
    TMemoryStream memory;
    memory.LoadFromFile(fileName);
    EXPECT_EQ(memory.Bytes(), QByteArray("abcd"));

    // Opening a missing file for reading raises EFOpenError; creating in a folder that does not
    // exist raises EFCreateError.
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("missing")), TFileMode::fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("no/such/dir")), TFileMode::fmCreate), EFCreateError);
}

// A step on a stream and what it gave: the bytes read (their count and
// digest), whether it raised, and where position and size stand after it.
using TStreamStep = std::function<QByteArray(TStream&)>;

// Gives the length, a colon and the hex SHA-1, so two reads compare by count and content without
// printing long buffers.
QByteArray Digest(const QByteArray& bytes)
{
    return QByteArray::number(bytes.size()) + ':' + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

TStreamStep Read(int64_t count)
{
    return [count](TStream& stream) {
        QByteArray bytes(qsizetype(count), '\0');
        // The buffer is cut to the count Read returned, so a short read digests only the bytes
        // delivered.
        bytes.resize(qsizetype(stream.Read(bytes.data(), count)));
        return "read " + Digest(bytes);
    };
}

TStreamStep ReadAll(int64_t count)
{
    return [count](TStream& stream) {
        QByteArray bytes(qsizetype(count), '\0');
        try {
            // A raised EReadError becomes the step's outcome, so both streams must agree on
            // whether a full read raises.
            stream.ReadBuffer(bytes.data(), count);
        } catch (const EReadError&) {
            return QByteArray("EReadError");
        }
        return "read all " + Digest(bytes);
    };
}

TStreamStep Write(const QByteArray& bytes)
{
    return [bytes](TStream& stream) { return "wrote " + QByteArray::number(stream.Write(bytes.data(), bytes.size())); };
}

TStreamStep Seek(int64_t offset, TSeekOrigin origin = TSeekOrigin::soBeginning)
{
    return [offset, origin](TStream& stream) { return "seek " + QByteArray::number(stream.Seek(offset, origin)); };
}

TStreamStep SetSize(int64_t size)
{
    return [size](TStream& stream) {
        stream.SetSize(size);
        return QByteArray("set size");
    };
}

QByteArray Outcome(TStream& stream, const TStreamStep& step)
{
    const QByteArray result = step(stream);
    // Position and size after each step are part of the text compared.
    return result + " pos " + QByteArray::number(stream.Position()) + " size " + QByteArray::number(stream.Size());
}

// Bytes that differ from their neighbours, so that a read from the wrong
// offset shows.
QByteArray Pattern(int64_t size)
{
    QByteArray bytes(qsizetype(size), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// The file stream reads through a buffer and keeps its size; whatever is
// interleaved, it must answer as the memory stream does over the same bytes.
TEST(FileStream, AnswersAsTheMemoryStreamWhateverIsInterleaved)
{
    // B is the file stream's buffer size; three buffers plus 100 bytes make reads and writes cross
    // buffer ends.
    constexpr int64_t B = TFileStream::kBufferSize;
    constexpr int64_t kSize = 3 * B + 100;
    using enum TSeekOrigin;
    // Each row names a case, the starting file size and its steps. Seek(B - 3), Read(2), Read(4),
    // for example, ends exactly at one byte short of the buffer end and then reads across it.
    const struct {
        const char* name;
        int64_t size;
        std::vector<TStreamStep> steps;
    } rows[] = {
        { "small reads across the buffer's end", kSize,
            { Seek(B - 3), Read(2), Read(4), Read(1), Read(B - 1), Read(3) } },
        { "a large read takes the buffered bytes, then the file", kSize, { Read(10), Read(2 * B), Read(5) } },
        { "back into bytes read before", kSize,
            { Seek(B + 7), Read(B), Seek(-3, soCurrent), Read(6), Seek(2), Read(4) } },
        { "reads at the end deliver what there is, then nothing", kSize,
            { Seek(-5, soEnd), Read(8), Read(1), ReadAll(1), Seek(10, soEnd), Read(1) } },
        { "a full read across the end raises", kSize, { Seek(-2, soEnd), ReadAll(3), Seek(-2, soEnd), ReadAll(2) } },
        { "a write inside the buffered bytes is read back", kSize,
            { Read(20), Seek(5), Write("abc"), Seek(0), Read(20), Seek(B - 1), Write("xy"), Seek(B - 4), Read(8) } },
        { "reading on after a write", kSize, { Read(1), Seek(B - 2), Write("xyz"), Read(4), Read(B) } },
        { "a write past the end leaves zeros and grows the size", kSize,
            { Seek(-3, soEnd), Read(3), Seek(10, soEnd), Write("tail"), Seek(-20, soEnd), Read(20), ReadAll(1) } },
        { "shrinking below the position pulls it back", kSize,
            { Seek(B + 50), Read(10), SetSize(B), Read(1), Seek(-4, soEnd), Read(10), ReadAll(1) } },
        { "growing leaves zeros after the old end", kSize,
            { Seek(-4, soEnd), Read(2), SetSize(kSize + 6), Read(20), Seek(-12, soEnd), Read(12) } },
        { "shrinking and growing again leaves zeros where bytes were read", kSize,
            { Read(20), SetSize(5), SetSize(30), Seek(0), Read(30) } },
        { "seeks before the start stop at it", kSize,
            { Read(3), Seek(-5, soCurrent), Read(2), Seek(-kSize - 1, soEnd), Read(1) } },
        { "an empty file", 0, { Read(1), ReadAll(1), Write("a"), Read(1), Seek(0), Read(2), SetSize(0), Read(1) } },
        { "a file within one buffer", 10, { Read(4), Write("WX"), Read(10), Seek(0), Read(10) } },
    };
    QTemporaryDir dir;
    for (const auto& row : rows) {
        const QString fileName = dir.filePath(QStringLiteral("steps.bin"));
        // The file and the memory stream start from the same pattern bytes, so every outcome must
        // match.
        const QByteArray initial = Pattern(row.size);
        {
            QFile file(fileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << row.name;
            file.write(initial);
        }
        TMemoryStream memory(initial);
        {
            // The file stream lives only in this scope, so it is gone before the file is reopened
            // and compared.
            TFileStream file(fileName, TFileMode::fmOpenReadWrite);
            for (size_t i = 0; i < row.steps.size(); ++i)
                EXPECT_EQ(Outcome(file, row.steps[i]), Outcome(memory, row.steps[i])) << row.name << ", step " << i;
        }
        QFile written(fileName);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << row.name;
        // After all steps the bytes on disk must equal the memory stream's bytes.
        EXPECT_EQ(Digest(written.readAll()), Digest(memory.Bytes())) << row.name;
    }
}

TEST(Stream, CopyFromWithZeroCountCopiesTheWholeSource)
{
    TMemoryStream source(HexBytes("01 02 03"));
    source.SetPosition(2);
    TMemoryStream dest;
    // A count of 0 copies the whole source from its start, ignoring its position 2, and returns 3.
    EXPECT_EQ(dest.CopyFrom(source, 0), 3);
    EXPECT_EQ(dest.Bytes(), HexBytes("01 02 03"));
}

} // namespace
