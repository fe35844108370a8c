#pragma once

#include "netclient/BodyDigest.h"
#include "platform/MD5Digest.h"
#include "platform/Stream.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class QTcpSocket;
class QTimer;

// Requests are odd; the reply to request N has type N + 1.
using TPacketType = uint32_t;
using TPacketProtocolVersion = uint32_t;
using TPacketHeaderSignature = std::array<char16_t, 8>;

constexpr int kPacketHeaderSize = 108;
constexpr int kPacketComputerNameUnits = 17;
constexpr TPacketProtocolVersion kPacketProtocolVersion = 1;
constexpr uint16_t kPacketProgramVersion = 1;
// No reply of this protocol comes near it; a larger DataSize is taken for
// corruption rather than a reason to wait for half a gigabyte.
constexpr uint32_t kMaxPacketDataSize = 512u * 1024u * 1024u;

// Byte offsets of the header fields on the wire.
namespace PacketHeaderOffset {
constexpr int Signature = 0;
constexpr int ProtocolVersion = 16;
constexpr int ProgramVersion = 20;
constexpr int ComputerName = 22;
constexpr int PacketType = 56;
constexpr int DataSize = 60;
constexpr int Reserved = 64;
constexpr int DataHash = 76;
constexpr int HeaderHash = 92;
}

// "QORPROT" and a terminating zero, UTF-16.
TPacketHeaderSignature PacketHeaderSignature();

// The 108-byte header that starts every packet; all numbers little-endian.
struct TPacketHeader
{
    TPacketHeaderSignature Signature {};
    TPacketProtocolVersion ProtocolVersion = 0;
    uint16_t ProgramVersion = 0;
    std::array<char16_t, kPacketComputerNameUnits> ComputerName {};
    TPacketType PacketType = 0;
    uint32_t DataSize = 0;
    std::array<uint8_t, 12> Reserved {};
    TMD5Digest DataHash {};
    TMD5Digest HeaderHash {};

    // The exact 108 wire bytes.
    QByteArray ToBytes() const;
    // Decodes 108 bytes without judging them; see ParsePacketHeader.
    static TPacketHeader FromBytes(const uint8_t* bytes);
    // The name up to its first zero unit.
    QString ComputerNameText() const;
    // At most 16 units, the rest of the field zero.
    void SetComputerNameText(const QString& name);

    friend bool operator==(const TPacketHeader&, const TPacketHeader&) = default;
};

TMD5Digest MD5Digest(const uint8_t* data, int64_t size);
TMD5Digest MD5Digest(const QByteArray& bytes);
// The digest of the whole stream read from 0; the position is kept.
TMD5Digest StreamMD5Digest(TStream& stream);
// 32 upper-case hexadecimal digits.
QString MD5DigestToString(const TMD5Digest& digest);
// MD5 of the 108 header bytes with the HeaderHash field zeroed.
TMD5Digest ComputeHeaderHash(const TPacketHeader& header);

enum class THeaderCheck : uint8_t {
    hcValid,
    hcIncomplete, // fewer than 108 bytes, and those there agree with the signature
    hcWrongSignature,
    hcWrongHeaderHash,
};

// Judges the header at the start of bytes; header is filled when valid. A
// wrong signature is reported as soon as one of its bytes is wrong.
THeaderCheck ParsePacketHeader(const uint8_t* bytes, int64_t count, TPacketHeader& header);

bool IsReplyForRequest(TPacketType requestType, TPacketType replyType);

// Builds the header of an outgoing packet.
class TPacketHeaderHolder
{
public:
    explicit TPacketHeaderHolder(TPacketType APacketType);

    TPacketType PacketType() const { return FPacketHeader.PacketType; }
    void SetPacketType(TPacketType value) { FPacketHeader.PacketType = value; }
    uint32_t DataSize() const { return FPacketHeader.DataSize; }
    void SetDataSize(uint32_t value) { FPacketHeader.DataSize = value; }
    const TMD5Digest& DataHash() const { return FPacketHeader.DataHash; }
    void SetDataHash(const TMD5Digest& value) { FPacketHeader.DataHash = value; }
    // Computes HeaderHash first.
    TPacketHeader PacketHeader();

private:
    TPacketHeader FPacketHeader;
};

// Header and body of one packet, ready for the wire.
QByteArray EncodePacket(TPacketType packetType, const QByteArray& body);

// Why a reply was not delivered.
enum class TReceiveFailure : uint8_t {
    rfNone,
    rfWrongSignature,
    rfWrongHeaderHash,
    rfDataSizeTooLarge,
    rfSizeMismatch,
    rfWrongDataHash,
    // The connection ended before the reply was whole.
    rfConnectionClosed,
    rfTimedOut,
};

// A short English name of the failure for diagnostics.
QString ReceiveFailureName(TReceiveFailure failure);

struct TReceivedPacket
{
    TPacketHeader Header;
    std::unique_ptr<TStream> Body;
};

// What one portion of bytes brought: at most one packet or one failure.
struct TReceiveOutcome
{
    std::optional<TReceivedPacket> Packet;
    TReceiveFailure Failure = TReceiveFailure::rfNone;
    QString Reason;
    // Bytes after a whole packet, in the same portion or a later one. A
    // connection carries one reply, so they end it; they are dropped and the
    // packet stands, however the bytes were split between reads.
    int64_t StrayBytes = 0;

    bool Failed() const { return Failure != TReceiveFailure::rfNone; }
};

// Reassembles one packet from the bytes of a connection as they arrive, in
// portions of any size: the header may be split anywhere, the body comes in
// as many reads as it likes, and the outcomes do not depend on the split. It
// calls out only for a body stream, so whoever acts on an outcome may close or
// restart the connection freely; a body-stream supplier that resets or
// abandons the packet ends the portion being fed.
class TPacketAssembler
{
public:
    enum class TState : uint8_t { asHeader, asBody, asComplete, asFailed };
    // Supplies the stream the body is written into; nullptr for a memory stream.
    using TGetBuffer = std::function<std::unique_ptr<TStream>(const TPacketHeader& header)>;

    TPacketAssembler();

    // Ready for the first byte of a packet; counters to 0.
    void Reset();
    TReceiveOutcome Feed(const uint8_t* data, int64_t count);
    TReceiveOutcome Feed(const QByteArray& bytes);
    // The connection ended: a packet under way fails.
    TReceiveOutcome Close();
    // Fails the packet under way without an outcome, so that what follows is ignored.
    void Abandon();
    // Room for up to count of the body bytes still due in a body kept in
    // memory, for a reader to fill in place of handing them to Feed; empty
    // when no such body is under way. The room stands until the next call.
    std::span<uint8_t> BodyRoom(int64_t count);
    // The reader put count bytes at the start of the room last given; any
    // rest of it is given back. The outcome is as Feed's for those bytes.
    TReceiveOutcome BodyFilled(int64_t count);

    TState State() const { return FState; }
    bool InProgress() const { return FState == TState::asHeader || FState == TState::asBody; }
    int64_t HeaderBytesReceived() const { return FHeaderBytes.size(); }
    const TPacketHeader& LastPacketHeader() const { return FLastPacketHeader; }
    uint32_t PacketDataSize() const { return FPacketDataSize; }
    uint32_t ReceivedPacketPartSize() const { return FReceivedPacketPartSize; }
    uint32_t TheRestOfDataSize() const { return FTheRestOfDataSize; }
    // Body bytes only, rounded half to even; 100 before any header.
    int ReceivePercentComplete() const;

    void SetOnGetBuffer(TGetBuffer handler) { FOnGetBuffer = std::move(handler); }

private:
    TReceiveOutcome Fail(TReceiveFailure failure, const QString& reason);
    TReceiveOutcome CompletePacket();
    // Counts body bytes that are in the body stream.
    void TakeBody(const uint8_t* data, int64_t count);

    TState FState = TState::asHeader;
    QByteArray FHeaderBytes;
    TPacketHeader FLastPacketHeader;
    std::unique_ptr<TStream> FStreamSocketBuffer;
    TBodyDigest FBodyDigest;
    uint32_t FPacketDataSize = 0;
    uint32_t FReceivedPacketPartSize = 0;
    uint32_t FTheRestOfDataSize = 0;
    // The room BodyRoom last gave.
    std::span<uint8_t> FBodyRoom;
    TGetBuffer FOnGetBuffer;
    // Counts resets and abandonments, so that Feed notices one made while it called out.
    uint64_t FEpoch = 0;
};

int PercentComplete(uint32_t received, uint32_t total);

enum class TClientStatus : uint8_t { csDisconnected, csConnected, csWaitingReply, csWaitingForTheRestOfData };

class TQorClientSocket;

using TSocketNotifyEvent = std::function<void(TQorClientSocket* ASender)>;
using TSocketErrorEvent
    = std::function<void(TQorClientSocket* ASender, QAbstractSocket::SocketError AError, const QString& AMessage)>;
// The body stream is the socket's and is freed after the event; a handler
// copies what it needs, or takes the bytes of a memory stream.
using TQorOnWholePacketReceivedEvent
    = std::function<void(TQorClientSocket* ASender, const TPacketHeader& APacketHeader, TStream& AStreamBuffer)>;
using TQorOnGetBuffer
    = std::function<void(TQorClientSocket* ASender, const TPacketHeader& APacketHeader, std::unique_ptr<TStream>& ABuffer)>;
using TQorOnReceiveFailedEvent
    = std::function<void(TQorClientSocket* ASender, TReceiveFailure AFailure, const QString& AReason)>;

// One request and its reply over a TCP connection to the testing server.
// Events are raised on the thread of the event loop; a handler may stop or
// restart the client, send, run a modal loop or free the socket from inside
// any of them. Each read is judged and the socket's state settled before an
// event is raised, and an awaited reply ends in exactly one of
// OnWholePacketReceived, OnReceiveFailed or OnError, or in the owner's own
// StopClient, which raises nothing but OnDisconnect.
class TQorClientSocket
{
public:
    explicit TQorClientSocket(const QString& AServerName);
    ~TQorClientSocket();
    TQorClientSocket(const TQorClientSocket&) = delete;
    TQorClientSocket& operator=(const TQorClientSocket&) = delete;

    // Closes any earlier connection and starts connecting to ServerName:Port.
    // A port outside 1 to 65535 is refused, through OnError, as by a server
    // that does not listen.
    void StartClient();
    // Gives up the reply under way without reporting it as failed.
    void StopClient();
    // Sends one packet once connected; without a connection the stream is
    // dropped. The socket always takes the stream.
    void SendStream(TPacketType APacketType, std::unique_ptr<TStream> AStream);

    TClientStatus ClientStatus() const { return FClientStatus; }
    bool Active() const;
    QString ServerName() const { return FServerName; }
    void SetServerName(const QString& value);
    int Port() const { return FPort; }
    void SetPort(int value);
    uint32_t PacketDataSize() const { return FAssembler->PacketDataSize(); }
    uint32_t ReceivedPacketPartSize() const { return FAssembler->ReceivedPacketPartSize(); }
    int ReceivePercentComplete() const { return FAssembler->ReceivePercentComplete(); }

    // Milliseconds without a byte of the awaited reply after which it fails
    // with rfTimedOut; 0, the default, waits for ever.
    int ReplyTimeOut() const { return FReplyTimeOut; }
    void SetReplyTimeOut(int milliseconds);

    TSocketNotifyEvent OnConnect;
    TSocketNotifyEvent OnRead;
    TSocketNotifyEvent OnDisconnect;
    TSocketErrorEvent OnError;
    TQorOnWholePacketReceivedEvent OnWholePacketReceived;
    TQorOnGetBuffer OnGetBuffer;
    // The awaited reply cannot arrive whole; the connection is closed after it.
    TQorOnReceiveFailedEvent OnReceiveFailed;

private:
    void SocketConnected();
    void SocketReadyRead();
    void SocketDisconnected();
    void SocketError(QAbstractSocket::SocketError error);
    void ReplyTimedOut();
    // Reads what is pending into the assembler and acts on the outcome;
    // false when this connection ended or was replaced, or a handler freed
    // the socket.
    bool ProcessReceivedData();
    // Raises the event of a settled outcome, then ends the connection when
    // the outcome says so; same result as ProcessReceivedData.
    bool Deliver(TReceiveOutcome& outcome);
    void UpdateStatusFromAssembler();
    void RestartReplyTimer();

    std::unique_ptr<QTcpSocket> FClientSocket;
    std::unique_ptr<QTimer> FReplyTimer;
    TClientStatus FClientStatus = TClientStatus::csDisconnected;
    // Shared, so that a read under way outlives a body-stream supplier that frees the socket.
    std::shared_ptr<TPacketAssembler> FAssembler;
    QString FServerName;
    int FPort = 0;
    int FReplyTimeOut = 0;
    // Counts connections, so that work for one that a handler replaced stops.
    uint64_t FConnectionGeneration = 0;
    std::shared_ptr<bool> FAlive;
};
