/*
 * Tests TCustomScoreReport: a folder record from TFolderRecordBuilder is loaded, filled from a
 * TQorHistoryItem by ProcessTemplateSaveToDisk, and written under a new folder in the temporary
 * directory. The fixture points TMPDIR at a fresh "temp" folder inside a directory of its own, so
 * Entries can list everything written, even beside temp. It restores the ANSI code page
 * afterwards. The tests cover the byte-exact output in each text encoding, which files get
 * placeholders filled in, the output folder's name, mode and removal, and unsafe trees refused
 * before any write.
 */
#include "examwindow/CustomLogo.h"
#include "examwindow/CustomScoreReport.h"
#include "examwindow/QorHistoryItem.h"
#include "foundation/QorExceptions.h"
#include "platform/AnsiCodePage.h"
#include "tests/support/Bytes.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/ReportTemplateBuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>

namespace {

// The section block repeats once per section, and only the IF_FAIL branch shows because the grade
// is false. The exam name is HTML-escaped, sections are numbered "1. " and "2. ", the score 625
// shows as 62.5%, and each line break becomes CR LF.
const QByteArray kWorkedTemplate = "<h1><%EXAM_NAME%></h1>\n"
                                   "<%SECTIONS_START%><p><%SECTION_NAME%>: <%SECTION_NAME_PERCENT_CORRECT%></p>\n"
                                   "<%SECTIONS_END%><%IF_PASS%>Passed<%END_IF_PASS%>"
                                   "<%IF_FAIL%>Failed <%YOU_SCORE%><%END_IF_FAIL%>\n";
const QString kWorkedResult = QStringLiteral("<h1>A&amp;B &lt;Net&gt;</h1>\r\n<p>1. Net: 50%</p>\r\n"
                                             "<p>2. OS: 0%</p>\r\nFailed 62.5%\r\n");

// Sets only the values the worked template reads. The OS section gets no percent, so it shows as
// 0%.
void FillWorkedRecord(TQorHistoryItem& record)
{
    record.SetExamName(QStringLiteral("A&B <Net>"));
    record.SetCandidateScore(625);
    record.SetGrade(false);
    TSectionHistoryItem& net = record.NewSectionHistoryItem();
    net.SetSectionTitle(QStringLiteral("Net"));
    net.SetQuestionCount(2);
    net.SetPercentCorrect(50);
    TSectionHistoryItem& os = record.NewSectionHistoryItem();
    os.SetSectionTitle(QStringLiteral("OS"));
}

// Writes the byte order mark for the chosen order, then two bytes per QChar in that order.
// Characters outside the BMP are already surrogate pairs in QString, so each half is written in
// turn.
QByteArray Utf16(const QString& text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    return bytes;
}

// Enables the report after loading, because a new report starts disabled, as Creation checks.
void Load(TCustomScoreReport& report, const QByteArray& record)
{
    TMemoryStream stream(record);
    report.LoadFromStream(stream);
    report.SetEnabled(true);
}

// The temporary folder is a fresh "temp" inside a folder of the test's own,
// so that anything written beside it shows too.
class CustomScoreReportOnDisk : public testing::Test
{
protected:
    // The temp folder is created before TMPDIR points at it, so the report's new folder can be
    // made there.
    CustomScoreReportOnDisk()
    {
        QDir(FRoot.path()).mkdir(QStringLiteral("temp"));
        FEnvironment.Set("TMPDIR", TempPath());
    }

    // Some tests call SetAnsiCodePage, so the destructor restores the page captured in FCodePage
    // when the fixture was built.
    ~CustomScoreReportOnDisk() override { SetAnsiCodePage(FCodePage); }

    QString TempPath() const { return FRoot.filePath(QStringLiteral("temp")); }

    // Every path below the test's folder, relative to it.
    QStringList Entries() const
    {
        QStringList entries;
        // Hidden and system entries are listed so nothing written into the test folder escapes the
        // check. Sorting makes comparisons independent of iteration order.
        QDirIterator it(FRoot.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << QDir(FRoot.path()).relativeFilePath(it.next());
        entries.sort();
        return entries;
    }

    static QByteArray FileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Processes a template of one file and returns the file's processed bytes.
    QByteArray ProcessOneFile(const QString& name, const QByteArray& content)
    {
        TCustomScoreReport report;
        Load(report, TFolderRecordBuilder(QStringLiteral("rep")).File(name, content).Record());
        report.SetHistoryItemLink(&FRecord);
        report.ProcessTemplateSaveToDisk();
        return FileBytes(report.ProcessedTemplateDirectory() + QStringLiteral("/rep/") + name);
    }

    QTemporaryDir FRoot;
    TEnvironmentScope FEnvironment;
    TQorHistoryItem FRecord;
    const QString FCodePage = AnsiCodePage();
};

} // namespace

TEST(CustomScoreReport, Creation)
{
    TCustomScoreReport report;
    EXPECT_FALSE(report.Enabled());
    EXPECT_EQ(report.GroupName(), QStringLiteral("(none)"));
    EXPECT_EQ(report.CustomLogoLink(), nullptr);
    EXPECT_EQ(report.HistoryItemLink(), nullptr);
    EXPECT_EQ(report.ProcessedTemplateDirectory(), QString());
    EXPECT_EQ(report.Folder().ItemCount(), 0);
    EXPECT_EQ(report.IndexFile(), QString());
}

// Runs the same template in five encodings: ANSI with LF, ANSI with lone CR, UTF-8 with a mark,
// and UTF-16 in both byte orders. The output keeps the input's encoding and mark, and lone CRs
// also become CR LF.
TEST_F(CustomScoreReportOnDisk, WorkedExampleByteForByteInEachEncoding)
{
    FillWorkedRecord(FRecord);
    struct Row
    {
        const char* name;
        QByteArray content;
        QByteArray expected;
    };
    const QString source = QString::fromLatin1(kWorkedTemplate);
    const Row rows[] = {
        { "AnsiWithLineFeeds", kWorkedTemplate, kWorkedResult.toLatin1() },
        { "AnsiWithCarriageReturns", QByteArray(kWorkedTemplate).replace('\n', '\r'), kWorkedResult.toLatin1() },
        { "Utf8WithMark", "\xEF\xBB\xBF" + kWorkedTemplate, "\xEF\xBB\xBF" + kWorkedResult.toUtf8() },
        { "Utf16LEWithMark", Utf16(source, true), Utf16(kWorkedResult, true) },
        { "Utf16BEWithMark", Utf16(source, false), Utf16(kWorkedResult, false) },
    };
    for (const Row& row : rows)
        EXPECT_EQ(ProcessOneFile(QStringLiteral("index.htm"), row.content), row.expected) << row.name;
}

// Without a mark, UTF-8 Cyrillic text must come back unchanged whether the ANSI code page is
// CP1252 or CP1251.
TEST_F(CustomScoreReportOnDisk, Utf8WithoutMarkSurvivesEitherCodePage)
{
    const QByteArray cyrillic
        = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ\r\nабвгдеёжзийклмнопрстуфхцчшщъыьэюя\r\n"
                         "Съешь же ещё этих мягких французских булок, да выпей чаю.\r\n").toUtf8();
    for (const char* codePage : { "CP1252", "CP1251" }) {
        SetAnsiCodePage(QLatin1String(codePage));
        EXPECT_EQ(ProcessOneFile(QStringLiteral("index.htm"), cyrillic), cyrillic) << codePage;
    }
}

// With CP1252 and no mark, HTML pages, matched case-insensitively, write characters the code page
// lacks as decimal character references. é stays a single CP1252 byte, and the emoji becomes one
// reference for code point 128512, not two surrogates. CSS files get one "?" per missing character
// instead. A file with a UTF-8 mark keeps the name in UTF-8.
TEST_F(CustomScoreReportOnDisk, PagesWithoutMarkGiveWhatTheirCodePageLacksAsReferences)
{
    SetAnsiCodePage(QStringLiteral("CP1252"));
    FRecord.SetCandidateName(QStringLiteral("Иван é \U0001F600"));
    struct Row
    {
        const char* name;
        QByteArray content;
        QByteArray expected;
    };
    const QByteArray page = "&#1048;&#1074;&#1072;&#1085; \xE9 &#128512;\r\n";
    const Row rows[] = {
        { "index.htm", "<%CANDIDATE_NAME%>", page },
        { "page.HTML", "<%CANDIDATE_NAME%>", page },
        { "style.css", "<%CANDIDATE_NAME%>", "???? \xE9 ?\r\n" },
        { "marked.htm", "\xEF\xBB\xBF<%CANDIDATE_NAME%>", "\xEF\xBB\xBF" + FRecord.CandidateName().toUtf8() + "\r\n" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(ProcessOneFile(QLatin1String(row.name), row.content), row.expected) << row.name;
}

// FileNeedProcess accepts .htm, .html and .css in any case, including a name that is only ".htm".
// It rejects a bare "htm", a trailing ".bak" and other extensions. In processed files GROUP
// becomes "(none)", and both the LF and the final lone CR become CR LF, while the NUL and 0xFF
// bytes pass through. Other files are copied byte for byte.
TEST_F(CustomScoreReportOnDisk, OnlyHtmlAndCssFilesAreFilledIn)
{
    const QByteArray content("<%GROUP%>\n\x00\xFF\r", 13);
    struct Row
    {
        const char* name;
        bool processed;
    };
    const Row rows[] = {
        { "a.HTM", true }, { "a.Css", true }, { "b.html", true }, { ".htm", true },
        { "x.html.bak", false }, { "noext", false }, { "logo.gif", false }, { "htm", false },
    };
    for (const Row& row : rows) {
        const QString name = QLatin1String(row.name);
        EXPECT_EQ(TCustomScoreReport::FileNeedProcess(name), row.processed) << row.name;
        const QByteArray written = ProcessOneFile(name, content);
        if (row.processed)
            EXPECT_EQ(written, QByteArray("(none)\r\n\x00\xFF\r\n", 12)) << row.name;
        else
            EXPECT_EQ(written, content) << row.name;
    }
}

// The output folder is a braced uppercase GUID directly inside TMPDIR with mode 0700. The whole
// tree is written, even the empty folder, and the group name is HTML-escaped. IndexFile points at
// the root's index.htm, and HistoryItemLink is cleared after processing.
TEST_F(CustomScoreReportOnDisk, WritesTheTreeIntoANewPrivateFolder)
{
    TCustomScoreReport report;
    Load(report, TFolderRecordBuilder(QStringLiteral("rep"))
                     .File(QStringLiteral("index.htm"), "<%GROUP%>")
                     .Folder(TFolderRecordBuilder(QStringLiteral("css")).File(QStringLiteral("a.css"), "x"))
                     .Folder(TFolderRecordBuilder(QStringLiteral("empty")))
                     .Record());
    report.SetGroupName(QStringLiteral("Group <1>"));
    report.SetHistoryItemLink(&FRecord);
    report.ProcessTemplateSaveToDisk();

    const QString folder = report.ProcessedTemplateDirectory();
    const QString guid = QDir(folder).dirName();
    EXPECT_EQ(folder, TempPath() + u'/' + guid);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-([0-9A-F]{4}-){3}[0-9A-F]{12}\\}$")).match(guid).hasMatch())
        << guid.toStdString();
    // stat is used because the check concerns the folder's permission bits, which QFileInfo
    // reports differently.
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    const QString base = QStringLiteral("temp/") + guid;
    EXPECT_EQ(Entries(), QStringList({ QStringLiteral("temp"), base, base + QStringLiteral("/rep"),
                                       base + QStringLiteral("/rep/css"), base + QStringLiteral("/rep/css/a.css"),
                                       base + QStringLiteral("/rep/empty"), base + QStringLiteral("/rep/index.htm") }));
    EXPECT_EQ(FileBytes(folder + QStringLiteral("/rep/index.htm")), QByteArray("Group &lt;1&gt;\r\n"));
    EXPECT_EQ(report.IndexFile(), folder + QStringLiteral("/rep/index.htm"));
    EXPECT_EQ(report.HistoryItemLink(), nullptr);
}

// With an empty root name the files go straight into the GUID folder, and a file not ending in a
// line break gains CR LF.
TEST_F(CustomScoreReportOnDisk, EmptyRootNameWritesIntoTheNewFolder)
{
    TCustomScoreReport report;
    Load(report, TFolderRecordBuilder().File(QStringLiteral("index.htm"), "x").Record());
    report.ProcessTemplateSaveToDisk();
    const QString folder = report.ProcessedTemplateDirectory();
    EXPECT_EQ(FileBytes(folder + QStringLiteral("/index.htm")), QByteArray("x\r\n"));
    EXPECT_EQ(report.IndexFile(), folder + QStringLiteral("/index.htm"));
}

// A second run makes a new GUID folder and deletes the first. Destroying the report deletes the
// last one, leaving only temp.
TEST_F(CustomScoreReportOnDisk, EachProcessingDeletesTheFolderBeforeAndTheHolderTheLast)
{
    auto report = std::make_unique<TCustomScoreReport>();
    Load(*report, TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), "x").Record());
    report->ProcessTemplateSaveToDisk();
    const QString first = report->ProcessedTemplateDirectory();
    ASSERT_TRUE(QFileInfo::exists(first));
    report->ProcessTemplateSaveToDisk();
    const QString second = report->ProcessedTemplateDirectory();
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second + QStringLiteral("/rep/index.htm")));
    report.reset();
    EXPECT_EQ(Entries(), QStringList({ QStringLiteral("temp") }));
}

// Nesting exactly kMaxDepth folders below the root is accepted. The path is built from
// d(kMaxDepth-1) down to d0, and IndexFile finds the deepest index.htm when the root has none.
TEST_F(CustomScoreReportOnDisk, NestingUpToTheLimitIsWritten)
{
    TCustomScoreReport report;
    Load(report, TFolderRecordBuilder(QStringLiteral("rep"))
                     .Folder(NestedFolderRecord(TFolder::kMaxDepth,
                         TFolderRecordBuilder(QStringLiteral("d0")).File(QStringLiteral("index.htm"), "<%GROUP%>")))
                     .Record());
    report.ProcessTemplateSaveToDisk();
    QString path = report.ProcessedTemplateDirectory() + QStringLiteral("/rep");
    for (int level = TFolder::kMaxDepth - 1; level >= 0; --level)
        path += QStringLiteral("/d%1").arg(level);
    path += QStringLiteral("/index.htm");
    EXPECT_EQ(FileBytes(path), QByteArray("(none)\r\n"));
    EXPECT_EQ(report.IndexFile(), path);
}

// Every row must raise EQorIncorrectFileFormat before anything is written: no output folder is
// recorded, the link is cleared and only temp exists. Refused names include "." and "..", even
// with blanks or a tab, any slash or backslash, an absolute root, empty or blank file names, NUL,
// and nesting one past kMaxDepth. An empty root name is still allowed, as the earlier test shows.
TEST_F(CustomScoreReportOnDisk, UnsafeTreesAreRefusedBeforeAnythingIsWritten)
{
    const auto file = [](const QString& name) {
        return TFolderRecordBuilder(QStringLiteral("rep")).File(name, "x");
    };
    const auto folder = [](const QString& name) {
        return TFolderRecordBuilder(QStringLiteral("rep")).Folder(TFolderRecordBuilder(name).File(QStringLiteral("a"), "x"));
    };
    struct Row
    {
        const char* name;
        TFolderRecordBuilder tree;
    };
    const Row rows[] = {
        { "RootParent", TFolderRecordBuilder(QStringLiteral("..")).File(QStringLiteral("a.htm"), "x") },
        { "RootParentWithBlanks", TFolderRecordBuilder(QStringLiteral(" .. ")).File(QStringLiteral("a.htm"), "x") },
        { "RootCurrent", TFolderRecordBuilder(QStringLiteral(".")).File(QStringLiteral("a.htm"), "x") },
        { "RootWithSlash", TFolderRecordBuilder(QStringLiteral("../x")).File(QStringLiteral("a.htm"), "x") },
        { "RootWithBackslash", TFolderRecordBuilder(QStringLiteral("..\\x")).File(QStringLiteral("a.htm"), "x") },
        { "AbsoluteRoot", TFolderRecordBuilder(QStringLiteral("/tmp")).File(QStringLiteral("a.htm"), "x") },
        { "EmptyFileName", file(QString()) },
        { "BlankFileName", file(QStringLiteral("  ")) },
        { "ParentFileName", file(QStringLiteral("..")) },
        { "FileNameClimbing", file(QStringLiteral("../../evil.htm")) },
        { "FileNameWithBackslash", file(QStringLiteral("a\\b.htm")) },
        { "FileNameWithNul", file(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) },
        { "EmptyFolderName", folder(QString()) },
        { "CurrentFolderName", folder(QStringLiteral(".")) },
        { "ParentFolderName", folder(QStringLiteral("..")) },
        { "ParentFolderNameWithTab", folder(QStringLiteral("..\t")) },
        { "NestedBeyondTheLimit",
          TFolderRecordBuilder(QStringLiteral("rep"))
              .File(QStringLiteral("index.htm"), "x")
              .Folder(NestedFolderRecord(TFolder::kMaxDepth + 1)) },
    };
    for (const Row& row : rows) {
        TCustomScoreReport report;
        Load(report, row.tree.Record());
        report.SetHistoryItemLink(&FRecord);
        EXPECT_THROW(report.ProcessTemplateSaveToDisk(), EQorIncorrectFileFormat) << row.name;
        EXPECT_EQ(report.ProcessedTemplateDirectory(), QString()) << row.name;
        EXPECT_EQ(report.HistoryItemLink(), nullptr) << row.name;
        EXPECT_EQ(Entries(), QStringList({ QStringLiteral("temp") })) << row.name;
    }
}

// The logo picture is written into the GUID folder beside "rep", not inside it, and the tag uses
// its absolute path. Destroying the report removes the picture along with the rest.
TEST_F(CustomScoreReportOnDisk, TheLogoGoesIntoTheNewFolder)
{
    TCustomLogo logo;
    TMemoryStream block(TLogoBlockBuilder().Picture(QStringLiteral("TPngImage"), PictureFile("png", 80, 60)).Record());
    logo.LoadFromStream(block);
    auto report = std::make_unique<TCustomScoreReport>();
    Load(*report, TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), "<%CUSTOM_LOGO%>").Record());
    report->SetCustomLogoLink(&logo);
    report->ProcessTemplateSaveToDisk();

    const QString folder = report->ProcessedTemplateDirectory();
    const QString picture = folder + QStringLiteral("/custom_logo.png");
    EXPECT_EQ(FileBytes(folder + QStringLiteral("/rep/index.htm")),
              QStringLiteral("<center><img width=\"80\" height=\"60\" src=\"%1\"></center>\r\n").arg(picture).toUtf8());
    EXPECT_EQ(FileBytes(picture), logo.ImageData()->Data);
    report.reset();
    EXPECT_EQ(Entries(), QStringList({ QStringLiteral("temp") }));
}
