// The whole reply to the exam-list request as the refresh reads it before it
// takes anything over: it either reads to the end, the logo block taking
// what follows the teachers, or fails with the format error alone. What
// reads must write bytes that read back to the same bytes again.

#include "foundation/QorExceptions.h"
#include "netclient/QorServerRecords.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

QByteArray ReplyBytes(const TExamListReply& reply)
{
    TMemoryStream stream;
    WriteExamListReply(reply, stream);
    return stream.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TExamListReply reply;
    try {
        ReadExamListReply(stream, reply);
    } catch (const EQorIncorrectFileFormat&) {
        return 0;
    }
    Check(stream.Position() == stream.Size());
    Check(reply.CustomLogoBlock.Size() >= 1 && reply.CustomLogoBlock.Position() == 0);

    TMemoryStream written(ReplyBytes(reply));
    TExamListReply again;
    ReadExamListReply(written, again);
    Check(written.Position() == written.Size());
    Check(ReplyBytes(again) == written.Bytes());
    return 0;
}
