// Writes the seed corpora of the network fuzz targets from the test server
// and the packet writer: qor_netclient_fuzz_seeds CORPUS_DIR (the folders
// packet, exam_list_reply, refresh_reply, launch_tagged_blocks, launch_reply
// and small_replies below it).

#include "examdoc/PictureDecoder.h"
#include "examdoc/QorDragObject.h"
#include "foundation/QorStream.h"
#include "platform/ComputerName.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFWriter.h"
#include "tests/support/LaunchDataBuilder.h"
#include "tests/support/RVFFixtures.h"
#include "tests/support/ReportTemplateBuilder.h"
#include "tests/support/SeedFiles.h"
#include "tests/support/StyleBlockBuilder.h"
#include "tools/testserver/TestServer.h"

#include <tuple>
#include <utility>
#include <vector>

namespace {


// Builds a GUID from one number by setting only its D1 field. The seeds use this to name groups,
// students, relations, teachers and exams with small distinct values such as 0x100 or 0x200.
TGUID Guid(uint32_t first)
{
    TGUID guid;
    guid.D1 = first;
    return guid;
}

// Makes a server record of type T, constructed with false, and stamps it with the GUID that Guid
// builds from the number. The caller moves the result into one of the server's lists, which then
// owns it.
template <typename T>
std::unique_ptr<T> Person(uint32_t guid)
{
    auto person = std::make_unique<T>(false);
    person->SetGUID(Guid(guid));
    return person;
}

// Every group mode, students in and out of groups, teachers of both password
// formats (the server's own among them) and the logo.
void FillClassroom(TTestServer& server)
{
    // Two groups, 0x100 and 0x101, that the relations below point at.
    for (const auto& [guid, name] : { std::pair(0x100u, "Morning"), std::pair(0x101u, "Evening") }) {
        auto group = Person<TGroup>(guid);
        group->SetName(QString::fromUtf8(name));
        group->SetDescription(QStringLiteral("Room 4"));
        server.Groups().Add(std::move(group));
    }
    // Three students: one with a password, one whose name needs UTF-8 beyond ASCII, and one
    // without a password. The comparison with 0x202 turns on disabled for Dan alone.
    for (const auto& [guid, name, password] : { std::tuple(0x200u, "Alice", "alice"), std::tuple(0x201u, "Bj\u00F6rn", ""),
                                                std::tuple(0x202u, "Dan", "") }) {
        auto candidate = Person<TCandidate>(guid);
        candidate->SetName(QString::fromUtf8(name));
        candidate->SetPassword(QString::fromUtf8(password));
        candidate->SetDisabled(guid == 0x202u);
        server.Candidates().Add(std::move(candidate));
    }
    // Alice (0x200) joins 0x100 and Björn (0x201) joins 0x101. Dan has no relation, so the reply
    // holds a student outside every group.
    for (const auto& [guid, candidate, group] : { std::tuple(0x300u, 0x200u, 0x100u), std::tuple(0x301u, 0x201u, 0x101u) }) {
        auto relation = Person<TCGRelation>(guid);
        relation->SetCandGUID(Guid(candidate));
        relation->SetGroupGUID(Guid(group));
        server.Relations().Add(std::move(relation));
    }
    // The first teacher gets its password through SetPassword and the second through
    // SetTeacherPassword with the old-format hash, so both password forms reach the reply.
    auto teacher = Person<TTeacher>(0x400);
    teacher->SetTeacherName(QStringLiteral("Mr Grey"));
    teacher->SetPassword(QStringLiteral("grey"));
    server.Teachers().Add(std::move(teacher));
    // This teacher carries the server's own name, kServerTeacherName.
    auto own = Person<TTeacher>(0x401);
    own->SetTeacherName(QString::fromUtf16(kServerTeacherName));
    own->SetTeacherPassword(TeacherOldFormatPasswordHash(QStringLiteral("admin")));
    server.Teachers().Add(std::move(own));

    // The three exams differ in their boolean and in the count after it (0, 1, 2). The third has a
    // Cyrillic title and lists group 0x101 in its last field, while the other two leave that list
    // empty.
    server.Exams().push_back({ QStringLiteral("Networks"), Guid(0x500), false, 0, {} });
    server.Exams().push_back({ QStringLiteral("Databases"), Guid(0x501), true, 1, {} });
    server.Exams().push_back({ QStringLiteral("\u0421\u0435\u0442\u0438"), Guid(0x502), false, 2, { Guid(0x101) } });
    // Score mode, permission to add students and the logo fill the remaining fields the reply
    // writes. The logo carries a title, a file path, a class name and a few picture bytes.
    server.SetScoreMode(0);
    server.SetAllowAddCandidates(true);
    server.SetLogo({ true, QStringLiteral("College"), QStringLiteral("C:\\logo.gif"), QStringLiteral("TGIFImage"),
                     QByteArrayLiteral("GIF89a\x01\x00\x01\x00") });
}

// The exam-list reply body of a server to which this file adds nothing.
QByteArray EmptyReply()
{
    return TTestServer().ExamListReplyBody();
}

QByteArray ClassroomReply()
{
    TTestServer server;
    FillClassroom(server);
    return server.ExamListReplyBody();
}

// A reply with a single exam and an old-format teacher. The exam's last field lists three GUIDs
// (1, 2, 3) that match no record added here.
QByteArray OneExamReply()
{
    TTestServer server;
    server.Exams().push_back({ QStringLiteral("Only"), Guid(0x600), true, 2, { Guid(1), Guid(2), Guid(3) } });
    auto teacher = Person<TTeacher>(0x601);
    teacher->SetTeacherName(QStringLiteral("Old"));
    teacher->SetTeacherPassword(TeacherOldFormatPasswordHash(QStringLiteral("old")));
    server.Teachers().Add(std::move(teacher));
    return server.ExamListReplyBody();
}

// Whole packets, header included, for the packet target. The computer name source is fixed to
// SERVER only while the seeds are encoded, and it is reset to nullptr before returning so that
// later seeds see the normal source.
TSeeds PacketSeeds()
{
    SetComputerNameSource([] { return QStringLiteral("SERVER"); });
    // Here the reply packets use the request's number plus one, as in RefreshExamList + 1 and
    // LaunchExam + 1. header_only keeps the first kPacketHeaderSize bytes of a packet built with a
    // 40-byte body, so the header stands without the body it was encoded with.
    TSeeds seeds = {
        { "empty_reply", EncodePacket(2, QByteArray()) },
        { "exam_list_reply", EncodePacket(TestServerRequest::RefreshExamList + 1, ClassroomReply()) },
        { "launch_code", EncodePacket(TestServerRequest::LaunchExam + 1, QByteArray("\x01\x00\x00\x00", 4)) },
        { "request", EncodePacket(TestServerRequest::RefreshExamList, QByteArray()) },
        { "header_only", EncodePacket(2, QByteArray(40, 'x')).left(kPacketHeaderSize) },
    };
    SetComputerNameSource(nullptr);
    return seeds;
}

// The same three bodies feed both the exam_list_reply and the refresh_reply corpora in main.
TSeeds ReplySeeds()
{
    return {
        { "empty", EmptyReply() },
        { "classroom", ClassroomReply() },
        { "one_exam", OneExamReply() },
    };
}

// The blocks a launch reply may end with, as the test server sends them.
TSeeds TaggedBlockSeeds()
{
    // A STYLES block holding one bold Courier New font and one default paragraph style.
    TFontInfo font;
    font.FontName = QStringLiteral("Courier New");
    font.Bold = true;
    TParaInfo paragraph;
    const QByteArray styles = TaggedSizedBlock(QStringLiteral("STYLES"), StyleBlock({ font }, { paragraph }));
    // A CUSTOM_REPORT record for a folder named report. It holds index.htm, whose text uses
    // <%EXAM_NAME%>, and a subfolder css with one file, so the seed nests one level.
    const QByteArray report = TaggedRecord(QStringLiteral("CUSTOM_REPORT"),
        TFolderRecordBuilder(QStringLiteral("report"))
            .File(QStringLiteral("index.htm"), "<h1><%EXAM_NAME%></h1>")
            .Folder(TFolderRecordBuilder(QStringLiteral("css")).File(QStringLiteral("a.css"), "p { }"))
            .Record());
    // A sized block tagged LOGO with three arbitrary bytes. It gives the reader a tag other than
    // STYLES and CUSTOM_REPORT, placed ahead of a block it does handle.
    const QByteArray unknown = TaggedSizedBlock(QStringLiteral("LOGO"), QByteArray("\x01\x02\x03", 3));
    // The order matters to LaunchReplySeeds, which takes back() for "all" and front() for
    // "styles". "all" also repeats STYLES, so a second styles block follows the others.
    return {
        { "styles", styles },
        { "custom_report", report },
        { "unknown_then_styles", unknown + styles },
        { "all", styles + report + unknown + styles },
    };
}

// Adds the text as one paragraph, with 0, 0 as AddNL's other arguments, to a fresh rich-text
// document and returns that document written as RVF. Question texts, choices and overviews are
// passed to the builders in this form.
QByteArray Doc(const QString& text)
{
    TRVDocument document;
    document.AddNL(text, 0, 0);
    return WriteRVF(document);
}

// The test server's reply to launching an exam it was given that reply for.
QByteArray LaunchReply(const TTestServerLaunch& launch)
{
    // Gives the server the reply for exam 0x700 and builds a launch request for that same exam,
    // student 0x200 and computer DESK-7, followed by a zero integer. Because the request names
    // 0x700, the body returned is the launch reply set just before.
    TTestServer server;
    server.SetLaunchReply(Guid(0x700), launch);
    TMemoryStream request;
    WriteGUID(Guid(0x700), request);
    WriteGUID(Guid(0x200), request);
    WriteString(QStringLiteral("DESK-7"), request);
    WriteZeroInteger(request);
    return server.ReplyBody(TestServerRequest::LaunchExam, request.Bytes());
}

// One item of every question type with its name, small enough to fuzz: the
// pictures are GIFs of 32 x 24 (question picture type 1).
std::vector<std::pair<QString, TQuestionBuilder>> EveryQuestionType()
{
    // One picture shared by every item that needs one, so each seed stays small.
    const QByteArray picture = PictureBytes(TPictureFormat::Gif, QSize(32, 24));
    // Every item sits in section 1 with complexity 3. It carries two RVF documents, the question
    // text and "Because.".
    const auto item = [](TQuestionType type, const char* text) {
        TQuestionBuilder question(type);
        question.Section(1).Complexity(3).Text(Doc(QString::fromLatin1(text)), Doc(QStringLiteral("Because.")));
        return question;
    };
    // Answers are given as letter strings: B with two choices here, and AC with three below.
    TQuestionBuilder single = item(qtMultipleChoiceSingle, "Which gauge?");
    single.Choices({ Doc(QStringLiteral("left")), Doc(QStringLiteral("right")) }, QStringLiteral("B"))
        .Exhibit(QStringLiteral("Dial"), kExhibitGif, picture);
    TQuestionBuilder multiple = item(qtMultipleChoiceMultiple, "Which pumps?");
    multiple.Choices(
        { Doc(QStringLiteral("P1")), Doc(QStringLiteral("P2")), Doc(QStringLiteral("P3")) }, QStringLiteral("AC"));
    TQuestionBuilder blank = item(qtFillInTheBlank, "How many valves?");
    blank.Answers({ QStringLiteral("4"), QStringLiteral("four") });
    // All the object and place rectangles lie inside the 32 x 24 picture.
    TQuestionBuilder place = item(qtSelectAndPlace, "Put the gauges on their pipes");
    place.Picture(1, picture)
        .Object(0, { 2, 2, 10, 10 })
        .Object(1, { 12, 2, 20, 10 })
        .Place(0, { 2, 14, 10, 22 }, 0)
        .Place(1, { 12, 14, 20, 22 }, 1);
    TQuestionBuilder shoot = item(qtPointAndShoot, "Click the valve");
    shoot.Picture(1, picture).AnswerRect({ 8, 8, 20, 20 });
    TQuestionBuilder hot = item(qtHotArea, "Mark the outlets");
    hot.Picture(1, picture).HotArea({ 2, 2, 12, 12 }, true).HotArea({ 16, 12, 30, 22 }, false);
    // The two connector kinds, one not directional and one directional, let the two relationships
    // between the three boxes refer to each kind.
    TQuestionBuilder connect = item(qtDropAndConnect, "Join the plant");
    connect.ConnectorWindowCaption(QStringLiteral("Links"))
        .Connector(QStringLiteral("feeds"), ctNotDirectional)
        .Connector(QStringLiteral("drives"), ctDirectional)
        .Box(QStringLiteral("Pump"), { 5, 5 })
        .Box(QStringLiteral("Tank"), { 150, 5 })
        .Box(QStringLiteral("Motor"), { 5, 100 })
        .Relationship(0, 1, 0, true, { 80, 15 })
        .Relationship(2, 0, 1, true, { 20, 60 });
    // Nodes and items are added with and without their optional arguments, so each form of the
    // call appears in the seed.
    TQuestionBuilder tree = item(qtCreateTree, "Sort the tools");
    tree.Titles(QStringLiteral("Tools"), QStringLiteral("Shed"))
        .Node(QStringLiteral("Garden"))
        .Node(QStringLiteral("Borders"), 0)
        .Node(QStringLiteral("Kitchen"), -1, false)
        .Item(QStringLiteral("Rake"), 0)
        .Item(QStringLiteral("Shears"), 1)
        .Item(QStringLiteral("Spoon"));
    // Order {1, 0, 2} differs from the order the three items are listed in.
    TQuestionBuilder list = item(qtBuildListAndReorder, "Order the start-up");
    list.Titles(QStringLiteral("Steps"), QStringLiteral("Start-up"))
        .Item(QStringLiteral("Open"))
        .Item(QStringLiteral("Prime"))
        .Item(QStringLiteral("Start"))
        .Order({ 1, 0, 2 });
    // The names become part of the seed file names in EveryTypeLaunchReplySeeds.
    return {
        { QStringLiteral("multiple_choice_single"), single },
        { QStringLiteral("multiple_choice_multiple"), multiple },
        { QStringLiteral("fill_in_the_blank"), blank },
        { QStringLiteral("select_and_place"), place },
        { QStringLiteral("point_and_shoot"), shoot },
        { QStringLiteral("hot_area"), hot },
        { QStringLiteral("drop_and_connect"), connect },
        { QStringLiteral("create_a_tree"), tree },
        { QStringLiteral("build_list"), list },
    };
}

// Exams of every question type. The window shows the first item at once, so
// each type leads one standard exam; a testlet holds them all behind its
// overview.
TSeeds EveryTypeLaunchReplySeeds()
{
    const auto types = EveryQuestionType();
    const int32_t count = int32_t(types.size());
    TSeeds seeds;
    // Builds one standard exam per type, rotated so that type comes first. For example, with count
    // 9 and first 2, the items go in as 2, 3, ..., 8, 0, 1. The third argument to Question is the
    // type's index, not its position.
    for (int32_t first = 0; first < count; ++first) {
        TExamEntryBuilder entry;
        // The single section announces count items, matching the questions added below.
        entry.Title(QStringLiteral("Plant")).Settings(0).Section(1, QStringLiteral("Pumps"), count);
        TLaunchDataBuilder data(entry);
        data.Properties(TFilePropertiesBuilder().Exam(QStringLiteral("P-1"), QStringLiteral("Plant"))).List();
        for (int32_t i = 0; i < count; ++i) {
            const int32_t shown = (first + i) % count;
            data.Question(types[size_t(shown)].second, 0, shown);
        }
        // Each exam has its own GUID, 0x810 plus the index, so the seeds differ in more than item
        // order. A name reads like every_type_hot_area_first.
        seeds.emplace_back(QStringLiteral("every_type_") + types[size_t(first)].first + QStringLiteral("_first"),
            LaunchReply({ 0, Guid(0x810 + uint32_t(first)), data.Bytes(), {} }));
    }
    // A case-study exam that holds every type behind a single testlet overview.
    TExamEntryBuilder caseStudy;
    caseStudy.CaseStudy().Title(QStringLiteral("Plant")).Settings(0);
    TTestletBuilder testlet;
    testlet.Title(QStringLiteral("Pump station")).Overview(Doc(QStringLiteral("Pump station overview")));
    TLaunchDataBuilder data(caseStudy);
    data.Testlet(testlet, 20);
    for (int32_t i = 0; i < count; ++i)
        data.Question(types[size_t(i)].second, 0, i);
    // 0x820 lies just past 0x810 to 0x818, which the rotated exams take for nine types.
    seeds.emplace_back(QStringLiteral("every_type_in_a_testlet"), LaunchReply({ 0, Guid(0x820), data.Bytes(), {} }));
    return seeds;
}

TSeeds LaunchReplySeeds()
{
    TExamEntryBuilder standard;
    // Settings bit 7, a time limit of 30 and section 1 announcing the two questions added below.
    standard.Title(QStringLiteral("Geography")).Settings(1 << 7).TimeLimit(30).Section(1, QStringLiteral("Capitals"), 2);
    const QByteArray standardData
        = TLaunchDataBuilder(standard)
              .Description(Doc(QStringLiteral("Welcome")))
              .List()
              .Question(TQuestionBuilder(qtFillInTheBlank).Section(1).Text(Doc(QStringLiteral("Capital of France?")))
                            .Answers({ QStringLiteral("Paris") }), 0, 4)
              .Question(TQuestionBuilder(qtMultipleChoiceSingle).Section(1).Text(Doc(QStringLiteral("Pick")))
                            .Choices({ Doc(QStringLiteral("one")), Doc(QStringLiteral("two")) }, QStringLiteral("B")), 0, 5)
              .Bytes();
    TExamEntryBuilder caseStudy;
    caseStudy.CaseStudy().Title(QStringLiteral("Plant")).Settings(0);
    TTestletBuilder testlet;
    testlet.Title(QStringLiteral("Boiler")).Overview(Doc(QStringLiteral("Boiler overview")));
    // One question is added before List and one after, so the case-study data puts items on both
    // sides of the list.
    const QByteArray caseStudyData
        = TLaunchDataBuilder(caseStudy)
              .Testlet(testlet, 10)
              .Question(TQuestionBuilder(qtFillInTheBlank).Text(Doc(QStringLiteral("Pressure?")))
                            .Answers({ QStringLiteral("high") }))
              .List()
              .Question(TQuestionBuilder(qtFillInTheBlank).Text(Doc(QStringLiteral("Valve?")))
                            .Answers({ QStringLiteral("open") }))
              .Bytes();
    // A default entry with an empty list, which gives the no_items seed.
    const QByteArray emptyData = TLaunchDataBuilder(TExamEntryBuilder()).List().Bytes();
    const TSeeds tagged = TaggedBlockSeeds();
    // standard_with_blocks gets "all", the last tagged seed, and case_study gets "styles", the
    // first. refused uses code 4 with no exam data or blocks.
    TSeeds seeds = {
        { "standard", LaunchReply({ 0, Guid(0x800), standardData, {} }) },
        { "standard_with_blocks", LaunchReply({ 0, Guid(0x800), standardData, tagged.back().second }) },
        { "case_study", LaunchReply({ 0, Guid(0x801), caseStudyData, tagged.front().second }) },
        { "no_items", LaunchReply({ 0, Guid(0x802), emptyData, {} }) },
        { "refused", LaunchReply({ 4, Guid(0x803), {}, {} }) },
    };
    for (auto& seed : EveryTypeLaunchReplySeeds())
        seeds.push_back(std::move(seed));
    return seeds;
}

// The first byte chooses the reader: 0 the start of a launch reply, 1 the
// results reply, 3 the password reply.
TSeeds SmallReplySeeds()
{
    // Adds student 0x200, the one the password request below names.
    TTestServer server;
    server.Candidates().Add(Person<TCandidate>(0x200));
    TMemoryStream passwordRequest;
    WriteGUID(Guid(0x200), passwordRequest);
    WriteString(QStringLiteral("new"), passwordRequest);
    // Both lambdas share one server. Each sets its reply before asking, so every seed holds the
    // reply set for it, whatever was set earlier.
    const auto password = [&](int32_t status, const QString& message) {
        server.SetPasswordReply(status, message);
        return server.ReplyBody(TestServerRequest::SetCandidateNewPassword, passwordRequest.Bytes());
    };
    const auto results = [&](uint32_t code) {
        server.SetResultsCode(code);
        return server.ReplyBody(TestServerRequest::SendExamResults, QByteArray());
    };
    // The prefixed byte is the reader selector described above. Launch codes 0 and 131, results
    // codes 0 and 128, and password statuses 0 and 2 give one accepted and one refused form of
    // each reply.
    return {
        { "launch_started", QByteArray(1, '\0') + LaunchReply({ 0, Guid(0x900), {}, {} }) },
        { "launch_refused", QByteArray(1, '\0') + LaunchReply({ 131, Guid(0x901), {}, {} }) },
        { "results_taken", QByteArray(1, '\1') + results(0) },
        { "results_rejected", QByteArray(1, '\1') + results(128) },
        { "password_changed", QByteArray(1, '\3') + password(0, QStringLiteral("The password was changed.")) },
        { "password_refused", QByteArray(1, '\3') + password(2, QStringLiteral("Kennwort zu kurz \u2013 mindestens 4")) },
    };
}

} // namespace

// Passes a lambda that builds every corpus as a table of folder names and seed lists; ReplySeeds
// fills two folders.
int main(int argc, char** argv)
{
    return WriteSeedCorporaMain(argc, argv, [] {
        return TSeedCorpora {
            { QStringLiteral("packet"), PacketSeeds() },
            { QStringLiteral("exam_list_reply"), ReplySeeds() },
            { QStringLiteral("refresh_reply"), ReplySeeds() },
            { QStringLiteral("launch_tagged_blocks"), TaggedBlockSeeds() },
            { QStringLiteral("launch_reply"), LaunchReplySeeds() },
            { QStringLiteral("small_replies"), SmallReplySeeds() },
        };
    });
}
