/*
 * Decodes an attempt's result message by reading its fields in a fixed order from one memory
 * stream. The exam GUID comes first, then the history, the exam entry as raw bytes, the lists, the
 * tables and the candidate GUID. Each helper advances the same stream, and the fields carry no
 * tags, so the helpers must run in exactly this order. Every broken rule throws std::runtime_error
 * with a short text naming it. The last check requires the message to end right after the
 * candidate GUID.
 */
#include "ResultMessageDecoder.h"

#include "foundation/QorStream.h"
#include "platform/Stream.h"

#include <stdexcept>

namespace {

// Turns each format rule into an exception whose message says which rule failed, so a failing test
// names the field.
void Expect(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// Reads an int32 count and bounds it by the unread bytes before any loop or allocation uses it.
// Each counted thing takes at least one byte, so a larger count cannot be honest. With 10 bytes
// left, 10 passes and 11 throws; a negative count throws too.
int32_t Count(TStream& stream)
{
    const int32_t count = ReadInteger(stream);
    // Also keeps a corrupt count from sizing a huge QByteArray, as in the state block of
    // ReadTable.
    Expect(count >= 0 && count <= stream.Size() - stream.Position(), "count beyond the message");
    return count;
}

// Lets a string field be read into a value directly; ReadStringEncoded fills an out parameter.
QString EncodedString(TStream& stream)
{
    QString text;
    ReadStringEncoded(stream, text);
    return text;
}

// Reads the history in the order the message stores it; a change here must match the writer field
// for field.
TDecodedHistory ReadHistory(TStream& stream)
{
    TDecodedHistory history;
    history.ExamName = EncodedString(stream);
    history.ExamNumber = EncodedString(stream);
    history.CandidateName = EncodedString(stream);
    history.ExamDate = ReadDateTime(stream);
    history.ExamTime = ReadDateTime(stream);
    history.ElapsedSec = ReadInteger(stream);
    history.PassingScore = ReadInteger(stream);
    history.CandidateScore = ReadInteger(stream);
    history.ComputerName = EncodedString(stream);
    history.ExamMD5 = EncodedString(stream);
    history.Grade = ReadBoolean(stream);
    history.NotFinish = ReadBoolean(stream);
    // Sections are counted, and each is its title, question count and percent correct.
    const int32_t sections = Count(stream);
    for (int32_t index = 0; index < sections; ++index) {
        TDecodedSection section;
        section.Title = EncodedString(stream);
        section.QuestionCount = ReadInteger(stream);
        section.PercentCorrect = ReadInteger(stream);
        history.Sections.push_back(section);
    }
    history.FullExamInfo = ReadBoolean(stream);
    // The decoder has no reader for exam information, so a set flag would leave bytes it cannot
    // walk; it is rejected outright.
    Expect(!history.FullExamInfo, "the window sends no exam information");
    return history;
}

// A list is a reserved zero, the time limit, the count, the set type, count int64 positions, a
// sized block of count int32 pairs and a closing reserved zero.
TDecodedList ReadList(TStream& stream)
{
    TDecodedList list;
    Expect(ReadInteger(stream) == 0, "reserved block of a list");
    list.TimeLimitMin = ReadInteger(stream);
    // The count comes before the set type in the message, even though it is only used after it.
    const int32_t count = Count(stream);
    list.QuestionSetType = ReadInteger(stream);
    for (int32_t index = 0; index < count; ++index)
        list.StreamPositions.push_back(ReadInt64(stream));
    // The size field covers the bytes after it: count pairs of two int32 (8 each) plus the
    // reserved int32 that ends the block. For 3 pairs it must be 24 + 4 = 28.
    Expect(ReadInteger(stream) == 8 * count + 4, "size of the number block");
    for (int32_t index = 0; index < count; ++index) {
        // Read into a local first, because the evaluation order of two ReadInteger calls as
        // arguments of emplace_back is unspecified.
        const int32_t exam = ReadInteger(stream);
        list.RealNumbers.emplace_back(exam, ReadInteger(stream));
    }
    Expect(ReadInteger(stream) == 0, "reserved block of the numbers");
    return list;
}

// A table holds count order entries, then count items; both loops use the one count.
TDecodedTable ReadTable(TStream& stream)
{
    TDecodedTable table;
    table.Testlet = ReadBoolean(stream);
    const int32_t count = Count(stream);
    for (int32_t index = 0; index < count; ++index)
        table.Order.push_back(ReadInteger(stream));
    for (int32_t index = 0; index < count; ++index) {
        TDecodedItem item;
        item.UserScore = ReadInteger(stream);
        item.QuestionIndex = ReadInteger(stream);
        ReadString(stream, item.ReviewString);
        item.Incomplete = ReadBoolean(stream);
        item.Marked = ReadBoolean(stream);
        item.Complexity = ReadInteger(stream);
        // A flag says whether state bytes follow; when it is false, State stays an empty optional,
        // unlike a present state of size 0.
        if (ReadBoolean(stream)) {
            const int32_t size = Count(stream);
            // The size is bounded by Count, so the buffer never exceeds the bytes left. A size of
            // 0 gives a present but empty array and skips ReadBuffer.
            QByteArray state(size, '\0');
            if (size > 0)
                stream.ReadBuffer(state.data(), size);
            item.State = state;
        }
        table.Items.push_back(std::move(item));
    }
    return table;
}

} // namespace

// Takes AEntry so the bytes the message repeats can be compared with what was loaded, rather than
// parsed.
TDecodedResult DecodeResultMessage(const QByteArray& AMessage, const QByteArray& AEntry, bool ACaseStudy)
{
    TMemoryStream stream(AMessage);
    TDecodedResult result;
    ReadGUID(stream, result.ExamGUID);
    result.History = ReadHistory(stream);
    // mid returns fewer bytes when the message is short, so a truncated entry fails the comparison
    // below instead of reading past the end.
    result.Entry = AMessage.mid(qsizetype(stream.Position()), AEntry.size());
    Expect(result.Entry == AEntry, "the exam entry as loaded");
    // The entry was copied with mid, not read, so the stream is moved past it by hand.
    stream.Seek(AEntry.size(), TSeekOrigin::soCurrent);
    Expect(ReadInteger(stream) == 0, "reserved block of the lists");
    result.FileType = ReadInteger(stream);
    result.ExamIndex = ReadInteger(stream);
    const int32_t lists = Count(stream);
    for (int32_t index = 0; index < lists; ++index)
        result.Lists.push_back(ReadList(stream));
    Expect(ReadInteger(stream) == 0, "reserved block after the lists");
    // A message that is not a case study holds exactly one table and no count, and TableCount then
    // stays unset.
    int32_t tables = 1;
    if (ACaseStudy) {
        tables = Count(stream);
        result.TableCount = tables;
    }
    for (int32_t index = 0; index < tables; ++index)
        result.Tables.push_back(ReadTable(stream));
    ReadGUID(stream, result.CandidateGUID);
    // Trailing bytes after the candidate GUID mean a field was skipped or added, so they fail the
    // decode.
    Expect(stream.Position() == stream.Size(), "bytes after the candidate");
    return result;
}
