/*
 * Tests the free functions that parse language tables and prepare their strings:
 * ParseLanguageTable filling a TCstStringHash, the backslash and blank helpers, placeholder
 * detection and rewriting against an English value, accelerator and hint cleanup, pipe splitting
 * and Format's substitution. Most checks are tables of input and expected output, so each rule
 * comes with a worked example.
 */
#include "foundation/LocalizationUtils.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using TEntries = std::map<QString, QString>;

// Copies the hash into a std::map so that cases compare whole, ordered maps and a failure prints
// every entry.
TEntries Parse(const QStringList& lines)
{
    TCstStringHash map;
    ParseLanguageTable(lines, map);
    TEntries entries;
    for (auto it = map.Items().cbegin(); it != map.Items().cend(); ++it)
        entries[it.key()] = it.value();
    return entries;
}

struct ParseCase
{
    const char* name;
    QStringList lines;
    TEntries expected;
};

class ParseLanguageTableCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseLanguageTableCases, BuildsTheMap)
{
    EXPECT_EQ(Parse(GetParam().lines), GetParam().expected);
}

// Comments are skipped even when they hold '=', and so are lines without '='. The key ends at the
// first '=', and trimming removes control characters such as \x01 but keeps no-break spaces. A
// trailing backslash joins lines with CRLF and swallows comment and empty lines, with an empty
// line ending the value. A backslash on the last line is dropped, a repeated key keeps its last
// value, and keys are case-sensitive.
INSTANTIATE_TEST_SUITE_P(LanguageTable, ParseLanguageTableCases, testing::Values(
    ParseCase { "CommentEvenWithEquals", { QStringLiteral("  \t# KEY=value"), QStringLiteral("A=1") },
                { { QStringLiteral("A"), QStringLiteral("1") } } },
    ParseCase { "LineWithoutEqualsIsSkipped", { QStringLiteral("just text"), QStringLiteral("A=1") },
                { { QStringLiteral("A"), QStringLiteral("1") } } },
    ParseCase { "KeyEndsAtFirstEquals", { QStringLiteral(" KEY = a=b ") }, { { QStringLiteral("KEY"), QStringLiteral("a=b") } } },
    ParseCase { "TrimsOnlyUpToTheBlank", { QStringLiteral("\tK\x01=\u00A0v\u00A0 ") },
                { { QStringLiteral("K"), QStringLiteral("\u00A0v\u00A0") } } },
    ParseCase { "ThreeLineValue",
                { QStringLiteral("KEY=first\\"), QStringLiteral("  second  \\"), QStringLiteral("third   "), QStringLiteral("B=2") },
                { { QStringLiteral("KEY"), QStringLiteral("first\r\n  second  \r\nthird") }, { QStringLiteral("B"), QStringLiteral("2") } } },
    ParseCase { "BlankBeforeBackslashStays", { QStringLiteral("KEY=one \\  "), QStringLiteral("two") },
                { { QStringLiteral("KEY"), QStringLiteral("one \r\ntwo") } } },
    ParseCase { "ContinuationTakesCommentsAndEmptyLines",
                { QStringLiteral("KEY=a\\"), QStringLiteral("# not a comment\\"), QString(), QStringLiteral("B=2") },
                { { QStringLiteral("KEY"), QStringLiteral("a\r\n# not a comment\r\n") }, { QStringLiteral("B"), QStringLiteral("2") } } },
    ParseCase { "EmptyLineInsideValue",
                { QStringLiteral("KEY=Incomplete.\\"), QStringLiteral("\\"), QStringLiteral("Are you sure?") },
                { { QStringLiteral("KEY"), QStringLiteral("Incomplete.\r\n\r\nAre you sure?") } } },
    ParseCase { "BackslashOnLastLine", { QStringLiteral("KEY=value\\") }, { { QStringLiteral("KEY"), QStringLiteral("value") } } },
    ParseCase { "LastEntryWins", { QStringLiteral("K=1"), QStringLiteral("K=2") }, { { QStringLiteral("K"), QStringLiteral("2") } } },
    ParseCase { "KeysAreCaseSensitive", { QStringLiteral("k=1"), QStringLiteral("K=2") },
                { { QStringLiteral("k"), QStringLiteral("1") }, { QStringLiteral("K"), QStringLiteral("2") } } }),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// An empty key throws the map's EHashError partway through: entries before it stay in the map and
// later lines are never read.
TEST(LanguageTable, EmptyKeyStopsTheParseWithTheMapsError)
{
    TCstStringHash map;
    try {
        ParseLanguageTable({ QStringLiteral("A=1"), QStringLiteral("  =orphan"), QStringLiteral("B=2") }, map);
        FAIL() << "no error";
    } catch (const EHashError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Key cannot be an empty string"));
    }
    EXPECT_TRUE(map.Contains(QStringLiteral("A")));
    EXPECT_FALSE(map.Contains(QStringLiteral("B")));
}

TEST(LanguageTable, BackslashHelpers)
{
    // EndsWithBackslash ignores trailing blanks and tabs. StripTrailingBackslash drops the
    // backslash and what follows but keeps the blank before it, and trims a line without one.
    // RemoveBlanks drops spaces and keeps tabs.
    EXPECT_TRUE(EndsWithBackslash(QStringLiteral("a\\ \t")));
    EXPECT_FALSE(EndsWithBackslash(QStringLiteral("a\\b")));
    EXPECT_EQ(StripTrailingBackslash(QStringLiteral("a \\  ")), QStringLiteral("a "));
    EXPECT_EQ(StripTrailingBackslash(QStringLiteral("a  ")), QStringLiteral("a"));
    EXPECT_EQ(RemoveBlanks(QStringLiteral(" a b\tc ")), QStringLiteral("ab\tc"));
}

// A '%' starts a placeholder only when s or d follows at once. '%%' is a literal percent, so
// '%%%d' gives d, and other letters such as x are passed over.
TEST(LanguageTable, PlaceholderLettersFollowTheFormatter)
{
    struct Row { QString text; QString letters; };
    const Row rows[] = {
        { QStringLiteral("%s of %d"), QStringLiteral("sd") },
        { QStringLiteral("100%"), QString() },
        { QStringLiteral("100% sure"), QString() },
        { QStringLiteral("%%s"), QString() },
        { QStringLiteral("%%%d"), QStringLiteral("d") },
        { QStringLiteral("%x%s"), QStringLiteral("s") },
    };
    for (const Row& row : rows)
        EXPECT_EQ(PlaceholderLetters(row.text), row.letters) << row.text.toStdString();
}

// Blanks after '%' are removed only when the text's placeholder letters, found allowing those
// blanks, equal the English value's letters in order; otherwise the text is returned unchanged.
// For example, '100% sure about %s' reads as two placeholders, s and s, against English's single
// s, so it stays as written. A tab is not a blank, and '%%' starts nothing.
TEST(LanguageTable, PlaceholderRewriteOnlyWhereTheEnglishValueAsksForIt)
{
    struct Row { const char* name; QString text; QString english; QString expected; };
    const Row rows[] = {
        { "TranslatorsBlank", QStringLiteral("Connexion \u00E0 % s..."), QStringLiteral("Connecting to %s..."),
          QStringLiteral("Connexion \u00E0 %s...") },
        { "EveryBlankOfBothPlaceholders", QStringLiteral("Question % d sur %  d"), QStringLiteral("Item %d of %d"),
          QStringLiteral("Question %d sur %d") },
        { "PercentBeforeOrdinaryText", QStringLiteral("I am 100% sure about %s"),
          QStringLiteral("I am 100% sure about %s"), QStringLiteral("I am 100% sure about %s") },
        { "FrenchPercentBeforeDes", QStringLiteral("%d % des points"), QStringLiteral("%d of the points"),
          QStringLiteral("%d % des points") },
        { "MorePlaceholdersThanEnglish", QStringLiteral("Elektu % d el % s."), QStringLiteral("Select %d choices."),
          QStringLiteral("Elektu % d el % s.") },
        { "OtherLetterThanEnglish", QStringLiteral("% d"), QStringLiteral("%s"), QStringLiteral("% d") },
        { "OnlyPlaceholdersChange", QStringLiteral("50 % , x % s"), QStringLiteral("%s"),
          QStringLiteral("50 % , x %s") },
        { "DoublePercentStartsNothing", QStringLiteral("%% s of % s"), QStringLiteral("%s"),
          QStringLiteral("%% s of %s") },
        { "TabIsNoBlank", QStringLiteral("%\t d"), QStringLiteral("%d"), QStringLiteral("%\t d") },
        { "AlreadyRight", QStringLiteral("%s and %d"), QStringLiteral("%s and %d"), QStringLiteral("%s and %d") },
    };
    for (const Row& row : rows)
        EXPECT_EQ(RewritePlaceholders(row.text, row.english), row.expected) << row.name;
}

// Each '&&' becomes one '&' and a single '&' is dropped, even at the end, so '&&&Save' gives
// '&Save'.
TEST(LanguageTable, AcceleratorMarkersRemoved)
{
    struct Row { QString text; QString expected; };
    const Row rows[] = {
        { QStringLiteral("&Server name:"), QStringLiteral("Server name:") },
        { QStringLiteral("Tom && Jerry"), QStringLiteral("Tom & Jerry") },
        { QStringLiteral("&&&Save"), QStringLiteral("&Save") },
        { QStringLiteral("End&"), QStringLiteral("End") },
        { QString(), QString() },
    };
    for (const Row& row : rows)
        EXPECT_EQ(RemoveAcceleratorMarkers(row.text), row.expected) << row.text.toStdString();
}

TEST(LanguageTable, ActionHintsAndPieces)
{
    // MakeActionHint removes accelerators, surrounding blanks and trailing dots. SplitPieces
    // splits on '|' and keeps empty pieces, and an empty string gives one empty piece.
    EXPECT_EQ(MakeActionHint(QStringLiteral("&Browse...")), QStringLiteral("Browse"));
    EXPECT_EQ(MakeActionHint(QStringLiteral("  E&xit. ")), QStringLiteral("Exit"));
    EXPECT_EQ(SplitPieces(QStringLiteral("a|b||")), (QStringList { QStringLiteral("a"), QStringLiteral("b"), QString(), QString() }));
    EXPECT_EQ(SplitPieces(QString()), QStringList { QString() });
}

// Format fills %s and %d in order, either one taking a string or a number. Placeholders past the
// last argument stay as written, while '%%' still becomes '%'. Unknown letters and a lone '%' are
// copied unchanged.
TEST(Format, FillsOnlyWhatItHasArgumentsFor)
{
    EXPECT_EQ(Format(QStringLiteral("%s of %d"), { QStringLiteral("Item"), 3 }), QStringLiteral("Item of 3"));
    EXPECT_EQ(Format(QStringLiteral("%s and %s"), { QStringLiteral("x") }), QStringLiteral("x and %s"));
    EXPECT_EQ(Format(QStringLiteral("%d%% %s"), {}), QStringLiteral("%d% %s"));
    EXPECT_EQ(Format(QStringLiteral("%d%%"), { 42 }), QStringLiteral("42%"));
    EXPECT_EQ(Format(QStringLiteral("%n %p %x %"), { QStringLiteral("unused") }), QStringLiteral("%n %p %x %"));
    EXPECT_EQ(Format(QStringLiteral("Q%d"), { QStringLiteral("seven") }), QStringLiteral("Qseven"));
    EXPECT_EQ(Format(QStringLiteral("[%s]"), { -5 }), QStringLiteral("[-5]"));
    // An argument's own percent signs are never read as placeholders.
    EXPECT_EQ(Format(QStringLiteral("%s"), { QStringLiteral("%s%d") }), QStringLiteral("%s%d"));
}

} // namespace
