/*
 * Checks StreamCRC32 against the standard CRC-32 check value and against zlib's crc32, and pins
 * down how the size argument chooses the range it reads. A size of zero rewinds and reads the
 * whole stream, while a positive size reads that many bytes from the current position and leaves
 * the stream just after them. UpdateCRC32 and CompleteCRC32 are exercised as the incremental form,
 * with the register preset to all ones before the first update.
 */
#include "foundation/CRC32Fast.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

TEST(StreamCRC32, KnownValues)
{
    // "123456789" is the well-known CRC-32 check input, and 0xCBF43926 is its published result; an
    // empty stream gives 0.
    TMemoryStream check(QByteArray("123456789"));
    EXPECT_EQ(StreamCRC32(check, 0), 0xCBF43926u);
    TMemoryStream empty;
    EXPECT_EQ(StreamCRC32(empty, 0), 0u);
}

TEST(StreamCRC32, SizeZeroCoversWholeStreamFromItsStart)
{
    TMemoryStream stream(QByteArray("123456789"));
    // Position 4 is ignored when size is 0: the sum is still that of all nine bytes, and the
    // stream ends at 9.
    stream.SetPosition(4);
    EXPECT_EQ(StreamCRC32(stream, 0), 0xCBF43926u);
    EXPECT_EQ(stream.Position(), 9);
}

TEST(StreamCRC32, RangeStartsAtPositionAndEndsAfterIt)
{
    TMemoryStream stream(QByteArray("xx123456789yy"));
    stream.SetPosition(2);
    EXPECT_EQ(StreamCRC32(stream, 9), 0xCBF43926u);
    EXPECT_EQ(stream.Position(), 11);
}

TEST(StreamCRC32, MatchesZlibAcrossManyChunks)
{
    // 100000 bytes of varied content, so the sum runs through many internal reads and must still
    // equal zlib's one-shot result.
    QByteArray data(100000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 131) ^ (i >> 7));
    TMemoryStream stream(data);
    const uLong expected = crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    EXPECT_EQ(StreamCRC32(stream, 0), uint32_t(expected));
}

TEST(StreamCRC32, IncrementalRegisterMatchesOneGo)
{
    const QByteArray data("123456789");
    uint32_t reg = 0xFFFFFFFFu;
    // Splitting the nine bytes 4 + 5 across two updates must finish to the same value as one pass.
    reg = UpdateCRC32(reg, reinterpret_cast<const uint8_t*>(data.constData()), 4);
    reg = UpdateCRC32(reg, reinterpret_cast<const uint8_t*>(data.constData()) + 4, 5);
    EXPECT_EQ(CompleteCRC32(reg), 0xCBF43926u);
}

TEST(StreamCRC32, RangeBeyondTheEndRaises)
{
    TMemoryStream stream(QByteArray("abc"));
    // Asking for 4 bytes of a 3-byte stream is a read error, while a negative size is refused as a
    // range error.
    EXPECT_THROW(StreamCRC32(stream, 4), EReadError);
    EXPECT_THROW(StreamCRC32(stream, -1), ERangeError);
}

} // namespace
