// From the launch request to the first item shown, for a standard exam of
// many items, against the raw loopback transfer of the same reply: a plain
// QTcpSocket that sends the same request and reads the reply's bytes into a
// buffer of their size. The ratio of the two is what the client adds to the
// transfer: reassembly, digests, parsing and the exam window.
//
// The server runs in a process of its own (this program started again with
// --launch-server), so that the client has the processor to itself; it builds
// each reply once through the testing server and sends the same bytes to
// every request, so that neither figure counts the server building it.
// The first item is shown once the exam window has been shown and has
// painted.

#include "bench/BenchExamItems.h"
#include "bench/BenchSupport.h"
#include "examwindow/ExamFormUnit.h"
#include "foundation/QorStream.h"
#include "netclient/QorNetworkInteraction.h"
#include "platform/ComputerName.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/StyleBlockBuilder.h"
#include "tools/testserver/TestServer.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <map>

namespace {

using TClock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;
const TGUID kExam = [] {
    TGUID guid;
    guid.D1 = 0x5EED;
    return guid;
}();
const TGUID kAttempt = [] {
    TGUID guid;
    guid.D1 = 0xA77E;
    return guid;
}();

// A standard exam of the benchmark items, in a list of its own.
QByteArray LaunchData(int items)
{
    TExamEntryBuilder entry;
    entry.Title(QStringLiteral("Harbour Lights Placement Test")).Guid(kExam).Settings(1 << 11).TimeLimit(120);
    TLaunchDataBuilder data(entry);
    data.List();
    bench::AddItems(data, items);
    return data.Bytes();
}

QByteArray LaunchRequestBody()
{
    TMemoryStream request;
    WriteGUID(kExam, request);
    WriteGUID(TGUID {}, request);
    WriteString(ComputerName(), request);
    WriteZeroInteger(request);
    return request.Bytes();
}

// The server side: answers each request with a reply built once, and prints
// its port once it listens.
int RunLaunchServer(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication application(argc, argv);
    const int items = QByteArray(argv[2]).toInt();
    TTestServer builder;
    FillDemoData(builder);
    builder.Exams().clear();
    TTestServerExam exam;
    exam.Title = QStringLiteral("Harbour Lights Placement Test");
    exam.GUID = kExam;
    builder.Exams().push_back(exam);
    builder.SetLaunchReply(kExam,
        { 0, kAttempt, LaunchData(items),
            TaggedSizedBlock(QStringLiteral("STYLES"), StyleBlock({ TFontInfo(), TFontInfo() }, { TParaInfo() })) });
    TMemoryStream rejectRequest;
    WriteGUID(kAttempt, rejectRequest);
    std::map<TPacketType, QByteArray> replies;
    for (const auto& [request, body] : { std::pair { TestServerRequest::RefreshExamList, QByteArray() },
             std::pair { TestServerRequest::LaunchExam, LaunchRequestBody() },
             std::pair { TestServerRequest::RejectExam, rejectRequest.Bytes() } })
        replies[request] = EncodePacket(request + 1, builder.ReplyBody(request, body));

    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto assembler = std::make_shared<TPacketAssembler>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, assembler, &replies] {
                const TReceiveOutcome outcome = assembler->Feed(socket->readAll());
                if (outcome.Failed()) {
                    socket->abort();
                    return;
                }
                if (!outcome.Packet)
                    return;
                const auto reply = replies.find(outcome.Packet->Header.PacketType);
                if (reply == replies.end())
                    socket->abort();
                else
                    socket->write(reply->second);
            });
        }
    });
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    return ServeOnPort(server.serverPort());
}

// Sends the launch request and reads the whole reply with a plain socket;
// the reply's size, 0 when it did not come whole.
int64_t RawTransfer(int port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(60000))
        return 0;
    socket.write(request);
    QByteArray reply(kPacketHeaderSize, Qt::Uninitialized);
    int64_t received = 0;
    bool sized = false;
    while (received < reply.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(60000))
            return 0;
        received += socket.read(reply.data() + received, reply.size() - received);
        if (!sized && received == kPacketHeaderSize) {
            sized = true;
            const uint32_t size = qFromLittleEndian<uint32_t>(reply.constData() + PacketHeaderOffset::DataSize);
            reply.resize(kPacketHeaderSize + qsizetype(size));
        }
    }
    return received;
}

void BM_LaunchToFirstItem(benchmark::State& state)
{
    const int items = int(state.range(0));
    QProcess server;
    const int port = StartServerProcess(server, { QStringLiteral("--launch-server"), QString::number(items) });
    if (port == 0) {
        state.SkipWithError("the launch server did not start");
        return;
    }
    const QByteArray request = EncodePacket(TestServerRequest::LaunchExam, LaunchRequestBody());

    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    TQorNetworkInteraction interaction(QStringLiteral("127.0.0.1"), port);
    TClock::time_point shown;
    int shownItems = 0;
    interaction.SetExamWindowRunner([&](TExamForm& form) {
        form.show();
        form.repaint();
        shown = TClock::now();
        shownItems = int(form.Questions().size());
        form.hide();
    });
    // The first exchange and the first exam window build what they draw with.
    if (!interaction.RefreshExamList(false) || !interaction.LaunchExam(nullptr) || shownItems != items
        || RawTransfer(port, request) == 0) {
        state.SkipWithError("the launch did not show the exam");
        return;
    }

    double rawSeconds = 0;
    double launchSeconds = 0;
    int64_t replyBytes = 0;
    for (auto _ : state) {
        const TClock::time_point rawStart = TClock::now();
        replyBytes = RawTransfer(port, request);
        rawSeconds += std::chrono::duration<double>(TClock::now() - rawStart).count();
        shownItems = 0;
        const TClock::time_point start = TClock::now();
        const bool launched = interaction.LaunchExam(nullptr);
        if (!launched || shownItems != items || replyBytes == 0) {
            state.SkipWithError("the launch did not show the exam");
            break;
        }
        const double seconds = std::chrono::duration<double>(shown - start).count();
        launchSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    server.kill();
    server.waitForFinished();

    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["reply_MiB"] = double(replyBytes) / kMiB;
    state.counters["raw_ms"] = rawSeconds * 1000 / iterations;
    state.counters["launch_ms"] = launchSeconds * 1000 / iterations;
    state.counters["ratio"] = rawSeconds > 0 ? launchSeconds / rawSeconds : 0;
}

BENCHMARK(BM_LaunchToFirstItem)->ArgName("items")->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--launch-server") == 0)
        return RunLaunchServer(argc, argv);
    return RunWidgetBenchmarks(argc, argv);
}
