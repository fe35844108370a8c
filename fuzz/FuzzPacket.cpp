// The bytes of a connection as the packet assembler takes them: once in a
// single read and once in reads of sizes the input chooses, into a fresh
// body stream and into a reused one that still holds old bytes. Every way
// must come to the same verdict, and a delivered packet must be exactly the
// bytes its header announced. Random bytes almost never match the header
// and body digests, so each input is also tried with both made right for it.

#include "netclient/QorNetworkProtocol.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const uint8_t* Data(const QByteArray& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.constData());
}

struct TVerdict
{
    TReceiveFailure Failure = TReceiveFailure::rfNone;
    std::optional<TPacketHeader> Header;
    QByteArray Body;
    int64_t StrayBytes = 0;
};

TVerdict Assemble(const QByteArray& input, bool inPieces, bool reuseStream)
{
    TPacketAssembler assembler;
    if (reuseStream)
        assembler.SetOnGetBuffer([](const TPacketHeader&) {
            auto stream = std::make_unique<TMemoryStream>(QByteArray("bytes of an earlier reply"));
            stream->SetPosition(6);
            return stream;
        });
    TVerdict verdict;
    const auto take = [&verdict](TReceiveOutcome outcome) {
        Check(!(outcome.Packet && outcome.Failed()));
        if (outcome.Packet) {
            Check(!verdict.Header && verdict.Failure == TReceiveFailure::rfNone);
            TStream& body = *outcome.Packet->Body;
            Check(body.Position() == 0);
            QByteArray bytes(qsizetype(body.Size()), Qt::Uninitialized);
            body.ReadBuffer(bytes.data(), bytes.size());
            verdict.Header = outcome.Packet->Header;
            verdict.Body = bytes;
        }
        if (outcome.Failed()) {
            Check(verdict.Failure == TReceiveFailure::rfNone);
            verdict.Failure = outcome.Failure;
        }
        verdict.StrayBytes += outcome.StrayBytes;
    };
    for (qsizetype offset = 0; offset < input.size();) {
        const qsizetype piece = inPieces ? 1 + uint8_t(input[offset]) % 128 : input.size();
        const qsizetype count = std::min(piece, input.size() - offset);
        take(assembler.Feed(Data(input) + offset, count));
        offset += count;
        const int percent = assembler.ReceivePercentComplete();
        Check(percent >= 0 && percent <= 100);
    }
    take(assembler.Close());
    Check(!assembler.InProgress());
    return verdict;
}

QByteArray SignatureBytes()
{
    TPacketHeader header;
    header.Signature = PacketHeaderSignature();
    return header.ToBytes().left(16);
}

void CheckHeaderDecoding(const QByteArray& input)
{
    static const QByteArray signature = SignatureBytes();
    TPacketHeader header;
    for (qsizetype count = 0; count < std::min<qsizetype>(input.size(), kPacketHeaderSize); ++count) {
        const bool agrees = std::memcmp(input.constData(), signature.constData(), size_t(std::min<qsizetype>(count, 16))) == 0;
        Check(ParsePacketHeader(Data(input), count, header)
            == (agrees ? THeaderCheck::hcIncomplete : THeaderCheck::hcWrongSignature));
    }
    if (input.size() >= kPacketHeaderSize)
        Check(TPacketHeader::FromBytes(Data(input)).ToBytes() == input.left(kPacketHeaderSize));
}

void Exercise(const QByteArray& input)
{
    CheckHeaderDecoding(input);
    const TVerdict whole = Assemble(input, false, false);
    for (const auto& [inPieces, reuseStream] : { std::pair(true, false), std::pair(false, true), std::pair(true, true) }) {
        const TVerdict other = Assemble(input, inPieces, reuseStream);
        Check(other.Failure == whole.Failure);
        if (whole.Failure == TReceiveFailure::rfNone)
            Check(other.Header == whole.Header && other.Body == whole.Body && other.StrayBytes == whole.StrayBytes);
    }
    if (whole.Failure != TReceiveFailure::rfNone)
        return;
    Check(whole.Header.has_value());
    Check(whole.Header->ToBytes() == input.left(kPacketHeaderSize));
    const qsizetype packetSize = kPacketHeaderSize + qsizetype(whole.Header->DataSize);
    Check(input.size() - packetSize == whole.StrayBytes);
    Check(whole.Body == input.mid(kPacketHeaderSize, whole.Header->DataSize));
    Check(MD5Digest(whole.Body) == whole.Header->DataHash);
}

// The input with the signature and both digests right for it; the other
// fields, DataSize included, stay as they are.
std::optional<QByteArray> Resealed(const QByteArray& input)
{
    if (input.size() < kPacketHeaderSize)
        return std::nullopt;
    TPacketHeader header = TPacketHeader::FromBytes(Data(input));
    header.Signature = PacketHeaderSignature();
    const QByteArray body = input.mid(kPacketHeaderSize);
    header.DataHash = MD5Digest(body.left(qsizetype(std::min<uint32_t>(header.DataSize, uint32_t(body.size())))));
    header.HeaderHash = ComputeHeaderHash(header);
    return header.ToBytes() + body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    Exercise(input);
    if (const std::optional<QByteArray> sealed = Resealed(input))
        Exercise(*sealed);
    return 0;
}
