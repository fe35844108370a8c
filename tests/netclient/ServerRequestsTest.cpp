/*
 * Drives the client's network interaction against a test server and checks two things: the bytes
 * each request puts on the wire, and what the client does with the replies. A fixture built on
 * TInteractionTest collects the server's log lines and wraps requests in RunWatched. Each test
 * calls the interaction, then inspects the server's recorded requests, the message boxes the
 * client asked for, and the interaction's lists. Most tests are table-driven, and each row first
 * resets the server, box and log state it checks. Scans of the server log also confirm that
 * passwords sent to the server never appear in it.
 */
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "netclient/ConnectionStatusFormUnit.h"
#include "netclient/QorNetworkInteraction.h"
#include "netclient/QorServerRecords.h"
#include "tests/support/Bytes.h"
#include "tests/netclient/InteractionFixture.h"

#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Text of the error box the client shows when a reply cannot be parsed. The refresh tests and the
// password tests both compare against it.
const QString kInvalidFormat = QStringLiteral("Invalid file format or corrupted file.");

class ServerRequests : public TInteractionTest
{
protected:
    // The base SetUp runs first. After it, every line the test server logs is appended to
    // serverLog, which the add-candidate and password tests scan for the passwords they send.
    void SetUp() override
    {
        TInteractionTest::SetUp();
        QObject::connect(&server, &TTestServer::Log, &server, [this](const QString& line) { serverLog << line; });
    }

    // Every request goes through the base fixture's RunWatched, and its bool comes back so tests
    // can compare it with the request's expected success.
    bool Run(const std::function<bool()>& request) { return RunWatched(request); }

    // The checking flag decides whether an empty exam list is reported to the user, as
    // EmptyListIsToldOnlyWhenChecking shows.
    bool Refresh(bool checking)
    {
        return Run([&] { return interaction.RefreshExamList(checking); });
    }

    // Lines logged by the test server; the list grows for the whole test unless a row clears it.
    QStringList serverLog;
};

// A candidate carrying only SampleGuid, so the password request's body starts with the same GUID
// bytes as the RejectExam body.
TCandidate SampleCandidate()
{
    TCandidate candidate;
    candidate.SetGUID(SampleGuid());
    return candidate;
}

} // namespace

TEST_F(ServerRequests, SendTheirGoldenBodies)
{
    const TCandidate candidate = SampleCandidate();
    const QByteArray record = HexBytes("00 00 00 00 05 00 00 00 FF FF 45 76 65 00 00 00 00");
    // Each row pairs a request with the packet type and body the server must receive; dataHash,
    // when set, also pins the header hash as text. RefreshExamList sends an empty body, so its
    // hash is the MD5 of zero bytes. The AddCandidate body equals record, so the caller's stream
    // goes out unchanged. The SetCandidateNewPassword body begins with the same 16 GUID bytes as
    // RejectExam's, followed by the new password.
    const struct
    {
        const char* name;
        std::function<bool()> request;
        TPacketType type;
        const char* body;
        const char* dataHash = nullptr;
    } rows[] = {
        { "RefreshExamList", [&] { return interaction.RefreshExamList(false); }, 1, "",
          "D41D8CD98F00B204E9800998ECF8427E" },
        { "AddCandidate",
          [&] {
              TMemoryStream stream(record);
              return interaction.AddCandidate(stream);
          },
          13, "00 00 00 00 05 00 00 00 FF FF 45 76 65 00 00 00 00" },
        { "RejectExam", [&] { return interaction.RejectExam(SampleGuid()); }, 17,
          "33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF" },
        { "SetCandidateNewPassword", [&] { return interaction.SetCandidateNewPassword(candidate, QStringLiteral("abc")); },
          19, "33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF 05 00 00 00 FF FF 61 62 63" },
    };
    for (const auto& row : rows) {
        // Cleared per row so that Requests()[0] is the request this row sent, not one left by an
        // earlier row.
        server.ClearRequests();
        EXPECT_TRUE(Run(row.request)) << row.name;
        ASSERT_EQ(server.Requests().size(), 1u) << row.name;
        const TReceivedRequest& request = server.Requests()[0];
        const QByteArray body = HexBytes(row.body);
        EXPECT_EQ(request.Header.PacketType, row.type) << row.name;
        EXPECT_EQ(request.Body, body) << row.name;
        // The header must describe the body exactly as sent: DataSize is its byte count (0 for the
        // refresh, 16 for RejectExam, 16 + 9 = 25 for the password change) and DataHash is its
        // MD5.
        EXPECT_EQ(request.Header.DataSize, uint32_t(body.size())) << row.name;
        EXPECT_EQ(request.Header.DataHash, MD5Digest(body)) << row.name;
        if (row.dataHash) {
            EXPECT_EQ(MD5DigestToString(request.Header.DataHash), QString::fromLatin1(row.dataHash)) << row.name;
        }
        // Every request, whatever its reply, leaves the interaction's result stream empty.
        EXPECT_EQ(interaction.ResultStream().Size(), 0) << row.name << ": the reply stays";
    }
}

TEST_F(ServerRequests, RefreshFillsTheLists)
{
    // The server is set to allow adding candidates, to a score mode of 1 and to an enabled logo,
    // so each of these shows up on the client side below.
    server.SetAllowAddCandidates(true);
    server.SetScoreMode(1);
    server.SetLogo({ true, QStringLiteral("C"), QString(), QStringLiteral("TGIFImage"), QByteArrayLiteral("GIF") });
    QByteArray logoBlock;
    // The custom logo reader receives the logo block as a stream and copies everything left in it,
    // so the test can compare the raw block the client was handed.
    interaction.SetCustomLogoReader([&](TStream& block) {
        logoBlock.resize(block.Remaining());
        block.ReadBuffer(logoBlock.data(), logoBlock.size());
    });

    // The demo exams are present, so even with checking on no box is raised.
    EXPECT_TRUE(Refresh(true));

    EXPECT_TRUE(boxes.Requests.empty());
    const TClientExamList& exams = interaction.ClientExamList();
    ASSERT_EQ(exams.Count(), 2);
    EXPECT_EQ(exams.GetItem(0)->ExamTitle(), QStringLiteral("Demo exam for everybody"));
    EXPECT_EQ(exams.GetItem(1)->GroupsModeManager().GroupsGUIDList().size(), 1u);
    EXPECT_EQ(exams.RowCount(), 2);
    // A refresh leaves the first row selected.
    EXPECT_EQ(exams.SelectedRow(), 0);
    ASSERT_EQ(interaction.CandidatesContainer().Count(), 4);
    EXPECT_EQ(interaction.CandidatesContainer().GetCandidateItem(0)->Name(), QStringLiteral("Alice Smith"));
    EXPECT_TRUE(interaction.CandidatesContainer().GetCandidateItem(0)->CheckPassword(QStringLiteral("alice")));
    EXPECT_EQ(interaction.GroupsContainer().Count(), 2);
    EXPECT_EQ(interaction.RelationsContainer().Count(), 3);
    ASSERT_EQ(interaction.TeacherContainer().Count(), 1);
    EXPECT_TRUE(interaction.TeacherContainer().GetTeacherItem(0)->CheckPassword(QStringLiteral("teacher")));
    EXPECT_EQ(interaction.ScoreMode(), 1);
    EXPECT_TRUE(interaction.AllowAddCandidatesWithoutPassword());
    EXPECT_EQ(logoBlock,
        HexBytes("01 03 00 00 00 FF FF 43 00 00 00 00 0B 00 00 00 FF FF 54 47 49 46 49 6D 61 67 65 01 47 49 46"));
    EXPECT_EQ(interaction.ResultStream().Size(), 0);
}

TEST_F(ServerRequests, EmptyListIsToldOnlyWhenChecking)
{
    const struct
    {
        const char* name;
        bool checking;
        bool exams;
        bool told;
    } rows[] = {
        { "CheckingEmpty", true, false, true },
        { "NotCheckingEmpty", false, false, false },
        { "CheckingWithExams", true, true, false },
    };
    // The demo exams are saved once, so a row that needs them can restore them after an earlier
    // row emptied the server's list.
    const std::vector<TTestServerExam> demoExams = server.Exams();
    for (const auto& row : rows) {
        server.Exams() = row.exams ? demoExams : std::vector<TTestServerExam>();
        boxes.Requests.clear();
        EXPECT_TRUE(Refresh(row.checking)) << row.name;
        // A box appears only for the checking row with no exams; neither an unchecked refresh nor
        // a non-empty list raises one.
        ASSERT_EQ(boxes.Requests.size(), row.told ? 1u : 0u) << row.name;
        if (row.told) {
            EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("There are no exams in the exam list.")) << row.name;
            EXPECT_EQ(boxes.Requests[0].Flags, MB_ICONINFORMATION) << row.name;
        }
    }
}

TEST_F(ServerRequests, ReplyThatCannotBeReadWholeChangesNothing)
{
    // A good refresh comes first, and pointers to its items are kept so the rows can tell the
    // client kept the very same objects rather than rebuilding equal ones.
    ASSERT_TRUE(Refresh(false));
    const TClientExamListItem* exam = interaction.ClientExamList().GetItem(0);
    const TCandidate* candidate = interaction.CandidatesContainer().GetCandidateItem(0);
    const TTeacher* teacher = interaction.TeacherContainer().GetTeacherItem(0);

    // A second server with different data (one exam, one teacher, score mode 0) supplies a
    // well-formed body to damage. Had any part of it been applied, the counts, pointers or score
    // mode checked below would change.
    TTestServer other;
    other.Exams().push_back({ QStringLiteral("Other"), TGUID::NewGuid(), false, 0, {} });
    other.SetScoreMode(0);
    auto otherTeacher = std::make_unique<TTeacher>(true);
    otherTeacher->SetTeacherName(QStringLiteral("Ms Other"));
    other.Teachers().Add(std::move(otherTeacher));
    const QByteArray body = other.ExamListReplyBody();
    // The teachers record is written on its own only to learn its size. Taking 1 plus half that
    // size off the end of the body lands halfway through the teachers list, since only the logo
    // byte follows it.
    TMemoryStream teachers;
    other.Teachers().SaveToStream(teachers);
    // The disabled logo is the one byte after the teachers.
    const qsizetype insideTheTeachers = body.size() - 1 - teachers.Size() / 2;

    // Four ways a reply fails: a cut inside the teachers, a cut just before the final logo byte, a
    // leading count far larger than the whole body, and a complete body whose logo block the
    // custom reader refuses by throwing EReadError.
    const struct
    {
        const char* name;
        QByteArray reply;
        bool logoRefused;
    } rows[] = {
        { "CutInsideTheTeachers", body.left(insideTheTeachers), false },
        { "WithoutTheLogoBlock", body.left(body.size() - 1), false },
        { "CountBeyondTheBody", HexBytes("FF FF FF 7F"), false },
        { "LogoBlockRefused", body, true },
    };
    for (const auto& row : rows) {
        // The canned reply replaces the server's own answer to the refresh, so each row's bytes
        // are exactly what the client parses.
        server.SetCannedReply(TestServerRequest::RefreshExamList, row.reply);
        // Installed per row because the lambda reads this row's logoRefused flag.
        interaction.SetCustomLogoReader([&](TStream&) {
            if (row.logoRefused)
                throw EReadError();
        });
        boxes.Requests.clear();

        // Every row fails and shows exactly one error box with kInvalidFormat, whichever part
        // broke.
        EXPECT_FALSE(Refresh(true)) << row.name;

        ASSERT_EQ(boxes.Requests.size(), 1u) << row.name;
        EXPECT_EQ(boxes.Requests[0].Text, kInvalidFormat) << row.name;
        EXPECT_EQ(boxes.Requests[0].Flags, MB_ICONERROR) << row.name;
        ASSERT_EQ(interaction.ClientExamList().Count(), 2) << row.name;
        EXPECT_EQ(interaction.ClientExamList().GetItem(0), exam) << row.name;
        EXPECT_EQ(interaction.ClientExamList().RowCount(), 2) << row.name;
        ASSERT_EQ(interaction.CandidatesContainer().Count(), 4) << row.name;
        EXPECT_EQ(interaction.CandidatesContainer().GetCandidateItem(0), candidate) << row.name;
        EXPECT_EQ(interaction.GroupsContainer().Count(), 2) << row.name;
        EXPECT_EQ(interaction.RelationsContainer().Count(), 3) << row.name;
        ASSERT_EQ(interaction.TeacherContainer().Count(), 1) << row.name;
        EXPECT_EQ(interaction.TeacherContainer().GetTeacherItem(0), teacher) << row.name;
        // Still 1 from the first refresh; the other server's 0 never reached the client.
        EXPECT_EQ(interaction.ScoreMode(), 1) << row.name;
        EXPECT_EQ(interaction.ResultStream().Size(), 0) << row.name;
    }
}

TEST_F(ServerRequests, AddCandidateEmptiesTheCallersStreamEitherWay)
{
    const struct
    {
        const char* name;
        bool reachable;
    } rows[] = { { "Added", true }, { "ServerUnreachable", false } };
    for (const auto& row : rows) {
        // A closed port makes the exchange itself fail for the second row.
        interaction.SetPort(row.reachable ? server.Port() : ClosedPort());
        TMemoryStream stream;
        // Fills the caller's stream with a new-candidate record whose name, password and new group
        // the checks after the loop look for.
        WriteNewCandidate({ QStringLiteral("secret"), QStringLiteral("Eve"), AddToNewGroup, QStringLiteral("Night"), {} },
            stream);
        boxes.Requests.clear();

        EXPECT_EQ(Run([&] { return interaction.AddCandidate(stream); }), row.reachable) << row.name;

        // Whether or not the server was reached, the call leaves the caller's stream empty and
        // rewound.
        EXPECT_EQ(stream.Size(), 0) << row.name;
        EXPECT_EQ(stream.Position(), 0) << row.name;
        // On failure the one box comes from the failed exchange; AddCandidate adds no box of its
        // own in either case.
        EXPECT_EQ(boxes.Requests.size(), row.reachable ? 0u : 1u) << row.name << ": only the exchange's warning";
    }
    // Only the reachable row got through, so the four demo candidates grew to five, with Eve last
    // at index 4.
    ASSERT_EQ(server.Candidates().Count(), 5);
    EXPECT_EQ(server.Candidates().GetCandidateItem(4)->Name(), QStringLiteral("Eve"));
    EXPECT_TRUE(server.Candidates().GetCandidateItem(4)->CheckPassword(QStringLiteral("secret")));
    EXPECT_TRUE(server.Groups().GroupNameExists(QStringLiteral("Night")));
    // The password sent in the record must never appear in any line the server logged.
    for (const QString& line : serverLog)
        EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
}

TEST_F(ServerRequests, PasswordChangeIsTrueOnlyWhenTheServerTookIt)
{
    // How the server answers in a row: with its configured status, under the sfWrongReplyType
    // fault, or with a canned reply the client cannot read.
    enum class TServerAnswer : uint8_t { Status, WrongReplyType, Unreadable };
    const struct
    {
        const char* name;
        TServerAnswer answer;
        int32_t status;
        bool result;
        uint32_t box; // 0: none
        bool changedOnTheServer; // the server acts before it answers
    } rows[] = {
        { "Accepted", TServerAnswer::Status, 0, true, MB_ICONWARNING, true },
        { "Refused", TServerAnswer::Status, 1, false, MB_ICONERROR, false },
        { "ExchangeFailed", TServerAnswer::WrongReplyType, 0, false, 0, true },
        { "ReplyUnreadable", TServerAnswer::Unreadable, 0, false, MB_ICONERROR, false },
    };
    const QString message = QStringLiteral("<b>Done</b> by the server");
    // A reference to the server's own candidate object, so CheckPassword below shows whether the
    // server applied the change.
    TCandidate& alice = *server.Candidates().GetCandidateItem(0);
    for (const auto& row : rows) {
        // Reset each row, so a change seen later belongs to this row alone.
        alice.SetPassword(QStringLiteral("alice"));
        server.SetPasswordReply(row.status, message);
        server.SetFaultFor(TServerFault::sfWrongReplyType, row.answer == TServerAnswer::WrongReplyType ? 1 : 0);
        // Nothing in the loop removes this canned reply, so the Unreadable row has to stay last in
        // the table.
        if (row.answer == TServerAnswer::Unreadable)
            server.SetCannedReply(TestServerRequest::SetCandidateNewPassword, HexBytes("00 00 00 00 07"));
        boxes.Requests.clear();
        serverLog.clear();

        EXPECT_EQ(Run([&] { return interaction.SetCandidateNewPassword(alice, QStringLiteral("n3w")); }), row.result)
            << row.name;

        // Accepted shows the server's message as a warning and Refused shows it as an error. An
        // unreadable reply shows kInvalidFormat as an error. The failed exchange adds no box from
        // this call. The message is compared verbatim, markup included.
        ASSERT_EQ(boxes.Requests.size(), row.box ? 1u : 0u) << row.name;
        if (row.box) {
            EXPECT_EQ(boxes.Requests[0].Flags, row.box) << row.name;
            EXPECT_EQ(boxes.Requests[0].Text, row.answer == TServerAnswer::Unreadable ? kInvalidFormat : message)
                << row.name;
        }
        // True for Accepted and for the failed exchange: in the latter the server changed the
        // password before its reply went wrong, yet the client still returned false.
        EXPECT_EQ(alice.CheckPassword(QStringLiteral("n3w")), row.changedOnTheServer) << row.name;
        for (const QString& line : serverLog)
            EXPECT_FALSE(line.contains(QStringLiteral("n3w"))) << line.toStdString();
        // The server did log the exchange, so the scan for the new password above had lines to
        // check.
        EXPECT_FALSE(serverLog.isEmpty()) << row.name;
    }
}
