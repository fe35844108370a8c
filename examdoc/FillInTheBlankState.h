#pragma once

#include "platform/Stream.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// How a typed response is made comparable with the accepted answers.
struct TFillInTheBlankRules
{
    bool TrimUserResponse = true;
    bool IgnoreMultipleSpaces = true;
    bool CaseSensitive = false;
};

// A response or an accepted answer as it is compared: trimmed, then every
// space that follows a space dropped, then lower-cased, each step as the
// rules ask.
QString NormalizeFillInTheBlankText(const QString& text, const TFillInTheBlankRules& rules);
// complexity for the first accepted answer that equals the response, both
// normalised alike; 0 for none, and without accepted answers.
int32_t FillInTheBlankScore(
    const QString& response, const QStringList& accepted, const TFillInTheBlankRules& rules, int32_t complexity);
// The accepted answers joined by the separator with a blank on each side:
// the language tables keep it trimmed. Empty without answers.
QString FillInTheBlankCorrectAnswer(const QStringList& accepted, const QString& separator);

// The saved state: the response as typed, one string from the stream's start.
void WriteFillInTheBlankState(const QString& response, TStream& stream);
// Nothing when the string is cut short.
std::optional<QString> ReadFillInTheBlankState(TStream& stream);
