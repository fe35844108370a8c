/*
 * Tests TIniFile, built mostly from in-memory bytes through IniWith, so that only the last two
 * tests touch the disk. Reads parse decimal or hex integers within 32 bits and treat booleans as
 * non-zero integers. Sections and keys are found without regard to case, and the first of two
 * matches wins. Writes rewrite only the touched line, or append one, and keep every other byte.
 * Text in several Unicode encodings is read and saved back as UTF-8, and a file over the size cap
 * reads as empty and is never saved over.
 */
#include "platform/IniFile.h"
#include "tests/support/Bytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Goes through SetBytes instead of a file name, so the object starts with exactly these bytes and
// no disk state.
TIniFile IniWith(const QByteArray& bytes)
{
    TIniFile ini;
    ini.SetBytes(bytes);
    return ini;
}

// name becomes the gtest parameter name, so it must stay a plain identifier and be unique across
// the rows.
struct IntegerCase
{
    const char* name;
    const char* value;
    int32_t expected;
};

class IniIntegerCases : public testing::TestWithParam<IntegerCase>
{
};

// Differs from every value a row parses, so a row expecting kDefault proves the text was rejected
// and the default handed back.
constexpr int32_t kDefault = 77;

TEST_P(IniIntegerCases, ReadsDecimalOrHexWithin32Bits)
{
    const IntegerCase& row = GetParam();
    // The value sits between "Port=" and a newline, so row " 2500 " checks that blanks around the
    // value are trimmed.
    const TIniFile ini = IniWith(QByteArray("[Application]\nPort=") + row.value + '\n');
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Application"), QStringLiteral("Port"), kDefault), row.expected);
}

// Worked hex case: 0x9C4 is 9*256 + 12*16 + 4 = 2500. Hex takes any 32-bit pattern, so 0xFFFFFFFF
// reads as -1, but decimal must fit the signed range: 2147483648 is rejected. A sign before a hex
// prefix, a bare prefix or a blank inside the digits also falls back to the default.
INSTANTIATE_TEST_SUITE_P(IniFile, IniIntegerCases, testing::Values(
    IntegerCase { "Decimal", "2500", 2500 },
    IntegerCase { "Blanks", " 2500 ", 2500 },
    IntegerCase { "Hex", "0x9C4", 2500 },
    IntegerCase { "HexUpperX", "0X9c4", 2500 },
    IntegerCase { "Negative", "-1", -1 },
    IntegerCase { "Plus", "+12", 12 },
    IntegerCase { "Largest", "2147483647", 2147483647 },
    IntegerCase { "Smallest", "-2147483648", INT32_MIN },
    IntegerCase { "HexAllBitsIsMinusOne", "0xFFFFFFFF", -1 },
    IntegerCase { "TrailingLetter", "25x", kDefault },
    IntegerCase { "Empty", "", kDefault },
    IntegerCase { "Beyond32Bits", "99999999999", kDefault },
    IntegerCase { "JustAbove", "2147483648", kDefault },
    IntegerCase { "HexBeyond32Bits", "0x100000000", kDefault },
    IntegerCase { "HexPrefixOnly", "0x", kDefault },
    IntegerCase { "SignedHex", "-0x10", kDefault },
    IntegerCase { "InnerBlank", "25 00", kDefault }),
    [](const testing::TestParamInfo<IntegerCase>& info) { return info.param.name; });

// "Hex=0x0" parses to zero and so is false; "yes" is no integer, so both calls on it return
// whatever default was passed in.
TEST(IniFile, BooleansAreNonZeroIntegers)
{
    const TIniFile ini = IniWith("[P]\nOne=1\nTwo=2\nZero=0\nYes=yes\nHex=0x0\n");
    const QString p = QStringLiteral("P");
    EXPECT_TRUE(ini.ReadBool(p, QStringLiteral("One"), false));
    EXPECT_TRUE(ini.ReadBool(p, QStringLiteral("Two"), false));
    EXPECT_FALSE(ini.ReadBool(p, QStringLiteral("Zero"), true));
    EXPECT_FALSE(ini.ReadBool(p, QStringLiteral("Hex"), true));
    EXPECT_TRUE(ini.ReadBool(p, QStringLiteral("Yes"), true));
    EXPECT_FALSE(ini.ReadBool(p, QStringLiteral("Yes"), false));
    EXPECT_TRUE(ini.ReadBool(p, QStringLiteral("Missing"), true));
}

// The second "[Recent Servers]" header is ignored, so SerRec2 under it is not found. The later
// "SERREC1" loses to "SerRec1". The line without '=' and the ';' line are skipped.
TEST(IniFile, FindsSectionsAndKeysWithoutCaseAndTheFirstOfTwoWins)
{
    const TIniFile ini = IniWith("; servers\n"
                                 "[recent servers]\n"
                                 "count = 2 \n"
                                 "SerRec1=  alpha  \n"
                                 "SERREC1=beta\n"
                                 "not a key line\n"
                                 ";SerRec2=commented\n"
                                 "[Recent Servers]\n"
                                 "SerRec2=gamma\n");
    const QString section = QStringLiteral("Recent Servers");
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("Count"), 0), 2);
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("SerRec1"), QString()), QStringLiteral("alpha"));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("SerRec2"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Other"), QStringLiteral("Count"), QStringLiteral("none")),
        QStringLiteral("none"));

    // Entries come in file order from the first matching section only. Keys keep the file's
    // spelling, "count" here, and values are trimmed.
    const std::vector<TIniFile::TValue> values = ini.ReadSectionValues(section);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].Key, QStringLiteral("count"));
    EXPECT_EQ(values[0].Value, QStringLiteral("2"));
    EXPECT_EQ(values[1].Key, QStringLiteral("SerRec1"));
    EXPECT_EQ(values[1].Value, QStringLiteral("alpha"));
}

// The file uses CRLF, and every appended line must use it too.
TEST(IniFile, WritesKeepEveryOtherLineByteForByte)
{
    const QByteArray before = "; kept as it is\r\n"
                              "[Placement]\r\n"
                              "  MainFormLeft = 10 \r\n"
                              "\r\n"
                              "[Unknown Section]\r\n"
                              "Odd  =  value ; with a remark\r\n"
                              "\r\n"
                              "[Application]\r\n"
                              "Port=1\r\n"
                              "\r\n";
    TIniFile ini = IniWith(before);
    // Matches "[Placement]" and "MainFormLeft" without case. The rewritten line keeps the file's
    // spelling of the key but loses its indent and the blanks around '='.
    ini.WriteInteger(QStringLiteral("placement"), QStringLiteral("mainformleft"), 560);
    // A new key in an existing section goes right after that section's last key line, ahead of the
    // blank line that separates sections.
    ini.WriteInteger(QStringLiteral("Placement"), QStringLiteral("MainFormTop"), 340);
    ini.WriteBool(QStringLiteral("Application"), QStringLiteral("Maximized"), true);
    // A section not in the file is appended at the end, spelled as the caller gave it.
    ini.WriteString(QStringLiteral("Recent Servers"), QStringLiteral("SerRec1"), QStringLiteral("host"));
    EXPECT_EQ(ini.Bytes(), QByteArray("; kept as it is\r\n"
                                      "[Placement]\r\n"
                                      "MainFormLeft=560\r\n"
                                      "MainFormTop=340\r\n"
                                      "\r\n"
                                      "[Unknown Section]\r\n"
                                      "Odd  =  value ; with a remark\r\n"
                                      "\r\n"
                                      "[Application]\r\n"
                                      "Port=1\r\n"
                                      "Maximized=1\r\n"
                                      "\r\n"
                                      "[Recent Servers]\r\n"
                                      "SerRec1=host\r\n"));
}

// The input has no final newline, so one is added after "x=1" before the blank line and the new
// section.
TEST(IniFile, NewFileGetsOneBlankLineBetweenSections)
{
    TIniFile ini = IniWith("[A]\nx=1");
    ini.WriteString(QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("2"));
    EXPECT_EQ(ini.Bytes(), QByteArray("[A]\nx=1\n\n[B]\ny=2\n"));
}

// Each CR and each LF in a value becomes one space, so "\r\n" yields two. The read-back below
// shows that the text cannot open a section of its own.
TEST(IniFile, ValueWithLineBreaksStaysOnOneLine)
{
    TIniFile ini = IniWith({});
    ini.WriteString(QStringLiteral("Application"), QStringLiteral("ServerName"),
        QStringLiteral("host\r\n[Placement]\rMaximized=1\n"));
    EXPECT_EQ(ini.Bytes(), QByteArray("[Application]\nServerName=host  [Placement] Maximized=1 \n"));
    EXPECT_EQ(IniWith(ini.Bytes()).ReadString(QStringLiteral("Placement"), QStringLiteral("Maximized"), QStringLiteral("absent")),
        QStringLiteral("absent"));
}

// Trimming removes only characters up to U+0020, such as tab and 0x01 around the old key. A
// no-break space and U+0085 at the value's ends survive a write and a read.
TEST(IniFile, OnlyBlanksUpToSpaceAreTrimmed)
{
    const QString value = QStringLiteral("\u00A0host\u0085");
    TIniFile ini = IniWith("[Application]\n \t\x01ServerName \t=\t ");
    ini.WriteString(QStringLiteral("Application"), QStringLiteral("ServerName"), value);
    EXPECT_EQ(IniWith(ini.Bytes()).ReadString(QStringLiteral("Application"), QStringLiteral("ServerName"), QString()), value);
}

// bytes is hex text that HexBytes turns into raw file bytes.
struct EncodingCase
{
    const char* name;
    const char* bytes;
};

class IniEncodingCases : public testing::TestWithParam<EncodingCase>
{
};

// Whatever marker or width the input has, Bytes() gives UTF-8 with no marker and keeps the LF line
// ends.
TEST_P(IniEncodingCases, ReadsAndSavesAsUtf8)
{
    TIniFile ini = IniWith(HexBytes(GetParam().bytes));
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("k"), QString()), QStringLiteral("\u0416"));
    EXPECT_EQ(ini.Bytes(), QByteArray("[a]\nk=\xD0\x96\n"));
}

INSTANTIATE_TEST_SUITE_P(IniFile, IniEncodingCases, testing::Values(
    EncodingCase { "Utf8", "5B 61 5D 0A 6B 3D D0 96 0A" },
    EncodingCase { "Utf8Mark", "EF BB BF 5B 61 5D 0A 6B 3D D0 96 0A" },
    EncodingCase { "Utf16LittleEndianMark", "FF FE 5B 00 61 00 5D 00 0A 00 6B 00 3D 00 16 04 0A 00" },
    EncodingCase { "Utf16BigEndianMark", "FE FF 00 5B 00 61 00 5D 00 0A 00 6B 00 3D 04 16 00 0A" }),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

// A lone surrogate becomes U+FFFD, while a well-formed pair later in the value joins into one
// character.
TEST(IniFile, UnpairedSurrogateReadsAsReplacementCharacter)
{
    const TIniFile ini = IniWith(HexBytes("FF FE 5B 00 61 00 5D 00 0A 00 6B 00 3D 00 00 D8 41 00 3D D8 00 DE"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("k"), QString()), QStringLiteral("\uFFFDA\U0001F600"));
}

// A missing file reads defaults and is created by UpdateFile. A save into a folder that does not
// exist returns false rather than making the folder.
TEST(IniFile, SavesAtomicallyAndReadsBack)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("client.ini"));
    {
        TIniFile missing(fileName);
        EXPECT_EQ(missing.ReadInteger(QStringLiteral("Application"), QStringLiteral("Port"), 2424), 2424);
        missing.WriteInteger(QStringLiteral("Application"), QStringLiteral("Port"), 2500);
        ASSERT_TRUE(missing.UpdateFile());
    }
    EXPECT_EQ(TIniFile(fileName).ReadInteger(QStringLiteral("Application"), QStringLiteral("Port"), 2424), 2500);
    EXPECT_FALSE(TIniFile(dir.filePath(QStringLiteral("no folder/client.ini"))).UpdateFile());
}

// At exactly kMaxSettingsFileSize bytes the file still loads; one byte more makes it read as
// empty, set ReadFault and refuse UpdateFile.
TEST(IniFile, FileOverTheCapReadsAsEmptyAndIsNotSavedOver)
{
    struct Row { const char* name; qint64 size; bool read; };
    const Row rows[] = {
        { "AtTheCap", kMaxSettingsFileSize, true },
        { "OverTheCap", kMaxSettingsFileSize + 1, false },
    };
    for (const Row& row : rows) {
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("client.ini"));
        QByteArray text = "[Application]\nPort=2500\n";
        // Pads with spaces after the last newline so the file is exactly row.size bytes long.
        text += QByteArray(row.size - text.size(), ' ');
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();

        TIniFile ini(fileName);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Application"), QStringLiteral("Port"), 2424), row.read ? 2500 : 2424)
            << row.name;
        EXPECT_EQ(ini.ReadFault().isEmpty(), row.read) << row.name;
        ini.WriteInteger(QStringLiteral("Application"), QStringLiteral("Port"), 2600);
        EXPECT_EQ(ini.UpdateFile(), row.read) << row.name;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The content is still the original text only in the over-cap row, where UpdateFile must
        // not have written.
        EXPECT_EQ(file.readAll() == text, !row.read) << row.name;
    }
}

} // namespace
