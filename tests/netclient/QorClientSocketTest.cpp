/*
 * Tests TQorClientSocket against TTestServer, a ScriptedServer that answers as each test dictates,
 * and a RawClient that sends bytes to the server directly. Wire installs handlers that send one
 * request as soon as the socket connects and record every callback in an ExchangeLog. The
 * fixture's Run starts the client, waits until a reply, receive failure or socket error ends the
 * exchange, and then waits briefly to catch a second delivery. The suites check that each exchange
 * ends exactly once. They cover server faults, re-entrant calls from handlers such as stopping,
 * restarting or destroying the socket, bad ports, and the test server's own handling of requests
 * and its logging.
 */
#include "foundation/QorStream.h"
#include "examdoc/QorCandidateContainer.h"
#include "netclient/QorNetworkProtocol.h"
#include "platform/ComputerName.h"
#include "tools/testserver/TestServer.h"

#include <QEventLoop>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Upper bound, in milliseconds, for every wait, so a hung exchange fails the test instead of
// blocking it.
constexpr int kWaitLimit = 5000;

// QTest::qWaitFor processes events until the condition holds or the time runs out, and returns
// whether it held.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = kWaitLimit)
{
    return QTest::qWaitFor(condition, milliseconds);
}

// Everything the socket told its owner during one exchange.
struct ExchangeLog
{
    std::vector<TPacketHeader> headers;
    std::vector<QByteArray> bodies;
    std::vector<TReceiveFailure> failures;
    std::vector<QString> reasons;
    std::vector<QAbstractSocket::SocketError> errors;
    std::vector<int> progress;
    int connects = 0;
    int reads = 0;
    int disconnects = 0;

    // A disconnect alone does not end an exchange; only a reply header, a receive failure or a
    // socket error does.
    bool Ended() const { return !headers.empty() || !failures.empty() || !errors.empty(); }
};

// The socket sends one request as soon as it is connected and logs the rest.
void Wire(TQorClientSocket& socket, ExchangeLog& log, TPacketType type, const QByteArray& body)
{
    // The handlers capture the log by reference, so the log must outlive the socket's handlers;
    // type and body are captured by value and stay valid after Wire returns.
    socket.OnConnect = [&log, type, body](TQorClientSocket* sender) {
        ++log.connects;
        sender->SendStream(type, std::make_unique<TMemoryStream>(body));
    };
    socket.OnRead = [&log](TQorClientSocket* sender) {
        ++log.reads;
        // Progress is recorded only while PacketDataSize is above zero.
        if (sender->PacketDataSize() > 0)
            log.progress.push_back(sender->ReceivePercentComplete());
    };
    socket.OnDisconnect = [&log](TQorClientSocket*) { ++log.disconnects; };
    socket.OnError = [&log](TQorClientSocket*, QAbstractSocket::SocketError error, const QString&) {
        log.errors.push_back(error);
    };
    // The body is copied into bytes of the log's own so it can be compared after the handler
    // returns.
    socket.OnWholePacketReceived = [&log](TQorClientSocket*, const TPacketHeader& header, TStream& body) {
        log.headers.push_back(header);
        TMemoryStream copy;
        copy.CopyFrom(body, 0);
        log.bodies.push_back(copy.Bytes());
    };
    socket.OnReceiveFailed = [&log](TQorClientSocket*, TReceiveFailure failure, const QString& reason) {
        log.failures.push_back(failure);
        log.reasons.push_back(reason);
    };
}

class ClientSocket : public testing::Test
{
protected:
    void SetUp() override
    {
        // The name is longer than 16 code units so that TheRequestCarriesHeaderAndBody can check
        // it is cut.
        SetComputerNameSource([] { return QStringLiteral("CANDIDATE-PC-0001-XYZ"); });
        FillDemoData(server);
        // Port 0 lets the server pick a free port, which the socket is then pointed at.
        ASSERT_TRUE(server.Listen(0));
        socket.SetPort(server.Port());
    }
    // Restores the default computer-name source so later tests do not see the fixed name.
    void TearDown() override { SetComputerNameSource(nullptr); }

    // Runs one exchange and waits, bounded, until it ended and settled.
    void Run(TPacketType type, const QByteArray& body = QByteArray())
    {
        Wire(socket, log, type, body);
        socket.StartClient();
        ASSERT_TRUE(WaitFor([this] { return log.Ended(); })) << "the exchange hung";
        // Room for a second delivery, which must not come.
        QTest::qWait(30);
    }

    TTestServer server;
    TQorClientSocket socket { QStringLiteral("127.0.0.1") };
    ExchangeLog log;
};

struct FaultCase
{
    const char* name;
    TServerFault fault;
    TReceiveFailure failure; // rfNone: the reply arrives
    TPacketType replyType;
    // For replies followed by extra bytes, where the client must close after delivering the reply.
    bool clientCloses = false; // after the reply, because bytes followed it
};

class ServerFaults : public ClientSocket, public testing::WithParamInterface<FaultCase> {};

TEST_P(ServerFaults, EveryExchangeEndsOnceWithAReplyOrAReason)
{
    server.SetFault(GetParam().fault);
    // Five-byte chunks one millisecond apart split even the header over many reads.
    server.SetChunkSize(5);
    server.SetChunkInterval(1);
    // The 150 ms delay stays under the 400 ms reply time-out, so the Delay case must still succeed
    // while NoReply must time out.
    server.SetDelay(150);
    socket.SetReplyTimeOut(400);
    Run(TestServerRequest::RefreshExamList);

    ASSERT_EQ(server.Requests().size(), 1u);
    // Type 1 is the request RefreshExamList sends; the sound reply to it is type 2.
    EXPECT_EQ(server.Requests()[0].Header.PacketType, 1u);
    EXPECT_EQ(server.Requests()[0].Failure, TReceiveFailure::rfNone);
    EXPECT_EQ(log.connects, 1);
    EXPECT_TRUE(log.errors.empty());
    if (GetParam().failure == TReceiveFailure::rfNone) {
        EXPECT_TRUE(log.failures.empty()) << log.reasons.front().toStdString();
        ASSERT_EQ(log.headers.size(), 1u);
        EXPECT_EQ(log.headers[0].PacketType, GetParam().replyType);
        EXPECT_EQ(log.bodies[0], server.ExamListReplyBody());
        EXPECT_EQ(socket.ReceivePercentComplete(), 100);
        if (GetParam().clientCloses) {
            EXPECT_TRUE(WaitFor([this] { return socket.ClientStatus() == TClientStatus::csDisconnected; }));
            EXPECT_EQ(log.disconnects, 1);
        } else {
            // After a sound reply the client keeps the connection open.
            EXPECT_EQ(socket.ClientStatus(), TClientStatus::csConnected);
        }
    } else {
        EXPECT_TRUE(log.headers.empty());
        ASSERT_EQ(log.failures.size(), 1u);
        EXPECT_EQ(log.failures[0], GetParam().failure) << log.reasons[0].toStdString();
        EXPECT_FALSE(log.reasons[0].isEmpty());
        // A failed reply ends the connection.
        EXPECT_TRUE(WaitFor([this] { return socket.ClientStatus() == TClientStatus::csDisconnected; }));
        EXPECT_EQ(log.disconnects, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerFaults, testing::Values(
    FaultCase { "None", TServerFault::sfNone, TReceiveFailure::rfNone, 2 },
    FaultCase { "SplitReply", TServerFault::sfSplitReply, TReceiveFailure::rfNone, 2 },
    FaultCase { "SplitHeader", TServerFault::sfSplitHeader, TReceiveFailure::rfNone, 2 },
    FaultCase { "Delay", TServerFault::sfDelay, TReceiveFailure::rfNone, 2 },
    // The socket hands on a reply of any type; pairing it is the owner's rule.
    FaultCase { "WrongReplyType", TServerFault::sfWrongReplyType, TReceiveFailure::rfNone, 4 },
    FaultCase { "NoReply", TServerFault::sfNoReply, TReceiveFailure::rfTimedOut, 0 },
    FaultCase { "CloseWithoutReply", TServerFault::sfCloseWithoutReply, TReceiveFailure::rfConnectionClosed, 0 },
    FaultCase { "WrongSignature", TServerFault::sfWrongSignature, TReceiveFailure::rfWrongSignature, 0 },
    FaultCase { "WrongHeaderHash", TServerFault::sfWrongHeaderHash, TReceiveFailure::rfWrongHeaderHash, 0 },
    FaultCase { "WrongDataHash", TServerFault::sfWrongDataHash, TReceiveFailure::rfWrongDataHash, 0 },
    FaultCase { "OversizedDataSize", TServerFault::sfOversizedDataSize, TReceiveFailure::rfDataSizeTooLarge, 0 },
    FaultCase { "TruncatedBody", TServerFault::sfTruncatedBody, TReceiveFailure::rfConnectionClosed, 0 },
    FaultCase { "TrailingBytes", TServerFault::sfTrailingBytes, TReceiveFailure::rfNone, 2, true }),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(ClientSocket, AReplyOfManyReadBuffersIsJudgedWhole)
{
    // Several times what the socket buffers before the reply takes it.
    server.SetLogo({ true, QStringLiteral("Orchard Valley"), QString(), QStringLiteral("TOrchardPicture"),
        QByteArray(3 * 1024 * 1024 + 7, '\x6B') });
    const struct
    {
        const char* name;
        TServerFault fault;
        TReceiveFailure failure;
    } rows[] = {
        { "Sound", TServerFault::sfNone, TReceiveFailure::rfNone },
        // The server closes as soon as it has written: every byte before the close still counts.
        { "TruncatedBody", TServerFault::sfTruncatedBody, TReceiveFailure::rfConnectionClosed },
        { "WrongDataHash", TServerFault::sfWrongDataHash, TReceiveFailure::rfWrongDataHash },
    };
    for (const auto& row : rows) {
        // The same socket and log serve every row, so the log is reset before each exchange.
        log = ExchangeLog();
        server.SetFault(row.fault);
        Run(TestServerRequest::RefreshExamList);
        if (row.failure == TReceiveFailure::rfNone) {
            EXPECT_TRUE(log.failures.empty()) << row.name;
            ASSERT_EQ(log.bodies.size(), 1u) << row.name;
            EXPECT_TRUE(log.bodies[0] == server.ExamListReplyBody()) << row.name;
        } else {
            EXPECT_TRUE(log.headers.empty()) << row.name;
            ASSERT_EQ(log.failures.size(), 1u) << row.name;
            EXPECT_EQ(log.failures[0], row.failure) << row.name;
            if (row.fault == TServerFault::sfTruncatedBody) {
                // The reason reports bytes received against bytes declared; for this fault the
                // header declares 16 more than the server writes.
                EXPECT_EQ(log.reasons[0],
                    QStringLiteral("the connection closed after %1 of %2 body bytes")
                        .arg(server.ExamListReplyBody().size())
                        .arg(server.ExamListReplyBody().size() + 16))
                    << row.name;
            }
        }
    }
}

// A server that answers only as the test says: it reads each request whole
// and hands the test the connection it came on.
class ScriptedServer
{
public:
    ScriptedServer()
    {
        FServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
            while (QTcpSocket* peer = FServer.nextPendingConnection()) {
                // Each connection gets its own assembler, held through a shared_ptr by the read
                // handler, so partial requests persist across reads.
                auto assembler = std::make_shared<TPacketAssembler>();
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer, assembler] {
                    // Feed returns a packet only once a whole request has arrived; until then,
                    // nothing counts.
                    if (!assembler->Feed(peer->readAll()).Packet)
                        return;
                    ++requests;
                    if (OnRequest)
                        OnRequest(*peer, requests);
                });
                QObject::connect(peer, &QTcpSocket::disconnected, peer, [this] { ++closed; });
                // QPointer becomes null if the peer socket is destroyed, which the tests check
                // before writing to it.
                last = peer;
            }
        });
    }
    uint16_t Port() const { return FServer.serverPort(); }

    // The connection and the number of the request, from 1.
    std::function<void(QTcpSocket& peer, int request)> OnRequest;
    // Counted over all connections, so with one request per connection it equals the number of
    // connections.
    int requests = 0;
    int closed = 0;
    QPointer<QTcpSocket> last;

private:
    QTcpServer FServer;
};

QByteArray ScriptedReply(int request)
{
    // Type 2 with a body numbered by request, so each delivered reply can be matched to its
    // request.
    return EncodePacket(2, QByteArrayLiteral("reply ") + QByteArray::number(request));
}

enum class TEnding : uint8_t {
    StrayBytesInTheReplysRead,
    StrayBytesInALaterRead,
    EscWhileWaiting,
    EscFromTheReadHandlerHalfwayThroughTheBody,
    SecondExchangeFromTheReplyHandler,
};

struct EndingCase
{
    const char* name;
    TEnding ending;
    // Expected bodies in delivery order; empty when no reply may be delivered.
    std::vector<QByteArray> replies; // bodies delivered, in order
    int connects;
    int disconnects; // connections the client ended
    TClientStatus statusAfter;
};

class SocketEndings : public testing::TestWithParam<EndingCase> {};

TEST_P(SocketEndings, EachExchangeEndsOnce)
{
    const EndingCase& row = GetParam();
    // Bytes that follow a whole reply, which the client must not take as part of it.
    const QByteArray stray = QByteArrayLiteral("\x5A\x5A\x5A");
    ScriptedServer server;
    TQorClientSocket socket(QStringLiteral("127.0.0.1"));
    socket.SetPort(server.Port());
    ExchangeLog log;
    Wire(socket, log, 1, QByteArrayLiteral("request"));
    QEventLoop* secondExchange = nullptr;

    switch (row.ending) {
    case TEnding::StrayBytesInTheReplysRead:
        server.OnRequest = [&](QTcpSocket& peer, int request) { peer.write(ScriptedReply(request) + stray); };
        break;
    case TEnding::StrayBytesInALaterRead:
        server.OnRequest = [](QTcpSocket& peer, int request) { peer.write(ScriptedReply(request)); };
        break;
    case TEnding::EscWhileWaiting:
        break;
    case TEnding::EscFromTheReadHandlerHalfwayThroughTheBody:
        server.OnRequest = [](QTcpSocket& peer, int request) {
            // Only the header and three body bytes are written, so the reply never completes.
            peer.write(ScriptedReply(request).left(kPacketHeaderSize + 3));
        };
        socket.OnRead = [&](TQorClientSocket* sender) {
            ++log.reads;
            // Stops as soon as part of the body has arrived, from inside the read handler.
            if (sender->ReceivedPacketPartSize() > 0)
                sender->StopClient();
        };
        break;
    case TEnding::SecondExchangeFromTheReplyHandler:
        server.OnRequest = [](QTcpSocket& peer, int request) { peer.write(ScriptedReply(request)); };
        // The owner starts the next exchange and waits for it in a modal loop
        // before the first one's handler has returned.
        socket.OnWholePacketReceived = [&](TQorClientSocket* sender, const TPacketHeader& header, TStream& body) {
            log.headers.push_back(header);
            TMemoryStream copy;
            copy.CopyFrom(body, 0);
            log.bodies.push_back(copy.Bytes());
            // The nested loop exists only during the second exchange; its reply quits the loop so
            // the first handler can return.
            if (secondExchange) {
                secondExchange->quit();
                return;
            }
            QEventLoop loop;
            secondExchange = &loop;
            // Bounds the nested loop so a lost second reply cannot block the test.
            QTimer::singleShot(kWaitLimit, &loop, &QEventLoop::quit);
            sender->StartClient();
            loop.exec();
        };
        break;
    }

    socket.StartClient();
    if (row.ending == TEnding::StrayBytesInALaterRead) {
        ASSERT_TRUE(WaitFor([&] { return !log.bodies.empty(); }));
        ASSERT_TRUE(server.last);
        server.last->write(stray);
    } else if (row.ending == TEnding::EscWhileWaiting) {
        // Waits until the server has the request, so the stop happens while the client waits for
        // the reply.
        ASSERT_TRUE(WaitFor([&] { return server.requests == 1; }));
        socket.StopClient();
    }
    ASSERT_TRUE(WaitFor([&] {
        // The server must also see each close, so client and server counts are compared together.
        return log.bodies.size() == row.replies.size() && log.disconnects == row.disconnects
            && server.closed == row.disconnects && socket.ClientStatus() == row.statusAfter;
    })) << "the exchange hung";
    // Room for a second ending, which must not come.
    QTest::qWait(30);

    EXPECT_EQ(log.bodies, row.replies);
    EXPECT_TRUE(log.failures.empty()) << log.reasons.front().toStdString();
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(log.connects, row.connects);
    EXPECT_EQ(log.disconnects, row.disconnects);
    EXPECT_EQ(server.closed, row.disconnects);
    EXPECT_EQ(socket.ClientStatus(), row.statusAfter);
    // Each connection carried exactly one request.
    EXPECT_EQ(server.requests, row.connects);
}

INSTANTIATE_TEST_SUITE_P(Endings, SocketEndings, testing::Values(
    EndingCase { "StrayBytesInTheReplysRead", TEnding::StrayBytesInTheReplysRead, { "reply 1" }, 1, 1,
                 TClientStatus::csDisconnected },
    EndingCase { "StrayBytesInALaterRead", TEnding::StrayBytesInALaterRead, { "reply 1" }, 1, 1,
                 TClientStatus::csDisconnected },
    EndingCase { "EscWhileWaiting", TEnding::EscWhileWaiting, {}, 1, 1, TClientStatus::csDisconnected },
    EndingCase { "EscFromTheReadHandlerHalfwayThroughTheBody", TEnding::EscFromTheReadHandlerHalfwayThroughTheBody, {},
                 1, 1, TClientStatus::csDisconnected },
    // The first connection closes when the second starts; the second stays open.
    EndingCase { "SecondExchangeFromTheReplyHandler", TEnding::SecondExchangeFromTheReplyHandler,
                 { "reply 1", "reply 2" }, 2, 1, TClientStatus::csConnected }),
    [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

TEST_F(ClientSocket, AReplyInManySmallWritesRaisesTheProgressToAHundred)
{
    server.SetFault(TServerFault::sfSplitReply);
    server.SetChunkSize(16);
    // Sixteen-byte chunks every two milliseconds give many reads, each raising the progress value.
    server.SetChunkInterval(2);
    Run(TestServerRequest::RefreshExamList);
    ASSERT_EQ(log.headers.size(), 1u);
    EXPECT_GT(log.reads, 5);
    ASSERT_GT(log.progress.size(), 2u);
    // Progress must never fall, must start below 100 and must end at 100.
    EXPECT_TRUE(std::is_sorted(log.progress.begin(), log.progress.end()));
    EXPECT_LT(log.progress.front(), 100);
    EXPECT_EQ(log.progress.back(), 100);
}

TEST_F(ClientSocket, TheRequestCarriesHeaderAndBody)
{
    TMemoryStream body;
    WriteGUID(server.Candidates().GetCandidateItem(1)->GUID(), body);
    WriteString(QStringLiteral("secret"), body);
    // Request type 19 carries the candidate GUID and the new password; the reply is type 20.
    Run(TestServerRequest::SetCandidateNewPassword, body.Bytes());

    ASSERT_EQ(server.Requests().size(), 1u);
    const TReceivedRequest& request = server.Requests()[0];
    EXPECT_EQ(request.Header.PacketType, 19u);
    // "CANDIDATE-PC-0001-XYZ" cut to its first 16 code units is "CANDIDATE-PC-000".
    EXPECT_EQ(request.Header.ComputerNameText(), QStringLiteral("CANDIDATE-PC-000")) << "cut to 16 units";
    EXPECT_EQ(request.Body, body.Bytes());
    EXPECT_TRUE(request.Answered);

    ASSERT_EQ(log.headers.size(), 1u);
    EXPECT_EQ(log.headers[0].PacketType, 20u);
    TMemoryStream reply(log.bodies[0]);
    // The reply body is a result code, 0 here, followed by a message string.
    EXPECT_EQ(ReadInteger(reply), 0);
    QString message;
    ReadString(reply, message);
    EXPECT_EQ(message, QStringLiteral("The password was changed."));
    EXPECT_TRUE(server.Candidates().GetCandidateItem(1)->CheckPassword(QStringLiteral("secret")));
}

TEST_F(ClientSocket, AnEmptyRequestStillSendsItsHeader)
{
    Run(TestServerRequest::RefreshExamList);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Header.DataSize, 0u);
    // Even with no body, the header carries a data hash, which must be the MD5 digest of zero
    // bytes.
    EXPECT_EQ(MD5DigestToString(server.Requests()[0].Header.DataHash), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST_F(ClientSocket, ClosingInsideTheCompletionHandlerDoesNotReenter)
{
    Wire(socket, log, TestServerRequest::RefreshExamList, QByteArray());
    int nestedDisconnects = 0;
    socket.OnWholePacketReceived = [&](TQorClientSocket* sender, const TPacketHeader& header, TStream&) {
        log.headers.push_back(header);
        // StopClient inside the handler must disconnect at once: OnDisconnect runs before it
        // returns, and the status is already disconnected.
        sender->StopClient();
        nestedDisconnects = log.disconnects;
        EXPECT_EQ(sender->ClientStatus(), TClientStatus::csDisconnected);
    };
    socket.StartClient();
    ASSERT_TRUE(WaitFor([this] { return log.Ended(); }));
    QTest::qWait(30);
    EXPECT_EQ(log.headers.size(), 1u);
    EXPECT_TRUE(log.failures.empty());
    EXPECT_EQ(nestedDisconnects, 1);
    EXPECT_EQ(log.disconnects, 1);
    // The test expects OnRead never to run, not even for the read that carried the reply.
    EXPECT_EQ(log.reads, 0) << "no read event after the connection was closed";
}

TEST_F(ClientSocket, FreeingTheSocketInsideTheCompletionHandlerIsSafe)
{
    auto owned = std::make_unique<TQorClientSocket>(QStringLiteral("127.0.0.1"));
    owned->SetPort(server.Port());
    Wire(*owned, log, TestServerRequest::RefreshExamList, QByteArray());
    owned->OnWholePacketReceived = [&](TQorClientSocket*, const TPacketHeader& header, TStream&) {
        log.headers.push_back(header);
        // Destroys the socket while its own handler is still running; the test expects no further
        // callback and no crash.
        owned.reset();
    };
    owned->StartClient();
    ASSERT_TRUE(WaitFor([this] { return log.Ended(); }));
    QTest::qWait(30);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(log.headers.size(), 1u);
}

TEST_F(ClientSocket, StoppingInsideTheBodyStreamSupplierEndsTheReadQuietly)
{
    Wire(socket, log, TestServerRequest::RefreshExamList, QByteArray());
    // OnGetBuffer runs once a header is in; stopping here must end the read with neither a reply
    // nor a failure.
    socket.OnGetBuffer = [](TQorClientSocket* sender, const TPacketHeader&, std::unique_ptr<TStream>&) {
        sender->StopClient();
    };
    socket.StartClient();
    ASSERT_TRUE(WaitFor([this] { return log.disconnects > 0; }));
    QTest::qWait(30);
    EXPECT_TRUE(log.headers.empty());
    EXPECT_TRUE(log.failures.empty());
    EXPECT_EQ(log.disconnects, 1);
    EXPECT_EQ(log.reads, 0);
}

TEST_F(ClientSocket, FreeingTheSocketInsideTheBodyStreamSupplierIsSafe)
{
    auto owned = std::make_unique<TQorClientSocket>(QStringLiteral("127.0.0.1"));
    owned->SetPort(server.Port());
    Wire(*owned, log, TestServerRequest::RefreshExamList, QByteArray());
    bool asked = false;
    owned->OnGetBuffer = [&](TQorClientSocket*, const TPacketHeader&, std::unique_ptr<TStream>&) {
        asked = true;
        // Destroys the socket from inside the body-stream supplier, before any body is read.
        owned.reset();
    };
    owned->StartClient();
    ASSERT_TRUE(WaitFor([&] { return asked; }));
    QTest::qWait(30);
    EXPECT_EQ(owned, nullptr);
    EXPECT_TRUE(log.headers.empty());
    EXPECT_TRUE(log.failures.empty());
}

TEST_F(ClientSocket, RestartingInsideTheFailureHandlerRunsANewExchange)
{
    server.SetFault(TServerFault::sfCloseWithoutReply);
    Wire(socket, log, TestServerRequest::RefreshExamList, QByteArray());
    socket.OnReceiveFailed = [&](TQorClientSocket* sender, TReceiveFailure failure, const QString&) {
        log.failures.push_back(failure);
        // The fault is cleared before restarting, so the second exchange, started from inside the
        // failure handler, gets a reply.
        server.SetFault(TServerFault::sfNone);
        sender->StartClient();
    };
    socket.StartClient();
    ASSERT_TRUE(WaitFor([this] { return !log.headers.empty(); }));
    EXPECT_EQ(log.failures, std::vector<TReceiveFailure> { TReceiveFailure::rfConnectionClosed });
    EXPECT_EQ(log.connects, 2);
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(ClientSocket, TwoExchangesInARowUseTwoConnections)
{
    Run(TestServerRequest::SendExamResults, QByteArrayLiteral("results"));
    ASSERT_EQ(log.headers.size(), 1u);
    log = ExchangeLog();
    // Code 130 is 0x82, which the reply carries as four little-endian bytes.
    server.SetResultsCode(130);
    Run(TestServerRequest::SendExamResults, QByteArrayLiteral("results"));
    ASSERT_EQ(log.headers.size(), 1u);
    // The log was reset before the second exchange, so one connect here means a new connection for
    // it.
    EXPECT_EQ(log.connects, 1);
    EXPECT_EQ(log.bodies[0], QByteArray::fromHex("82000000"));
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(ClientSocket, AFaultForTheNextRepliesLeavesTheReplyAfterThemSound)
{
    const struct
    {
        const char* name;
        TServerFault fault;
        int replies;
        std::vector<TPacketType> replyTypes; // 0: no reply
    } rows[] = {
        { "WrongReplyTypeTwice", TServerFault::sfWrongReplyType, 2, { 4, 4, 2 } },
        { "CloseWithoutReplyOnce", TServerFault::sfCloseWithoutReply, 1, { 0, 2 } },
        { "NoRepliesIsNoFault", TServerFault::sfWrongReplyType, 0, { 2 } },
    };
    for (const auto& row : rows) {
        // The fault applies to the next given number of replies, after which the server's fault
        // returns to sfNone; zero faults none.
        server.SetFaultFor(row.fault, row.replies);
        std::vector<TPacketType> replyTypes;
        for (size_t i = 0; i < row.replyTypes.size(); ++i) {
            log = ExchangeLog();
            Run(TestServerRequest::RefreshExamList);
            replyTypes.push_back(log.headers.empty() ? 0 : log.headers[0].PacketType);
        }
        EXPECT_EQ(replyTypes, row.replyTypes) << row.name;
        EXPECT_EQ(server.Fault(), TServerFault::sfNone) << row.name;
    }
}

TEST_F(ClientSocket, TheServersLogHoldsNoPassword)
{
    QStringList lines;
    QObject::connect(&server, &TTestServer::Log, &server, [&lines](const QString& line) { lines << line; });
    const QString studentPassword = QStringLiteral("Pw-of-Eve-71");
    const QString newPassword = QStringLiteral("Pw-new-of-Alice-93");
    TMemoryStream student;
    WriteString(studentPassword, student);
    WriteString(QStringLiteral("Eve Green"), student);
    WriteInteger(0, student);
    // The AddCandidate body holds the password, the name and a group count of zero.
    Run(TestServerRequest::AddCandidate, student.Bytes());
    TMemoryStream change;
    WriteGUID(server.Candidates().GetCandidateItem(0)->GUID(), change);
    WriteString(newPassword, change);
    log = ExchangeLog();
    Run(TestServerRequest::SetCandidateNewPassword, change.Bytes());

    ASSERT_TRUE(server.Candidates().GetCandidateItem(0)->CheckPassword(newPassword));
    // At least three log lines make sure the server logged these exchanges at all.
    ASSERT_GE(lines.size(), 3);
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(studentPassword)) << line.toStdString();
        EXPECT_FALSE(line.contains(newPassword)) << line.toStdString();
    }
}

TEST_F(ClientSocket, WithoutAConnectionNothingIsSent)
{
    // SendStream before StartClient has no connection and must send nothing.
    socket.SendStream(1, std::make_unique<TMemoryStream>(QByteArrayLiteral("dropped")));
    QTest::qWait(30);
    EXPECT_EQ(socket.ClientStatus(), TClientStatus::csDisconnected);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ClientSocket, AnUnreachablePortIsAnError)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // A port that was just free and has been closed, so nobody listens on it.
    const int closedPort = probe.serverPort();
    probe.close();
    const struct
    {
        const char* name;
        int port;
    } rows[] = {
        { "NobodyListens", closedPort },
        // Cut to 16 bits this would be the test server's port.
        { "AboveTheRange", server.Port() + 65536 },
        { "Zero", 0 },
        { "Negative", -server.Port() },
    };
    for (const auto& row : rows) {
        log = ExchangeLog();
        socket.SetPort(row.port);
        Run(TestServerRequest::RefreshExamList);
        ASSERT_EQ(log.errors.size(), 1u) << row.name;
        // Out-of-range ports are reported as ConnectionRefusedError, the same as a port where
        // nobody listens, and never connect.
        EXPECT_EQ(log.errors[0], QAbstractSocket::ConnectionRefusedError) << row.name;
        EXPECT_TRUE(log.failures.empty()) << row.name;
        EXPECT_EQ(log.connects, 0) << row.name;
        EXPECT_EQ(socket.ClientStatus(), TClientStatus::csDisconnected) << row.name;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ClientSocket, AnExchangeStartedAgainBeforeABadPortFailedRunsAlone)
{
    Wire(socket, log, TestServerRequest::RefreshExamList, QByteArray());
    // 70000 is above the 16-bit port range; the restart right after must not see the error from
    // this attempt.
    socket.SetPort(70000);
    socket.StartClient();
    socket.SetPort(server.Port());
    socket.StartClient();
    ASSERT_TRUE(WaitFor([this] { return log.Ended(); }));
    QTest::qWait(30);
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(log.headers.size(), 1u);
}

TEST_F(ClientSocket, FreeingTheSocketBeforeABadPortFailedIsSafe)
{
    auto owned = std::make_unique<TQorClientSocket>(QStringLiteral("127.0.0.1"));
    Wire(*owned, log, TestServerRequest::RefreshExamList, QByteArray());
    owned->SetPort(70000);
    owned->StartClient();
    // The socket is destroyed before the bad port's error is reported, so no handler may run
    // afterwards.
    owned.reset();
    QTest::qWait(30);
    EXPECT_FALSE(log.Ended());
}

// Sends raw bytes to the server and waits until it has judged them.
class RawClient
{
public:
    explicit RawClient(uint16_t port) { FSocket.connectToHost(QHostAddress::LocalHost, port); }
    // Waits up to kWaitLimit for the connection; flush returns false when nothing was written, so
    // an empty send still counts as sent.
    bool Send(const QByteArray& bytes)
    {
        if (!FSocket.waitForConnected(kWaitLimit))
            return false;
        FSocket.write(bytes);
        return FSocket.flush() || bytes.isEmpty();
    }
    QTcpSocket& Socket() { return FSocket; }

private:
    QTcpSocket FSocket;
};

TEST_F(ClientSocket, TheServerRefusesARequestWithABadDigestAndAnswersNothing)
{
    QByteArray packet = EncodePacket(1, QByteArrayLiteral("body"));
    // Overwrites one byte of the encoded packet, so the server finds the data hash wrong.
    packet[110] = 'X';
    RawClient raw(server.Port());
    ASSERT_TRUE(raw.Send(packet));
    ASSERT_TRUE(WaitFor([this] { return !server.Requests().empty(); }));
    EXPECT_EQ(server.Requests()[0].Failure, TReceiveFailure::rfWrongDataHash);
    EXPECT_FALSE(server.Requests()[0].Answered);
    ASSERT_TRUE(WaitFor([&] { return raw.Socket().state() == QAbstractSocket::UnconnectedState; }));
    // A refused request gets no answer: the server closes without sending a byte.
    EXPECT_EQ(raw.Socket().bytesAvailable(), 0);
}

TEST_F(ClientSocket, TheServerReassemblesARequestWhoseHeaderArrivesInPieces)
{
    const QByteArray packet = EncodePacket(17, QByteArray(16, '\x01'));
    RawClient raw(server.Port());
    // Three writes with pauses between them make the request arrive over separate reads.
    ASSERT_TRUE(raw.Send(packet.left(20)));
    QTest::qWait(20);
    ASSERT_TRUE(raw.Send(packet.mid(20, 70)));
    QTest::qWait(20);
    ASSERT_TRUE(raw.Send(packet.mid(90)));
    ASSERT_TRUE(WaitFor([&] { return raw.Socket().bytesAvailable() >= kPacketHeaderSize; }));
    TPacketAssembler assembler;
    const TReceiveOutcome reply = assembler.Feed(raw.Socket().readAll());
    ASSERT_TRUE(reply.Packet.has_value());
    // The server answers request type 17 with type 18.
    EXPECT_EQ(reply.Packet->Header.PacketType, 18u);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(server.Requests()[0].Answered);
}

TEST_F(ClientSocket, TheServerLeavesAnUnreadableRequestUnanswered)
{
    RawClient raw(server.Port());
    ASSERT_TRUE(raw.Send(EncodePacket(TestServerRequest::LaunchExam, QByteArrayLiteral("short"))));
    ASSERT_TRUE(WaitFor([&] { return raw.Socket().state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_EQ(server.Requests().size(), 1u);
    // The packet itself arrived whole; the failure lies in the body, which is too short for
    // LaunchExam.
    EXPECT_EQ(server.Requests()[0].Failure, TReceiveFailure::rfNone);
    EXPECT_FALSE(server.Requests()[0].Answered);
    EXPECT_FALSE(server.Requests()[0].Reason.isEmpty());
}

TEST_F(ClientSocket, TheServerRecordsARequestCutShortByTheClient)
{
    RawClient raw(server.Port());
    // Only 150 bytes of the packet are sent before the client closes.
    ASSERT_TRUE(raw.Send(EncodePacket(9, QByteArray(100, 'r')).left(150)));
    QTest::qWait(20);
    raw.Socket().disconnectFromHost();
    ASSERT_TRUE(WaitFor([this] { return !server.Requests().empty(); }));
    EXPECT_EQ(server.Requests()[0].Failure, TReceiveFailure::rfConnectionClosed);
}

TEST_F(ClientSocket, AnAddedStudentAppearsInTheNextExamList)
{
    TMemoryStream record;
    WriteString(QStringLiteral("pw"), record);
    WriteString(QStringLiteral("Eve Green"), record);
    WriteInteger(1, record);
    WriteString(QStringLiteral("Group C"), record);
    Run(TestServerRequest::AddCandidate, record.Bytes());
    ASSERT_EQ(log.headers.size(), 1u);
    EXPECT_EQ(log.headers[0].PacketType, 14u);
    EXPECT_TRUE(log.bodies[0].isEmpty());

    // The lowercase lookup finds "Eve Green", so name lookup ignores case.
    ASSERT_TRUE(server.Candidates().CandidateNameExists(QStringLiteral("eve green")));
    const TCandidate* eve = server.Candidates().GetCandidateItem(server.Candidates().Count() - 1);
    EXPECT_TRUE(eve->CheckPassword(QStringLiteral("pw")));
    const TGroup* group = server.Groups().GetGroup(server.Relations().GetGroupGUIDByCandidateGUID(eve->GUID()));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Name(), QStringLiteral("Group C"));
}

TEST_F(ClientSocket, ARefusedPasswordChangeKeepsThePassword)
{
    // Makes the server refuse the change with code 3 and the given message.
    server.SetPasswordReply(3, QStringLiteral("Refused."));
    TMemoryStream body;
    WriteGUID(server.Candidates().GetCandidateItem(0)->GUID(), body);
    WriteString(QStringLiteral("new"), body);
    Run(TestServerRequest::SetCandidateNewPassword, body.Bytes());
    ASSERT_EQ(log.headers.size(), 1u);
    TMemoryStream reply(log.bodies[0]);
    EXPECT_EQ(ReadInteger(reply), 3);
    // The demo candidate's password from FillDemoData is unchanged.
    EXPECT_TRUE(server.Candidates().GetCandidateItem(0)->CheckPassword(QStringLiteral("alice")));
}

TEST_F(ClientSocket, ADemoExamLaunchesWithItsExamData)
{
    const TGUID exam = server.Exams()[0].GUID;
    TMemoryStream body;
    WriteGUID(exam, body);
    WriteGUID(server.Candidates().GetCandidateItem(0)->GUID(), body);
    WriteString(QStringLiteral("WS-01"), body);
    // The body ends in a zero integer after the exam GUID, candidate GUID and workstation name.
    WriteZeroInteger(body);
    Run(TestServerRequest::LaunchExam, body.Bytes());
    ASSERT_EQ(log.headers.size(), 1u);
    EXPECT_EQ(log.headers[0].PacketType, 4u);
    TMemoryStream reply(log.bodies[0]);
    EXPECT_EQ(ReadCardinal(reply), 0u);
    TGUID attempt;
    ReadGUID(reply, attempt);
    EXPECT_FALSE(attempt.IsNull());
    // The reply begins with a four-byte code and a 16-byte attempt GUID, so the exam data starts
    // at byte 20.
    EXPECT_EQ(log.bodies[0].mid(20), DemoExamData(server.Exams()[0].Title, exam));
}

} // namespace
