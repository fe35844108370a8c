#include "platform/AnsiCodePage.h"
#include "platform/RegistryStore.h"
#include "platform/TextLines.h"
#include "tests/support/Bytes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct DecodeCase
{
    const char* name;
    const char* bytes;
    TUtf8Detection detection;
    TTextEncoding encoding;
    QStringList lines;
};

class DecodeTextLinesCases : public testing::TestWithParam<DecodeCase>
{
protected:
    void SetUp() override { SetAnsiCodePage(QStringLiteral("CP1252")); }
};

TEST_P(DecodeTextLinesCases, RecognisesEncodingAndSplitsLines)
{
    const DecodeCase& row = GetParam();
    const TTextLines decoded = DecodeTextLines(HexBytes(row.bytes), row.detection);
    EXPECT_EQ(decoded.Encoding, row.encoding);
    EXPECT_EQ(decoded.Lines, row.lines);
}

INSTANTIATE_TEST_SUITE_P(TextLines, DecodeTextLinesCases, testing::Values(
    DecodeCase { "Utf8Mark", "EF BB BF 41 C3 A4 0D 0A 42", TUtf8Detection::ByteOrderMarkOnly, TTextEncoding::Utf8,
                 { QStringLiteral("A\u00E4"), QStringLiteral("B") } },
    DecodeCase { "SecondUtf8MarkIsText", "EF BB BF EF BB BF 41", TUtf8Detection::ByteOrderMarkOnly, TTextEncoding::Utf8,
                 { QStringLiteral("\uFEFFA") } },
    DecodeCase { "Utf16LittleEndianMark", "FF FE 41 00 16 04 0A 00", TUtf8Detection::ByteOrderMarkOnly, TTextEncoding::Utf16LE,
                 { QStringLiteral("A\u0416") } },
    DecodeCase { "Utf16BigEndianMark", "FE FF 00 41 04 16 00 0D", TUtf8Detection::ByteOrderMarkOnly, TTextEncoding::Utf16BE,
                 { QStringLiteral("A\u0416") } },
    DecodeCase { "NoMarkIsAnsi", "41 C3 A4", TUtf8Detection::ByteOrderMarkOnly, TTextEncoding::Ansi,
                 { QStringLiteral("A\u00C3\u00A4") } },
    DecodeCase { "NoMarkValidUtf8WhenAccepted", "41 C3 A4", TUtf8Detection::AcceptValidUtf8, TTextEncoding::Utf8,
                 { QStringLiteral("A\u00E4") } },
    DecodeCase { "NoMarkInvalidUtf8StaysAnsi", "41 E4 0D 42", TUtf8Detection::AcceptValidUtf8, TTextEncoding::Ansi,
                 { QStringLiteral("A\u00E4"), QStringLiteral("B") } },
    DecodeCase { "EveryLineBreakKind", "61 0D 0A 62 0D 63 0A 0A 64 0D 0A", TUtf8Detection::ByteOrderMarkOnly, TTextEncoding::Ansi,
                 { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(), QStringLiteral("d") } },
    DecodeCase { "Empty", "", TUtf8Detection::AcceptValidUtf8, TTextEncoding::Utf8, {} }),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(TextLines, EncodeWritesMarkAndCrLfAfterEveryLine)
{
    const QStringList lines { QStringLiteral("A"), QStringLiteral("\u0416") };
    EXPECT_EQ(EncodeTextLines(lines, TTextEncoding::Utf16LE), HexBytes("FF FE 41 00 0D 00 0A 00 16 04 0D 00 0A 00"));
    EXPECT_EQ(EncodeTextLines(lines, TTextEncoding::Utf16BE), HexBytes("FE FF 00 41 00 0D 00 0A 04 16 00 0D 00 0A"));
    EXPECT_EQ(EncodeTextLines(lines, TTextEncoding::Utf8), HexBytes("EF BB BF 41 0D 0A D0 96 0D 0A"));
    SetAnsiCodePage(QStringLiteral("CP1251"));
    EXPECT_EQ(EncodeTextLines(lines, TTextEncoding::Ansi), HexBytes("41 0D 0A C6 0D 0A"));
    SetAnsiCodePage(QStringLiteral("CP1252"));
}

TEST(TextLines, FilesRoundTripInTheirEncoding)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("table.txt"));
    const QStringList lines { QStringLiteral("LANGUAGE_TITLE=\u0420\u0443\u0441\u0441\u043A\u0438\u0439"), QString() };
    SaveTextFile(fileName, lines, TTextEncoding::Utf16LE);
    const TTextLines loaded = LoadTextFile(fileName, TUtf8Detection::AcceptValidUtf8);
    EXPECT_EQ(loaded.Encoding, TTextEncoding::Utf16LE);
    EXPECT_EQ(loaded.Lines, lines);
}

TEST(RegistryStore, ValuesKeepTheirTypes)
{
    QTemporaryDir dir;
    TRegistryStore registry(dir.filePath(QStringLiteral("registry.ini")));
    const QString key = QStringLiteral("Software\\Qor Testing System");
    EXPECT_FALSE(registry.ValueExists(key, QStringLiteral("app_language")));

    registry.WriteString(key, QStringLiteral("app_language"), QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439"));
    registry.WriteInteger(key, QStringLiteral("language"), 2);
    EXPECT_EQ(registry.ReadString(key, QStringLiteral("app_language")), QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439"));
    EXPECT_EQ(registry.ReadInteger(key, QStringLiteral("language")), 2);

    // A value of the other type reads as absent, though it exists.
    EXPECT_TRUE(registry.ValueExists(key, QStringLiteral("language")));
    EXPECT_FALSE(registry.ReadString(key, QStringLiteral("language")));
    EXPECT_FALSE(registry.ReadInteger(key, QStringLiteral("app_language")));
    EXPECT_FALSE(registry.ReadString(QStringLiteral("Software\\Other"), QStringLiteral("app_language")));

    registry.DeleteValue(key, QStringLiteral("language"));
    EXPECT_FALSE(TRegistryStore(registry.FileName()).ValueExists(key, QStringLiteral("language")));
    EXPECT_TRUE(TRegistryStore(registry.FileName()).ValueExists(key, QStringLiteral("app_language")));
}

} // namespace
