/*
 * Checks fill-in-the-blank scoring: a response and each accepted answer are normalised alike under
 * the trim, collapse and case rules, then compared. It also covers how the correct answer is shown
 * when several answers are accepted, and the stored blob of the typed text, including a cut blob
 * that must not read.
 */
#include "examdoc/FillInTheBlankState.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(FillInTheBlankScoring, NormalisesResponseAndAnswersAlike)
{
    struct Row
    {
        const char* Name;
        QString Response;
        QStringList Accepted;
        TFillInTheBlankRules Rules;
        QString Normalized;
        int32_t Score;
    };
    // The rows bear out the order of the three rule fields as trim, collapse and case-sensitive;
    // the defaults trim, collapse and ignore case.
    const TFillInTheBlankRules on;
    const TFillInTheBlankRules noTrim { false, true, false };
    const TFillInTheBlankRules noCollapse { true, false, false };
    const TFillInTheBlankRules withCase { true, true, true };
    const QStringList newYork { QStringLiteral("New York") };
    // The no-break space row shows that trimming removes tabs and line feeds but not U+00A0.
    const Row rows[] = {
        { "all rules on", QStringLiteral("  New   York "), newYork, on, QStringLiteral("new york"), 5 },
        { "in capitals", QStringLiteral("  NEW   YORK "), newYork, on, QStringLiteral("new york"), 5 },
        { "trimming off", QStringLiteral("  New   York "), newYork, noTrim, QStringLiteral(" new york "), 0 },
        { "accepted answer collapsed alike", QStringLiteral("New York"), { QStringLiteral("New  York") }, on,
            QStringLiteral("new york"), 5 },
        { "accepted answer trimmed alike", QStringLiteral("New York"), { QStringLiteral(" New York\t") }, on,
            QStringLiteral("new york"), 5 },
        { "accepted answer kept without trimming", QStringLiteral("New York"), { QStringLiteral(" New York") },
            noTrim, QStringLiteral("new york"), 0 },
        { "accepted answer kept without collapsing", QStringLiteral("New York"), { QStringLiteral("New  York") },
            noCollapse, QStringLiteral("new york"), 0 },
        { "case sensitive", QStringLiteral("new york"), newYork, withCase, QStringLiteral("new york"), 0 },
        { "accented capital", QStringLiteral("ÉCOLE"), { QStringLiteral("école") }, on, QStringLiteral("école"), 5 },
        { "cyrillic capital", QStringLiteral("МОСКВА"), { QStringLiteral("Москва") }, on, QStringLiteral("москва"),
            5 },
        { "tab and line feed trimmed", QStringLiteral("\tNew York\n"), newYork, on, QStringLiteral("new york"), 5 },
        { "no-break space kept", QStringLiteral("New York\u00A0"), newYork, on, QStringLiteral("new york\u00A0"),
            0 },
        { "second answer", QStringLiteral("four"), { QStringLiteral("4"), QStringLiteral("four") }, on,
            QStringLiteral("four"), 5 },
        { "no accepted answers", QStringLiteral("New York"), {}, on, QStringLiteral("new york"), 0 },
        { "empty against no answers", QString(), {}, on, QString(), 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(NormalizeFillInTheBlankText(row.Response, row.Rules), row.Normalized);
        // The score is all or nothing: the full 5 when the normalised response equals any
        // normalised accepted answer, otherwise 0, including when no answers are accepted.
        EXPECT_EQ(FillInTheBlankScore(row.Response, row.Accepted, row.Rules, 5), row.Score);
    }
}

TEST(FillInTheBlankScoring, CorrectAnswerPutsBlanksAroundTheSeparator)
{
    const QString separator = QStringLiteral("-or-");
    // The separator gets one blank on each side; a single answer shows no separator, and no
    // answers give an empty string.
    EXPECT_EQ(FillInTheBlankCorrectAnswer({ QStringLiteral("4"), QStringLiteral("four") }, separator),
        QStringLiteral("4 -or- four"));
    EXPECT_EQ(FillInTheBlankCorrectAnswer({ QStringLiteral("4") }, separator), QStringLiteral("4"));
    EXPECT_EQ(FillInTheBlankCorrectAnswer({}, separator), QString());
}

TEST(FillInTheBlankState, BlobIsTheTextAsTyped)
{
    TMemoryStream stream;
    WriteFillInTheBlankState(QStringLiteral("New York"), stream);
    // New York's eight characters take a 14-byte blob, while an empty string writes four zero
    // bytes.
    EXPECT_EQ(stream.Bytes(), HexBytes("0A 00 00 00 FF FF 4E 65 77 20 59 6F 72 6B"));
    TMemoryStream empty;
    WriteFillInTheBlankState(QString(), empty);
    EXPECT_EQ(empty.Bytes(), HexBytes("00 00 00 00"));
    TMemoryStream cut;
    // Only the first 8 of the 14 bytes are written, so the read gives nullopt instead of part of
    // the text.
    cut.WriteBuffer(stream.Bytes().constData(), 8);
    EXPECT_EQ(ReadFillInTheBlankState(cut), std::nullopt);
}

} // namespace
