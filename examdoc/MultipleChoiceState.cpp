/*
 * Saves and restores a multiple-choice view's state. The blob stores no count, so the reader takes
 * the choice count from the caller, checks that the order is a permutation, and only then reads
 * the string.
 */
#include "MultipleChoiceState.h"

#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

namespace {

constexpr int kIntegerSize = 4;

} // namespace

std::optional<TMultipleChoiceState> ReadMultipleChoiceState(TStream& stream, int32_t choiceCount)
{
    stream.SetPosition(0);
    // With 3 choices, the blob needs at least 12 bytes before any entry is read.
    if (choiceCount < 0 || stream.Size() < int64_t(choiceCount) * kIntegerSize)
        return std::nullopt;
    TMultipleChoiceState state;
    state.Order.reserve(size_t(choiceCount));
    std::vector<bool> seen(size_t(choiceCount), false);
    for (int32_t i = 0; i < choiceCount; ++i) {
        const int32_t number = ReadInteger(stream);
        // Numbers start at 1, so number - 1 indexes seen; the order [2, 1, 2] fails at its third
        // entry.
        if (number < 1 || number > choiceCount || seen[size_t(number - 1)])
            return std::nullopt;
        seen[size_t(number - 1)] = true;
        state.Order.push_back(number);
    }
    try {
        ReadString(stream, state.Response);
    } catch (const EReadError&) {
        return std::nullopt;
    }
    return state;
}

void WriteMultipleChoiceState(const TMultipleChoiceState& state, TStream& stream)
{
    for (const int32_t number : state.Order)
        WriteInteger(number, stream);
    WriteString(state.Response, stream);
}

QString ChoiceLetter(int position)
{
    return QString(QChar(char16_t(u'A' + position)));
}
