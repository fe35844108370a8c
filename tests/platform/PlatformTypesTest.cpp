/*
 * Tests small platform pieces: the text and byte forms of GUIDs, and day-count date values against
 * wall-clock times. It also covers the choice of ANSI code page from a locale, conversion through
 * that code page, and reseeding of the shared random generator. The code page is process-wide, so
 * the conversion tests use a fixture that puts CP1252 back after each one.
 */
#include "platform/AnsiCodePage.h"
#include "platform/DateTime.h"
#include "platform/Guid.h"
#include "platform/Random.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(Guid, TextIsBracedUpperCaseAndParsesBack)
{
    TGUID guid;
    guid.D1 = 0x00112233;
    guid.D2 = 0x4455;
    guid.D3 = 0x6677;
    guid.D4 = { 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF };
    // The text form is braced, hyphenated and upper case; parsing accepts lower case but refuses a
    // missing brace or a non-hex digit.
    EXPECT_EQ(guid.ToString(), QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    EXPECT_EQ(TGUID::FromString(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}")), guid);
    EXPECT_EQ(TGUID::FromString(QStringLiteral("{00000000-0000-0000-0000-000000000000}")), TGUID {});
    EXPECT_FALSE(TGUID::FromString(QStringLiteral("00112233-4455-6677-8899-AABBCCDDEEFF")));
    EXPECT_FALSE(TGUID::FromString(QStringLiteral("{0011223G-4455-6677-8899-AABBCCDDEEFF}")));

    uint8_t bytes[16];
    // ToBytes writes D1, D2 and D3 least significant byte first and D4 as it stands, as the
    // expected bytes show, and FromBytes reverses it.
    guid.ToBytes(bytes);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bytes), 16), HexBytes("33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF"));
    EXPECT_EQ(TGUID::FromBytes(bytes), guid);
}

TEST(Guid, NewGuidsDiffer)
{
    // A fresh GUID must not be null, and two made in a row must differ.
    const TGUID a = TGUID::NewGuid();
    EXPECT_FALSE(a.IsNull());
    EXPECT_NE(a, TGUID::NewGuid());
}

TEST(DateTime, DaysSinceTheEpochWithForwardRunningFraction)
{
    struct Row { TDateTime value; QDateTime wallClock; };
    // Whole days count from 1899-12-30, and the fraction is the time of day running forward from
    // midnight, even for negative values. So -1.25 is one day back, then 6 hours forward, giving
    // 1899-12-29 06:00, and 2.5 is 1900-01-01 at noon.
    const Row rows[] = {
        { 0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0)) },
        { 2.5, QDateTime(QDate(1900, 1, 1), QTime(12, 0)) },
        { -1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0)) },
        { 36526.75, QDateTime(QDate(2000, 1, 1), QTime(18, 0)) },
        { 45000.0 + 1.0 / 86400, QDateTime(QDate(2023, 3, 15), QTime(0, 0, 1)) },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(QDateTimeFromDateTime(row.value), row.wallClock) << row.value;
        EXPECT_DOUBLE_EQ(DateTimeFromQDateTime(row.wallClock), row.value) << row.value;
    }
    // With year, month, day and hour given, EncodeDateTime must agree with the table: 2000-01-01
    // 18:00 is 36526.75.
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 18), 36526.75);
}

TEST(AnsiCodePage, ChosenFromTheLocaleLanguage)
{
    struct Row { const char* locale; const char* codePage; };
    // Only the language decides, and for Chinese the territory too. An encoding suffix such as
    // .UTF-8 is ignored, and C, an empty locale, and languages without a code page of their own
    // all get CP1252.
    const Row rows[] = {
        { "ru_RU", "CP1251" }, { "uk_UA.UTF-8", "CP1251" }, { "pl_PL", "CP1250" }, { "cs", "CP1250" },
        { "el_GR", "CP1253" }, { "tr_TR", "CP1254" }, { "he_IL", "CP1255" }, { "ar_EG", "CP1256" },
        { "lt_LT", "CP1257" }, { "vi_VN", "CP1258" }, { "th_TH", "CP874" }, { "ja_JP", "CP932" },
        { "ko_KR", "CP949" }, { "zh_CN", "CP936" }, { "zh_TW", "CP950" }, { "en_US", "CP1252" },
        { "de_DE", "CP1252" }, { "C", "CP1252" }, { "", "CP1252" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(AnsiCodePageForLocale(QLatin1String(row.locale)), QLatin1String(row.codePage)) << row.locale;
}

class AnsiConversion : public testing::Test
{
protected:
    // Later tests then start from CP1252, whatever code page this one left set.
    void TearDown() override { SetAnsiCodePage(QStringLiteral("CP1252")); }
};

TEST_F(AnsiConversion, DecodesAndEncodesInTheChosenCodePage)
{
    SetAnsiCodePage(QStringLiteral("CP1251"));
    EXPECT_EQ(AnsiToUnicode(HexBytes("CF F0 E8 E2 E5 F2 20 31")), QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 1"));
    EXPECT_EQ(UnicodeToAnsi(QStringLiteral("\u041F\u0440\u0438")), HexBytes("CF F0 E8"));

    SetAnsiCodePage(QStringLiteral("CP1252"));
    EXPECT_EQ(AnsiToUnicode(HexBytes("80 E4")), QStringLiteral("\u20AC\u00E4"));
}

TEST_F(AnsiConversion, UndefinedBytesAndUnmappableCharactersDegradeGracefully)
{
    SetAnsiCodePage(QStringLiteral("CP1252"));
    // A byte with no character in the code page decodes to the control character of the same
    // number. A character outside the code page encodes as a single '?', even one beyond the BMP.
    EXPECT_EQ(AnsiToUnicode(HexBytes("41 81 42")), QStringLiteral("A\u0081B"));
    EXPECT_EQ(UnicodeToAnsi(QStringLiteral("A\u0416B\U0001F600C")), QByteArray("A?B?C"));
    // Undefined bytes survive a decode and an encode, as an ANSI language file stored and read again must.
    EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(HexBytes("41 81 8D 8F 90 9D"))), HexBytes("41 81 8D 8F 90 9D"));

    // In another code page the same characters are defined by other bytes, or not at all.
    SetAnsiCodePage(QStringLiteral("CP1251"));
    // U+0098 goes back to byte 0x98 here, while U+0081 and U+00E9 become '?'.
    EXPECT_EQ(UnicodeToAnsi(QStringLiteral("\u0081\u0098\u00E9")), HexBytes("3F 98 3F"));
}

TEST_F(AnsiConversion, EveryByteOfASingleByteCodePageSurvivesTheRoundTrip)
{
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(char(byte));
    for (const char* codePage : { "CP1252", "CP1251", "CP1250", "CP1253" }) {
        SetAnsiCodePage(QLatin1String(codePage));
        // All 256 bytes must survive decode then encode, whether the code page defines them or
        // not.
        EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(everyByte)), everyByte) << codePage;
    }
}

TEST_F(AnsiConversion, OnlyCharactersOfUndefinedBytesGoBackToTheirBytes)
{
    struct Row
    {
        const char* codePage;
        QString text;
        QByteArray bytes;
    };
    const Row rows[] = {
        { "CP1252", QStringLiteral("\u0081\u008D\u008F\u0090\u009D"), HexBytes("81 8D 8F 90 9D") },
        { "CP1251", QStringLiteral("\u0098"), HexBytes("98") },
        // 0x85 is the ellipsis and 0x81 is defined in this code page: no byte holds these characters.
        { "CP1252", QStringLiteral("\u0085"), QByteArray("?") },
        { "CP1251", QStringLiteral("\u0081"), QByteArray("?") },
        // A lead byte alone is incomplete rather than undefined.
        { "CP932", QStringLiteral("\u0081A"), QByteArray("?A") },
    };
    for (const Row& row : rows) {
        SetAnsiCodePage(QLatin1String(row.codePage));
        EXPECT_EQ(UnicodeToAnsi(row.text), row.bytes) << row.codePage << " " << row.text.toStdString();
    }
}

TEST(Random, ReseedingRepeatsTheSequence)
{
    // RandomSeed resets the generator that RandomGenerator() returns, so the same seed gives the
    // same first value.
    RandomSeed(42);
    const auto first = RandomGenerator()();
    RandomSeed(42);
    EXPECT_EQ(RandomGenerator()(), first);
}

} // namespace
