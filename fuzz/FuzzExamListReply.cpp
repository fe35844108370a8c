// The body of the exam-list reply as the client reads it: the exams, then
// the students, groups, their relations, the score mode, the flag that lets
// students add themselves, and the teachers. A damaged part may fail only
// with the format error and must leave what was there before; a part that
// reads must write bytes that read back to the same bytes again.

#include "examdoc/QorCandidateContainer.h"
#include "examdoc/RecordChecks.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "netclient/QorClientExamList.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

QByteArray ExamListBytes(const TClientExamList& list)
{
    TMemoryStream stream;
    WriteInteger(list.Count(), stream);
    for (int i = 0; i < list.Count(); ++i)
        list.GetItem(i)->SaveToStream(stream);
    return stream.Bytes();
}

// An earlier list with one exam, which a damaged reply must leave in place.
void FillEarlierList(TClientExamList& list)
{
    TClientExamListItem earlier;
    earlier.SetExamTitle(QStringLiteral("Earlier"));
    TMemoryStream stream;
    WriteInteger(1, stream);
    earlier.SaveToStream(stream);
    list.ParseExamListData(stream);
}

bool ReadExamList(TClientExamList& list, TStream& stream)
{
    FillEarlierList(list);
    const TClientExamListItem* earlier = list.GetItem(0);
    try {
        list.ParseExamListData(stream);
    } catch (const EQorIncorrectFileFormat&) {
        Check(list.Count() == 1 && list.GetItem(0) == earlier && list.CurrentExam() == earlier);
        return false;
    }
    Check(list.RowCount() == list.Count());
    Check(list.SelectedRow() == (list.Count() > 0 ? 0 : -1));
    for (int row = 0; row < list.RowCount(); ++row)
        Check(list.RowItem(row) != nullptr);

    TMemoryStream written(ExamListBytes(list));
    TClientExamList copy;
    copy.ParseExamListData(written);
    Check(written.Position() == written.Size());
    Check(ExamListBytes(copy) == written.Bytes());
    return true;
}

template <typename TContainer, typename TItem, typename... TFlags>
bool ReadPeople(TStream& stream, TFlags... flags)
{
    TContainer container;
    auto earlier = std::make_unique<TItem>(false);
    const TItem* kept = earlier.get();
    container.Add(std::move(earlier));
    try {
        container.LoadFromStream(stream, flags...);
    } catch (const EQorIncorrectFileFormat&) {
        Check(container.Count() == 1 && container.Item(0) == kept);
        return false;
    }
    TMemoryStream written;
    container.SaveToStream(written);
    TMemoryStream again(written.Bytes());
    TContainer copy;
    copy.LoadFromStream(again, flags...);
    Check(again.Position() == written.Size());
    TMemoryStream rewritten;
    copy.SaveToStream(rewritten);
    Check(rewritten.Bytes() == written.Bytes());
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TClientExamList list;
    if (!ReadExamList(list, stream) || !ReadPeople<TCandidateContainer, TCandidate>(stream)
        || !ReadPeople<TGroupContainer, TGroup>(stream) || !ReadPeople<TCGRelationsContainer, TCGRelation>(stream))
        return 0;
    try {
        ReadReplyData([&] {
            ReadInteger(stream);
            ReadBoolean(stream);
        });
    } catch (const EQorIncorrectFileFormat&) {
        return 0;
    }
    const int64_t teachers = stream.Position();
    if (ReadPeople<TTeacherContainer, TTeacher>(stream, true)) {
        stream.SetPosition(teachers);
        ReadPeople<TTeacherContainer, TTeacher>(stream, false);
    }
    return 0;
}
