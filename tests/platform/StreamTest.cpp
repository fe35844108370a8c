#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "tests/support/Bytes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MemoryStream, WritingPastTheEndGrowsAndReadingThereDeliversNothing)
{
    TMemoryStream stream;
    stream.Seek(3, TSeekOrigin::soBeginning);
    stream.WriteBuffer("\x01\x02", 2);
    EXPECT_EQ(stream.Bytes(), HexBytes("00 00 00 01 02"));
    EXPECT_EQ(stream.Seek(10, TSeekOrigin::soEnd), 15);
    EXPECT_EQ(stream.Remaining(), 0);
    char byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    EXPECT_THROW(stream.ReadBuffer(&byte, 1), EReadError);
}

TEST(MemoryStream, ShortFullReadRaisesAfterPlainReadDeliversWhatThereIs)
{
    TMemoryStream stream(HexBytes("0A 0B 0C"));
    char bytes[4] = {};
    EXPECT_EQ(stream.Read(bytes, 4), 3);
    stream.SetPosition(1);
    EXPECT_THROW(stream.ReadBuffer(bytes, 3), EReadError);
}

TEST(MemoryStream, SetSizeKeepsPositionInside)
{
    TMemoryStream stream(HexBytes("01 02 03 04"));
    stream.SetPosition(4);
    stream.SetSize(2);
    EXPECT_EQ(stream.Position(), 2);
    EXPECT_EQ(stream.Bytes(), HexBytes("01 02"));
    EXPECT_THROW(stream.SetSize(-1), ERangeError);
}

TEST(FileStream, WritesReadsAndReportsMissingFiles)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("data.bin"));
    {
        TFileStream file(fileName, TFileMode::fmCreate);
        file.WriteBuffer("abcdef", 6);
        EXPECT_EQ(file.Size(), 6);
        file.SetSize(4);
        EXPECT_EQ(file.Position(), 4);
    }
    {
        TFileStream file(fileName, TFileMode::fmOpenRead);
        EXPECT_EQ(file.Seek(-2, TSeekOrigin::soEnd), 2);
        char bytes[2];
        file.ReadBuffer(bytes, 2);
        EXPECT_EQ(QByteArray(bytes, 2), QByteArray("cd"));
        EXPECT_THROW(file.ReadBuffer(bytes, 1), EReadError);
    }
    TMemoryStream memory;
    memory.LoadFromFile(fileName);
    EXPECT_EQ(memory.Bytes(), QByteArray("abcd"));

    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("missing")), TFileMode::fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("no/such/dir")), TFileMode::fmCreate), EFCreateError);
}

TEST(Stream, CopyFromWithZeroCountCopiesTheWholeSource)
{
    TMemoryStream source(HexBytes("01 02 03"));
    source.SetPosition(2);
    TMemoryStream dest;
    EXPECT_EQ(dest.CopyFrom(source, 0), 3);
    EXPECT_EQ(dest.Bytes(), HexBytes("01 02 03"));
}

} // namespace
