/*
 * Implements the packet wire format, a receiver that rebuilds one verified packet from a byte
 * stream, and a client socket that sends requests and raises events for replies. A packet is a
 * fixed-size header (signature, versions, computer name, type, body size, body MD5, and an MD5 of
 * the header itself, integers little-endian) followed by the body. TPacketAssembler takes received
 * bytes, checks the header as soon as it can, collects and hashes the body, and yields either the
 * packet or a failure with a reason. TQorClientSocket wraps a QTcpSocket: after OnConnect the
 * owner calls SendStream, and each channelReadyRead runs ProcessReceivedData, which feeds the
 * assembler and passes the outcome to Deliver, which raises OnWholePacketReceived or
 * OnReceiveFailed. Because any event handler may free the socket or start a new connection, each
 * step re-checks FAlive and FConnectionGeneration, and the assembler's FEpoch, before touching
 * state again.
 */
#include "QorNetworkProtocol.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "platform/ComputerName.h"
#include "platform/Exceptions.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Limits how much the QTcpSocket buffers on its own side; the constructor explains why.
constexpr qint64 kSocketReadBufferSize = 1024 * 1024;
// Below this a thread of its own costs more than it saves.
constexpr uint32_t kBackgroundDigestSize = 1024 * 1024;

// Little-endian, low byte first: 0x1234 is stored as 34 12.
void PutUInt16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
}

// Little-endian: 0x01020304 is stored as 04 03 02 01.
void PutUInt32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

// Inverse of PutUInt16; GetUInt32 below is the inverse of PutUInt32.
uint16_t GetUInt16(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

uint32_t GetUInt32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Each UTF-16 unit takes two little-endian bytes, so N units fill 2N bytes.
template <size_t N>
void PutUnits(uint8_t* bytes, const std::array<char16_t, N>& units)
{
    for (size_t i = 0; i < N; ++i)
        PutUInt16(bytes + 2 * i, units[i]);
}

template <size_t N>
void GetUnits(const uint8_t* bytes, std::array<char16_t, N>& units)
{
    for (size_t i = 0; i < N; ++i)
        units[i] = GetUInt16(bytes + 2 * i);
}

// The signature's units in wire order, built once by ParsePacketHeader to compare raw header bytes
// against.
QByteArray SignatureBytes()
{
    QByteArray bytes(16, '\0');
    PutUnits(reinterpret_cast<uint8_t*>(bytes.data()), PacketHeaderSignature());
    return bytes;
}

// Takes the first digest.size() bytes of a QCryptographicHash result; an MD5 result is 16 bytes.
TMD5Digest DigestFromResult(const QByteArray& result)
{
    TMD5Digest digest {};
    std::memcpy(digest.data(), result.constData(), digest.size());
    return digest;
}

} // namespace

TPacketHeaderSignature PacketHeaderSignature()
{
    return { u'Q', u'O', u'R', u'P', u'R', u'O', u'T', 0 };
}

// The buffer starts zero-filled, so any byte not covered by a field is sent as zero; integers are
// written little-endian and the digests and Reserved as raw bytes.
QByteArray TPacketHeader::ToBytes() const
{
    QByteArray bytes(kPacketHeaderSize, '\0');
    auto* b = reinterpret_cast<uint8_t*>(bytes.data());
    PutUnits(b + PacketHeaderOffset::Signature, Signature);
    PutUInt32(b + PacketHeaderOffset::ProtocolVersion, ProtocolVersion);
    PutUInt16(b + PacketHeaderOffset::ProgramVersion, ProgramVersion);
    PutUnits(b + PacketHeaderOffset::ComputerName, ComputerName);
    PutUInt32(b + PacketHeaderOffset::PacketType, PacketType);
    PutUInt32(b + PacketHeaderOffset::DataSize, DataSize);
    std::copy(Reserved.begin(), Reserved.end(), b + PacketHeaderOffset::Reserved);
    std::copy(DataHash.begin(), DataHash.end(), b + PacketHeaderOffset::DataHash);
    std::copy(HeaderHash.begin(), HeaderHash.end(), b + PacketHeaderOffset::HeaderHash);
    return bytes;
}

// Reads without bounds checks: the caller must supply kPacketHeaderSize bytes, which
// ParsePacketHeader makes sure of before calling it.
TPacketHeader TPacketHeader::FromBytes(const uint8_t* bytes)
{
    TPacketHeader header;
    GetUnits(bytes + PacketHeaderOffset::Signature, header.Signature);
    header.ProtocolVersion = GetUInt32(bytes + PacketHeaderOffset::ProtocolVersion);
    header.ProgramVersion = GetUInt16(bytes + PacketHeaderOffset::ProgramVersion);
    GetUnits(bytes + PacketHeaderOffset::ComputerName, header.ComputerName);
    header.PacketType = GetUInt32(bytes + PacketHeaderOffset::PacketType);
    header.DataSize = GetUInt32(bytes + PacketHeaderOffset::DataSize);
    std::copy_n(bytes + PacketHeaderOffset::Reserved, header.Reserved.size(), header.Reserved.begin());
    std::copy_n(bytes + PacketHeaderOffset::DataHash, header.DataHash.size(), header.DataHash.begin());
    std::copy_n(bytes + PacketHeaderOffset::HeaderHash, header.HeaderHash.size(), header.HeaderHash.begin());
    return header;
}

// Stops at the first zero unit, or at the end of the array when there is none.
QString TPacketHeader::ComputerNameText() const
{
    const auto end = std::find(ComputerName.begin(), ComputerName.end(), char16_t(0));
    return QString(reinterpret_cast<const QChar*>(ComputerName.data()), end - ComputerName.begin());
}

// Keeps at most kPacketComputerNameUnits - 1 units, so the last unit always stays zero and
// ComputerNameText finds its end.
void TPacketHeader::SetComputerNameText(const QString& name)
{
    ComputerName.fill(0);
    const qsizetype units = std::min<qsizetype>(name.size(), kPacketComputerNameUnits - 1);
    for (qsizetype i = 0; i < units; ++i)
        ComputerName[i] = name.at(i).unicode();
}

TMD5Digest MD5Digest(const uint8_t* data, int64_t size)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(data), size));
    return DigestFromResult(hash.result());
}

TMD5Digest MD5Digest(const QByteArray& bytes)
{
    return MD5Digest(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
}

// Hashes the whole stream from offset 0 in chunks of up to 64 KiB, whatever its current position,
// then restores that position; an empty stream yields the MD5 of no bytes.
TMD5Digest StreamMD5Digest(TStream& stream)
{
    const int64_t position = stream.Position();
    QCryptographicHash hash(QCryptographicHash::Md5);
    stream.SetPosition(0);
    std::vector<char> buffer(size_t(std::min<int64_t>(stream.Size(), 65536)));
    for (int64_t remaining = stream.Size(); remaining > 0;) {
        const int64_t chunk = std::min<int64_t>(remaining, int64_t(buffer.size()));
        stream.ReadBuffer(buffer.data(), chunk);
        hash.addData(QByteArrayView(buffer.data(), chunk));
        remaining -= chunk;
    }
    stream.SetPosition(position);
    return DigestFromResult(hash.result());
}

// Upper-case hex, two characters per byte, so 32 characters for an MD5 digest.
QString MD5DigestToString(const TMD5Digest& digest)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size())).toHex().toUpper());
}

// The header digest is taken over the header with its own digest field zeroed, so sender and
// receiver hash the same bytes. DataHash is inside those bytes, so the header digest also covers
// the body's digest.
TMD5Digest ComputeHeaderHash(const TPacketHeader& header)
{
    TPacketHeader zeroed = header;
    zeroed.HeaderHash.fill(0);
    return MD5Digest(zeroed.ToBytes());
}

// The signature is compared over only as many bytes as are present, so a stream that starts
// wrongly fails on its first bad byte without waiting for a whole header. With count 0 nothing is
// compared and the result is hcIncomplete. AHeader is written only when the result is hcValid.
THeaderCheck ParsePacketHeader(const uint8_t* bytes, int64_t count, TPacketHeader& header)
{
    static const QByteArray signature = SignatureBytes();
    const int64_t signatureBytes = std::min<int64_t>(count, signature.size());
    if (std::memcmp(bytes, signature.constData(), size_t(signatureBytes)) != 0)
        return THeaderCheck::hcWrongSignature;
    if (count < kPacketHeaderSize)
        return THeaderCheck::hcIncomplete;
    const TPacketHeader candidate = TPacketHeader::FromBytes(bytes);
    if (ComputeHeaderHash(candidate) != candidate.HeaderHash)
        return THeaderCheck::hcWrongHeaderHash;
    header = candidate;
    return THeaderCheck::hcValid;
}

// A request type is odd and its reply is the next number: 1 gets 2, 17 gets 18. An even request
// type never matches anything.
bool IsReplyForRequest(TPacketType requestType, TPacketType replyType)
{
    return requestType % 2 == 1 && replyType == requestType + 1;
}

// Leaves DataSize, DataHash and HeaderHash zero; the caller sets the first two, and PacketHeader
// computes the last.
TPacketHeaderHolder::TPacketHeaderHolder(TPacketType APacketType)
{
    FPacketHeader.Signature = PacketHeaderSignature();
    FPacketHeader.ProtocolVersion = kPacketProtocolVersion;
    FPacketHeader.ProgramVersion = kPacketProgramVersion;
    FPacketHeader.PacketType = APacketType;
    FPacketHeader.SetComputerNameText(ComputerName());
}

// Computes the header digest on every call, so it must be called after the data size and digest
// have been set, or they would not be covered.
TPacketHeader TPacketHeaderHolder::PacketHeader()
{
    FPacketHeader.HeaderHash = ComputeHeaderHash(FPacketHeader);
    return FPacketHeader;
}

// Header bytes and body in one array, for a sender that has the whole body in memory.
QByteArray EncodePacket(TPacketType packetType, const QByteArray& body)
{
    TPacketHeaderHolder holder(packetType);
    holder.SetDataSize(uint32_t(body.size()));
    holder.SetDataHash(MD5Digest(body));
    return holder.PacketHeader().ToBytes() + body;
}

QString ReceiveFailureName(TReceiveFailure failure)
{
    switch (failure) {
    case TReceiveFailure::rfNone:
        return QStringLiteral("none");
    case TReceiveFailure::rfWrongSignature:
        return QStringLiteral("wrong signature");
    case TReceiveFailure::rfWrongHeaderHash:
        return QStringLiteral("wrong header digest");
    case TReceiveFailure::rfDataSizeTooLarge:
        return QStringLiteral("data size too large");
    case TReceiveFailure::rfSizeMismatch:
        return QStringLiteral("body size mismatch");
    case TReceiveFailure::rfWrongDataHash:
        return QStringLiteral("wrong data digest");
    case TReceiveFailure::rfConnectionClosed:
        return QStringLiteral("connection closed");
    case TReceiveFailure::rfTimedOut:
        return QStringLiteral("timed out");
    }
    return QString();
}

// Rounds half to even. Received 3 of 8: 300 / 8 is 37 with remainder 4, twice 4 equals 8 and 37 is
// odd, giving 38; received 1 of 8 gives 12 the same way. Received 2 of 3 gives 66 with remainder
// 2, and 4 > 3 rounds up to 67. A total of zero, or received above total, counts as 100. 64-bit
// arithmetic keeps received * 100 from overflowing.
int PercentComplete(uint32_t received, uint32_t total)
{
    if (total == 0 || total < received)
        return 100;
    const uint64_t scaled = uint64_t(received) * 100;
    const uint64_t quotient = scaled / total;
    const uint64_t twiceRemainder = 2 * (scaled % total);
    if (twiceRemainder > total || (twiceRemainder == total && quotient % 2 == 1))
        return int(quotient + 1);
    return int(quotient);
}

TPacketAssembler::TPacketAssembler() = default;

// Raising the epoch lets a FOnGetBuffer call still on the stack see that the assembler was
// restarted under it. Any partial header or body is discarded, and the next byte is taken as the
// start of a header.
void TPacketAssembler::Reset()
{
    ++FEpoch;
    FState = TState::asHeader;
    FHeaderBytes.clear();
    FLastPacketHeader = TPacketHeader();
    FBodyDigest.Stop();
    FStreamSocketBuffer.reset();
    FBodyRoom = {};
    FPacketDataSize = 0;
    FReceivedPacketPartSize = 0;
    FTheRestOfDataSize = 0;
}

TReceiveOutcome TPacketAssembler::Feed(const QByteArray& bytes)
{
    return Feed(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
}

// Consumes bytes state by state. It returns as soon as a packet is complete (with the count of
// bytes left over) or a failure occurs, and returns an empty outcome when every byte was taken and
// the packet is still incomplete.
TReceiveOutcome TPacketAssembler::Feed(const uint8_t* data, int64_t count)
{
    while (count > 0) {
        switch (FState) {
        // After a failure, bytes are dropped silently; the failure is reported only once.
        case TState::asFailed:
            return {};
        // Bytes after a complete packet are stray; Deliver aborts the connection for them.
        case TState::asComplete: {
            TReceiveOutcome outcome;
            outcome.StrayBytes = count;
            return outcome;
        }
        case TState::asHeader: {
            // Takes only what the header still lacks, so bytes beyond the header stay for the body
            // branch on the next loop turn.
            const int64_t take = std::min<int64_t>(count, kPacketHeaderSize - FHeaderBytes.size());
            FHeaderBytes.append(reinterpret_cast<const char*>(data), take);
            data += take;
            count -= take;
            TPacketHeader header;
            switch (ParsePacketHeader(
                reinterpret_cast<const uint8_t*>(FHeaderBytes.constData()), FHeaderBytes.size(), header)) {
            case THeaderCheck::hcIncomplete:
                continue;
            case THeaderCheck::hcWrongSignature:
                return Fail(TReceiveFailure::rfWrongSignature, QStringLiteral("the packet signature is wrong"));
            case THeaderCheck::hcWrongHeaderHash:
                return Fail(TReceiveFailure::rfWrongHeaderHash, QStringLiteral("the header digest does not match"));
            case THeaderCheck::hcValid:
                break;
            }
            // The header is kept before the size check, so the failure and Close can still report
            // what the header said.
            FLastPacketHeader = header;
            FPacketDataSize = header.DataSize;
            // Checked before any buffer is requested or reserved, so an oversized header never
            // allocates memory for its body.
            if (header.DataSize > kMaxPacketDataSize)
                return Fail(TReceiveFailure::rfDataSizeTooLarge,
                    QStringLiteral("DataSize %1 exceeds the limit of %2 bytes").arg(header.DataSize).arg(kMaxPacketDataSize));
            FTheRestOfDataSize = header.DataSize;
            FReceivedPacketPartSize = 0;
            FBodyDigest.Start();
            std::unique_ptr<TStream> supplied;
            // The owner may supply the body stream. If the callback reset or abandoned the
            // assembler, for example by stopping the client, the changed epoch makes this call
            // return without touching the new state.
            if (FOnGetBuffer) {
                const uint64_t epoch = FEpoch;
                supplied = FOnGetBuffer(header);
                if (epoch != FEpoch)
                    return {};
            }
            FStreamSocketBuffer = std::move(supplied);
            // A supplied stream is emptied, so the packet's body starts at its offset 0.
            if (FStreamSocketBuffer) {
                FStreamSocketBuffer->SetSize(0);
                FStreamSocketBuffer->SetPosition(0);
            } else {
                // Within the limit checked above: the body is held once, never
                // copied into a larger block as it grows.
                auto body = std::make_unique<TMemoryStream>();
                body->Reserve(header.DataSize);
                // Only the assembler's own large buffers are hashed in the background, reading
                // from body->Memory() as bytes are published; a supplied stream is always hashed
                // inline.
                if (header.DataSize >= kBackgroundDigestSize)
                    FBodyDigest.StartInBackground(body->Memory());
                FStreamSocketBuffer = std::move(body);
            }
            FState = TState::asBody;
            break;
        }
        case TState::asBody: {
            // Takes no more than the body still lacks; any excess is left in count and becomes
            // stray once the packet completes.
            const int64_t take = std::min<int64_t>(count, FTheRestOfDataSize);
            FStreamSocketBuffer->WriteBuffer(data, take);
            TakeBody(data, take);
            data += take;
            count -= take;
            break;
        }
        }
        // Also fires straight after a header with DataSize 0, so a packet with no body completes
        // without any body byte.
        if (FState == TState::asBody && FTheRestOfDataSize == 0) {
            TReceiveOutcome outcome = CompletePacket();
            if (outcome.Packet)
                outcome.StrayBytes = count;
            return outcome;
        }
    }
    return {};
}

// In the background case the bytes are already in the memory the digest reads, so it is only told
// how many arrived; otherwise they are hashed here.
void TPacketAssembler::TakeBody(const uint8_t* data, int64_t count)
{
    if (FBodyDigest.InBackground())
        FBodyDigest.Published(count);
    else
        FBodyDigest.Add(data, count);
    FTheRestOfDataSize -= uint32_t(count);
    FReceivedPacketPartSize += uint32_t(count);
}

// Lets the caller read socket bytes straight into the body stream. The span is empty outside the
// body state, for a count of zero, or when MemoryForWrite gives no memory; ProcessReceivedData
// then falls back to Feed.
std::span<uint8_t> TPacketAssembler::BodyRoom(int64_t count)
{
    FBodyRoom = {};
    if (FState != TState::asBody || count <= 0)
        return {};
    const int64_t room = std::min<int64_t>(count, FTheRestOfDataSize);
    if (uint8_t* memory = FStreamSocketBuffer->MemoryForWrite(room))
        FBodyRoom = { memory, size_t(room) };
    return FBodyRoom;
}

// Must follow BodyRoom. The room is taken and cleared, so a second call does nothing, and a
// negative read count is clamped to 0. Example: at position 5000 with a 4096-byte room and 1000
// bytes read, size and position both become 6000.
TReceiveOutcome TPacketAssembler::BodyFilled(int64_t count)
{
    const std::span<uint8_t> room = std::exchange(FBodyRoom, {});
    if (FState != TState::asBody || room.empty())
        return {};
    const int64_t filled = std::clamp<int64_t>(count, 0, int64_t(room.size()));
    // The stream grew by the whole room; what was not filled is no part of the body.
    const int64_t end = FStreamSocketBuffer->Position() + filled;
    FStreamSocketBuffer->SetSize(end);
    FStreamSocketBuffer->SetPosition(end);
    TakeBody(room.data(), filled);
    if (FTheRestOfDataSize == 0)
        return CompletePacket();
    return {};
}

// Checks size first, then the digest. On success the body is rewound and handed over with the
// packet; the assembler keeps no reference to it.
TReceiveOutcome TPacketAssembler::CompletePacket()
{
    if (FStreamSocketBuffer->Size() != int64_t(FLastPacketHeader.DataSize))
        return Fail(TReceiveFailure::rfSizeMismatch,
            QStringLiteral("the body holds %1 bytes, DataSize says %2")
                .arg(FStreamSocketBuffer->Size())
                .arg(FLastPacketHeader.DataSize));
    if (DigestFromResult(FBodyDigest.Result()) != FLastPacketHeader.DataHash)
        return Fail(TReceiveFailure::rfWrongDataHash, QStringLiteral("the data digest does not match"));
    FState = TState::asComplete;
    TReceiveOutcome outcome;
    FStreamSocketBuffer->SetPosition(0);
    outcome.Packet = TReceivedPacket { FLastPacketHeader, std::move(FStreamSocketBuffer) };
    return outcome;
}

// A close while a header or body is only partly received is a failure that says how far it got;
// after a complete packet or a failure it reports nothing.
TReceiveOutcome TPacketAssembler::Close()
{
    switch (FState) {
    case TState::asHeader:
        if (FHeaderBytes.isEmpty())
            return Fail(TReceiveFailure::rfConnectionClosed, QStringLiteral("the connection closed without a reply"));
        return Fail(TReceiveFailure::rfConnectionClosed,
            QStringLiteral("the connection closed after %1 of %2 header bytes")
                .arg(FHeaderBytes.size())
                .arg(kPacketHeaderSize));
    case TState::asBody:
        return Fail(TReceiveFailure::rfConnectionClosed,
            QStringLiteral("the connection closed after %1 of %2 body bytes")
                .arg(FReceivedPacketPartSize)
                .arg(FPacketDataSize));
    case TState::asComplete:
    case TState::asFailed:
        break;
    }
    return {};
}

// Unlike Reset, keeps the received counts and the last header, so ReceivePercentComplete still
// shows where the packet stopped; every later Feed returns empty.
void TPacketAssembler::Abandon()
{
    ++FEpoch;
    FState = TState::asFailed;
    FBodyDigest.Stop();
    FStreamSocketBuffer.reset();
    FBodyRoom = {};
    FTheRestOfDataSize = 0;
}

TReceiveOutcome TPacketAssembler::Fail(TReceiveFailure failure, const QString& reason)
{
    Abandon();
    TReceiveOutcome outcome;
    outcome.Failure = failure;
    outcome.Reason = reason;
    return outcome;
}

int TPacketAssembler::ReceivePercentComplete() const
{
    return PercentComplete(FReceivedPacketPartSize, FPacketDataSize);
}

namespace {

// Raises an event through a copy of its handler, so that the handler may
// replace the event or free the socket while it runs.
template <typename Event, typename... Args>
void Raise(const Event& event, Args&&... args)
{
    // An unset event is skipped.
    if (const Event handler = event)
        handler(std::forward<Args>(args)...);
}

} // namespace

// FAlive is shared only so that weak copies taken before raising an event can tell whether this
// object was destroyed during the event.
TQorClientSocket::TQorClientSocket(const QString& AServerName)
    : FClientSocket(std::make_unique<QTcpSocket>())
    , FReplyTimer(std::make_unique<QTimer>())
    , FAssembler(std::make_shared<TPacketAssembler>())
    , FServerName(AServerName)
    , FAlive(std::make_shared<bool>(true))
{
    // Single-shot: each sign of progress restarts it, so it measures silence, not the length of
    // the whole reply.
    FReplyTimer->setSingleShot(true);
    // Bytes wait in the system's socket until the reply under way has taken
    // the ones before them, so a large reply is not held a second time here.
    FClientSocket->setReadBufferSize(kSocketReadBufferSize);
    // Each connection uses the timer or socket as its context, so it ends when that object is
    // deleted.
    QObject::connect(FReplyTimer.get(), &QTimer::timeout, FReplyTimer.get(), [this] { ReplyTimedOut(); });
    QTcpSocket* socket = FClientSocket.get();
    QObject::connect(socket, &QTcpSocket::connected, socket, [this] { SocketConnected(); });
    // Unlike readyRead, this signal also comes while a handler of an earlier
    // read still runs, as one that starts the next exchange and waits for its
    // reply in a modal loop does.
    QObject::connect(socket, &QTcpSocket::channelReadyRead, socket, [this](int) { SocketReadyRead(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { SocketDisconnected(); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
        [this](QAbstractSocket::SocketError error) { SocketError(error); });
    // Without an OnGetBuffer handler the buffer stays null, and the assembler creates its own
    // memory stream.
    FAssembler->SetOnGetBuffer([this](const TPacketHeader& header) {
        std::unique_ptr<TStream> buffer;
        Raise(OnGetBuffer, this, header, buffer);
        return buffer;
    });
}

// Signals are disconnected before the abort, so closing the socket raises no event into this
// object while it is being destroyed.
TQorClientSocket::~TQorClientSocket()
{
    *FAlive = false;
    FAssembler->Abandon();
    FClientSocket->disconnect();
    FClientSocket->abort();
    FReplyTimer->disconnect();
    FReplyTimer->stop();
    // A handler may free the socket from inside one of its signals.
    FClientSocket.release()->deleteLater();
    FReplyTimer.release()->deleteLater();
}

// True in every state but unconnected, including host lookup and connecting.
bool TQorClientSocket::Active() const
{
    return FClientSocket->state() != QAbstractSocket::UnconnectedState;
}

void TQorClientSocket::SetServerName(const QString& value)
{
    if (value != FServerName)
        FServerName = value;
}

void TQorClientSocket::SetPort(int value)
{
    if (value != FPort)
        FPort = value;
}

// Negative values become 0, and 0 disables the reply timer entirely (see RestartReplyTimer).
void TQorClientSocket::SetReplyTimeOut(int milliseconds)
{
    FReplyTimeOut = std::max(0, milliseconds);
}

// The new generation makes every check in events of the previous connection fail, so the old
// connection's late signals are ignored.
void TQorClientSocket::StartClient()
{
    StopClient();
    ++FConnectionGeneration;
    FAssembler->Reset();
    if (FPort < 1 || FPort > 65535) {
        // No connection can be made; it fails as an unreachable server does,
        // later, so that the owner is waiting for it by then.
        const std::weak_ptr<bool> alive = FAlive;
        const uint64_t generation = FConnectionGeneration;
        const int port = FPort;
        // Deferred to the event loop and dropped when the socket was destroyed or restarted in the
        // meantime.
        QTimer::singleShot(0, FClientSocket.get(), [this, alive, generation, port] {
            if (alive.expired() || generation != FConnectionGeneration)
                return;
            FAssembler->Abandon();
            Raise(OnError, this, QAbstractSocket::ConnectionRefusedError,
                QStringLiteral("Port %1 is outside 1 to 65535").arg(port));
        });
        return;
    }
    FClientSocket->connectToHost(FServerName, quint16(FPort));
}

void TQorClientSocket::StopClient()
{
    FReplyTimer->stop();
    // The owner ends the exchange itself: the close that follows judges nothing.
    FAssembler->Abandon();
    if (Active())
        FClientSocket->abort();
}

// Does nothing unless connected with no reply pending, so a send while a reply is still expected
// is dropped. A body above 4 GiB raises before any byte is written. The stream is read twice, once
// to hash it and once to send it in 64 KiB chunks, and is freed on return.
void TQorClientSocket::SendStream(TPacketType APacketType, std::unique_ptr<TStream> AStream)
{
    if (!AStream || !Active() || FClientStatus != TClientStatus::csConnected)
        return;
    if (AStream->Size() > int64_t(UINT32_MAX))
        throw ERangeError();
    TPacketHeaderHolder holder(APacketType);
    holder.SetDataSize(uint32_t(AStream->Size()));
    holder.SetDataHash(StreamMD5Digest(*AStream));
    FClientSocket->write(holder.PacketHeader().ToBytes());
    AStream->SetPosition(0);
    std::vector<char> buffer(size_t(std::min<int64_t>(AStream->Size(), 65536)));
    for (int64_t remaining = AStream->Size(); remaining > 0;) {
        const int64_t chunk = std::min<int64_t>(remaining, int64_t(buffer.size()));
        AStream->ReadBuffer(buffer.data(), chunk);
        FClientSocket->write(buffer.data(), chunk);
        remaining -= chunk;
    }
    // Reset only after the request is written, so every byte received from here on is taken as the
    // start of the reply.
    FAssembler->Reset();
    FClientStatus = TClientStatus::csWaitingReply;
    RestartReplyTimer();
}

void TQorClientSocket::RestartReplyTimer()
{
    if (FReplyTimeOut > 0)
        FReplyTimer->start(FReplyTimeOut);
}

// Maps the assembler's state onto the client status. A finished or failed packet returns the
// status to csConnected and stops the timer, which allows another SendStream on the same
// connection.
void TQorClientSocket::UpdateStatusFromAssembler()
{
    if (FClientStatus == TClientStatus::csDisconnected)
        return;
    switch (FAssembler->State()) {
    case TPacketAssembler::TState::asHeader:
        if (FClientStatus == TClientStatus::csWaitingForTheRestOfData)
            FClientStatus = TClientStatus::csWaitingReply;
        break;
    case TPacketAssembler::TState::asBody:
        FClientStatus = TClientStatus::csWaitingForTheRestOfData;
        break;
    case TPacketAssembler::TState::asComplete:
    case TPacketAssembler::TState::asFailed:
        FClientStatus = TClientStatus::csConnected;
        FReplyTimer->stop();
        break;
    }
}

void TQorClientSocket::SocketConnected()
{
    FClientStatus = TClientStatus::csConnected;
    FAssembler->Reset();
    Raise(OnConnect, this);
}

// OnRead is raised only while this object still exists and this connection is both current and not
// disconnected.
void TQorClientSocket::SocketReadyRead()
{
    if (ProcessReceivedData())
        Raise(OnRead, this);
}

// The status is captured before reading because UpdateStatusFromAssembler changes it. The local
// shared_ptr keeps the assembler alive even if a handler frees the socket partway through.
bool TQorClientSocket::ProcessReceivedData()
{
    if (FClientStatus == TClientStatus::csDisconnected || FClientSocket->bytesAvailable() <= 0)
        return true;
    const bool waiting = FClientStatus == TClientStatus::csWaitingReply
        || FClientStatus == TClientStatus::csWaitingForTheRestOfData;
    const std::weak_ptr<bool> alive = FAlive;
    const uint64_t generation = FConnectionGeneration;
    const std::shared_ptr<TPacketAssembler> assembler = FAssembler;
    TReceiveOutcome outcome;
    for (qint64 available = FClientSocket->bytesAvailable(); available > 0;
         available = FClientSocket->bytesAvailable()) {
        // Body bytes go straight into the body; the header is read up to its
        // end only, so that the body after it is too.
        if (const std::span<uint8_t> room = assembler->BodyRoom(available); !room.empty()) {
            const qint64 read = FClientSocket->read(reinterpret_cast<char*>(room.data()), qint64(room.size()));
            outcome = assembler->BodyFilled(read);
            // A read of 0 or -1 has already been clamped to nothing by BodyFilled.
            if (read <= 0)
                break;
        } else {
            // In the header state it reads exactly the bytes the header still lacks, so the next
            // loop turn can read the body directly through BodyRoom.
            const qint64 wanted = assembler->State() == TPacketAssembler::TState::asHeader
                ? kPacketHeaderSize - assembler->HeaderBytesReceived()
                : available;
            const QByteArray bytes = FClientSocket->read(wanted);
            if (bytes.isEmpty())
                break;
            outcome = assembler->Feed(bytes);
            // The body-stream supplier may have freed the socket or ended the connection.
            if (alive.expired() || generation != FConnectionGeneration)
                return false;
        }
        if (outcome.Packet || outcome.Failed() || outcome.StrayBytes > 0)
            break;
    }
    // Whatever came after the packet is stray, however the reads split it.
    if (outcome.Packet)
        outcome.StrayBytes += FClientSocket->readAll().size();
    UpdateStatusFromAssembler();
    // Restarted only while a reply is still incomplete, so the time-out measures how long the
    // server has sent nothing.
    if (waiting && FAssembler->InProgress())
        RestartReplyTimer();
    return Deliver(outcome);
}

// Returns false when the socket was freed, a new connection began, or the connection is
// disconnected; SocketReadyRead then raises no OnRead. After a good packet with no stray bytes the
// connection stays open.
bool TQorClientSocket::Deliver(TReceiveOutcome& outcome)
{
    const std::weak_ptr<bool> alive = FAlive;
    const uint64_t generation = FConnectionGeneration;
    if (outcome.Packet)
        Raise(OnWholePacketReceived, this, outcome.Packet->Header, *outcome.Packet->Body);
    else if (outcome.Failed())
        Raise(OnReceiveFailed, this, outcome.Failure, outcome.Reason);
    if (alive.expired() || generation != FConnectionGeneration)
        return false;
    // Nothing more can come of a connection whose reply failed or was
    // followed by stray bytes; its end raises only the disconnect.
    if ((outcome.Failed() || outcome.StrayBytes > 0) && Active())
        FClientSocket->abort();
    return FClientStatus != TClientStatus::csDisconnected;
}

// Bytes that arrive with the close are processed first; if they complete the reply the status is
// no longer waiting, and Close is not asked to judge it.
void TQorClientSocket::SocketDisconnected()
{
    const std::weak_ptr<bool> alive = FAlive;
    const uint64_t generation = FConnectionGeneration;
    // Bytes that came with the close are judged first.
    ProcessReceivedData();
    if (alive.expired() || generation != FConnectionGeneration)
        return;
    const bool waiting = FClientStatus == TClientStatus::csWaitingReply
        || FClientStatus == TClientStatus::csWaitingForTheRestOfData;
    const TReceiveOutcome outcome = waiting ? FAssembler->Close() : TReceiveOutcome();
    FReplyTimer->stop();
    FAssembler->Abandon();
    FClientStatus = TClientStatus::csDisconnected;
    if (outcome.Failed()) {
        Raise(OnReceiveFailed, this, outcome.Failure, outcome.Reason);
        // A handler that started a new connection owns the events from here on.
        if (alive.expired() || generation != FConnectionGeneration)
            return;
    }
    Raise(OnDisconnect, this);
}

// Abandoning the assembler first means the abort after the event judges no reply; a handler that
// began a new connection skips that abort.
void TQorClientSocket::SocketError(QAbstractSocket::SocketError error)
{
    // The server closing its end is a disconnect, which judges the reply itself.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    const std::weak_ptr<bool> alive = FAlive;
    const uint64_t generation = FConnectionGeneration;
    FReplyTimer->stop();
    FAssembler->Abandon();
    Raise(OnError, this, error, FClientSocket->errorString());
    if (alive.expired() || generation != FConnectionGeneration)
        return;
    if (Active())
        FClientSocket->abort();
}

// Fires only while a reply is awaited. The status returns to csConnected and Deliver reports
// rfTimedOut, then aborts the connection because the outcome failed.
void TQorClientSocket::ReplyTimedOut()
{
    if (FClientStatus != TClientStatus::csWaitingReply && FClientStatus != TClientStatus::csWaitingForTheRestOfData)
        return;
    FAssembler->Abandon();
    FClientStatus = TClientStatus::csConnected;
    TReceiveOutcome outcome;
    outcome.Failure = TReceiveFailure::rfTimedOut;
    outcome.Reason = QStringLiteral("no byte of the reply arrived for %1 ms").arg(FReplyTimeOut);
    Deliver(outcome);
}
