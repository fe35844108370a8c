/*
 * Checks the QorStream record format in four groups: golden bytes from each writer, string
 * decoding under a chosen ANSI code page, hostile records that must raise instead of over-reading,
 * and round trips through readers, skippers and the XOR scrambler. A string record is a 4-byte
 * little-endian length, and when written it holds an unscrambled FF FF marker plus UTF-8, with the
 * length counting the marker. The encoded forms XOR each payload byte with its offset from the
 * payload start. Several tests rewind a written stream before reading it back, because writers
 * leave the position at the end.
 */
#include "foundation/CRC32Fast.h"
#include "foundation/QorStream.h"
#include "platform/AnsiCodePage.h"
#include "platform/Exceptions.h"
#include "tests/support/Bytes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of the writer table: a writer call, its expected return value and the exact bytes it
// must leave in an empty memory stream.
struct WriterCase
{
    const char* name;
    // Returns the writer's own result; for writers whose result is not checked, the lambda returns
    // the expected count itself, so only the bytes are tested.
    std::function<int64_t(TStream&)> write;
    const char* expected;
    int64_t result;
};

// Parameterised fixture whose instances are named by WriterCase::name through the suite's name
// generator.
class Writers : public testing::TestWithParam<WriterCase> {};

TEST_P(Writers, WriteGoldenBytes)
{
    TMemoryStream stream;
    const WriterCase& row = GetParam();
    // The return value is the payload length, not the record length: "A" writes 7 bytes but
    // returns 3.
    EXPECT_EQ(row.write(stream), row.result);
    EXPECT_EQ(stream.Bytes(), HexBytes(row.expected));
}

// Hands out one shared static stream, refilled from hex on each call, so the pointer stays valid
// after the calling lambda returns; each call discards the previous case's content.
TMemoryStream* Source(const char* hex)
{
    static TMemoryStream stream;
    stream = TMemoryStream(HexBytes(hex));
    return &stream;
}

// Encoded string "AB" gives 41^0=41 and 42^1=43 while the FF FF marker is copied as is; the
// encoded block 01 01 01 gives 01, 00, 03 the same way.
INSTANTIATE_TEST_SUITE_P(Records, Writers, testing::Values(
    WriterCase { "EmptyString", [](TStream& s) { return WriteString(QString(), s); }, "00 00 00 00", 0 },
    WriterCase { "OneLetter", [](TStream& s) { return WriteString(QStringLiteral("A"), s); }, "03 00 00 00 FF FF 41", 3 },
    WriterCase { "NonAsciiAsUtf8", [](TStream& s) { return WriteString(QStringLiteral("\u00C4"), s); }, "04 00 00 00 FF FF C3 84", 4 },
    WriterCase { "EncodedStringScramblesTextOnly", [](TStream& s) { return WriteStringEncoded(QStringLiteral("AB"), s); }, "04 00 00 00 FF FF 41 43", 4 },
    WriterCase { "EncodedEmptyString", [](TStream& s) { return WriteStringEncoded(QString(), s); }, "00 00 00 00", 0 },
    WriterCase { "Byte", [](TStream& s) { return WriteByte(0xAB, s); }, "AB", 1 },
    WriterCase { "BooleanTrue", [](TStream& s) { return WriteBoolean(true, s); }, "01", 1 },
    WriterCase { "BooleanFalse", [](TStream& s) { return WriteBoolean(false, s); }, "00", 1 },
    WriterCase { "NegativeInteger", [](TStream& s) { return WriteInteger(-2, s); }, "FE FF FF FF", 4 },
    WriterCase { "ZeroInteger", [](TStream& s) { return WriteZeroInteger(s); }, "00 00 00 00", 4 },
    WriterCase { "Cardinal", [](TStream& s) { return WriteCardinal(0xCBF43926u, s); }, "26 39 F4 CB", 4 },
    WriterCase { "Int64", [](TStream& s) { return WriteInt64(0x0102030405060708, s); }, "08 07 06 05 04 03 02 01", 8 },
    WriterCase { "Double", [](TStream& s) { return WriteDouble(1.0, s); }, "00 00 00 00 00 00 F0 3F", 8 },
    WriterCase { "DateTime", [](TStream& s) { return WriteDateTime(2.5, s); }, "00 00 00 00 00 00 04 40", 8 },
    WriterCase { "GuidInWindowsLayout", [](TStream& s) { WriteGUID(SampleGuid(), s); return int64_t(16); },
                 "33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF", 16 },
    WriterCase { "EmptyBlock", [](TStream& s) { return WriteStream(*Source(""), s); }, "00 00 00 00", 0 },
    WriterCase { "Block", [](TStream& s) { return WriteStream(*Source("78 79 7A"), s); }, "03 00 00 00 78 79 7A", 3 },
    WriterCase { "EncodedBlock", [](TStream& s) { return WriteStreamEncoded(*Source("01 01 01"), s); }, "03 00 00 00 01 00 03", 3 },
    WriterCase { "IntArray", [](TStream& s) { WriteIntArray({ 1, -1 }, s); return int64_t(12); },
                 "02 00 00 00 01 00 00 00 FF FF FF FF", 12 },
    WriterCase { "EmptyIntArray", [](TStream& s) { WriteIntArray({}, s); return int64_t(4); }, "00 00 00 00", 4 }),
    [](const testing::TestParamInfo<WriterCase>& info) { return info.param.name; });

// One row of the string-reader table: the record bytes, which reader to use, the decoded text and
// where the stream must stand afterwards.
struct StringReadCase
{
    const char* name;
    const char* bytes;
    bool encoded;
    QString expected;
    // Expected position after the read; SkipString must end at the same place.
    int64_t positionAfter;
};

class StringReaders : public testing::TestWithParam<StringReadCase>
{
protected:
    // Selects CP1251 so bytes without a UTF-8 marker decode as Cyrillic, e.g. C0 reads as U+0410.
    void SetUp() override { SetAnsiCodePage(QStringLiteral("CP1251")); }
    // Puts CP1252 back, because the code page is global and would otherwise leak into later tests.
    void TearDown() override { SetAnsiCodePage(QStringLiteral("CP1252")); }
};

TEST_P(StringReaders, ReadString)
{
    const StringReadCase& row = GetParam();
    TMemoryStream stream(HexBytes(row.bytes));
    // Prefilled so that cases expecting an empty result prove the reader overwrites the target,
    // including on zero or negative lengths.
    QString text = QStringLiteral("previous");
    if (row.encoded)
        ReadStringEncoded(stream, text);
    else
        ReadString(stream, text);
    EXPECT_EQ(text, row.expected);
    EXPECT_EQ(stream.Position(), row.positionAfter);
}

TEST_P(StringReaders, SkipEndsWhereReadEnds)
{
    const StringReadCase& row = GetParam();
    TMemoryStream stream(HexBytes(row.bytes));
    // SkipString must consume exactly what ReadString would, whatever form the string takes.
    SkipString(stream);
    EXPECT_EQ(stream.Position(), row.positionAfter);
}

// A length of 2 with FF FF is a marker and no text; a single FF is an ANSI character. The encoded
// reader checks the raw FF FF before unscrambling, so an encoded ANSI string whose stored bytes
// start FF FF is read as UTF-8.
INSTANTIATE_TEST_SUITE_P(Records, StringReaders, testing::Values(
    StringReadCase { "ZeroLength", "00 00 00 00 41", false, QString(), 4 },
    StringReadCase { "NegativeLengthReadsNothingMore", "FB FF FF FF 41", false, QString(), 4 },
    StringReadCase { "LengthOneIsOneAnsiCharacter", "01 00 00 00 C0", false, QStringLiteral("\u0410"), 5 },
    StringReadCase { "MarkerOnlyIsEmpty", "02 00 00 00 FF FF 41", false, QString(), 6 },
    StringReadCase { "AnsiWithoutMarkerKeepsFirstTwoBytes", "05 00 00 00 C0 C1 C2 C3 C4", false,
                     QStringLiteral("\u0410\u0411\u0412\u0413\u0414"), 9 },
    StringReadCase { "OneFFIsNoMarker", "03 00 00 00 FF 41 42", false, QStringLiteral("\u044FAB"), 7 },
    StringReadCase { "Utf8AfterMarker", "06 00 00 00 FF FF D0 90 C3 84", false, QStringLiteral("\u0410\u00C4"), 10 },
    StringReadCase { "EncodedUtf8", "04 00 00 00 FF FF 41 43", true, QStringLiteral("AB"), 8 },
    StringReadCase { "EncodedAnsi", "03 00 00 00 41 43 44", true, QStringLiteral("ABF"), 7 },
    StringReadCase { "EncodedAnsiStoredAsFFFFIsTakenForUtf8", "04 00 00 00 FF FF 41 43", true, QStringLiteral("AB"), 8 }),
    [](const testing::TestParamInfo<StringReadCase>& info) { return info.param.name; });

// One hostile record with the reader to call on it and the exception kind it must raise.
struct FailureCase
{
    const char* name;
    const char* bytes;
    std::function<void(TStream&)> read;
    // True when ERangeError is expected, otherwise EReadError.
    bool rangeError;
};

class HostileRecords : public testing::TestWithParam<FailureCase> {};

TEST_P(HostileRecords, RaiseInsteadOfReadingPastTheEnd)
{
    const FailureCase& row = GetParam();
    TMemoryStream stream(HexBytes(row.bytes));
    if (row.rangeError)
        EXPECT_THROW(row.read(stream), ERangeError);
    else
        EXPECT_THROW(row.read(stream), EReadError);
}

// Huge lengths such as 0x7FFFFFFF must fail as read errors against the real stream size; a
// negative array count is the one case reported as a range error.
INSTANTIATE_TEST_SUITE_P(Records, HostileRecords, testing::Values(
    FailureCase { "ByteFromEmptyStream", "", [](TStream& s) { ReadByte(s); }, false },
    FailureCase { "ShortInteger", "01 02 03", [](TStream& s) { ReadInteger(s); }, false },
    FailureCase { "ShortDouble", "00 00 00 00", [](TStream& s) { ReadDouble(s); }, false },
    FailureCase { "ShortGuid", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E", [](TStream& s) { TGUID g; ReadGUID(s, g); }, false },
    FailureCase { "ShortStringLength", "05 00", [](TStream& s) { QString t; ReadString(s, t); }, false },
    FailureCase { "StringLongerThanStream", "0A 00 00 00 FF FF 41", [](TStream& s) { QString t; ReadString(s, t); }, false },
    FailureCase { "HugeStringLength", "FF FF FF 7F", [](TStream& s) { QString t; ReadString(s, t); }, false },
    FailureCase { "HugeEncodedStringLength", "FF FF FF 7F FF FF", [](TStream& s) { QString t; ReadStringEncoded(s, t); }, false },
    FailureCase { "BlockLongerThanStream", "05 00 00 00 01 02", [](TStream& s) { TMemoryStream t; ReadStream(s, t); }, false },
    FailureCase { "HugeEncodedBlock", "FF FF FF 7F 00", [](TStream& s) { TMemoryStream t; ReadStreamEncoded(s, t); }, false },
    FailureCase { "NegativeArrayCount", "FF FF FF FF", [](TStream& s) { TIntArray a; ReadIntArray(s, a); }, true },
    FailureCase { "ArrayCountBeyondStream", "00 00 00 40 01 00 00 00", [](TStream& s) { TIntArray a; ReadIntArray(s, a); }, false }),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(SizedBlock, EmptyOrNegativeLengthLeavesTargetUntouched)
{
    // A zero and a negative length, each of which must consume only the 4-byte length.
    for (const char* record : { "00 00 00 00", "F6 FF FF FF" }) {
        TMemoryStream stream(HexBytes(record));
        TMemoryStream target(HexBytes("01 02 03"));
        // A non-zero position shows the reader neither seeks nor truncates the target when there
        // is nothing to read.
        target.SetPosition(2);
        ReadStream(stream, target);
        EXPECT_EQ(target.Bytes(), HexBytes("01 02 03")) << record;
        EXPECT_EQ(target.Position(), 2) << record;
        EXPECT_EQ(stream.Position(), 4) << record;
    }
}

// Reading a block replaces the whole target and rewinds it, and the trailing FF stays unread at
// offset 6.
TEST(SizedBlock, ReplacesTargetContentAndRewinds)
{
    TMemoryStream stream(HexBytes("02 00 00 00 0A 0B FF"));
    TMemoryStream target(HexBytes("01 02 03 04"));
    EXPECT_EQ(ReadStream(stream, target), 2);
    EXPECT_EQ(target.Bytes(), HexBytes("0A 0B"));
    EXPECT_EQ(target.Position(), 0);
    EXPECT_EQ(stream.Position(), 6);
}

// The payload claims 5 bytes but only 2 follow, so the reader throws before touching the target.
TEST(SizedBlock, FailedReadLeavesTargetUntouched)
{
    TMemoryStream stream(HexBytes("05 00 00 00 0A 0B"));
    TMemoryStream target(HexBytes("01 02"));
    EXPECT_THROW(ReadStream(stream, target), EReadError);
    EXPECT_EQ(target.Bytes(), HexBytes("01 02"));
}

TEST(SizedBlock, EncodedRoundTripAndWriterLeavesSourceAtEnd)
{
    // Byte i holds i*7 truncated to 8 bits, so the payload is not uniform and a scrambling mistake
    // would show.
    QByteArray payload(1000, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    TMemoryStream source(payload);
    TMemoryStream stream;
    EXPECT_EQ(WriteStreamEncoded(source, stream), 1000);
    // The writer consumes the source to its end.
    EXPECT_EQ(source.Position(), 1000);
    // The source already stands at 1000, yet the record size is 1004, so the size comes from the
    // whole source, not from what remains.
    EXPECT_EQ(StreamRecordSize(source), stream.Size());

    stream.SetPosition(0);
    TMemoryStream target;
    EXPECT_EQ(ReadStreamEncoded(stream, target), 1000);
    EXPECT_EQ(target.Bytes(), payload);
}

TEST(RecordSizes, MatchWhatTheWritersWrite)
{
    // Covers empty text, one ASCII letter, two-byte UTF-8 characters and a four-byte one, for both
    // writers.
    for (const QString& text : { QString(), QStringLiteral("A"), QStringLiteral("\u00C4\u0416"), QStringLiteral("\U0001F600 text") }) {
        TMemoryStream plain;
        TMemoryStream encoded;
        WriteString(text, plain);
        WriteStringEncoded(text, encoded);
        EXPECT_EQ(StringRecordSize(text), plain.Size()) << text.toStdString();
        EXPECT_EQ(StringRecordSize(text), encoded.Size()) << text.toStdString();
    }
    EXPECT_EQ(StringRecordSize(QString()), 4);
    // 4 length bytes, the 2-byte marker and 1 UTF-8 byte.
    EXPECT_EQ(StringRecordSize(QStringLiteral("A")), 7);
    EXPECT_EQ(StreamRecordSize(TMemoryStream()), 4);
}

TEST(Strings, RoundTripThroughBothForms)
{
    const QString text = QStringLiteral("Fr\u00E4ge \u0416 \U0001F600 end");
    TMemoryStream stream;
    WriteString(text, stream);
    // Both forms go back to back, so each reader must stop exactly at its own record's end.
    WriteStringEncoded(text, stream);
    stream.SetPosition(0);
    QString plain;
    QString encoded;
    ReadString(stream, plain);
    ReadStringEncoded(stream, encoded);
    EXPECT_EQ(plain, text);
    EXPECT_EQ(encoded, text);
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(Skippers, AdvanceByTheirWidthWithoutCheckingTheSize)
{
    // The stream is empty, so the 30-byte advance proves the skippers only move the position and
    // never check the size.
    TMemoryStream stream;
    SkipByte(stream);
    SkipBoolean(stream);
    SkipInteger(stream);
    SkipDateTime(stream);
    SkipGUID(stream);
    EXPECT_EQ(stream.Position(), 1 + 1 + 4 + 8 + 16);
}

TEST(Skippers, SkipStreamPassesPayloadAndIgnoresNegativeLength)
{
    // A 3-byte block, then a -1 length, then a trailing byte.
    TMemoryStream stream(HexBytes("03 00 00 00 01 02 03 FF FF FF FF 07"));
    SkipStream(stream);
    EXPECT_EQ(stream.Position(), 7);
    SkipStream(stream);
    // For the negative length only the 4 length bytes are skipped, 7 + 4 = 11.
    EXPECT_EQ(stream.Position(), 11);
}

TEST(Values, ReadBackWhatWasWritten)
{
    TMemoryStream stream;
    WriteBoolean(true, stream);
    WriteByte(7, stream);
    WriteInteger(INT32_MIN, stream);
    WriteCardinal(UINT32_MAX, stream);
    WriteInt64(INT64_MIN, stream);
    WriteDouble(-0.1, stream);
    WriteDateTime(45000.75, stream);
    WriteGUID(SampleGuid(), stream);
    WriteIntArray({ 5, 0, -5 }, stream);
    // Extreme values of each width check sign and byte order on the way back.
    stream.SetPosition(0);

    EXPECT_TRUE(ReadBoolean(stream));
    EXPECT_EQ(ReadByte(stream), 7);
    EXPECT_EQ(ReadInteger(stream), INT32_MIN);
    EXPECT_EQ(ReadCardinal(stream), UINT32_MAX);
    EXPECT_EQ(ReadInt64(stream), INT64_MIN);
    EXPECT_EQ(ReadDouble(stream), -0.1);
    EXPECT_EQ(ReadDateTime(stream), 45000.75);
    TGUID guid;
    EXPECT_EQ(ReadGUID(stream, guid), 16);
    EXPECT_TRUE(SameGUID(guid, SampleGuid()));
    // Prefilled with five entries to show the reader replaces the array rather than appending or
    // keeping its size.
    TIntArray values { 9, 9, 9, 9, 9 };
    ReadIntArray(stream, values);
    EXPECT_EQ(values, (TIntArray { 5, 0, -5 }));
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(Values, AnyNonZeroByteIsTrue)
{
    TMemoryStream stream(HexBytes("00 01 02 FF"));
    EXPECT_FALSE(ReadBoolean(stream));
    EXPECT_TRUE(ReadBoolean(stream));
    EXPECT_TRUE(ReadBoolean(stream));
    EXPECT_TRUE(ReadBoolean(stream));
}

TEST(Values, SameGuidComparesAllSixteenBytes)
{
    TGUID other = SampleGuid();
    // Flips a single bit in the last byte, so equality must cover all 16 bytes.
    other.D4[7] ^= 1;
    EXPECT_FALSE(SameGUID(SampleGuid(), other));
    EXPECT_TRUE(SameGUID(SampleGuid(), SampleGuid()));
}

TEST(Scramble, XorsEachByteWithItsOffset)
{
    uint8_t bytes[3] = { 0, 0, 0xFF };
    // Each byte is XORed with its index: 00^0=00, 00^1=01, FF^2=FD.
    XorBlock(bytes, 3);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 0xFD);
}

TEST(Scramble, ChunkingNeverShowsAndTwiceRestores)
{
    // Zeros make each scrambled byte equal to its own key, so byte i must read back as i mod 256
    // across the whole length.
    const QByteArray zeros(70000, '\0');
    TMemoryStream source(zeros);
    TMemoryStream once;
    EXPECT_EQ(CopyStreamEncoded(once, source, 0), 70000);
    const QByteArray scrambled = once.Bytes();
    ASSERT_EQ(scrambled.size(), 70000);
    for (int i = 0; i < scrambled.size(); ++i)
        ASSERT_EQ(uint8_t(scrambled[i]), uint8_t(i % 256)) << "offset " << i;
    // 61440 is a multiple of 256, so the key there is 0 and 1 again, the same as at the start of
    // the stream.
    EXPECT_EQ(uint8_t(scrambled[61440]), 0);
    EXPECT_EQ(uint8_t(scrambled[61441]), 1);

    // Scrambling is its own inverse, so decoding the scrambled copy restores the zeros.
    TMemoryStream twice;
    EXPECT_EQ(CopyStreamDecoded(twice, once, 0), 70000);
    EXPECT_EQ(twice.Bytes(), zeros);
}

TEST(Scramble, ZeroCountCopiesWholeSourceFromItsStart)
{
    TMemoryStream source(HexBytes("10 10 10 10"));
    // With a count of 0 the source's current position is ignored and all 4 bytes are copied from
    // offset 0: 10^0, 10^1, 10^2, 10^3.
    source.SetPosition(3);
    TMemoryStream dest;
    EXPECT_EQ(CopyStreamEncoded(dest, source, 0), 4);
    EXPECT_EQ(dest.Bytes(), HexBytes("10 11 12 13"));
}

TEST(Scramble, ShortSourceRaises)
{
    TMemoryStream source(HexBytes("10 10"));
    TMemoryStream dest;
    // A count larger than what remains must raise rather than copy a partial block.
    EXPECT_THROW(CopyStreamEncoded(dest, source, 3), EReadError);
}

} // namespace

namespace {

// Memory streams take a copy-free path; file streams go through the buffer.
TEST(Scramble, FileStreamsGiveTheSameBytesAsMemoryStreams)
{
    // i / 3 repeats each value three times, so equal output depends on the offset key and not only
    // on the data.
    QByteArray payload(70000, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i / 3);
    // The temporary directory and its files are removed when the test ends.
    QTemporaryDir dir;
    TMemoryStream(payload).SaveToFile(dir.filePath(QStringLiteral("plain")));

    TFileStream source(dir.filePath(QStringLiteral("plain")), TFileMode::fmOpenRead);
    {
        // Scoped so the file stream is closed before the file is loaded back.
        TFileStream scrambled(dir.filePath(QStringLiteral("scrambled")), TFileMode::fmCreate);
        EXPECT_EQ(CopyStreamEncoded(scrambled, source, 0), 70000);
    }
    TMemoryStream fromFile;
    fromFile.LoadFromFile(dir.filePath(QStringLiteral("scrambled")));

    TMemoryStream memorySource(payload);
    TMemoryStream fromMemory;
    CopyStreamEncoded(fromMemory, memorySource, 0);
    EXPECT_EQ(fromFile.Bytes(), fromMemory.Bytes());

    // Both sources are rewound so the two checksums start from the same place.
    source.SetPosition(0);
    memorySource.SetPosition(0);
    EXPECT_EQ(StreamCRC32(source, 0), StreamCRC32(memorySource, 0));
}

} // namespace
