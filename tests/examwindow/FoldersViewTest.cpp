#include "examwindow/CustomScoreReport.h"
#include "examwindow/FoldersView.h"
#include "foundation/QorExceptions.h"
#include "tests/support/Bytes.h"
#include "tests/support/ReportTemplateBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

void Load(TFolder& folder, const QByteArray& record)
{
    TMemoryStream stream(record);
    folder.ReadFromStream(stream);
}

// "name(items…)" for a folder, "name=content" for a file.
QString Describe(const TFolder& folder)
{
    QStringList items;
    for (int i = 0; i < folder.ItemCount(); ++i) {
        const TFileObject* item = folder.GetItem(i);
        if (auto* subfolder = dynamic_cast<const TFolder*>(item))
            items << Describe(*subfolder);
        else
            items << item->Name() + u'=' + QString::fromLatin1(static_cast<const TFile*>(item)->Data().Bytes());
    }
    return folder.Name() + u'(' + items.join(u',') + u')';
}

TFolderRecordBuilder Nested(int depth)
{
    TFolderRecordBuilder folder(QStringLiteral("d%1").arg(depth));
    if (depth > 0)
        folder.Folder(Nested(depth - 1));
    return folder;
}

} // namespace

TEST(FoldersView, ReadsTheTreeInStoredOrder)
{
    TFolder folder;
    Load(folder, TFolderRecordBuilder(QStringLiteral("rep"))
                     .File(QStringLiteral("index.htm"), "<h1>")
                     .UnknownEntry(7)
                     .Folder(TFolderRecordBuilder(QStringLiteral("css")).File(QStringLiteral("a.css"), "p"))
                     .Folder(TFolderRecordBuilder(QStringLiteral("empty")))
                     .File(QStringLiteral("logo.gif"), "GIF")
                     .Record());
    EXPECT_EQ(Describe(folder), QStringLiteral("rep(index.htm=<h1>,css(a.css=p),empty(),logo.gif=GIF)"));
}

TEST(FoldersView, DamagedRecordsRaiseTheFormatErrorAndLeaveAnEmptyTree)
{
    const QByteArray good = TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("a.htm"), "abc").Record();
    ASSERT_TRUE(good.startsWith(HexBytes("05 00 00 00 FF FF 72 65 70 01 00 00 00")));
    struct Row
    {
        const char* name;
        QByteArray record;
    };
    const Row rows[] = {
        { "CutShortInsideAFile", good.left(good.size() - 1) },
        { "CountCutShort", HexBytes("05 00 00 00 FF FF 72 65 70 01 00 00") },
        { "NegativeCount", TFolderRecordBuilder(QStringLiteral("rep")).Count(-1).Record() },
        { "CountBeyondTheBytes", TFolderRecordBuilder(QStringLiteral("rep")).UnknownEntry(9).Count(2).Record() },
        { "HugeCount", TFolderRecordBuilder(QStringLiteral("rep")).Count(0x7FFFFFFF).Record() },
        { "FileLengthBeyondTheBytes", HexBytes("05 00 00 00 FF FF 72 65 70 01 00 00 00 00 00 00 00 00 FF FF FF 7F") },
        { "NameLengthBeyondTheBytes", HexBytes("FF FF FF 7F FF FF 72 65 70") },
        { "NestedBeyondTheLimit", TFolderRecordBuilder(QStringLiteral("rep")).Folder(Nested(TFolder::kMaxDepth)).Record() },
    };
    for (const Row& row : rows) {
        TCustomScoreReport report;
        Load(report.Folder(), TFolderRecordBuilder(QStringLiteral("old")).File(QStringLiteral("x"), "y").Record());
        report.SetEnabled(true);
        TMemoryStream stream(row.record);
        try {
            report.LoadFromStream(stream);
            ADD_FAILURE() << row.name << ": no error";
        } catch (const EQorIncorrectFileFormat& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("INVALID_FILE_FORMAT")) << row.name;
        }
        EXPECT_EQ(Describe(report.Folder()), QStringLiteral("()")) << row.name;
        EXPECT_FALSE(report.Enabled()) << row.name;
    }
}

TEST(FoldersView, NestingUpToTheLimitReads)
{
    TFolder folder;
    Load(folder, TFolderRecordBuilder(QStringLiteral("rep")).Folder(Nested(TFolder::kMaxDepth - 1)).Record());
    int depth = 0;
    for (const TFolder* level = &folder; level->ItemCount() > 0; level = static_cast<const TFolder*>(level->GetItem(0)))
        ++depth;
    EXPECT_EQ(depth, TFolder::kMaxDepth);
}

TEST(FoldersView, IndexFileIsTheLastMatchInWalkOrderSpelledAsStored)
{
    const auto sub = [](const char* name, const char* file) {
        return TFolderRecordBuilder(QLatin1String(name)).File(QLatin1String(file), "x");
    };
    struct Row
    {
        const char* name;
        TFolderRecordBuilder tree;
        QString expected;
    };
    const Row rows[] = {
        { "RootFile", TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), "x"),
          QStringLiteral("rep/index.htm") },
        { "SubfolderFile", TFolderRecordBuilder(QStringLiteral("rep")).Folder(sub("en", "index.htm")),
          QStringLiteral("rep/en/index.htm") },
        { "RootThenSubfolder",
          TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), "x").Folder(sub("en", "index.htm")),
          QStringLiteral("rep/en/index.htm") },
        { "SubfolderThenRoot",
          TFolderRecordBuilder(QStringLiteral("rep")).Folder(sub("en", "index.htm")).File(QStringLiteral("index.htm"), "x"),
          QStringLiteral("rep/index.htm") },
        { "UpperCaseKeepsItsSpelling", TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("INDEX.HTM"), "x"),
          QStringLiteral("rep/INDEX.HTM") },
        { "HtmlOnly", TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.html"), "x"),
          QStringLiteral("rep/index.html") },
        { "HtmBeatsHtml",
          TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), "x").File(QStringLiteral("index.html"), "x"),
          QStringLiteral("rep/index.htm") },
        { "EmptyRootName", TFolderRecordBuilder().File(QStringLiteral("index.htm"), "x").Folder(sub("en", "a.htm")),
          QStringLiteral("index.htm") },
        { "None", TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("start.htm"), "x").Folder(sub("en", "index.css")),
          QString() },
    };
    for (const Row& row : rows) {
        TCustomScoreReport report;
        Load(report.Folder(), row.tree.Record());
        EXPECT_EQ(report.GetIndexFile(), row.expected) << row.name;
        EXPECT_EQ(report.IndexFile(), row.expected) << row.name;
    }
}
