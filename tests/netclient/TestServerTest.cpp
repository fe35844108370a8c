/*
 * Exercises the test server's reply building directly, without a network, by passing request
 * bodies to ReplyBody or ExamListReplyBody. The resulting bytes are compared with golden values or
 * with what the client's own readers parse. Small helpers build GUIDs that differ in one field and
 * build the launch-exam request body. The exam-list reply is read back in the client's order, and
 * the launch reply is checked byte for byte against exam data assembled with the test builders.
 * The demo exam data is read question by question to its end. Malformed or unhandled requests are
 * expected to throw EQorIncorrectFileFormat unless a canned reply is set for their type.
 */
#include "examdoc/ExamListContainer.h"
#include "examdoc/PictureDecoder.h"
#include "examdoc/QorFileProperties.h"
#include "examdoc/QorQuestion.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "examdoc/QorCandidateContainer.h"
#include "netclient/QorClientExamList.h"
#include "tests/support/Bytes.h"
#include "tests/support/ExamDataBuilder.h"
#include "tools/testserver/TestServer.h"

#include <gtest/gtest.h>

namespace {

// Only D1 is set, so the GUIDs a test makes differ in a single field; the launch reply golden
// shows the other bytes staying zero.
TGUID Guid(uint8_t first)
{
    TGUID guid;
    guid.D1 = first;
    return guid;
}

// A launch request body with, in this order, the exam GUID, the candidate GUID, the string WS-01
// and a zero integer.
QByteArray LaunchRequest(const TGUID& exam, const TGUID& candidate)
{
    TMemoryStream body;
    WriteGUID(exam, body);
    WriteGUID(candidate, body);
    WriteString(QStringLiteral("WS-01"), body);
    WriteZeroInteger(body);
    return body.Bytes();
}

TEST(TestServerReplies, TheExamListReplyReadsInTheClientsOrder)
{
    TTestServer server;
    // FillDemoData supplies what the checks below count: two exams, four candidates, two groups,
    // three relations and one teacher.
    FillDemoData(server);
    server.SetScoreMode(0);
    server.SetAllowAddCandidates(true);
    server.SetLogo({ true, QStringLiteral("Demo College"), QStringLiteral("C:\\logo.png"), QStringLiteral("TPngImage"),
        QByteArrayLiteral("\x89PNG picture bytes") });

    // The readers below must run in exactly this sequence. Each consumes its own section and
    // leaves the stream at the next, so a misordered or mis-sized section misreads everything
    // after it.
    TMemoryStream reply(server.ExamListReplyBody());
    TClientExamList exams;
    TCandidateContainer candidates;
    TGroupContainer groups;
    TCGRelationsContainer relations;
    TTeacherContainer teachers;
    exams.ParseExamListData(reply);
    candidates.LoadFromStream(reply);
    groups.LoadFromStream(reply);
    relations.LoadFromStream(reply);
    // The score mode set above as 0, then the allow-add flag.
    EXPECT_EQ(ReadInteger(reply), 0);
    EXPECT_TRUE(ReadBoolean(reply));
    teachers.LoadFromStream(reply);
    // The logo follows the teachers: its enabled flag, three strings and another flag, then the
    // picture bytes with no length before them.
    EXPECT_TRUE(ReadBoolean(reply));
    QString text;
    ReadString(reply, text);
    EXPECT_EQ(text, QStringLiteral("Demo College"));
    ReadString(reply, text);
    EXPECT_EQ(text, QStringLiteral("C:\\logo.png"));
    ReadString(reply, text);
    EXPECT_EQ(text, QStringLiteral("TPngImage"));
    EXPECT_TRUE(ReadBoolean(reply));
    EXPECT_EQ(reply.Bytes().mid(reply.Position()), QByteArrayLiteral("\x89PNG picture bytes")) << "the picture runs to the end";

    ASSERT_EQ(exams.Count(), 2);
    EXPECT_EQ(exams.GetItem(1)->GroupsModeManager().Mode(), gmFromSpecificGroup);
    EXPECT_TRUE(exams.GetItem(1)->RequestAdminPassword());
    EXPECT_EQ(candidates.Count(), 4);
    EXPECT_EQ(groups.Count(), 2);
    EXPECT_EQ(relations.Count(), 3);
    ASSERT_EQ(teachers.Count(), 1);
    EXPECT_TRUE(teachers.GetTeacherItem(0)->CheckPassword(QStringLiteral("teacher")));
    const TCandidate* alice = candidates.GetCandidateItem(0);
    EXPECT_TRUE(alice->CheckPassword(QStringLiteral("alice")));
    // Alice's group is found through the relations list, which ties the candidate, relation and
    // group lists together.
    EXPECT_EQ(groups.GetGroup(relations.GetGroupGUIDByCandidateGUID(alice->GUID()))->Name(), QStringLiteral("Group A"));
    // The second candidate has no password, so an empty one passes CheckPassword.
    EXPECT_TRUE(candidates.GetCandidateItem(1)->CheckPassword(QString()));
    // The fourth candidate has no relation, so the lookup gives a null GUID.
    EXPECT_TRUE(relations.GetGroupGUIDByCandidateGUID(candidates.GetCandidateItem(3)->GUID()).IsNull());
}

TEST(TestServerReplies, ALogoOffIsOneByte)
{
    TTestServer server;
    const QByteArray reply = server.ExamListReplyBody();
    // A fresh server without demo data still ends with the logo flag, and with the logo off
    // nothing follows it; the total works out to 58 bytes.
    EXPECT_EQ(reply.right(1), HexBytes("00"));
    // No exams, four empty lists, score mode 1, flag off, then the logo.
    EXPECT_EQ(reply.size(), 4 + 4 * 12 + 4 + 1 + 1);
}

TEST(TestServerReplies, ALaunchReplyCarriesTheBuildersExamData)
{
    const TGUID exam = Guid(0x31);
    const TGUID attempt = Guid(0x41);
    // The exam data is an entry record, a file properties record, the standard question lists for
    // one question and one fill-in-the-blank question, joined in that order.
    const QByteArray entry = TExamEntryBuilder().Title(QStringLiteral("Networks")).Guid(exam).TimeLimit(30).Record();
    const QByteArray properties = TFilePropertiesBuilder().Exam(QStringLiteral("N-1"), QStringLiteral("Networks")).Record(11);
    const QByteArray question = TQuestionBuilder(qtFillInTheBlank).Answers({ QStringLiteral("4") }).Record();
    const QByteArray examData = entry + properties + StandardQuestionListsRecord(1) + question;
    // Two tag blocks: one with a tag name the reader does not know, and one with no content. The
    // golden below shows both reaching the reply unchanged.
    const QByteArray tags = TaggedSizedBlock(QStringLiteral("UNKNOWN"), QByteArrayLiteral("xyz"))
        + TaggedSizedBlock(QStringLiteral("STYLES"), QByteArray());

    TTestServer server;
    // Code 0 comes with an attempt GUID, the exam data and the tags; only code 0 sends data, as
    // LaunchCodes checks.
    server.SetLaunchReply(exam, { 0, attempt, examData, tags });
    const QByteArray reply = server.ReplyBody(TestServerRequest::LaunchExam, LaunchRequest(exam, Guid(1)));
    // The reply is the 4-byte code, the 16-byte attempt GUID and the exam data verbatim. Each tag
    // block follows as its name, a 4-byte size and its bytes. The count before each name is two
    // more than the name's length: 9 for UNKNOWN and 8 for STYLES.
    EXPECT_EQ(reply, HexBytes("00 00 00 00") + HexBytes("41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00") + examData
            + HexBytes("09 00 00 00 FF FF") + QByteArrayLiteral("UNKNOWN") + HexBytes("03 00 00 00") + QByteArrayLiteral("xyz")
            + HexBytes("08 00 00 00 FF FF") + QByteArrayLiteral("STYLES") + HexBytes("00 00 00 00"));

    // The exam window's first two readers find their records.
    TMemoryStream stream(reply);
    // 4 + 16 skips the status code and the attempt GUID, reaching the start of the exam data.
    stream.SetPosition(4 + 16);
    TExamListItem readEntry;
    readEntry.LoadFromStream(stream);
    EXPECT_EQ(readEntry.GUID(), exam);
    EXPECT_EQ(readEntry.Title(), QStringLiteral("Networks"));
    TQorFileProperties readProperties;
    // 11 is the same value the properties record was built with by Record(11).
    readProperties.ReadFromStream(stream, 11);
    EXPECT_EQ(readProperties.ExamTitle(), QStringLiteral("Networks"));
}

// An empty configured means no launch reply is set, so the server does not know the exam. expected
// holds the whole reply body in hex.
struct LaunchCodeCase
{
    const char* name;
    std::optional<uint32_t> configured;
    const char* expected;
};

class LaunchCodes : public testing::TestWithParam<LaunchCodeCase> {};

TEST_P(LaunchCodes, OnlyCodeZeroCarriesData)
{
    TTestServer server;
    if (GetParam().configured)
        server.SetLaunchReply(Guid(7), { *GetParam().configured, Guid(8), QByteArrayLiteral("data"), QByteArrayLiteral("tags") });
    // For every nonzero code the reply is the 4-byte code alone; the configured attempt GUID, data
    // and tags are not sent.
    EXPECT_EQ(server.ReplyBody(TestServerRequest::LaunchExam, LaunchRequest(Guid(7), Guid(1))), HexBytes(GetParam().expected));
}

// The last argument names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(Codes, LaunchCodes, testing::Values(
    LaunchCodeCase { "UnknownExamIsNotFound", std::nullopt, "01 00 00 00" },
    LaunchCodeCase { "NotActive", 2u, "02 00 00 00" },
    LaunchCodeCase { "GroupCannotTakePart", 12u, "0C 00 00 00" },
    LaunchCodeCase { "AttemptLimit", 131u, "83 00 00 00" }),
    [](const testing::TestParamInfo<LaunchCodeCase>& info) { return info.param.name; });

TEST(TestServerReplies, OtherRequests)
{
    TTestServer server;
    // Results are answered with code 0 by default, whatever the message body holds.
    EXPECT_EQ(server.ReplyBody(TestServerRequest::SendExamResults, QByteArrayLiteral("result message")), HexBytes("00 00 00 00"));
    server.SetResultsCode(128);
    // 128 comes back as the little-endian 80 00 00 00.
    EXPECT_EQ(server.ReplyBody(TestServerRequest::SendExamResults, QByteArray()), HexBytes("80 00 00 00"));
    // A 16-byte body, one GUID, is accepted and answered with an empty reply.
    EXPECT_TRUE(server.ReplyBody(TestServerRequest::RejectExam, QByteArray(16, '\x01')).isEmpty());
    server.SetPasswordReply(1, QStringLiteral("No"));
    // Sixteen zero bytes and a zero integer form the request; the reply is the status set above
    // followed by the message as a string.
    EXPECT_EQ(server.ReplyBody(TestServerRequest::SetCandidateNewPassword, QByteArray(16, '\0') + HexBytes("00 00 00 00")),
        HexBytes("01 00 00 00 04 00 00 00 FF FF 4E 6F"));
    // One byte short of a GUID makes the server throw rather than reply.
    EXPECT_THROW(server.ReplyBody(TestServerRequest::RejectExam, QByteArray(15, '\x01')), EQorIncorrectFileFormat);
    // Raw types 5 and 2 get no built reply here and throw.
    EXPECT_THROW(server.ReplyBody(5, QByteArray()), EQorIncorrectFileFormat);
    EXPECT_THROW(server.ReplyBody(2, QByteArray()), EQorIncorrectFileFormat);
}

TEST(TestServerReplies, ACannedReplyStandsForAnyRequestType)
{
    TTestServer server;
    // A canned reply makes type 2, which throws above, answer even with an empty body. It also
    // overrides the built reply for SendExamResults.
    server.SetCannedReply(2, QByteArrayLiteral("even"));
    server.SetCannedReply(TestServerRequest::SendExamResults, HexBytes("82 00 00 00"));
    EXPECT_EQ(server.ReplyBody(2, QByteArray()), QByteArrayLiteral("even"));
    EXPECT_EQ(server.ReplyBody(TestServerRequest::SendExamResults, QByteArray()), HexBytes("82 00 00 00"));
    // A type with neither a built nor a canned reply still throws.
    EXPECT_THROW(server.ReplyBody(4, QByteArray()), EQorIncorrectFileFormat);
}

TEST(TestServerReplies, StandardQuestionListsGoldenBytes)
{
    EXPECT_EQ(StandardQuestionListsRecord(2), HexBytes("00 00 00 00" // reserved
                                                       "00 00 00 00" // standard exam
                                                       "00 00 00 00" // exam 0
                                                       "01 00 00 00" // one list
                                                       "00 00 00 00" // reserved
                                                       "00 00 00 00" // no time limit
                                                       "02 00 00 00" // two questions
                                                       "00 00 00 00" // a question set
                                                       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" // positions
                                                       "14 00 00 00" // 8 x 2 + 4
                                                       "00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00"
                                                       "00 00 00 00")); // reserved
}

TEST(TestServerReplies, TheDemoExamDataReadsToItsEnd)
{
    const TGUID exam = Guid(0x51);
    // DemoExamData lays out an entry, properties and the question lists for nine questions, then
    // the questions themselves, each after its type byte.
    TMemoryStream stream(DemoExamData(QStringLiteral("Demo"), exam));
    TExamListItem entry;
    entry.LoadFromStream(stream);
    EXPECT_EQ(entry.GUID(), exam);
    EXPECT_FALSE(entry.ExamSettings() & (1 << esDescriptionPage));
    TQorFileProperties properties;
    properties.ReadFromStream(stream, 11);
    EXPECT_EQ(properties.ExamTitle(), QStringLiteral("Demo"));
    // The lists record must equal StandardQuestionListsRecord(9), matching the nine question types
    // read below; it is compared in place and then skipped.
    const QByteArray lists = StandardQuestionListsRecord(9);
    EXPECT_EQ(stream.Bytes().mid(stream.Position(), lists.size()), lists);
    stream.Seek(lists.size(), TSeekOrigin::soCurrent);
    std::vector<TQuestionType> types;
    // Questions run to the end of the stream. Each starts with a type byte that picks its class,
    // so a question that read too much or too little would leave the next type byte wrong.
    while (stream.Position() < stream.Size()) {
        const uint8_t type = ReadByte(stream);
        std::unique_ptr<TQuestion> question = TQuestion::GetQuestionClass(type)->Create();
        question->SetQuestionType(type);
        question->ReadFromStream(stream);
        types.push_back(type);
        if (type == qtFillInTheBlank) {
            EXPECT_EQ(static_cast<TFillInTheBlankQuestion&>(*question).GetCorrectAnswers(),
                (QStringList { QStringLiteral("4"), QStringLiteral("four") }));
        } else if (auto* picture = dynamic_cast<TImageQuestion*>(question.get())) {
            // Picture questions must hold a picture the decoder can open at 160 by 100.
            EXPECT_EQ(DecodeQuestionPicture(picture->BackgroundImage().Bytes(), picture->ImageType()).Image.size(),
                QSize(160, 100));
        } else if (auto* diagram = dynamic_cast<TDropAndConnectQuestion*>(question.get())) {
            EXPECT_EQ(diagram->GetObjects().Boxes.size(), 3);
            EXPECT_EQ(diagram->GetCorrectRelationships().size(), 2u);
        } else if (auto* tree = dynamic_cast<TTreeQuestion*>(question.get())) {
            // qtCreateTree questions hold 3 answer items and the other tree question holds 4.
            EXPECT_EQ(tree->GetAnswerItems().size(), type == qtCreateTree ? 3 : 4);
        } else {
            // Every remaining type is expected to carry 6 text blocks.
            EXPECT_EQ(question->GetTextBlocks().size(), 6u);
        }
    }
    // The nine types in stream order, one per question counted in the lists record.
    EXPECT_EQ(types,
        (std::vector<TQuestionType> { qtMultipleChoiceSingle, qtMultipleChoiceMultiple, qtFillInTheBlank,
            qtSelectAndPlace, qtPointAndShoot, qtHotArea, qtDropAndConnect, qtCreateTree, qtBuildListAndReorder }));
}

} // namespace
