/*
 * Checks how TFolder reads a folder record into a tree, and what a TCustomScoreReport keeps when
 * that read fails. Records are built with TFolderRecordBuilder and NestedFolderRecord, loaded
 * through Load or LoadFromStream, and compared as the text Describe makes of the tree. Items come
 * back in stored order with unknown entries dropped. A damaged record throws
 * EQorIncorrectFileFormat and leaves the report's tree empty and the report disabled. Folders
 * below TFolder::kMaxDepth are read past, but they make CheckSafeToSave throw until the tree is
 * read again; the last test checks which index file the report picks.
 */
#include "examwindow/CustomScoreReport.h"
#include "examwindow/FoldersView.h"
#include "foundation/QorExceptions.h"
#include "tests/support/Bytes.h"
#include "tests/support/ReportTemplateBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Wraps the bytes in a memory stream and reads the folder from it; an exception from
// ReadFromStream passes straight on to the test.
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
        // Every item that is not a folder is taken to be a TFile, and a subfolder recurses, so the
        // text nests like the tree, e.g. rep(a=x,css(b=y)); file contents are shown as Latin-1.
        if (auto* subfolder = dynamic_cast<const TFolder*>(item))
            items << Describe(*subfolder);
        else
            items << item->Name() + u'=' + QString::fromLatin1(static_cast<const TFile*>(item)->Data().Bytes());
    }
    // An empty folder gives name(), and an unnamed empty root gives just (), the form the
    // damaged-record test expects after a failed load.
    return folder.Name() + u'(' + items.join(u',') + u')';
}

// The depth of the chain of first items below the folder.
int ChainDepth(const TFolder& folder)
{
    int depth = 0;
    // Follows item 0 down and counts one step for each non-empty folder on the way, so an empty
    // folder gives 0; every first item met must be a folder, as in the nested records used here.
    for (const TFolder* level = &folder; level->ItemCount() > 0; level = static_cast<const TFolder*>(level->GetItem(0)))
        ++depth;
    return depth;
}

} // namespace

TEST(FoldersView, ReadsTheTreeInStoredOrder)
{
    TFolder folder;
    // The unknown entry is read past and leaves no item, while the empty folder stays in place as
    // empty().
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
    // A sound one-file record; the first row below is cut from it, and the hand-written rows start
    // with the same bytes.
    const QByteArray good = TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("a.htm"), "abc").Record();
    // Pins the leading bytes the builder writes, since CountCutShort and FileLengthBeyondTheBytes
    // are written out by hand from that layout; if the builder changes, this fails first instead
    // of those rows failing for the wrong reason.
    ASSERT_TRUE(good.startsWith(HexBytes("05 00 00 00 FF FF 72 65 70 01 00 00 00")));
    struct Row
    {
        const char* name;
        QByteArray record;
    };
    // Each row is damaged at a different point: a cut tail, a count that is cut short, negative,
    // larger than the bytes left or huge, a length reaching past the end, and the same faults
    // below kMaxDepth, where folders are read past instead of kept and must still be checked.
    const Row rows[] = {
        { "CutShortInsideAFile", good.left(good.size() - 1) },
        { "CountCutShort", HexBytes("05 00 00 00 FF FF 72 65 70 01 00 00") },
        { "NegativeCount", TFolderRecordBuilder(QStringLiteral("rep")).Count(-1).Record() },
        { "CountBeyondTheBytes", TFolderRecordBuilder(QStringLiteral("rep")).UnknownEntry(9).Count(2).Record() },
        { "HugeCount", TFolderRecordBuilder(QStringLiteral("rep")).Count(0x7FFFFFFF).Record() },
        { "FileLengthBeyondTheBytes", HexBytes("05 00 00 00 FF FF 72 65 70 01 00 00 00 00 00 00 00 00 FF FF FF 7F") },
        { "NameLengthBeyondTheBytes", HexBytes("FF FF FF 7F FF FF 72 65 70") },
        { "CutShortInsideFoldersTooDeepToKeep",
          TFolderRecordBuilder(QStringLiteral("rep")).Folder(NestedFolderRecord(TFolder::kMaxDepth + 1)).Record().chopped(1) },
        { "CountBeyondTheBytesInsideFoldersTooDeepToKeep",
          TFolderRecordBuilder(QStringLiteral("rep"))
              .Folder(NestedFolderRecord(TFolder::kMaxDepth + 1, TFolderRecordBuilder(QStringLiteral("d0")).Count(3).UnknownEntry(9)))
              .Record() },
        { "FileLengthBeyondTheBytesInsideFoldersTooDeepToKeep",
          TFolderRecordBuilder(QStringLiteral("rep"))
              .Folder(NestedFolderRecord(TFolder::kMaxDepth + 1))
              .Record()
              .chopped(4) + HexBytes("01 00 00 00 00 00 00 00 00 FF FF FF 7F") },
    };
    for (const Row& row : rows) {
        TCustomScoreReport report;
        // The report starts with an old tree and enabled, so the checks after the failed load show
        // that both were reset rather than left as they were.
        Load(report.Folder(), TFolderRecordBuilder(QStringLiteral("old")).File(QStringLiteral("x"), "y").Record());
        report.SetEnabled(true);
        TMemoryStream stream(row.record);
        // Reaching ADD_FAILURE means no exception was thrown; an exception of another type escapes
        // the loop and fails the whole test.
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

TEST(FoldersView, NestingUpToTheLimitReadsAndMayBeSaved)
{
    TFolder folder;
    // Exactly kMaxDepth levels below the root are kept whole, and such a tree passes the save
    // check.
    Load(folder, TFolderRecordBuilder(QStringLiteral("rep")).Folder(NestedFolderRecord(TFolder::kMaxDepth)).Record());
    EXPECT_EQ(ChainDepth(folder), TFolder::kMaxDepth);
    EXPECT_NO_THROW(folder.CheckSafeToSave());
}

// Folders too deep to keep are read past, so that whatever follows the
// record in the stream is still read in step; the tree keeps what lies
// within the limit and is refused only when it would be saved.
TEST(FoldersView, NestingBeyondTheLimitReadsPastTheDeepFoldersAndRefusesToSave)
{
    // Bytes placed after the record: the stream must stop at the record's end, so a reader that
    // went on into them is caught by the position check.
    const QByteArray trailer = HexBytes("5A 5A");
    struct Row
    {
        const char* name;
        QByteArray record;
        // How many items the root keeps: the deep chain counts as one beside any root files, so
        // the second row keeps index.htm, the chain and last.htm.
        int storedItems;
    };
    const Row rows[] = {
        { "OneLevelTooDeep",
          TFolderRecordBuilder(QStringLiteral("rep")).Folder(NestedFolderRecord(TFolder::kMaxDepth + 1)).Record(), 1 },
        { "DeepFoldersHoldingFilesAndUnknownEntries",
          TFolderRecordBuilder(QStringLiteral("rep"))
              .File(QStringLiteral("index.htm"), "x")
              .Folder(NestedFolderRecord(TFolder::kMaxDepth + 3,
                  TFolderRecordBuilder(QStringLiteral("d0"))
                      .File(QStringLiteral("deep.htm"), "deep")
                      .UnknownEntry(7)
                      .Folder(TFolderRecordBuilder(QStringLiteral("e")).File(QStringLiteral("e.css"), "e"))
                      .File(QStringLiteral("after.htm"), "after")))
              .File(QStringLiteral("last.htm"), "y")
              .Record(),
          3 },
        // Far deeper than any call stack would take.
        { "AHundredThousandLevels",
          TFolderRecordBuilder(QStringLiteral("rep")).Folder(NestedFolderRecord(100000)).Record(), 1 },
    };
    for (const Row& row : rows) {
        TCustomScoreReport report;
        report.SetEnabled(true);
        TMemoryStream stream(row.record + trailer);
        ASSERT_NO_THROW(report.LoadFromStream(stream)) << row.name;
        EXPECT_EQ(stream.Position(), row.record.size()) << row.name;
        EXPECT_TRUE(report.Enabled()) << row.name;
        const TFolder& folder = report.Folder();
        EXPECT_EQ(folder.Name(), QStringLiteral("rep")) << row.name;
        EXPECT_EQ(folder.ItemCount(), row.storedItems) << row.name;
        int depth = 0;
        const TFolder* level = &folder;
        // Walks down by the first subfolder at each level, since root files can come before it,
        // and stops at kMaxDepth so it never goes past the limit.
        for (; depth < TFolder::kMaxDepth; ++depth) {
            const TFolder* next = nullptr;
            for (int i = 0; i < level->ItemCount() && !next; ++i)
                next = dynamic_cast<const TFolder*>(level->GetItem(i));
            if (!next)
                break;
            level = next;
        }
        EXPECT_EQ(depth, TFolder::kMaxDepth) << row.name;
        // The folder at the limit is empty: everything below it, files and unknown entries alike,
        // was dropped.
        EXPECT_EQ(level->ItemCount(), 0) << row.name << ": the deeper folders are not kept";
        // Dropping those folders is remembered, so saving is refused even though the tree in
        // memory is within the limit.
        EXPECT_THROW(folder.CheckSafeToSave(), EQorIncorrectFileFormat) << row.name;
    }
}

TEST(FoldersView, ReadingAgainForgetsFoldersTooDeepToKeep)
{
    TFolder folder;
    // The first load drops deep folders; the second replaces the tree and must clear that mark as
    // well, or saving would stay refused after a sound record.
    Load(folder, TFolderRecordBuilder(QStringLiteral("rep")).Folder(NestedFolderRecord(TFolder::kMaxDepth + 1)).Record());
    ASSERT_THROW(folder.CheckSafeToSave(), EQorIncorrectFileFormat);
    Load(folder, TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), "x").Record());
    EXPECT_NO_THROW(folder.CheckSafeToSave());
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
    // RootThenSubfolder and SubfolderThenRoot show that the later match in walk order wins; case
    // is not matched exactly, but the stored spelling comes back; index.htm wins over an
    // index.html after it; an empty root name adds no leading part or slash; no match gives a null
    // string.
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
        // GetIndexFile and IndexFile must give the same path for each tree.
        EXPECT_EQ(report.GetIndexFile(), row.expected) << row.name;
        EXPECT_EQ(report.IndexFile(), row.expected) << row.name;
    }
}
