// The short replies: the first byte chooses the reader, the rest is the
// reply body as it arrives. Even: the start of a launch reply; 1 mod 4: the
// code of the results reply; 3 mod 4: the status and message of a password
// change. Each either reads or fails with the format error alone, and what
// reads writes back to the bytes it was read from.

#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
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

// The bytes a reader took, from the start of the body.
QByteArray Taken(const QByteArray& body, const TMemoryStream& stream)
{
    Check(stream.Position() >= 0 && stream.Position() <= body.size());
    return body.left(qsizetype(stream.Position()));
}

void FuzzLaunchHead(const QByteArray& body)
{
    TMemoryStream stream(body);
    TLaunchReplyHead head;
    try {
        head = ReadLaunchReplyHead(stream);
    } catch (const EQorIncorrectFileFormat&) {
        return;
    }
    TMemoryStream written;
    WriteCardinal(head.Code, written);
    if (head.Code == 0)
        WriteGUID(head.AttemptGUID, written);
    Check(written.Bytes() == Taken(body, stream));
}

void FuzzResults(const QByteArray& body)
{
    TMemoryStream stream(body);
    uint32_t code = 0;
    try {
        code = ReadResultsReply(stream);
    } catch (const EQorIncorrectFileFormat&) {
        Check(body.size() < 4);
        return;
    }
    TMemoryStream written;
    WriteCardinal(code, written);
    Check(written.Bytes() == Taken(body, stream));
}

void FuzzPassword(const QByteArray& body)
{
    TMemoryStream stream(body);
    TPasswordReply reply;
    try {
        reply = ReadPasswordReply(stream);
    } catch (const EQorIncorrectFileFormat&) {
        return;
    }
    // A message never holds more characters than the bytes it came in.
    Check(reply.Message.size() <= body.size());
    TMemoryStream written;
    WriteInteger(reply.Status, written);
    WriteString(reply.Message, written);
    TMemoryStream again(written.Bytes());
    const TPasswordReply copy = ReadPasswordReply(again);
    Check(copy.Status == reply.Status && copy.Message == reply.Message);
    Check(again.Position() == again.Size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0)
        FuzzLaunchHead(body);
    else if (data[0] % 4 == 1)
        FuzzResults(body);
    else
        FuzzPassword(body);
    return 0;
}
