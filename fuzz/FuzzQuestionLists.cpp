// The question lists as the exam window reads them from the launch reply.
// What reads must write bytes that read back to the same bytes again.

#include "examwindow/QorQuestionsList.h"
#include "platform/Exceptions.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

QByteArray Written(const TExamQuestionLists& lists)
{
    TMemoryStream stream;
    lists.WriteToStream(stream);
    return stream.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TExamQuestionLists lists;
    try {
        TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        lists.ReadFromStream(stream);
    } catch (const Exception&) {
        Check(lists.Count() == 0);
        return 0;
    }
    const QByteArray written = Written(lists);
    TExamQuestionLists copy;
    TMemoryStream again(written);
    copy.ReadFromStream(again);
    Check(again.Position() == written.size());
    Check(copy.Count() == lists.Count());
    Check(Written(copy) == written);
    return 0;
}
