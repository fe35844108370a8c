#pragma once

#include "examdoc/QorCandidateContainer.h"
#include "netclient/QorNetworkProtocol.h"

#include <QObject>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

// Request numbers the client sends; each is answered with the next number.
namespace TestServerRequest {
constexpr TPacketType RefreshExamList = 1;
constexpr TPacketType LaunchExam = 3;
constexpr TPacketType SendExamResults = 9;
constexpr TPacketType AddCandidate = 13;
constexpr TPacketType RejectExam = 17;
constexpr TPacketType SetCandidateNewPassword = 19;
}

// What the server does wrong on purpose: to every reply until changed, or to
// the next few replies only.
enum class TServerFault : uint8_t {
    sfNone,
    sfSplitReply, // ChunkSize bytes per write, ChunkInterval apart
    sfSplitHeader, // the header in two writes, the second with the body
    sfDelay, // the whole reply after Delay
    sfNoReply, // the connection stays open and silent
    sfCloseWithoutReply,
    sfWrongReplyType, // request N answered with N + 3
    sfWrongSignature,
    sfWrongHeaderHash,
    sfWrongDataHash,
    sfOversizedDataSize, // DataSize above the client's limit
    sfTruncatedBody, // DataSize 16 more than the body, then the connection closes
    sfTrailingBytes, // 8 bytes after the reply, in the same write
};

// One exam of the exam list.
struct TTestServerExam
{
    QString Title;
    TGUID GUID;
    bool RequestAdminPassword = false;
    // 0 any student, 1 a student of any group, 2 one of Groups.
    int32_t GroupsMode = 0;
    std::vector<TGUID> Groups;
};

// The logo block that ends the exam-list reply; Image empty sends no picture.
struct TTestServerLogo
{
    bool Enabled = false;
    QString CustomTitle;
    QString ImagePath;
    QString ImageType;
    QByteArray Image;
};

// The reply to launching one exam: a code, and with code 0 the attempt, the
// exam data and any tagged blocks, all as they go on the wire.
struct TTestServerLaunch
{
    uint32_t Code = 0;
    TGUID AttemptGUID;
    QByteArray ExamData;
    QByteArray TaggedBlocks;
};

struct TReceivedRequest
{
    TPacketHeader Header;
    QByteArray Body;
    // Why the packet itself was refused (framing, digests, a closed connection).
    TReceiveFailure Failure = TReceiveFailure::rfNone;
    // Why the request went unanswered, when it did.
    QString Reason;
    // A reply was written or scheduled, whatever fault it carried.
    bool Answered = false;
    // The client's end of the connection the request came on.
    uint16_t PeerPort = 0;
};

// A testing server on 127.0.0.1 for tests and for trying the client: it
// answers every request of the client from the data it is given, checks each
// request's header and digests, remembers what it received, and misbehaves
// on request.
class TTestServer : public QObject
{
    Q_OBJECT

public:
    explicit TTestServer(QObject* parent = nullptr);
    ~TTestServer() override;

    // Port 0 takes any free port; false when the port cannot be had.
    bool Listen(uint16_t port = 0);
    uint16_t Port() const;
    void Close();

    std::vector<TTestServerExam>& Exams() { return FExams; }
    TCandidateContainer& Candidates() { return FCandidates; }
    TGroupContainer& Groups() { return FGroups; }
    TCGRelationsContainer& Relations() { return FRelations; }
    TTeacherContainer& Teachers() { return FTeachers; }
    void SetScoreMode(int32_t value) { FScoreMode = value; }
    void SetAllowAddCandidates(bool value) { FAllowAddCandidates = value; }
    void SetLogo(const TTestServerLogo& logo) { FLogo = logo; }
    // Exams without a launch reply are answered with code 1 (not found).
    void SetLaunchReply(const TGUID& examGUID, const TTestServerLaunch& reply);
    void SetResultsCode(uint32_t code) { FResultsCode = code; }
    // Status 0 also changes the student's password here.
    void SetPasswordReply(int32_t status, const QString& message);
    // Whether requests 13 and 19 change the server's lists (they do by default).
    void SetApplyChanges(bool value) { FApplyChanges = value; }
    // Answers every request of that type, a type this server does not know
    // included, with body in place of the reply its data makes.
    void SetCannedReply(TPacketType requestType, const QByteArray& body) { FCannedReplies[requestType] = body; }

    // The fault of every reply from now on.
    void SetFault(TServerFault fault)
    {
        FFault = fault;
        FFaultRepliesLeft = 0;
    }
    // The fault of the next replies only; the one after them is sound.
    void SetFaultFor(TServerFault fault, int replies)
    {
        FFault = replies > 0 ? fault : TServerFault::sfNone;
        FFaultRepliesLeft = std::max(0, replies);
    }
    TServerFault Fault() const { return FFault; }
    void SetChunkSize(int bytes) { FChunkSize = std::max(1, bytes); }
    void SetChunkInterval(int milliseconds) { FChunkInterval = std::max(0, milliseconds); }
    void SetDelay(int milliseconds) { FDelay = std::max(0, milliseconds); }

    const std::vector<TReceivedRequest>& Requests() const { return FRequests; }
    void ClearRequests() { FRequests.clear(); }

    // The reply body to a request, as this server's data makes it; raises
    // EQorIncorrectFileFormat for a body it cannot read.
    QByteArray ReplyBody(TPacketType requestType, const QByteArray& requestBody);
    // Exam list, people, score mode, flag, teachers and logo.
    QByteArray ExamListReplyBody() const;

Q_SIGNALS:
    void RequestReceived(int index);
    void ReplySent(int index);
    // A line for whoever watches the server.
    void Log(const QString& line);

private:
    struct TConnection;

    void AcceptConnections();
    void ReadRequest(TConnection* connection);
    void Answer(TConnection* connection, int requestIndex);
    // The fault of the reply about to be written, counted against a limited run.
    TServerFault TakeFault();
    void WriteWithFault(
        TConnection* connection, TServerFault fault, TPacketType replyType, const QByteArray& body, int requestIndex);
    void WriteChunks(TConnection* connection, QByteArray bytes, int requestIndex);
    void AddCandidate(const QByteArray& body);
    QByteArray SetCandidatePassword(const QByteArray& body);
    bool Knows(const TConnection* connection) const;
    void Forget(TConnection* connection);
    void Refuse(TConnection* connection, TReceiveOutcome& outcome);

    QTcpServer* FServer;
    std::vector<std::unique_ptr<TConnection>> FConnections;
    std::vector<TReceivedRequest> FRequests;
    std::vector<TTestServerExam> FExams;
    TCandidateContainer FCandidates;
    TGroupContainer FGroups;
    TCGRelationsContainer FRelations;
    TTeacherContainer FTeachers;
    int32_t FScoreMode = 1;
    bool FAllowAddCandidates = false;
    TTestServerLogo FLogo;
    std::map<QString, TTestServerLaunch> FLaunchReplies;
    std::map<TPacketType, QByteArray> FCannedReplies;
    uint32_t FResultsCode = 0;
    int32_t FPasswordStatus = 0;
    QString FPasswordMessage = QStringLiteral("The password was changed.");
    bool FApplyChanges = true;
    TServerFault FFault = TServerFault::sfNone;
    // Replies the fault still applies to; 0 while it holds until changed.
    int FFaultRepliesLeft = 0;
    int FChunkSize = 7;
    int FChunkInterval = 2;
    int FDelay = 200;
};

// A tagged block of the launch reply whose payload is one sized block
// ("STYLES", or a tag the client does not know).
QByteArray TaggedSizedBlock(const QString& tag, const QByteArray& payload);
// A tagged block whose record follows the tag unsized ("CUSTOM_REPORT" and
// its folder record).
QByteArray TaggedRecord(const QString& tag, const QByteArray& record);
// The question lists record of a standard exam: one list of that many
// questions, numbered from 0 in exam 0.
QByteArray StandardQuestionListsRecord(int questionCount);
// Exam data for a launch reply: the exam entry, the file properties, the
// question lists and seven questions (two multiple choice, one fill in the
// blank, then select and place, point and shoot and hot area on one small
// picture, and drop and connect), written with the program's own writers.
QByteArray DemoExamData(const QString& title, const TGUID& examGUID);
// As DemoExamData, with a question list that holds no question.
QByteArray ExamDataWithoutItems(const QString& title, const TGUID& examGUID);

// Two groups, a few students (one with a password), one teacher and two
// exams that can be launched, for trying the client by hand.
void FillDemoData(TTestServer& server);
