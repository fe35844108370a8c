// Writes the seed corpora of the network fuzz targets from the test server
// and the packet writer: qor_netclient_fuzz_seeds CORPUS_DIR (the folders
// packet, exam_list_reply, refresh_reply and launch_tagged_blocks below it).

#include "platform/ComputerName.h"
#include "tests/support/ReportTemplateBuilder.h"
#include "tests/support/SeedFiles.h"
#include "tests/support/StyleBlockBuilder.h"
#include "tools/testserver/TestServer.h"


#include <tuple>
#include <utility>
#include <vector>

namespace {


TGUID Guid(uint32_t first)
{
    TGUID guid;
    guid.D1 = first;
    return guid;
}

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
    for (const auto& [guid, name] : { std::pair(0x100u, "Morning"), std::pair(0x101u, "Evening") }) {
        auto group = Person<TGroup>(guid);
        group->SetName(QString::fromUtf8(name));
        group->SetDescription(QStringLiteral("Room 4"));
        server.Groups().Add(std::move(group));
    }
    for (const auto& [guid, name, password] : { std::tuple(0x200u, "Alice", "alice"), std::tuple(0x201u, "Bj\u00F6rn", ""),
                                                std::tuple(0x202u, "Dan", "") }) {
        auto candidate = Person<TCandidate>(guid);
        candidate->SetName(QString::fromUtf8(name));
        candidate->SetPassword(QString::fromUtf8(password));
        candidate->SetDisabled(guid == 0x202u);
        server.Candidates().Add(std::move(candidate));
    }
    for (const auto& [guid, candidate, group] : { std::tuple(0x300u, 0x200u, 0x100u), std::tuple(0x301u, 0x201u, 0x101u) }) {
        auto relation = Person<TCGRelation>(guid);
        relation->SetCandGUID(Guid(candidate));
        relation->SetGroupGUID(Guid(group));
        server.Relations().Add(std::move(relation));
    }
    auto teacher = Person<TTeacher>(0x400);
    teacher->SetTeacherName(QStringLiteral("Mr Grey"));
    teacher->SetPassword(QStringLiteral("grey"));
    server.Teachers().Add(std::move(teacher));
    auto own = Person<TTeacher>(0x401);
    own->SetTeacherName(QString::fromUtf16(kServerTeacherName));
    own->SetTeacherPassword(TeacherOldFormatPasswordHash(QStringLiteral("admin")));
    server.Teachers().Add(std::move(own));

    server.Exams().push_back({ QStringLiteral("Networks"), Guid(0x500), false, 0, {} });
    server.Exams().push_back({ QStringLiteral("Databases"), Guid(0x501), true, 1, {} });
    server.Exams().push_back({ QStringLiteral("\u0421\u0435\u0442\u0438"), Guid(0x502), false, 2, { Guid(0x101) } });
    server.SetScoreMode(0);
    server.SetAllowAddCandidates(true);
    server.SetLogo({ true, QStringLiteral("College"), QStringLiteral("C:\\logo.gif"), QStringLiteral("TGIFImage"),
                     QByteArrayLiteral("GIF89a\x01\x00\x01\x00") });
}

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

TSeeds PacketSeeds()
{
    SetComputerNameSource([] { return QStringLiteral("SERVER"); });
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
    TFontInfo font;
    font.FontName = QStringLiteral("Courier New");
    font.Bold = true;
    TParaInfo paragraph;
    const QByteArray styles = TaggedSizedBlock(QStringLiteral("STYLES"), StyleBlock({ font }, { paragraph }));
    const QByteArray report = TaggedRecord(QStringLiteral("CUSTOM_REPORT"),
        TFolderRecordBuilder(QStringLiteral("report"))
            .File(QStringLiteral("index.htm"), "<h1><%EXAM_NAME%></h1>")
            .Folder(TFolderRecordBuilder(QStringLiteral("css")).File(QStringLiteral("a.css"), "p { }"))
            .Record());
    const QByteArray unknown = TaggedSizedBlock(QStringLiteral("LOGO"), QByteArray("\x01\x02\x03", 3));
    return {
        { "styles", styles },
        { "custom_report", report },
        { "unknown_then_styles", unknown + styles },
        { "all", styles + report + unknown + styles },
    };
}

} // namespace

int main(int argc, char** argv)
{
    return WriteSeedCorporaMain(argc, argv, [] {
        return TSeedCorpora {
            { QStringLiteral("packet"), PacketSeeds() },
            { QStringLiteral("exam_list_reply"), ReplySeeds() },
            { QStringLiteral("refresh_reply"), ReplySeeds() },
            { QStringLiteral("launch_tagged_blocks"), TaggedBlockSeeds() },
        };
    });
}
