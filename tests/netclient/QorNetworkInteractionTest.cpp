/*
 * Drives the network exchange engine against the fixture's local server and checks how each
 * exchange ends, what it shows and what the server recorded. Every exchange runs a modal status
 * window, so the tests act on it through an application-wide event filter that fires on Show. That
 * filter queues actions with zero-delay timers, so they run inside the window's own loop. A table
 * of rows maps request types, server faults and port choices to the expected end, warning box and
 * server record. Further tests cover cancelling, late events, nested calls, status texts and
 * enclosing event loops.
 */
#include "foundation/QorStream.h"
#include "foundation/Routines.h"
#include "foundation/UIStateForm.h"
#include "netclient/ConnectionStatusFormUnit.h"
#include "netclient/QorNetworkInteraction.h"
#include "tests/netclient/InteractionFixture.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Compared for exact equality with the box text, so any change to the engine's wording or to the
// host it names must be made here too.
const QString kUnreachableWarning = QStringLiteral(
    "Unable to connect to 127.0.0.1. Make sure that Qor Server is launched on the specified computer.");

// Runs an action on each status window as it is shown, before its modal
// loop has processed anything.
class StatusWindowWatch : public QObject
{
public:
    // Installing on qApp makes the filter see Show events of every object. Each test therefore
    // creates the watch before its exchange and keeps it alive until the exchange returns.
    explicit StatusWindowWatch(std::function<void(TConnectionStatusForm&)> action)
        : FAction(std::move(action))
    {
        qApp->installEventFilter(this);
    }
    // Removing the filter here keeps a later row or test from running an action whose captured
    // locals are gone.
    ~StatusWindowWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Show events of all other objects reach this filter too; qobject_cast yields null for
        // them, so only status forms trigger the action.
        if (event->type() == QEvent::Show)
            if (auto* form = qobject_cast<TConnectionStatusForm*>(watched))
                FAction(*form);
        // Returning false lets the Show event still reach the form, so it appears as usual.
        return false;
    }

private:
    std::function<void(TConnectionStatusForm&)> FAction;
};

// Runs action from the status window's loop, after what is already queued.
void Later(TConnectionStatusForm& form, std::function<void()> action)
{
    // With the form as context object, Qt drops the timer if the form is destroyed first. Zero
    // delay runs the action from whichever loop is spinning, after events already posted.
    QTimer::singleShot(0, &form, std::move(action));
}

bool StatusWindowOnScreen()
{
    // Only a visible status form counts, so a hidden one that still exists does not fail the
    // checks.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<TConnectionStatusForm*>(window) && window->isVisible())
            return true;
    return false;
}

class NetworkInteraction : public TInteractionTest
{
protected:
    // One exchange; should it hang, a watchdog presses Esc and the test fails.
    bool Exchange(TPacketType type)
    {
        const bool result = RunWatched([&] { return interaction.PerformExchange(type); });
        // After any end, whether reply, failure or cancel, the engine must have dropped its form
        // pointer, no status form may be visible, and the success flag must agree with the
        // returned value.
        EXPECT_EQ(interaction.ConnectionStatusForm(), nullptr);
        EXPECT_FALSE(StatusWindowOnScreen());
        EXPECT_EQ(interaction.LastConnectionWasSuccessfull(), result);
        return result;
    }
};

// AboveTheRange adds 65536 to the server's port, giving a number beyond 65535. For example, 40000
// becomes 105536, and no connection can reach the server.
enum class TPortKind : uint8_t { Server, Closed, AboveTheRange };

// One table row. name becomes the test's suffix, request is the packet type sent, end is the
// expected LastExchangeEnd, and warned says whether exactly one warning box is expected.
struct ExchangeCase
{
    const char* name;
    TPacketType request;
    TServerFault fault;
    TPortKind port;
    TExchangeEnd end;
    bool warned;
};

class Exchanges : public NetworkInteraction, public testing::WithParamInterface<ExchangeCase> {};

TEST_P(Exchanges, EndOnceWithTheirResultAndAtMostTheWarning)
{
    const ExchangeCase& row = GetParam();
    server.SetFault(row.fault);
    // Chunk size, interval and delay are set the same way for every row, so the rows whose fault
    // splits or delays the reply have values to use.
    server.SetChunkSize(9);
    server.SetChunkInterval(1);
    server.SetDelay(50);
    // The rows show that a reply of the next type is accepted and one three above is refused. The
    // canned reply for type 2 backs the even-request row, which is expected to end as a wrong
    // reply.
    server.SetCannedReply(2, QByteArrayLiteral("even"));
    if (row.port == TPortKind::Closed)
        interaction.SetPort(ClosedPort());
    else if (row.port == TPortKind::AboveTheRange)
        interaction.SetPort(server.Port() + 65536);
    // The box action runs when the warning is requested. It records whether the status window had
    // already gone by then, which warned rows require.
    bool statusWindowGoneAtTheBox = false;
    boxes.Actions.push_back([&] {
        statusWindowGoneAtTheBox = interaction.ConnectionStatusForm() == nullptr && !StatusWindowOnScreen();
    });
    const QByteArray request = QByteArrayLiteral("request body");
    // The body is written once, before the exchange; it is compared afterwards with what the
    // server received and with what the stream still holds.
    interaction.RequestStream().WriteBuffer(request.constData(), request.size());

    const bool result = Exchange(row.request);

    // The result is true exactly for rows that end with eeReply; every other end, including
    // eeWrongReply, returns false.
    EXPECT_EQ(result, row.end == TExchangeEnd::eeReply);
    EXPECT_EQ(interaction.LastExchangeEnd(), row.end);
    if (row.warned) {
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Text, kUnreachableWarning);
        EXPECT_EQ(boxes.Requests[0].Flags, MB_ICONWARNING);
        EXPECT_EQ(boxes.Requests[0].Caption, QStringLiteral("Qor Client"));
        EXPECT_TRUE(statusWindowGoneAtTheBox) << "the warning showed inside the exchange";
    } else {
        // gtest streams the message only on failure, so Requests[0] is read only when the list is
        // not empty.
        EXPECT_TRUE(boxes.Requests.empty()) << boxes.Requests[0].Text.toStdString();
    }
    // Closed and out-of-range ports never reach the server, so it must have no record. Rows that
    // fail after connecting still leave exactly one.
    if (row.port == TPortKind::Server) {
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].Header.PacketType, row.request);
        EXPECT_EQ(server.Requests()[0].Body, request);
    } else {
        EXPECT_TRUE(server.Requests().empty());
    }
    if (result) {
        // The reply body is the exam-list body for each request type that ends in a reply.
        EXPECT_EQ(interaction.ResultStream().Bytes(), server.ExamListReplyBody());
    }
    EXPECT_EQ(interaction.RequestStream().Bytes(), request) << "the request stays for a retry";
    EXPECT_FALSE(interaction.QorSocketClient().Active()) << "the connection stays open";
    // Room for a late event of the connection, which must change nothing.
    QTest::qWait(30);
    // After the 30 ms wait, the end and the count of boxes must be the same as they were when the
    // exchange returned.
    EXPECT_EQ(interaction.LastExchangeEnd(), row.end);
    EXPECT_EQ(boxes.Requests.size(), row.warned ? 1u : 0u);
}

// The last argument names each instantiated test after its row, for example
// Rows/Exchanges.EndOnceWithTheirResultAndAtMostTheWarning/RefusedPort.
INSTANTIATE_TEST_SUITE_P(Rows, Exchanges, testing::Values(
    ExchangeCase { "ReplyOfTheNextType", 1, TServerFault::sfNone, TPortKind::Server, TExchangeEnd::eeReply, false },
    ExchangeCase { "ReplyInDrops", 1, TServerFault::sfSplitReply, TPortKind::Server, TExchangeEnd::eeReply, false },
    ExchangeCase { "HeaderInTwoParts", 1, TServerFault::sfSplitHeader, TPortKind::Server, TExchangeEnd::eeReply,
                   false },
    ExchangeCase { "DelayedReply", 1, TServerFault::sfDelay, TPortKind::Server, TExchangeEnd::eeReply, false },
    // The reply passed both digests; what follows it cannot belong to it and is dropped.
    ExchangeCase { "TrailingBytes", 1, TServerFault::sfTrailingBytes, TPortKind::Server, TExchangeEnd::eeReply, false },
    ExchangeCase { "ReplyThreeAbove", 1, TServerFault::sfWrongReplyType, TPortKind::Server, TExchangeEnd::eeWrongReply,
                   false },
    ExchangeCase { "EvenRequest", 2, TServerFault::sfNone, TPortKind::Server, TExchangeEnd::eeWrongReply, false },
    ExchangeCase { "RefusedPort", 1, TServerFault::sfNone, TPortKind::Closed, TExchangeEnd::eeConnectionFailed, true },
    ExchangeCase { "PortAboveTheRange", 1, TServerFault::sfNone, TPortKind::AboveTheRange,
                   TExchangeEnd::eeConnectionFailed, true },
    ExchangeCase { "CloseWithoutReply", 1, TServerFault::sfCloseWithoutReply, TPortKind::Server,
                   TExchangeEnd::eeConnectionFailed, true },
    ExchangeCase { "TruncatedBody", 1, TServerFault::sfTruncatedBody, TPortKind::Server,
                   TExchangeEnd::eeConnectionFailed, true },
    ExchangeCase { "BadDataDigest", 1, TServerFault::sfWrongDataHash, TPortKind::Server,
                   TExchangeEnd::eeConnectionFailed, true },
    ExchangeCase { "BadHeaderDigest", 1, TServerFault::sfWrongHeaderHash, TPortKind::Server,
                   TExchangeEnd::eeConnectionFailed, true },
    ExchangeCase { "BadSignature", 1, TServerFault::sfWrongSignature, TPortKind::Server,
                   TExchangeEnd::eeConnectionFailed, true },
    ExchangeCase { "OversizedDataSize", 1, TServerFault::sfOversizedDataSize, TPortKind::Server,
                   TExchangeEnd::eeConnectionFailed, true },
    // The results request asks its own question instead.
    ExchangeCase { "ResultsToARefusedPort", 9, TServerFault::sfNone, TPortKind::Closed,
                   TExchangeEnd::eeConnectionFailed, false },
    ExchangeCase { "ResultsReplyCutShort", 9, TServerFault::sfTruncatedBody, TPortKind::Server,
                   TExchangeEnd::eeConnectionFailed, false }),
    [](const testing::TestParamInfo<ExchangeCase>& info) { return info.param.name; });

// Both rows cancel from the first queued turn of the window's loop. One presses Esc on the Cancel
// button and the other clicks it.
TEST_F(NetworkInteraction, EscOrCancelBeforeTheConnectionStandsEndsItSilently)
{
    const struct
    {
        const char* name;
        bool clickCancel;
    } rows[] = { { "Esc", false }, { "Cancel", true } };
    for (const auto& row : rows) {
        // The defaults are the opposite of what is expected, so the checks below fail if the
        // queued action never ran.
        TClientStatus statusAtEsc = TClientStatus::csConnected;
        bool socketActiveAtEsc = false;
        // The watch is rebuilt for each row and removed at the end of the iteration, so each row's
        // action acts only on its own window.
        const StatusWindowWatch watch([&](TConnectionStatusForm& form) {
            Later(form, [&] {
                statusAtEsc = interaction.QorSocketClient().ClientStatus();
                socketActiveAtEsc = interaction.QorSocketClient().Active();
                if (row.clickCancel)
                    QTest::mouseClick(form.CancelButton, Qt::LeftButton);
                else
                    QTest::keyClick(form.CancelButton, Qt::Key_Escape);
            });
        });
        EXPECT_FALSE(Exchange(TestServerRequest::RefreshExamList)) << row.name;
        EXPECT_EQ(interaction.LastExchangeEnd(), TExchangeEnd::eeCanceled) << row.name;
        // A disconnected status with an active socket means the connect was still pending when the
        // key or click arrived.
        EXPECT_EQ(statusAtEsc, TClientStatus::csDisconnected) << row.name << ": the connection stood already";
        EXPECT_TRUE(socketActiveAtEsc) << row.name;
        EXPECT_FALSE(interaction.QorSocketClient().Active()) << row.name;
        QTest::qWait(30);
        EXPECT_TRUE(boxes.Requests.empty()) << row.name;
        // The cancel must come before any request bytes reach the server.
        EXPECT_TRUE(server.Requests().empty()) << row.name;
    }
}

TEST_F(NetworkInteraction, EscWhileTheReplyDripsInEndsItSilently)
{
    // Small chunks at short intervals make the progress bar pass through intermediate values, so
    // Esc can land mid-reply.
    server.SetFault(TServerFault::sfSplitReply);
    server.SetChunkSize(5);
    server.SetChunkInterval(2);
    int progressAtEsc = -1;
    const StatusWindowWatch watch([&](TConnectionStatusForm& form) {
        QObject::connect(form.pbDownload, &QProgressBar::valueChanged, &form, [&](int value) {
            // progressAtEsc doubles as a once-only guard. The first value of 20 or more triggers
            // Esc, and later updates are ignored.
            if (progressAtEsc >= 0 || value < 20)
                return;
            progressAtEsc = value;
            // Esc is queued rather than pressed inside valueChanged, so it is handled from the
            // window's loop and not from within the progress update.
            Later(form, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
        });
    });
    EXPECT_FALSE(Exchange(TestServerRequest::RefreshExamList));
    EXPECT_EQ(interaction.LastExchangeEnd(), TExchangeEnd::eeCanceled);
    // A value from 20 up to but not including 100 shows that the cancel came after data began
    // arriving and before all of it had.
    EXPECT_GE(progressAtEsc, 20);
    EXPECT_LT(progressAtEsc, 100);
    EXPECT_FALSE(interaction.QorSocketClient().Active());
    ASSERT_EQ(server.Requests().size(), 1u);
    // The server finished sending, so the cancel ended an exchange whose reply had been sent.
    EXPECT_TRUE(server.Requests()[0].Answered);
    QTest::qWait(30);
    EXPECT_TRUE(boxes.Requests.empty());
}

TEST_F(NetworkInteraction, TheCloseCommandEnterAndOtherKeysLeaveTheExchangeRunning)
{
    // The delay keeps the exchange running while each close command and key below is sent to the
    // window.
    server.SetFault(TServerFault::sfDelay);
    server.SetDelay(100);
    bool visibleAfterwards = false;
    const StatusWindowWatch watch([&](TConnectionStatusForm& form) {
        Later(form, [&] {
            form.windowHandle()->close();
            form.close();
            QTest::keyClick(form.CancelButton, Qt::Key_Return);
            QTest::keyClick(&form, Qt::Key_Enter);
            QTest::keyClick(&form, Qt::Key_A);
            QTest::keyClick(&form, Qt::Key_F4, Qt::AltModifier);
            // The form must still be visible after all six attempts: a native close,
            // QWidget::close, Return on Cancel, Enter, A and Alt+F4.
            visibleAfterwards = form.isVisible();
        });
    });
    EXPECT_TRUE(Exchange(TestServerRequest::RefreshExamList));
    EXPECT_TRUE(visibleAfterwards);
    EXPECT_TRUE(boxes.Requests.empty());
}

TEST_F(NetworkInteraction, TwoExchangesUseTwoConnectionsEachWithItsOwnProgress)
{
    server.SetFault(TServerFault::sfSplitReply);
    server.SetChunkSize(16);
    server.SetChunkInterval(1);
    // One vector of progress values per status window, in the order the windows were shown.
    std::vector<std::vector<int>> progress;
    std::vector<QString> texts;
    // texts starts with each window's label at Show, then adds the label whenever it differs from
    // the last entry, sampled at each progress change.
    const StatusWindowWatch watch([&](TConnectionStatusForm& form) {
        progress.emplace_back();
        texts.push_back(form.lbText->text());
        QObject::connect(form.pbDownload, &QProgressBar::valueChanged, &form,
            [&progress](int value) { progress.back().push_back(value); });
        QObject::connect(form.pbDownload, &QProgressBar::valueChanged, &form, [&texts, &form] {
            if (texts.back() != form.lbText->text())
                texts.push_back(form.lbText->text());
        });
    });
    const QByteArray request = QByteArrayLiteral("request body");
    interaction.RequestStream().WriteBuffer(request.constData(), request.size());
    EXPECT_TRUE(Exchange(TestServerRequest::RefreshExamList));
    server.SetScoreMode(0);
    // The request stream is not cleared between exchanges, so the second exchange resends the same
    // body.
    EXPECT_TRUE(Exchange(TestServerRequest::RefreshExamList));

    ASSERT_EQ(server.Requests().size(), 2u);
    // Distinct peer ports show that each exchange opened its own connection.
    EXPECT_NE(server.Requests()[0].PeerPort, server.Requests()[1].PeerPort);
    EXPECT_EQ(server.Requests()[1].Body, request) << "the second carries the same request";
    EXPECT_EQ(interaction.ResultStream().Bytes(), server.ExamListReplyBody());
    ASSERT_EQ(progress.size(), 2u);
    for (const std::vector<int>& values : progress) {
        ASSERT_FALSE(values.empty());
        // Each window's progress must start below full and never fall, so a window never reuses
        // the previous exchange's final value.
        EXPECT_LT(values.front(), 100) << "the progress began full";
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    }
    EXPECT_EQ(texts, (std::vector<QString> { QStringLiteral("Connecting to 127.0.0.1..."),
                         QStringLiteral("Receiving data..."), QStringLiteral("Connecting to 127.0.0.1..."),
                         QStringLiteral("Receiving data...") }));
}

// Whatever reaches the engine after an exchange has ended, before its
// window's loop has returned, changes neither its result nor what is shown.
TEST_F(NetworkInteraction, ALateEventOfAnEndedExchangeChangesNothing)
{
    // Each row calls one engine or socket entry point directly, with the socket as sender, from
    // the form's finished handler. At that point the exchange has ended but its modal loop has not
    // returned.
    TQorClientSocket& socket = interaction.QorSocketClient();
    const struct
    {
        const char* name;
        std::function<void(TConnectionStatusForm&)> event;
    } rows[] = {
        { "Finish", [this](TConnectionStatusForm&) { interaction.FinishExchange(false); } },
        { "SocketError",
            [&socket](TConnectionStatusForm&) {
                socket.OnError(&socket, QAbstractSocket::RemoteHostClosedError, QStringLiteral("lost"));
            } },
        { "ReceiveFailed",
            [&socket](TConnectionStatusForm&) {
                socket.OnReceiveFailed(&socket, TReceiveFailure::rfConnectionClosed, QStringLiteral("closed"));
            } },
        { "WrongReply",
            [&socket](TConnectionStatusForm&) {
                TMemoryStream body(QByteArrayLiteral("late"));
                TPacketHeaderHolder header(4);
                socket.OnWholePacketReceived(&socket, header.PacketHeader(), body);
            } },
        { "Connect", [&socket](TConnectionStatusForm&) { socket.OnConnect(&socket); } },
        { "Read", [&socket](TConnectionStatusForm&) { socket.OnRead(&socket); } },
        { "Esc", [](TConnectionStatusForm& form) { QTest::keyClick(&form, Qt::Key_Escape); } },
    };
    for (const auto& row : rows) {
        // The fixture's server and box records persist across rows, so each row clears them first.
        server.ClearRequests();
        boxes.Requests.clear();
        QString textBefore;
        QString textAfter;
        const StatusWindowWatch watch([&](TConnectionStatusForm& form) {
            QObject::connect(&form, &QDialog::finished, &form, [&] {
                // An empty textBefore means the event has not run yet. Later finished signals then
                // leave the recorded texts alone.
                if (!textBefore.isEmpty())
                    return;
                textBefore = form.lbText->text();
                row.event(form);
                textAfter = form.lbText->text();
            });
        });
        EXPECT_TRUE(Exchange(TestServerRequest::RefreshExamList)) << row.name;
        EXPECT_EQ(interaction.LastExchangeEnd(), TExchangeEnd::eeReply) << row.name;
        EXPECT_EQ(interaction.ResultStream().Bytes(), server.ExamListReplyBody()) << row.name;
        EXPECT_EQ(textAfter.toStdString(), textBefore.toStdString()) << row.name;
        QTest::qWait(30);
        EXPECT_TRUE(boxes.Requests.empty()) << row.name;
        // A late Connect or Read must not send the request a second time.
        EXPECT_EQ(server.Requests().size(), 1u) << row.name;
    }
}

TEST_F(NetworkInteraction, AnExchangeStartedWhileOneRunsIsRefused)
{
    // It starts true, so the check fails if the queued call never ran.
    bool nested = true;
    const StatusWindowWatch watch([&](TConnectionStatusForm& form) {
        // The nested call runs inside the first exchange's modal loop and must return false
        // without sending anything.
        Later(form, [&] { nested = interaction.PerformExchange(TestServerRequest::AddCandidate); });
    });
    EXPECT_TRUE(Exchange(TestServerRequest::RefreshExamList));
    EXPECT_FALSE(nested);
    EXPECT_EQ(interaction.LastExchangeEnd(), TExchangeEnd::eeReply);
    ASSERT_EQ(server.Requests().size(), 1u);
    // Only the outer request, of packet type 1, reaches the server.
    EXPECT_EQ(server.Requests()[0].Header.PacketType, 1u);
}

TEST_F(NetworkInteraction, TheGivenStatusTextShowsWhileConnecting)
{
    QString shown;
    bool cancelVisible = false;
    // The defaults are the opposite of what is expected, so a watch that never fired fails both
    // checks.
    bool progressVisible = true;
    const StatusWindowWatch watch([&](TConnectionStatusForm& form) {
        shown = form.lbText->text();
        cancelVisible = form.CancelButton->isVisible();
        progressVisible = form.pbDownload->isVisible();
    });
    // PerformExchange is called directly here, because the check of interest is what the window
    // shows at Show and not how the exchange ends.
    EXPECT_TRUE(
        interaction.PerformExchange(TestServerRequest::RefreshExamList, QStringLiteral("Refreshing <b>list</b>")));
    // The given text is shown as passed in, markup characters included.
    EXPECT_EQ(shown, QStringLiteral("Refreshing <b>list</b>"));
    EXPECT_TRUE(cancelVisible);
    EXPECT_FALSE(progressVisible);
}

TEST_F(NetworkInteraction, TheConnectionWarningSaysTheServerAsTyped)
{
    // The name contains markup characters, and the warning must repeat it exactly as set.
    interaction.SetServerName(QStringLiteral("<i>lab</i>"));
    EXPECT_FALSE(Exchange(TestServerRequest::RefreshExamList));
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("Unable to connect to <i>lab</i>. Make sure that Qor Server is "
                                                     "launched on the specified computer."));
}

// Counts the requests to quit the application that reach it, and keeps them from it.
class QuitWatch : public QObject
{
public:
    // Installing on qApp lets the filter see Quit events posted to the application, for example
    // when the last visible window closes.
    QuitWatch() { qApp->installEventFilter(this); }
    ~QuitWatch() override { qApp->removeEventFilter(this); }
    int quits = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Quit events aimed at qApp are counted. Returning true swallows them, so they cannot
        // end the loops under test.
        if (watched != qApp || event->type() != QEvent::Quit)
            return false;
        ++quits;
        return true;
    }
};

// The exam window runs its own modal loop below a hidden main window, and
// the results request runs inside it. No way the status window closes may
// end that loop, even where closing the last visible window quits.
TEST_F(NetworkInteraction, ClosingTheStatusWindowLeavesEveryEnclosingLoopRunning)
{
    enum class TEnding : uint8_t { Reply, Refused, Esc };
    enum class TOuter : uint8_t { Dialog, EventLoop };
    const struct
    {
        const char* name;
        TEnding ending;
        TOuter outer;
    } rows[] = {
        { "ReplyInADialog", TEnding::Reply, TOuter::Dialog },
        { "RefusedInADialog", TEnding::Refused, TOuter::Dialog },
        { "EscInADialog", TEnding::Esc, TOuter::Dialog },
        { "ReplyInAnEventLoop", TEnding::Reply, TOuter::EventLoop },
    };
    // Quitting on the last closed window must be on, or the test could not observe an unwanted
    // quit.
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    // 42 is simply a value that only the test's own timer gives the outer loop, so any other
    // result means something else ended it.
    constexpr int kOuterResult = 42;
    for (const auto& row : rows) {
        TUIStateMainForm mainForm;
        // The main form is registered with the fixture for this row and unregistered before it is
        // destroyed at the end of the iteration.
        SetMainForm(&mainForm);
        TUIStateForm examWindow(&mainForm);
        // Its own end must not quit what follows.
        examWindow.setAttribute(Qt::WA_QuitOnClose, false);
        QEventLoop outerLoop;
        // If the row hangs, the safety timer exits the application loop with 1. An inactive timer
        // at the end means it fired.
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, &safety, [] { QApplication::exit(1); });
        safety.start(kWaitLimit);
        // Only the Refused row points at the closed port; the other rows connect to the server.
        interaction.SetPort(row.ending == TEnding::Refused ? ClosedPort() : server.Port());
        const StatusWindowWatch watch([&](TConnectionStatusForm& form) {
            if (row.ending == TEnding::Esc)
                Later(form, [&form] { QTest::keyClick(&form, Qt::Key_Escape); });
        });
        const QuitWatch quitWatch;
        int outerResult = -1;
        bool exchanged = false;
        // The outer timer runs in QApplication::exec and starts the outer loop. The inner
        // zero-delay timer is posted first, so the exchange runs inside that outer loop.
        QTimer::singleShot(0, &mainForm, [&] {
            QTimer::singleShot(0, &mainForm, [&] {
                exchanged = interaction.PerformExchange(TestServerRequest::SendExamResults);
                // A quit comes only once the windowing system has seen the window go.
                QTimer::singleShot(50, &mainForm, [&] {
                    if (row.outer == TOuter::Dialog)
                        examWindow.done(kOuterResult);
                    else
                        outerLoop.exit(kOuterResult);
                });
            });
            if (row.outer == TOuter::Dialog) {
                examWindow.show();
                QApplication::setActiveWindow(&examWindow);
                outerResult = examWindow.exec();
            } else {
                outerResult = outerLoop.exec();
            }
            // Only after the outer loop returns does the application loop end, with 0, which lets
            // the row's checks run.
            QApplication::exit(0);
        });
        QApplication::exec();
        EXPECT_TRUE(safety.isActive()) << row.name << ": hung";
        // No Quit event may reach the application, whichever way the status window closed.
        EXPECT_EQ(quitWatch.quits, 0) << row.name;
        // Any result other than 42 means the status window's close ended the outer loop.
        EXPECT_EQ(outerResult, kOuterResult) << row.name;
        EXPECT_EQ(exchanged, row.ending == TEnding::Reply) << row.name;
        SetMainForm(nullptr);
    }
}

TEST_F(NetworkInteraction, Screenshot)
{
    // Skipped unless the variable names a folder; mkpath creates that folder if needed.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());
    server.SetFault(TServerFault::sfSplitReply);
    // Four-byte chunks at longer intervals slow the reply, so the window can be captured partway
    // through the download.
    server.SetChunkSize(4);
    server.SetChunkInterval(5);
    bool saved = false;
    const StatusWindowWatch watch([&](TConnectionStatusForm& form) {
        QObject::connect(form.pbDownload, &QProgressBar::valueChanged, &form, [&](int value) {
            // The window is captured once, at the first progress value of 45 or more.
            if (saved || value < 45)
                return;
            saved = true;
            EXPECT_TRUE(form.grab().save(folder.filePath(QStringLiteral("connection-status.png"))));
        });
    });
    EXPECT_TRUE(Exchange(TestServerRequest::RefreshExamList));
    EXPECT_TRUE(saved);
}

} // namespace
