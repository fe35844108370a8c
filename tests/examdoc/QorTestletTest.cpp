#include "examdoc/QorCaseStudyPageDataUnit.h"
#include "examdoc/QorQuestionSet.h"
#include "examdoc/QorTestlet.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/RVFFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// As the exam window reads a block: the set type byte chooses the class.
std::unique_ptr<TQorQuestionSet> ReadSet(TStream& stream)
{
    std::unique_ptr<TQorQuestionSet> set = CreateQuestionSet(ReadByte(stream));
    set->ReadFromStream(stream);
    return set;
}

std::unique_ptr<TQorTestlet> ReadTestlet(const QByteArray& record, int64_t* end = nullptr)
{
    TMemoryStream stream(record);
    std::unique_ptr<TQorQuestionSet> set = ReadSet(stream);
    if (end)
        *end = stream.Position();
    auto* testlet = dynamic_cast<TQorTestlet*>(set.get());
    if (!testlet)
        throw std::logic_error("not a testlet");
    set.release();
    return std::unique_ptr<TQorTestlet>(testlet);
}

// Where PassHeaderReading of a new object of the record's class ends.
int64_t SkipSet(const QByteArray& record)
{
    TMemoryStream stream(record);
    CreateQuestionSet(ReadByte(stream))->PassHeaderReading(stream);
    return stream.Position();
}

QByteArray Write(TQorQuestionSet& set)
{
    TMemoryStream stream;
    set.WriteToStream(stream);
    return stream.Bytes();
}

QByteArray Text(const TMemoryStream& stream)
{
    return stream.Bytes();
}

// The tree as "caption(text)[children]" for comparing shapes.
QString Shape(const TCaseStudyPageData& page)
{
    QString shape = page.Caption();
    if (page.PageCount() == 0)
        return shape + QLatin1Char('(') + QString::fromLatin1(page.PageTextStream().Bytes()) + QLatin1Char(')');
    shape += QLatin1Char('[');
    for (int i = 0; i < page.PageCount(); ++i)
        shape += (i ? QStringLiteral(",") : QString()) + Shape(page.GetPage(i));
    return shape + QLatin1Char(']');
}

// A chain of pages, each the only child of the one before, the last a text page.
TPageSpec Chain(int depth)
{
    TPageSpec page { QStringLiteral("leaf"), "t", {} };
    for (int i = 1; i < depth; ++i)
        page = TPageSpec { QStringLiteral("p"), {}, { page } };
    return page;
}

// The same chain written by hand, so that depths no writer would produce
// cost no recursion on the way in.
QByteArray ChainRecord(int depth)
{
    TRecordBytes record;
    for (int i = 1; i < depth; ++i)
        record.EncodedStr(QStringLiteral("p")).Int(1);
    record.EncodedStr(QStringLiteral("leaf")).Int(0).EncodedBlock("t");
    return record;
}

class Testlets : public testing::Test
{
protected:
    TClientStoreFixture FStore;
};

} // namespace

TEST_F(Testlets, NewObjects)
{
    TQorQuestionSet set;
    EXPECT_EQ(set.GetQuestionSetType(), qstQuestionSet);
    EXPECT_EQ(set.TimeLimit(), 20);

    TQorTestlet testlet;
    EXPECT_EQ(testlet.GetQuestionSetType(), qstTestlet);
    EXPECT_EQ(testlet.TimeLimit(), 20);
    EXPECT_EQ(testlet.Title(), QStringLiteral("Case Study"));
    EXPECT_EQ(testlet.ExhibitCount(), 0);
    EXPECT_EQ(testlet.PageCount(), 0);
    EXPECT_EQ(testlet.ActivePageIndex(), 0);
    EXPECT_EQ(testlet.OverviewTextStream().Size(), 0);
    EXPECT_EQ(testlet.ExhibitDataStream().Size(), 0);

    TCaseStudyPageData page;
    EXPECT_TRUE(page.Caption().isEmpty());
    EXPECT_EQ(page.PageCount(), 0);
    EXPECT_EQ(page.SelectedPageIndex(), 0);
}

TEST_F(Testlets, PlainSetIsItsTimeLimitAlone)
{
    TQorQuestionSet set;
    set.SetTimeLimit(45);
    const QByteArray record = Write(set);
    EXPECT_EQ(record, HexBytes("00 2D 00 00 00"));

    TMemoryStream stream(record);
    const std::unique_ptr<TQorQuestionSet> read = ReadSet(stream);
    EXPECT_EQ(read->GetQuestionSetType(), qstQuestionSet);
    EXPECT_EQ(read->TimeLimit(), 45);
    EXPECT_EQ(stream.Position(), 5);
    EXPECT_EQ(SkipSet(record), 5);
}

TEST_F(Testlets, HandWrittenTestletRecord)
{
    const QByteArray record = HexBytes("01"                      // testlet
                                       "1E 00 00 00"             // 30 minutes
                                       "04 00 00 00 FF FF 41 43" // title "AB", scrambled
                                       "00 00 00 00"             // no exhibits
                                       "00 00 00 00"             // the exhibits block all the same
                                       "02 00 00 00 78 78"       // overview "xy", scrambled
                                       "01 00 00 00"             // one page
                                       "03 00 00 00 FF FF 50"    // caption "P"
                                       "00 00 00 00"             // no children
                                       "00 00 00 00");           // so a text, empty

    int64_t end = 0;
    const std::unique_ptr<TQorTestlet> testlet = ReadTestlet(record, &end);
    EXPECT_EQ(end, record.size());
    EXPECT_EQ(testlet->TimeLimit(), 30);
    EXPECT_EQ(testlet->Title(), QStringLiteral("AB"));
    EXPECT_EQ(testlet->ExhibitCount(), 0);
    EXPECT_TRUE(testlet->GetExhibits().empty());
    EXPECT_EQ(Text(testlet->OverviewTextStream()), QByteArray("xy"));
    ASSERT_EQ(testlet->PageCount(), 1);
    EXPECT_EQ(testlet->GetPageData(0).Caption(), QStringLiteral("P"));
    EXPECT_EQ(testlet->GetPageData(0).PageCount(), 0);
    EXPECT_EQ(testlet->GetPageData(0).PageTextStream().Size(), 0);
    EXPECT_EQ(SkipSet(record), record.size());

    const QByteArray written
        = TTestletBuilder().TimeLimit(30).Title("AB").Overview("xy").Page({ "P", {}, {} }).Record();
    EXPECT_EQ(written, record);
}

TEST_F(Testlets, HandWrittenExhibitBlock)
{
    const QByteArray record = TTestletBuilder().Title({}).Exhibit("E", 0, "G").Record();
    // Count 1, then the record {string "E", kind 0, block "G"} scrambled as a whole.
    EXPECT_EQ(record.mid(9), HexBytes("01 00 00 00"
                                      "0D 00 00 00 03 01 02 03 FB FA 43 07 09 09 0A 0B 4B"
                                      "00 00 00 00"
                                      "00 00 00 00"));
    const std::unique_ptr<TQorTestlet> testlet = ReadTestlet(record);
    EXPECT_EQ(testlet->GetExhibits(), (std::vector<TExhibitRecord> { { "E", 0, "G" } }));
}

TEST_F(Testlets, HandWrittenPageTree)
{
    const QByteArray record = HexBytes("03 00 00 00 FF FF 52" // "R"
                                       "02 00 00 00"          // two children
                                       "03 00 00 00 FF FF 61" // "a"
                                       "00 00 00 00"
                                       "01 00 00 00 74" // text "t", scrambled with 0
                                       "03 00 00 00 FF FF 62" // "b"
                                       "00 00 00 00"
                                       "00 00 00 00");
    TMemoryStream stream(record);
    TCaseStudyPageData page;
    page.ReadFromStream(stream);
    EXPECT_EQ(stream.Position(), record.size());
    EXPECT_EQ(Shape(page), QStringLiteral("R[a(t),b()]"));
    EXPECT_EQ(PageRecord({ "R", {}, { { "a", "t", {} }, { "b", {}, {} } } }), record);
}

TEST_F(Testlets, ThreeLevelTreeReadsInRecordOrderAndSkipsToTheSameEnd)
{
    const TPageSpec tree { "root", {}, { { "first", {}, { { "inner", "i", {} } } }, { "second", "s", {} } } };
    const QByteArray record = PageRecord(tree) + "tail";

    TMemoryStream read(record);
    TCaseStudyPageData page;
    page.ReadFromStream(read);
    EXPECT_EQ(Shape(page), QStringLiteral("root[first[inner(i)],second(s)]"));

    TMemoryStream skipped(record);
    TCaseStudyPageData::PastCaseItem(skipped);
    EXPECT_EQ(skipped.Position(), read.Position());
    EXPECT_EQ(read.Position(), record.size() - 4);
}

TEST_F(Testlets, RoundTripThroughTheWriter)
{
    const QByteArray gif = PictureBytes(TPictureFormat::Gif);
    const TTestletBuilder builder = TTestletBuilder()
                                        .TimeLimit(90)
                                        .Title(QStringLiteral("Fallstudie Größe"))
                                        .Exhibit("One", 0, gif)
                                        .Exhibit("Two", 1, "\xFF\xD8")
                                        .Overview(TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Overview" }))
                                        .Page({ "Background", TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Text" }), {} })
                                        .Page({ "Details", {}, { { "A", "a", {} }, { "B", "b", {} } } });
    const QByteArray record = builder.Record();
    int64_t end = 0;
    const std::unique_ptr<TQorTestlet> testlet = ReadTestlet(record, &end);
    EXPECT_EQ(end, record.size());
    EXPECT_EQ(SkipSet(record), record.size());
    EXPECT_EQ(testlet->TimeLimit(), 90);
    EXPECT_EQ(testlet->Title(), QStringLiteral("Fallstudie Größe"));
    EXPECT_EQ(testlet->ExhibitCount(), 2);
    EXPECT_EQ(testlet->GetExhibits(),
              (std::vector<TExhibitRecord> { { "One", 0, gif }, { "Two", 1, "\xFF\xD8" } }));
    EXPECT_EQ(testlet->PageCount(), 2);
    EXPECT_EQ(Shape(testlet->GetPageData(1)), QStringLiteral("Details[A(a),B(b)]"));
    EXPECT_EQ(Write(*testlet), record);
}

TEST_F(Testlets, ReadingAppendsPagesAndKeepsStreamsOfEmptyBlocks)
{
    const QByteArray first = TTestletBuilder().Overview("first").Page({ "1", {}, {} }).Record();
    const QByteArray second = TTestletBuilder().Page({ "2", {}, {} }).Record();
    TQorTestlet testlet;
    for (const QByteArray& record : { first, second }) {
        TMemoryStream stream(record);
        SkipByte(stream);
        testlet.ReadFromStream(stream);
    }
    EXPECT_EQ(testlet.PageCount(), 2);
    EXPECT_EQ(Text(testlet.OverviewTextStream()), QByteArray("first"));

    testlet.SetActivePageIndex(1);
    testlet.ClearPages();
    EXPECT_EQ(testlet.PageCount(), 0);
    EXPECT_EQ(testlet.ActivePageIndex(), 0);
}

TEST_F(Testlets, SetTypes)
{
    EXPECT_EQ(CreateQuestionSet(0)->GetQuestionSetType(), qstQuestionSet);
    EXPECT_EQ(CreateQuestionSet(1)->GetQuestionSetType(), qstTestlet);
    for (const int code : { 2, 0x80, 0xFF })
        EXPECT_THROW(CreateQuestionSet(uint8_t(code)), EQorIncorrectFileFormat) << code;
}

TEST_F(Testlets, IndexesOutsideTheListsAreRangeErrors)
{
    const std::unique_ptr<TQorTestlet> testlet = TTestletBuilder().Page({ "R", {}, { { "a", {}, {} } } }).Build();
    EXPECT_THROW(testlet->GetPageData(1), ERangeError);
    EXPECT_THROW(testlet->GetPageData(-1), ERangeError);
    EXPECT_THROW(testlet->GetPageData(0).GetPage(1), ERangeError);
    EXPECT_NO_THROW(testlet->GetPageData(0).GetPage(0));
}

TEST_F(Testlets, FindTextSearchesTheTextPagesOfTheTree)
{
    const std::unique_ptr<TCaseStudyPageData> tree = BuildPage(
        { "root",
          {},
          { { "a", TextRVF({ "-8 1 3", "0 1 0 0 0 0", "The server room" }), {} },
            { "b", {}, { { "c", TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Budget figures" }), {} } } } } });
    EXPECT_TRUE(tree->FindText("server", false, false));
    EXPECT_TRUE(tree->FindText("budget", false, false));
    EXPECT_FALSE(tree->FindText("budget", true, false));
    EXPECT_FALSE(tree->FindText("serve", false, true));
    EXPECT_FALSE(tree->FindText("root", false, false));
    EXPECT_FALSE(TCaseStudyPageData().FindText("x", false, false));
}

// Counts are held against what remains and trees against the depth limit,
// in reading and in skipping alike.
TEST_F(Testlets, DamagedPageRecordsAreFormatErrors)
{
    const struct
    {
        const char* Name;
        QByteArray Record;
    } cases[] = {
        { "negative child count", TRecordBytes().EncodedStr("R").Int(-1) },
        { "more children than bytes", TRecordBytes().EncodedStr("R").Int(2).Raw(PageRecord({ "a", {}, {} })) },
        { "huge child count", TRecordBytes().EncodedStr("R").Int(0x7FFFFFFF).Raw(QByteArray(64, '\0')) },
        { "one level too deep", ChainRecord(TCaseStudyPageData::kMaxPageDepth + 1) },
        { "very deep", ChainRecord(100000) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream read(c.Record);
        EXPECT_THROW(TCaseStudyPageData().ReadFromStream(read), EQorIncorrectFileFormat);
        TMemoryStream skipped(c.Record);
        EXPECT_THROW(TCaseStudyPageData::PastCaseItem(skipped), EQorIncorrectFileFormat);
    }
}

TEST_F(Testlets, DeepestAllowedTreeReads)
{
    const QByteArray record = ChainRecord(TCaseStudyPageData::kMaxPageDepth);
    EXPECT_EQ(PageRecord(Chain(TCaseStudyPageData::kMaxPageDepth)), record);
    TMemoryStream read(record);
    TCaseStudyPageData page;
    page.ReadFromStream(read);
    EXPECT_EQ(read.Position(), record.size());
    const TCaseStudyPageData* node = &page;
    int depth = 1;
    while (node->PageCount() == 1) {
        node = &node->GetPage(0);
        ++depth;
    }
    EXPECT_EQ(depth, TCaseStudyPageData::kMaxPageDepth);
    EXPECT_EQ(node->Caption(), QStringLiteral("leaf"));
}

TEST_F(Testlets, DamagedTestletHeadersAreFormatErrors)
{
    const QByteArray head = TRecordBytes().Byte(1).Int(20).EncodedStr("T");
    const QByteArray tail = TRecordBytes().Int(0).Int(0);
    const QByteArray tooFewBytes = TRecordBytes().EncodedBlock(HexBytes("00 00 00 00 00 00 00 00 00"));
    const QByteArray cutShort = TRecordBytes().EncodedBlock(HexBytes("00 00 00 00 00 05 00 00 00 47"));
    const QByteArray noExhibits = TRecordBytes().Int(0).Int(0).Int(0);
    const struct
    {
        const char* Name;
        QByteArray Record;
        bool SkipFails;
    } cases[] = {
        { "negative exhibit count", head + TRecordBytes().Int(-1).Int(0) + tail, false },
        { "exhibit count beyond its block", head + TRecordBytes().Int(2).Raw(tooFewBytes) + tail, false },
        { "exhibit record cut short", head + TRecordBytes().Int(1).Raw(cutShort) + tail, false },
        { "negative page count", head + noExhibits + TRecordBytes().Int(-3), true },
        { "page count beyond the bytes", head + noExhibits + TRecordBytes().Int(3).Raw(PageRecord({ "a", {}, {} })),
          true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(ReadTestlet(c.Record), EQorIncorrectFileFormat);
        if (c.SkipFails)
            EXPECT_THROW(SkipSet(c.Record), EQorIncorrectFileFormat);
        else
            EXPECT_EQ(SkipSet(c.Record), c.Record.size());
    }
}

// However a record is cut short, reading and skipping it raise the
// program's errors and nothing else.
TEST_F(Testlets, EveryTruncationIsReported)
{
    const QByteArray record = TTestletBuilder()
                                  .Title("Case")
                                  .Exhibit("One", 0, "GIF89a")
                                  .Overview("overview")
                                  .Page({ "R", {}, { { "a", "text", {} }, { "b", {}, { { "c", "x", {} } } } } })
                                  .Page({ "S", "s", {} })
                                  .Record();
    for (qsizetype length = 0; length < record.size(); ++length) {
        SCOPED_TRACE(length);
        const QByteArray cut = record.left(length);
        EXPECT_THROW(ReadTestlet(cut), Exception);
        EXPECT_THROW(SkipSet(cut), Exception);
    }
}
