/*
 * A loopback TCP server that reads framed request packets, records each one as a TReceivedRequest
 * and answers it according to its type. Each accepted socket gets a TConnection whose
 * TPacketAssembler collects bytes across readyRead calls. A complete packet flows through
 * ReadRequest, Answer and ReplyBody, then TakeFault and WriteWithFault, which may delay, split or
 * corrupt the reply. Exam list, launch, candidate and password replies are built from state the
 * caller sets beforehand. The rest of the file builds demo exam data: an exam head, a
 * question-lists record and nine question records. FillDemoData loads groups, students, a teacher
 * and two launchable exams.
 */
#include "TestServer.h"

#include "examdoc/ExamListContainer.h"
#include "examdoc/QorFileProperties.h"
#include "examdoc/QorQuestion.h"
#include "examdoc/RecordChecks.h"
#include "examwindow/QorQuestionsList.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "netclient/QorServerRecords.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFWriter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>

// One per accepted socket. The assembler keeps a partial packet between reads and is reset after
// each complete one, so several requests can come in on one connection.
struct TTestServer::TConnection
{
    QTcpSocket* Socket = nullptr;
    TPacketAssembler Assembler;
};

namespace {

// "address:port" of the remote end, used only in log lines.
QString Peer(const QTcpSocket* socket)
{
    return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}

} // namespace

// The QTcpServer is a child of this object and dies with it; each newConnection signal drains
// every pending socket.
TTestServer::TTestServer(QObject* parent)
    : QObject(parent)
    , FServer(new QTcpServer(this))
{
    connect(FServer, &QTcpServer::newConnection, this, [this] { AcceptConnections(); });
}

// Close aborts the sockets and schedules their deletion while the server still exists.
TTestServer::~TTestServer()
{
    Close();
}

// Binds to loopback only; port 0 lets the system choose, and Port() then reports the chosen port.
bool TTestServer::Listen(uint16_t port)
{
    return FServer->listen(QHostAddress::LocalHost, port);
}

uint16_t TTestServer::Port() const
{
    return FServer->serverPort();
}

// Forget erases the connection it is given, so taking the back each time ends the loop once the
// vector is empty.
void TTestServer::Close()
{
    FServer->close();
    while (!FConnections.empty())
        Forget(FConnections.back().get());
}

// Keyed by the GUID's text, which is also how ReplyBody looks it up; a second call for the same
// exam replaces the first.
void TTestServer::SetLaunchReply(const TGUID& examGUID, const TTestServerLaunch& reply)
{
    FLaunchReplies[examGUID.ToString()] = reply;
}

// Every SetCandidateNewPassword request gets this status and message; only status 0 lets the new
// password be stored.
void TTestServer::SetPasswordReply(int32_t status, const QString& message)
{
    FPasswordStatus = status;
    FPasswordMessage = message;
}

// The lambdas capture the raw pointer. It stays valid until Forget erases the unique_ptr, and
// Forget first disconnects the socket from this object, so no queued signal reaches a freed
// connection.
void TTestServer::AcceptConnections()
{
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
        auto connection = std::make_unique<TConnection>();
        connection->Socket = socket;
        TConnection* raw = connection.get();
        FConnections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { ReadRequest(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] {
            // Bytes still buffered at disconnect may complete a packet. ReadRequest can call
            // disconnectFromHost, which may re-enter this handler and forget raw, hence the Knows
            // check.
            ReadRequest(raw);
            if (!Knows(raw))
                return;
            // A client that connects and leaves without a byte sent no request.
            if (raw->Assembler.State() == TPacketAssembler::TState::asBody || raw->Assembler.HeaderBytesReceived() > 0) {
                TReceiveOutcome outcome = raw->Assembler.Close();
                if (outcome.Failed())
                    Refuse(raw, outcome);
            }
            Forget(raw);
        });
    }
}

// A linear scan by address; it is needed because signal handlers and timers hold raw pointers that
// may already have been forgotten.
bool TTestServer::Knows(const TConnection* connection) const
{
    return std::any_of(FConnections.begin(), FConnections.end(),
        [connection](const std::unique_ptr<TConnection>& c) { return c.get() == connection; });
}

// A refused request keeps whatever header the assembler last parsed, has no body and stays
// unanswered; the index emitted is that of the entry just appended.
void TTestServer::Refuse(TConnection* connection, TReceiveOutcome& outcome)
{
    TReceivedRequest request;
    request.Header = connection->Assembler.LastPacketHeader();
    request.Failure = outcome.Failure;
    request.Reason = outcome.Reason;
    request.PeerPort = connection->Socket->peerPort();
    FRequests.push_back(request);
    Q_EMIT Log(QStringLiteral("refused a request from %1: %2").arg(Peer(connection->Socket), outcome.Reason));
    Q_EMIT RequestReceived(int(FRequests.size()) - 1);
}

// Unknown pointers are ignored, so forgetting twice does nothing. Signals are cut before abort so
// the disconnected handler does not run again. deleteLater is used because this may run inside one
// of the socket's own signals, and the TConnection is destroyed last.
void TTestServer::Forget(TConnection* connection)
{
    const auto found = std::find_if(FConnections.begin(), FConnections.end(),
        [connection](const std::unique_ptr<TConnection>& c) { return c.get() == connection; });
    if (found == FConnections.end())
        return;
    QTcpSocket* socket = connection->Socket;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    FConnections.erase(found);
}

// Returns at once when nothing is buffered, for example when the disconnected handler calls it
// after readyRead has already drained the socket.
void TTestServer::ReadRequest(TConnection* connection)
{
    if (!Knows(connection) || connection->Socket->bytesAvailable() <= 0)
        return;
    const QByteArray bytes = connection->Socket->readAll();
    // A call yields at most one packet. Bytes after it in the same read are counted as StrayBytes
    // and are not fed again after Reset.
    TReceiveOutcome outcome = connection->Assembler.Feed(bytes);
    if (outcome.Failed()) {
        Refuse(connection, outcome);
        connection->Socket->disconnectFromHost();
        return;
    }
    if (!outcome.Packet)
        return;
    TReceivedRequest request;
    request.Header = outcome.Packet->Header;
    // The packet body is taken as a TMemoryStream to copy out its bytes.
    request.Body = static_cast<TMemoryStream&>(*outcome.Packet->Body).Bytes();
    request.PeerPort = connection->Socket->peerPort();
    FRequests.push_back(request);
    const int index = int(FRequests.size()) - 1;
    Q_EMIT Log(QStringLiteral("request %1 from %2 (%3), %4 bytes")
                   .arg(request.Header.PacketType)
                   .arg(Peer(connection->Socket), request.Header.ComputerNameText())
                   .arg(request.Body.size()));
    if (outcome.StrayBytes > 0)
        Q_EMIT Log(QStringLiteral("dropped %1 bytes after request %2").arg(outcome.StrayBytes).arg(index));
    Q_EMIT RequestReceived(index);
    // Reset before answering, so the next request on this connection starts a fresh packet.
    connection->Assembler.Reset();
    Answer(connection, index);
}

// When ReplyBody throws, the reason is stored, the connection is closed and TakeFault is not
// called, so a queued fault waits for the next request that is answered.
void TTestServer::Answer(TConnection* connection, int requestIndex)
{
    TReceivedRequest& request = FRequests[size_t(requestIndex)];
    const TPacketType type = request.Header.PacketType;
    QByteArray body;
    try {
        body = ReplyBody(type, request.Body);
    } catch (const EQorException& error) {
        request.Reason = error.Message();
        Q_EMIT Log(QStringLiteral("left request %1 unanswered: %2").arg(type).arg(request.Reason));
        connection->Socket->disconnectFromHost();
        return;
    }
    // Only sfNoReply and sfCloseWithoutReply leave the request unanswered; corrupted replies still
    // count as answered.
    const TServerFault fault = TakeFault();
    if (fault != TServerFault::sfNoReply && fault != TServerFault::sfCloseWithoutReply)
        request.Answered = true;
    // For example, request type 10 gets reply type 11, or 13 under sfWrongReplyType.
    const TPacketType replyType = fault == TServerFault::sfWrongReplyType ? type + 3 : type + 1;
    WriteWithFault(connection, fault, replyType, body, requestIndex);
}

// A positive FFaultRepliesLeft counts replies down. With 2, the next two replies get the fault and
// the third gets sfNone. At zero the fault applies to every reply until it is changed.
TServerFault TTestServer::TakeFault()
{
    const TServerFault fault = FFault;
    if (FFaultRepliesLeft > 0 && --FFaultRepliesLeft == 0)
        FFault = TServerFault::sfNone;
    return fault;
}

// A canned reply for a type wins over everything below, including parsing the body and
// AddCandidate's changes.
QByteArray TTestServer::ReplyBody(TPacketType requestType, const QByteArray& requestBody)
{
    if (const auto canned = FCannedReplies.find(requestType); canned != FCannedReplies.end())
        return canned->second;
    TMemoryStream request(requestBody);
    TMemoryStream reply;
    switch (requestType) {
    case TestServerRequest::RefreshExamList:
        return ExamListReplyBody();
    // All four request fields are read, so a short body throws, but only the exam GUID picks the
    // reply. An unconfigured exam gets code 1 alone; a configured non-zero code is also sent
    // alone.
    case TestServerRequest::LaunchExam: {
        TGUID exam;
        TGUID candidate;
        QString computerName;
        ReadReplyData([&] {
            ReadGUID(request, exam);
            ReadGUID(request, candidate);
            ReadString(request, computerName);
            ReadInteger(request);
        });
        const auto found = FLaunchReplies.find(exam.ToString());
        if (found == FLaunchReplies.end()) {
            WriteCardinal(1, reply);
            return reply.Bytes();
        }
        const TTestServerLaunch& launch = found->second;
        WriteCardinal(launch.Code, reply);
        if (launch.Code == 0) {
            WriteGUID(launch.AttemptGUID, reply);
            // Exam data and tagged blocks are appended raw, with no length in front.
            reply.WriteBuffer(launch.ExamData.constData(), launch.ExamData.size());
            reply.WriteBuffer(launch.TaggedBlocks.constData(), launch.TaggedBlocks.size());
        }
        return reply.Bytes();
    }
    // The request body is ignored; only the configured results code goes back.
    case TestServerRequest::SendExamResults:
        WriteCardinal(FResultsCode, reply);
        return reply.Bytes();
    // The reply body is empty; AddCandidate may still throw on a bad body, which leaves the
    // request unanswered.
    case TestServerRequest::AddCandidate:
        AddCandidate(requestBody);
        return QByteArray();
    // The attempt GUID is read and then discarded, so only a malformed body changes the outcome.
    case TestServerRequest::RejectExam: {
        TGUID attempt;
        ReadReplyData([&] { ReadGUID(request, attempt); });
        return QByteArray();
    }
    case TestServerRequest::SetCandidateNewPassword:
        return SetCandidatePassword(requestBody);
    // Answer catches this, logs it and closes the connection without a reply.
    default:
        throw EQorIncorrectFileFormat(QStringLiteral("this server knows no request %1").arg(requestType));
    }
}

// The write order is the reply layout: the exam count, then each exam's fields closed by a zero
// integer, then the candidate, group and relation lists, score mode, add-students flag, teachers
// and logo. Logo fields follow only when enabled, and the image bytes go raw after a flag telling
// whether any follow.
QByteArray TTestServer::ExamListReplyBody() const
{
    TMemoryStream reply;
    WriteInteger(int32_t(FExams.size()), reply);
    for (const TTestServerExam& exam : FExams) {
        WriteString(exam.Title, reply);
        WriteGUID(exam.GUID, reply);
        WriteBoolean(exam.RequestAdminPassword, reply);
        WriteInteger(exam.GroupsMode, reply);
        WriteInteger(int32_t(exam.Groups.size()), reply);
        for (const TGUID& group : exam.Groups)
            WriteGUID(group, reply);
        WriteZeroInteger(reply);
    }
    FCandidates.SaveToStream(reply);
    FGroups.SaveToStream(reply);
    FRelations.SaveToStream(reply);
    WriteInteger(FScoreMode, reply);
    WriteBoolean(FAllowAddCandidates, reply);
    FTeachers.SaveToStream(reply);
    WriteBoolean(FLogo.Enabled, reply);
    if (FLogo.Enabled) {
        WriteString(FLogo.CustomTitle, reply);
        WriteString(FLogo.ImagePath, reply);
        WriteString(FLogo.ImageType, reply);
        WriteBoolean(!FLogo.Image.isEmpty(), reply);
        reply.WriteBuffer(FLogo.Image.constData(), FLogo.Image.size());
    }
    return reply.Bytes();
}

// The request is parsed even when changes are off, so a bad body still throws; with FApplyChanges
// false nothing is stored or logged. AddToExistingGroup uses the GUID as sent, unchecked; any
// other mode adds the student with no group relation.
void TTestServer::AddCandidate(const QByteArray& body)
{
    TMemoryStream request(body);
    const TNewCandidate added = ReadNewCandidate(request);
    if (!FApplyChanges)
        return;
    auto candidate = std::make_unique<TCandidate>(true);
    candidate->SetName(added.Name);
    candidate->SetPassword(added.Password);
    TGUID groupGUID = added.GroupGUID;
    if (added.AddToGroup == AddToNewGroup) {
        auto group = std::make_unique<TGroup>(true);
        group->SetName(added.NewGroupName);
        groupGUID = group->GUID();
        FGroups.Add(std::move(group));
    }
    if (added.AddToGroup == AddToNewGroup || added.AddToGroup == AddToExistingGroup) {
        auto relation = std::make_unique<TCGRelation>(true);
        relation->SetCandGUID(candidate->GUID());
        relation->SetGroupGUID(groupGUID);
        FRelations.Add(std::move(relation));
    }
    Q_EMIT Log(QStringLiteral("added student \"%1\"").arg(added.Name));
    FCandidates.Add(std::move(candidate));
}

// The reply is always the configured status and message, whether or not the GUID names a student.
// An unknown GUID is logged by its text.
QByteArray TTestServer::SetCandidatePassword(const QByteArray& body)
{
    TMemoryStream request(body);
    TGUID candidateGUID;
    QString password;
    ReadReplyData([&] {
        ReadGUID(request, candidateGUID);
        ReadString(request, password);
    });
    const TCandidate* candidate = FCandidates.GetCandidate(candidateGUID);
    Q_EMIT Log(QStringLiteral("password change for student \"%1\": status %2")
                   .arg(candidate ? candidate->Name() : candidateGUID.ToString())
                   .arg(FPasswordStatus));
    if (FApplyChanges && FPasswordStatus == 0 && candidate)
        FCandidates.GetCandidate(candidateGUID)->SetPassword(password);
    TMemoryStream reply;
    WriteInteger(FPasswordStatus, reply);
    WriteString(FPasswordMessage, reply);
    return reply.Bytes();
}

// Faults that change a header field recompute HeaderHash, so only the intended field is wrong;
// sfWrongHeaderHash flips the hash itself. sfTruncatedBody declares 16 bytes more than it sends
// and then closes.
void TTestServer::WriteWithFault(
    TConnection* connection, TServerFault fault, TPacketType replyType, const QByteArray& body, int requestIndex)
{
    TPacketHeaderHolder holder(replyType);
    holder.SetDataSize(uint32_t(body.size()));
    holder.SetDataHash(MD5Digest(body));
    TPacketHeader header = holder.PacketHeader();
    switch (fault) {
    case TServerFault::sfWrongSignature:
        header.Signature[0] = u'X';
        break;
    case TServerFault::sfWrongHeaderHash:
        header.HeaderHash[0] ^= 0xFF;
        break;
    case TServerFault::sfWrongDataHash:
        header.DataHash[0] ^= 0xFF;
        header.HeaderHash = ComputeHeaderHash(header);
        break;
    case TServerFault::sfOversizedDataSize:
        header.DataSize = kMaxPacketDataSize + 1;
        header.HeaderHash = ComputeHeaderHash(header);
        break;
    case TServerFault::sfTruncatedBody:
        header.DataSize = uint32_t(body.size()) + 16;
        header.HeaderHash = ComputeHeaderHash(header);
        break;
    default:
        break;
    }
    // sfTrailingBytes appends eight extra bytes after a well-formed packet.
    QByteArray bytes = header.ToBytes() + body;
    if (fault == TServerFault::sfTrailingBytes)
        bytes += QByteArray(8, '\x5A');

    QTcpSocket* socket = connection->Socket;
    // The timers use the socket as their context and also check the QPointer, which becomes null
    // once Forget's deleteLater has run.
    const QPointer<QTcpSocket> guard(socket);
    switch (fault) {
    // Nothing is written and the connection stays open.
    case TServerFault::sfNoReply:
        Q_EMIT Log(QStringLiteral("left request %1 unanswered").arg(requestIndex));
        return;
    case TServerFault::sfCloseWithoutReply:
        socket->disconnectFromHost();
        return;
    case TServerFault::sfSplitReply:
        WriteChunks(connection, bytes, requestIndex);
        return;
    // The first 40 bytes go now and the rest after at least 1 ms, even when FChunkInterval is 0;
    // ReplySent fires only after the second write.
    case TServerFault::sfSplitHeader: {
        constexpr int kFirstPart = 40;
        socket->write(bytes.left(kFirstPart));
        socket->flush();
        QTimer::singleShot(std::max(FChunkInterval, 1), socket, [this, guard, bytes, requestIndex] {
            if (!guard)
                return;
            guard->write(bytes.mid(kFirstPart));
            guard->flush();
            Q_EMIT ReplySent(requestIndex);
        });
        return;
    }
    // The whole packet goes after FDelay ms.
    case TServerFault::sfDelay:
        QTimer::singleShot(FDelay, socket, [this, guard, bytes, requestIndex] {
            if (!guard)
                return;
            guard->write(bytes);
            guard->flush();
            Q_EMIT ReplySent(requestIndex);
        });
        return;
    default:
        break;
    }
    // Also covers the header-corrupting faults, which are sent in one piece.
    socket->write(bytes);
    socket->flush();
    if (fault == TServerFault::sfTruncatedBody)
        socket->disconnectFromHost();
    Q_EMIT ReplySent(requestIndex);
}

// Sends FChunkSize bytes, then reschedules itself with the remainder every FChunkInterval ms. A
// 100-byte reply with chunks of 30 goes out as 30, 30, 30 and 10, and ReplySent fires after the
// last. bytes is taken by value because each timer keeps its own remainder.
void TTestServer::WriteChunks(TConnection* connection, QByteArray bytes, int requestIndex)
{
    QTcpSocket* socket = connection->Socket;
    const QByteArray chunk = bytes.left(FChunkSize);
    bytes.remove(0, chunk.size());
    socket->write(chunk);
    socket->flush();
    if (bytes.isEmpty()) {
        Q_EMIT ReplySent(requestIndex);
        return;
    }
    const QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(FChunkInterval, socket, [this, guard, connection, bytes, requestIndex] {
        if (!guard)
            return;
        // The connection pointer is checked against the live list as well, since it may have been
        // forgotten while the socket still exists.
        for (const auto& c : FConnections) {
            if (c.get() == connection) {
                WriteChunks(connection, bytes, requestIndex);
                return;
            }
        }
    });
}

// The tag string, then the payload written through WriteStream.
QByteArray TaggedSizedBlock(const QString& tag, const QByteArray& payload)
{
    TMemoryStream stream;
    WriteString(tag, stream);
    TMemoryStream block(payload);
    WriteStream(block, stream);
    return stream.Bytes();
}

// The tag string, then the record's raw bytes with no length written between them.
QByteArray TaggedRecord(const QString& tag, const QByteArray& record)
{
    TMemoryStream stream;
    WriteString(tag, stream);
    stream.WriteBuffer(record.constData(), record.size());
    return stream.Bytes();
}

// One list holding questionCount questions numbered from 0, so 3 gives numbers 0, 1 and 2.
QByteArray StandardQuestionListsRecord(int questionCount)
{
    TExamQuestionLists lists;
    TQuestionsList& list = lists.NewQuestionsList();
    for (int i = 0; i < questionCount; ++i)
        list.NewQuestion().SetRealQuestionNumber(i);
    TMemoryStream stream;
    lists.WriteToStream(stream);
    return stream.Bytes();
}

namespace {

// A one-paragraph rich text document serialised as RVF.
QByteArray TextDocument(const QString& text)
{
    TRVDocument document;
    document.AddNL(text, 0, 0);
    return WriteRVF(document);
}

// The text blocks run: question, one block per choice, then a fixed explanation. The correct
// letters count choices from A, so "AC" marks the first and third.
void WriteChoiceQuestion(TMemoryStream& stream, TQuestionType type, const QString& text, const QStringList& choices,
    const QString& correctLetters)
{
    std::unique_ptr<TQuestion> question = TQuestion::GetQuestionClass(type)->Create();
    question->SetQuestionType(type);
    std::vector<QByteArray> blocks { TextDocument(text) };
    for (const QString& choice : choices)
        blocks.push_back(TextDocument(choice));
    blocks.push_back(TextDocument(QStringLiteral("See the course notes.")));
    question->SetTextBlocks(blocks);
    auto& choice = static_cast<TMultipleChoiceQuestion&>(*question);
    choice.SetChoiceCount(int32_t(choices.size()));
    choice.SetCorrectAnswerString(correctLetters);
    question->SetDontWriteQuestionSize(true);
    question->WriteToStream(stream);
}

// The demo picture items' ground: a red square above a white one at the
// left, a blue square at the right, on grey.
constexpr TQuestionRect kDemoRed { 10, 10, 40, 40 };
constexpr TQuestionRect kDemoWhite { 10, 60, 40, 90 };
constexpr TQuestionRect kDemoBlue { 110, 35, 140, 65 };

// A 160 by 100 grey picture encoded as JPEG at quality 95. The fill stops at Right-1 and Bottom-1,
// so the red square covers x and y 10 to 39, 30 by 30 pixels, matching the rectangles the answers
// use.
QByteArray DemoPicture()
{
    QImage image(160, 100, QImage::Format_RGB32);
    image.fill(Qt::lightGray);
    QPainter painter(&image);
    const auto fill = [&](const TQuestionRect& rect, Qt::GlobalColor colour) {
        painter.fillRect(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)), colour);
    };
    fill(kDemoRed, Qt::red);
    fill(kDemoWhite, Qt::white);
    fill(kDemoBlue, Qt::blue);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// Question text, then a fixed hint over the demo picture; setAnswer adds the answer for the given
// type before the question is written.
void WritePictureQuestion(TMemoryStream& stream, TQuestionType type, const QString& text,
    const std::function<void(TImageQuestion&)>& setAnswer)
{
    TImageQuestion question;
    question.SetQuestionType(type);
    question.SetTextBlocks({ TextDocument(text), TextDocument(QStringLiteral("Look at the colours.")) });
    question.SetImageType(2);
    TMemoryStream picture(DemoPicture());
    question.BackgroundImage().LoadFromStream(picture);
    setAnswer(question);
    question.SetDontWriteQuestionSize(true);
    question.WriteToStream(stream);
}

// The Earth orbits the Sun and the Moon the Earth: one directed connector
// and three boxes.
void WriteDiagramQuestion(TMemoryStream& stream)
{
    TDropAndConnectQuestion question;
    question.SetQuestionType(qtDropAndConnect);
    question.SetTextBlocks({ TextDocument(QStringLiteral("Show what orbits what.")),
        TextDocument(QStringLiteral("The Moon orbits the Earth, which orbits the Sun.")) });
    // One connector labelled "orbits" and three boxes; the relationships refer to boxes by their
    // index here: Sun 0, Earth 1, Moon 2.
    question.SetObjects({ { { QStringLiteral("orbits"), 1 } },
        { QStringLiteral("Sun"), QStringLiteral("Earth"), QStringLiteral("Moon") } });
    question.SetCorrectRelationships({ { 1, 0, 0, true }, { 2, 1, 0, true } });
    question.SetAnswerState({ { { 5, 5 }, { 205, 5 }, { 405, 5 } }, { { 110, 30 }, { 310, 30 } } });
    question.SetDontWriteQuestionSize(true);
    question.WriteToStream(stream);
}

// The exam entry and the file properties of a demo exam.
void WriteDemoExamHead(TMemoryStream& stream, const QString& title, const TGUID& examGUID)
{
    // The list entry and the file properties both carry the title and a time limit of 10.
    TExamListItem entry;
    entry.SetTitle(title);
    entry.GUIDManager().Add(examGUID);
    // The defaults without the description page, so the first item shows at once.
    entry.SetExamSettings(TExamListItem::kDefaultExamSettings & ~(1 << esDescriptionPage));
    entry.SetTimeLimit(10);
    entry.SaveToStream(stream);

    TQorFileProperties properties;
    properties.SetExamNumber(QStringLiteral("DEMO-1"));
    properties.SetExamTitle(title);
    properties.SetPassingScore(700);
    properties.SetTimeLimit(10);
    properties.WriteToStream(stream, 11);
}

} // namespace

// Writes the head, a lists record for nine questions and then exactly nine question records, so
// the count must change along with the questions written.
QByteArray DemoExamData(const QString& title, const TGUID& examGUID)
{
    TMemoryStream stream;
    WriteDemoExamHead(stream, title, examGUID);
    constexpr int kQuestionCount = 9;
    const QByteArray lists = StandardQuestionListsRecord(kQuestionCount);
    stream.WriteBuffer(lists.constData(), lists.size());

    WriteChoiceQuestion(stream, qtMultipleChoiceSingle, QStringLiteral("Which planet is the largest?"),
        { QStringLiteral("Mars"), QStringLiteral("Jupiter"), QStringLiteral("Venus"), QStringLiteral("Mercury") },
        QStringLiteral("B"));
    WriteChoiceQuestion(stream, qtMultipleChoiceMultiple, QStringLiteral("Which of these are prime numbers?"),
        { QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("9") }, QStringLiteral("AC"));

    TFillInTheBlankQuestion blank;
    blank.SetQuestionType(qtFillInTheBlank);
    blank.SetTextBlocks({ TextDocument(QStringLiteral("How much is 2 + 2? Type the number.")),
        TextDocument(QStringLiteral("Two and two make four.")) });
    blank.SetCorrectAnswers({ QStringLiteral("4"), QStringLiteral("four") });
    blank.SetDontWriteQuestionSize(true);
    blank.WriteToStream(stream);

    // The red object and the white place share index 0 in the answer.
    WritePictureQuestion(stream, qtSelectAndPlace, QStringLiteral("Put the red square into the white one."),
        [](TImageQuestion& question) {
            question.SetObjectPlaces({ { TObjectPlaceRecord::kObject, 0, kDemoRed },
                { TObjectPlaceRecord::kPlace, 0, kDemoWhite } });
            question.SetPlacementAnswer({ 0, 0 });
        });
    WritePictureQuestion(stream, qtPointAndShoot, QStringLiteral("Click the blue square."),
        [](TImageQuestion& question) { question.SetAnswerRect(kDemoBlue); });
    WritePictureQuestion(stream, qtHotArea, QStringLiteral("Click the red square."), [](TImageQuestion& question) {
        // The hot areas are red and blue, and only the first, red, is marked correct, as the
        // question asks.
        question.SetHotAreas({ kDemoRed, kDemoBlue });
        question.SetHotAreaAnswer({ true, false });
    });
    WriteDiagramQuestion(stream);

    TTreeQuestion tree;
    tree.SetQuestionType(qtCreateTree);
    tree.SetTextBlocks({ TextDocument(QStringLiteral("Sort the food into fruit and vegetables.")),
        TextDocument(QStringLiteral("Apples and pears grow on trees.")) });
    tree.SetSourceTitle(QStringLiteral("Food"));
    tree.SetTargetTitle(QStringLiteral("Kinds"));
    tree.SetTreeData({ { QStringLiteral("Fruit"), 6, true, -1 }, { QStringLiteral("Vegetables"), 6, true, -1 } },
        { QStringLiteral("Apple"), QStringLiteral("Carrot"), QStringLiteral("Pear") });
    // Items and nodes are matched by position: Apple and Pear go to node 0, Fruit, and Carrot to
    // node 1, Vegetables.
    tree.SetItemNodeAnswer({ 0, 1, 0 });
    tree.SetDontWriteQuestionSize(true);
    tree.WriteToStream(stream);

    TTreeQuestion list;
    list.SetQuestionType(qtBuildListAndReorder);
    list.SetTextBlocks({ TextDocument(QStringLiteral("List the numbers from the smallest up.")),
        TextDocument(QStringLiteral("One, two, three, four.")) });
    list.SetSourceTitle(QStringLiteral("Numbers"));
    list.SetTargetTitle(QStringLiteral("In order"));
    list.SetTreeData({}, { QStringLiteral("Two"), QStringLiteral("Four"), QStringLiteral("One"), QStringLiteral("Three") });
    // Taking items by these indices (Two 0, Four 1, One 2, Three 3) gives One, Two, Three, Four.
    list.SetOrderAnswer({ 2, 0, 3, 1 });
    list.SetDontWriteQuestionSize(true);
    list.WriteToStream(stream);
    return stream.Bytes();
}

// The same head as the demo exam with an empty question list and no question records.
QByteArray ExamDataWithoutItems(const QString& title, const TGUID& examGUID)
{
    TMemoryStream stream;
    WriteDemoExamHead(stream, title, examGUID);
    const QByteArray lists = StandardQuestionListsRecord(0);
    stream.WriteBuffer(lists.constData(), lists.size());
    return stream.Bytes();
}

// Adds two groups, four students, one teacher and two exams. Alice alone has a password and Dan
// belongs to no group. GUIDs are new on every call, so they differ from run to run.
void FillDemoData(TTestServer& server)
{
    auto groupA = std::make_unique<TGroup>(true);
    groupA->SetName(QStringLiteral("Group A"));
    groupA->SetDescription(QStringLiteral("Morning class"));
    auto groupB = std::make_unique<TGroup>(true);
    groupB->SetName(QStringLiteral("Group B"));
    groupB->SetDescription(QStringLiteral("Evening class"));
    // The GUIDs are kept before the unique_ptrs are moved into the lists.
    const TGUID groupAGUID = groupA->GUID();
    const TGUID groupBGUID = groupB->GUID();
    server.Groups().Add(std::move(groupA));
    server.Groups().Add(std::move(groupB));

    struct DemoStudent
    {
        const char* name;
        const char* password;
        const TGUID* group;
    };
    const DemoStudent students[] = {
        { "Alice Smith", "alice", &groupAGUID },
        { "Bob Jones", "", &groupAGUID },
        { "Carol White", "", &groupBGUID },
        { "Dan Brown", "", nullptr },
    };
    for (const DemoStudent& student : students) {
        auto candidate = std::make_unique<TCandidate>(true);
        candidate->SetName(QString::fromUtf8(student.name));
        candidate->SetPassword(QString::fromUtf8(student.password));
        if (student.group) {
            auto relation = std::make_unique<TCGRelation>(true);
            relation->SetCandGUID(candidate->GUID());
            relation->SetGroupGUID(*student.group);
            server.Relations().Add(std::move(relation));
        }
        server.Candidates().Add(std::move(candidate));
    }

    auto teacher = std::make_unique<TTeacher>(true);
    teacher->SetTeacherName(QStringLiteral("Mr Teacher"));
    teacher->SetPassword(QStringLiteral("teacher"));
    server.Teachers().Add(std::move(teacher));

    TTestServerExam open;
    open.Title = QStringLiteral("Demo exam for everybody");
    open.GUID = TGUID::NewGuid();
    server.Exams().push_back(open);
    TTestServerExam guarded;
    guarded.Title = QStringLiteral("Demo exam for group B, teacher's password");
    guarded.GUID = TGUID::NewGuid();
    guarded.RequestAdminPassword = true;
    guarded.GroupsMode = 2;
    guarded.Groups = { groupBGUID };
    server.Exams().push_back(guarded);
    // Every exam in the list, including any added earlier, gets code 0, a fresh attempt GUID, demo
    // data built from its own title and GUID, and no tagged blocks.
    for (const TTestServerExam& exam : server.Exams())
        server.SetLaunchReply(exam.GUID, { 0, TGUID::NewGuid(), DemoExamData(exam.Title, exam.GUID), QByteArray() });

    server.SetScoreMode(1);
    server.SetAllowAddCandidates(false);
}
