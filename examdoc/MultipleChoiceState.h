#pragma once

#include "foundation/QorType.h"
#include "platform/Stream.h"

#include <QString>

#include <cstdint>
#include <optional>

// The saved state of a multiple-choice view: the display order (for each
// position the stored number of the choice shown there, from 1) and the
// response as display letters.
struct TMultipleChoiceState
{
    TIntArray Order;
    QString Response;

    friend bool operator==(const TMultipleChoiceState&, const TMultipleChoiceState&) = default;
};

// The blob from the stream's start: choiceCount int32 order entries, then
// the response string. Nothing when the blob cannot hold the order, the
// order is not a permutation of 1 to choiceCount, or the string is cut short.
std::optional<TMultipleChoiceState> ReadMultipleChoiceState(TStream& stream, int32_t choiceCount);
void WriteMultipleChoiceState(const TMultipleChoiceState& state, TStream& stream);

// The letter of a display position: "A" for the first choice shown.
QString ChoiceLetter(int position);
