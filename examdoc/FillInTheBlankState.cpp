/*
 * Makes a typed fill-in-the-blank response comparable with the accepted answers, scores it by
 * exact equality after both pass the same normalisation, joins the answers for display, and keeps
 * the response as one string. The reader is the only call that moves the stream: it rewinds before
 * reading.
 */
#include "FillInTheBlankState.h"

#include "foundation/QorStream.h"
#include "platform/Exceptions.h"
#include "platform/TextLines.h"

QString NormalizeFillInTheBlankText(const QString& text, const TFillInTheBlankRules& rules)
{
    QString result = rules.TrimUserResponse ? TrimControlsAndBlanks(text) : text;
    if (rules.IgnoreMultipleSpaces) {
        QString collapsed;
        collapsed.reserve(result.size());
        // Only U+0020 counts, so with the defaults "a   b" keeps its first space and drops the
        // next two, giving "a b"; tabs inside the text stay.
        for (const QChar c : result)
            if (!(c == u' ' && collapsed.endsWith(u' ')))
                collapsed += c;
        result = collapsed;
    }
    // Letters beyond ASCII count too: the candidate may type in any of the
    // program's languages.
    return rules.CaseSensitive ? result : result.toLower();
}

int32_t FillInTheBlankScore(
    const QString& response, const QStringList& accepted, const TFillInTheBlankRules& rules, int32_t complexity)
{
    const QString normalized = NormalizeFillInTheBlankText(response, rules);
    for (const QString& answer : accepted)
        if (NormalizeFillInTheBlankText(answer, rules) == normalized)
            return complexity;
    return 0;
}

QString FillInTheBlankCorrectAnswer(const QStringList& accepted, const QString& separator)
{
    return accepted.join(u' ' + separator + u' ');
}

void WriteFillInTheBlankState(const QString& response, TStream& stream)
{
    WriteString(response, stream);
}

std::optional<QString> ReadFillInTheBlankState(TStream& stream)
{
    stream.SetPosition(0);
    QString response;
    try {
        ReadString(stream, response);
    } catch (const EReadError&) {
        return std::nullopt;
    }
    return response;
}
