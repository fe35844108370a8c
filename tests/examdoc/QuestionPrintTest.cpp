/*
 * Checks how questions print. Questions come from TQuestionBuilder and candidate states are
 * written into byte streams. GetPrintPreview fills a TRichView, which is formatted, read back as
 * plain text, trimmed line by line and joined with '|'; pictures read back as U+FFFC. Tree
 * questions print through a TPrintLoan holding a hidden TTreeViewEx and arrow pixmaps. Those tests
 * check picture sizes, button captions in each built-in language, pictures too tall to make, and
 * that the control comes back empty with its own images. Diagram tests check the boxes picture and
 * that answer pictures drop relationships naming no box or connector.
 */
#include "examdoc/QuestionPrint.h"
#include "examdoc/DropAndConnectState.h"
#include "examdoc/MultipleChoiceState.h"
#include "examdoc/TreeQuestionState.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorStream.h"
#include "foundation/TreeViewEx.h"
#include "platform/richtext/RVStyle.h"
#include "platform/richtext/RichView.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/ImageInk.h"
#include "tests/support/RVFFixtures.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Serialises a rich-text document of one paragraph, or of none when text is empty, into the bytes
// the builder takes for question text.
QByteArray Doc(const QString& text)
{
    TRVDocument document;
    if (!text.isEmpty())
        document.AddNL(text, 0, 0);
    return WriteRVF(document);
}

// A single-answer question with four choices, "Choice 1" to "Choice 4", and the correct letter
// given; caseStudy adds a case study titled "Harbour".
std::unique_ptr<TQuestion> ChoiceQuestion(const QString& correct, bool caseStudy = false)
{
    TQuestionBuilder builder(qtMultipleChoiceSingle);
    builder.Text(Doc(QStringLiteral("Pick one.")), Doc(QStringLiteral("Because.")))
        .Choices({ Doc(QStringLiteral("Choice 1")), Doc(QStringLiteral("Choice 2")), Doc(QStringLiteral("Choice 3")),
                     Doc(QStringLiteral("Choice 4")) },
            correct);
    if (caseStudy)
        builder.CaseStudy(QStringLiteral("Harbour"), Doc(QStringLiteral("The harbour story.")));
    return builder.Build();
}

// The candidate state of a choice question: the order the choices were shown in, then the letter
// picked.
QByteArray ChoiceState(const TIntArray& order, const QString& response)
{
    TMemoryStream stream;
    WriteMultipleChoiceState({ order, response }, stream);
    return stream.Bytes();
}

// A fill-in-the-blank state holds the response string alone.
QByteArray BlankState(const QString& response)
{
    TMemoryStream stream;
    WriteString(response, stream);
    return stream.Bytes();
}

// A drop-and-connect question of boxCount boxes "B1"... and the connectors
// given, whose right answer joins the first two boxes.
std::unique_ptr<TQuestion> DiagramQuestion(
    int boxCount, const QStringList& connectors = { QStringLiteral("uses") }, int boxHeight = 70)
{
    TQuestionBuilder builder(qtDropAndConnect);
    builder.Text(Doc(QStringLiteral("Join the parts.")), Doc(QStringLiteral("Joined.")))
        .ConnectorWindowCaption(QStringLiteral("Links"))
        .BoxSize(90, boxHeight);
    for (const QString& connector : connectors)
        builder.Connector(connector);
    for (int i = 0; i < boxCount; ++i)
        builder.Box(QStringLiteral("B%1").arg(i + 1), DefaultBoxPosition(i, 90, boxHeight));
    builder.Relationship(0, 1, 0, true, QPoint(40, 100));
    return builder.Build();
}

QByteArray DiagramState(const TDropAndConnectState& state)
{
    TMemoryStream stream;
    WriteDropAndConnectState(state, stream);
    return stream.Bytes();
}

// One print case. Question is a factory so that each run builds its own question; a null State
// means no state stream is passed at all.
struct TPrintRow
{
    const char* Name;
    std::function<std::unique_ptr<TQuestion>()> Question;
    QByteArray State;
    bool Correct;
    TQorPrintOptions Options;
    // The printout as plain text, one line per paragraph or cell; a table
    // ends in an empty line.
    QString Expected;
};

class QuestionPrint : public ::testing::TestWithParam<TPrintRow> {
protected:
    // Each test holds its own client-store fixture for as long as it runs.
    TClientStoreFixture Store;
};

TEST_P(QuestionPrint, ReadsBackAsPlainText)
{
    const TPrintRow& row = GetParam();
    const std::unique_ptr<TQuestion> question = row.Question();
    TRichView view;
    TMemoryStream state(row.State);
    // The question number 3 prints as "QUESTION 3" and "Networks" as the section name.
    GetPrintPreview(*question, view, row.Options, 3, row.Correct, row.State.isNull() ? nullptr : &state,
        QStringLiteral("Networks"));
    // The view has to be formatted before its text document can be read back.
    view.Format();
    QStringList lines = view.TextDocument().toPlainText().split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    // Joining with '|' makes empty lines show as "||", so blank lines between blocks are checked
    // too.
    EXPECT_EQ(lines.join(u'|'), row.Expected);
}

const TQorPrintOptions kAll = kItemPrintOptions;

// In the first row, shown order {3, 1, 4, 2} puts Choice 3 at A and Choice 1 at B. The stored
// answer A (Choice 1) therefore prints as B, and the candidate's B matches it. Order {4, 4, 1, 2}
// repeats a choice, so both the order and the response "A" are dropped: the stored order prints
// with "[None]". The verdict in brackets matches the Correct flag each row passes.
INSTANTIATE_TEST_SUITE_P(Types, QuestionPrint,
    ::testing::Values(
        TPrintRow { "ChoicesInTheOrderSeenReLettered", [] { return ChoiceQuestion(QStringLiteral("A")); },
            ChoiceState({ 3, 1, 4, 2 }, QStringLiteral("B")), true, kAll,
            "QUESTION 3|Pick one.||A.|Choice 3||B.|Choice 1||C.|Choice 4||D.|Choice 2|||Correct Answer: B|"
            "Candidate Response: B (Correct)|Section: Networks|Explanation||Explanation/Reference:|Because." },
        TPrintRow { "ChoicesWithoutAStateInStoredOrder", [] { return ChoiceQuestion(QStringLiteral("C")); }, {}, false,
            kAll,
            "QUESTION 3|Pick one.||A.|Choice 1||B.|Choice 2||C.|Choice 3||D.|Choice 4|||Correct Answer: C|"
            "Candidate Response: [None] (Incorrect)|Section: Networks|Explanation||Explanation/Reference:|Because." },
        TPrintRow { "AnOrderThatIsNoPermutationIsIgnoredWhole", [] { return ChoiceQuestion(QStringLiteral("C")); },
            ChoiceState({ 4, 4, 1, 2 }, QStringLiteral("A")), false, kAll,
            "QUESTION 3|Pick one.||A.|Choice 1||B.|Choice 2||C.|Choice 3||D.|Choice 4|||Correct Answer: C|"
            "Candidate Response: [None] (Incorrect)|Section: Networks|Explanation||Explanation/Reference:|Because." },
        TPrintRow { "CaseStudyAfterTheText", [] { return ChoiceQuestion(QStringLiteral("A"), true); }, {}, false,
            TQorPrintOptions { qpoItemCaseStudy, qpoQuestion },
            "QUESTION 3|Pick one.||Harbour (Case Study):|The harbour story.||A.|Choice 1||B.|Choice 2||C.|Choice 3||"
            "D.|Choice 4||" },
        TPrintRow { "ExplanationAloneTakesItsOwnBlock", [] { return ChoiceQuestion(QStringLiteral("A"), true); }, {},
            false, TQorPrintOptions { qpoExplanation }, "Explanation||Explanation/Reference:|Because." },
        TPrintRow { "CaseStudyAloneTakesItsOwnBlock", [] { return ChoiceQuestion(QStringLiteral("A"), true); }, {},
            false, TQorPrintOptions { qpoItemCaseStudy }, "Harbour (Case Study):|The harbour story.|" },
        TPrintRow { "AcceptedAnswersJoinedByOr",
            [] {
                // Accepted answers print joined by " -or- ", and with no explanation text only the
                // "Explanation" heading is left.
                return TQuestionBuilder(qtFillInTheBlank)
                    .Text(Doc(QStringLiteral("How many?")), {})
                    .Answers({ QStringLiteral("10"), QStringLiteral("ten") })
                    .Build();
            },
            BlankState(QStringLiteral("Ten")), true, kAll,
            "QUESTION 3|How many?||Correct Answer: 10 -or- ten|Candidate Response: Ten (Correct)|Section: Networks|"
            "Explanation|" },
        TPrintRow { "AnEmptyResponseIsNone",
            [] {
                // With only qpoUserResponse set, the empty response prints as the single "[None]"
                // line.
                return TQuestionBuilder(qtFillInTheBlank)
                    .Text(Doc(QStringLiteral("How many?")), {})
                    .Answers({ QStringLiteral("10") })
                    .Build();
            },
            BlankState(QString()), false, TQorPrintOptions { qpoUserResponse },
            "Candidate Response: [None] (Incorrect)" },
        TPrintRow { "OneExhibitUnderItsHeading",
            [] {
                // A lone exhibit prints under a plain "Exhibit:" heading, without its title.
                return TQuestionBuilder(qtFillInTheBlank)
                    .Text(Doc(QStringLiteral("Look.")), Doc(QString()))
                    .Exhibit(QStringLiteral("Map"), 0, PictureBytes(TPictureFormat::Gif, QSize(30, 20)))
                    .Build();
            },
            {}, false, TQorPrintOptions { qpoExhibits }, QStringLiteral("Exhibit:|\uFFFC|") },
        TPrintRow { "TwoExhibitsUnderTheirTitles",
            [] {
                // With two exhibits, each prints under its own title followed by "(exhibit)".
                return TQuestionBuilder(qtFillInTheBlank)
                    .Text(Doc(QStringLiteral("Look.")), Doc(QString()))
                    .Exhibit(QStringLiteral("Map"), 0, PictureBytes(TPictureFormat::Gif, QSize(30, 20)))
                    .Exhibit(QStringLiteral("Plan"), 1, PictureBytes(TPictureFormat::Jpeg, QSize(17, 9)))
                    .Build();
            },
            {}, false, TQorPrintOptions { qpoExhibits },
            QStringLiteral("Map (exhibit):|\uFFFC||Plan (exhibit):|\uFFFC|") },
        TPrintRow { "DiagramPicturesUnderTheirHeadings", [] { return DiagramQuestion(7); },
            DiagramState(
                { std::vector<QPoint>(7, QPoint(5, 5)), { { { 0, 1, 0, true }, QPoint(40, 90) } }, -1, -1, -1, true }),
            true, kAll,
            QStringLiteral("QUESTION 3|Join the parts.||Drop and Connect:|\uFFFC||Correct Answer:|\uFFFC||"
                           "Candidate Response (Correct):|\uFFFC||Section: Networks|Explanation||"
                           "Explanation/Reference:|Joined.") },
        TPrintRow { "PictureQuestionsPrintHeadingsOnly",
            [] {
                // The hot-area state is given as six raw bytes. Picture questions of this kind
                // print the answer headings with no picture under them.
                return TQuestionBuilder(qtHotArea)
                    .Text(Doc(QStringLiteral("Mark the ports.")), Doc(QStringLiteral("Both.")))
                    .Picture(1, PictureBytes(TPictureFormat::Gif, QSize(30, 20)))
                    .HotArea({ 1, 1, 5, 5 }, true)
                    .Build();
            },
            QByteArray("\x01\x00\x00\x00\x01\x01", 6), true, kAll,
            "QUESTION 3|Mark the ports.||Correct Answer:|Candidate Response:|Section: Networks|Explanation||"
            "Explanation/Reference:|Both." }),
    [](const ::testing::TestParamInfo<TPrintRow>& info) { return info.param.Name; });

// The "Section: " heading is style 1 with tag "0" and starts a paragraph. Its value "Net" follows
// in style 0 in the same paragraph, and the exhibit is held as a 30x20 picture in paragraph style
// 0.
TEST(QuestionPrintStyles, HeadingsValuesAndPicturesInTheirStyles)
{
    TClientStoreFixture store;
    const std::unique_ptr<TQuestion> question
        = TQuestionBuilder(qtSelectAndPlace)
              .Text(Doc(QStringLiteral("Place them.")), Doc(QString()))
              .Exhibit(QStringLiteral("Map"), 0, PictureBytes(TPictureFormat::Gif, QSize(30, 20)))
              .Build();
    TRichView view;
    GetPrintPreview(*question, view, kItemPrintOptions, 1, false, nullptr, QStringLiteral("Net"));
    const std::vector<TRVItem>& items = view.Document().Items;
    // Finds the first item whose text is exactly the given string, or items.end().
    const auto find = [&](const QString& text) {
        return std::find_if(items.begin(), items.end(), [&](const TRVItem& item) { return item.Text == text; });
    };
    const auto section = find(QStringLiteral("Section: "));
    ASSERT_NE(section, items.end());
    EXPECT_EQ(section->StyleNo, 1);
    EXPECT_EQ(section->Tag, QStringLiteral("0"));
    EXPECT_TRUE(section->StartsParagraph);
    ASSERT_NE(section + 1, items.end());
    EXPECT_EQ((section + 1)->Text, QStringLiteral("Net"));
    EXPECT_EQ((section + 1)->StyleNo, 0);
    EXPECT_FALSE((section + 1)->StartsParagraph);
    const auto picture = std::find_if(
        items.begin(), items.end(), [](const TRVItem& item) { return item.Type == TRVItemType::Picture; });
    ASSERT_NE(picture, items.end());
    EXPECT_EQ(picture->ParaNo, 0);
    EXPECT_EQ(picture->Picture.Image.size(), QSize(30, 20));
}

// A create-a-tree question of two nodes (the second under the first) and
// three items, or a list question of the same items.
std::unique_ptr<TQuestion> TreeQuestion(
    TQuestionType type, TDragDropType dragDrop = dtSingleInstance, bool reorderOnly = false)
{
    TQuestionBuilder builder(type);
    builder.Text(Doc(QStringLiteral("Sort the tools.")), Doc(QStringLiteral("Sorted.")))
        .Titles(QStringLiteral("Tools"), QStringLiteral("Shed"));
    // Single-instance items carry the index of their node. For multiple instances, ItemsUnderNodes
    // puts items 0 and 2 under node 0 and item 1 under node 1.
    if (type == qtCreateTree) {
        builder.Node(QStringLiteral("Garden")).Node(QStringLiteral("Kitchen"), 0);
        if (dragDrop == dtMultiplyInstance)
            builder.Item(QStringLiteral("Rake"))
                .Item(QStringLiteral("Knife"))
                .Item(QStringLiteral("Spade"))
                .ItemsUnderNodes({ { 0, 2 }, { 1 } });
        else
            builder.Item(QStringLiteral("Rake"), 0).Item(QStringLiteral("Knife"), 1).Item(QStringLiteral("Spade"), 0);
    } else {
        // For a list question, Order({2, 0}) makes Spade then Rake the right list, leaving Knife
        // out.
        builder.Item(QStringLiteral("Rake"))
            .Item(QStringLiteral("Knife"))
            .Item(QStringLiteral("Spade"))
            .Order({ 2, 0 });
        if (reorderOnly)
            builder.ReorderOnly();
    }
    return builder.Build();
}

QByteArray TreeState(TTreeAnswerLayout layout, const TTreeAnswerState& state)
{
    TMemoryStream stream;
    WriteTreeAnswerState(layout, state, stream);
    return stream.Bytes();
}

// The window's loan: a hidden tree carrying node pictures, and the arrows.
class TreeQuestionPrint : public ::testing::Test {
protected:
    // The lent tree is kept hidden and given its own images, so the tests can check that printing
    // hands both back.
    TreeQuestionPrint()
    {
        Tree.hide();
        Tree.SetImages(&NodeImages);
    }

    // The height of a row of one short caption in the lent tree.
    int RowHeight() const
    {
        const QFontMetrics metrics(Tree.font());
        // Expected picture heights are counted in multiples of this row height.
        return NodeHeightFor(metrics, MeasureCaption(metrics, QStringLiteral("Rake"), 200).height());
    }

    TTreeQuestionPrinter Printer(TQuestion& question)
    {
        // A dynamic_cast on a reference throws std::bad_cast when the question is not a tree
        // question.
        return TTreeQuestionPrinter(dynamic_cast<TTreeQuestion&>(question), View, Loan);
    }

    TClientStoreFixture Store;
    TRichView View;
    TTreeViewEx Tree;
    const QList<QPixmap> NodeImages { QPixmap(16, 16), QPixmap(16, 16), QPixmap(16, 16), QPixmap(16, 16),
        QPixmap(16, 16) };
    const QList<QPixmap> Arrows { QPixmap(9, 6), QPixmap(9, 6) };
    // Loan is declared after Tree and Arrows, so both exist by the time it takes their addresses.
    TPrintLoan Loan { &Tree, &Arrows };
};

TEST_F(TreeQuestionPrint, ATreeItemPrintsItsPicturesUnderTheHeadings)
{
    const std::unique_ptr<TQuestion> question = TreeQuestion(qtCreateTree);
    TMemoryStream state(TreeState(TTreeAnswerLayout::SingleInstance, { { 1, -1, 0 }, {}, -1, -1, true }));
    GetPrintPreview(*question, View, kItemPrintOptions, 2, false, &state, QStringLiteral("Home"), Loan);
    View.Format();
    QStringList lines = View.TextDocument().toPlainText().split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    EXPECT_EQ(lines.join(u'|'),
        QStringLiteral("QUESTION 2|Sort the tools.||Create a Tree:|\uFFFC||Correct Answer:|\uFFFC||"
                       "Candidate Response (Incorrect):|\uFFFC||Section: Home|Explanation||Explanation/Reference:|"
                       "Sorted."));
    const std::vector<TRVItem>& items = View.Document().Items;
    const auto pictures = std::count_if(items.begin(), items.end(),
        [](const TRVItem& item) { return item.Type == TRVItemType::Picture && item.ParaNo == 8; });
    EXPECT_EQ(pictures, 3);
    // The control is handed back empty, with its own pictures.
    EXPECT_EQ(Tree.TotalCount(), 0);
    EXPECT_EQ(Tree.Images(), &NodeImages);
}

TEST_F(TreeQuestionPrint, AnswerPicturesLeaveOutWhatDoesNotFit)
{
    // Each answer picture is 301 wide and rows * RowHeight() + 3 high. For example, the correct
    // tree shows 2 nodes plus 3 items, so 5 rows and 5 * RowHeight() + 3 pixels.
    const struct {
        const char* name;
        std::function<std::unique_ptr<TQuestion>()> question;
        bool correct;
        QByteArray state;
        int rows;
    } rows[] = {
        { "correct tree", [] { return TreeQuestion(qtCreateTree); }, true, {}, 5 },
        { "placed items", [] { return TreeQuestion(qtCreateTree); }, false,
            TreeState(TTreeAnswerLayout::SingleInstance, { { 1, -1, 0 }, {}, -1, -1, true }), 4 },
        { "nodes and extra entries that name nothing", [] { return TreeQuestion(qtCreateTree); }, false,
            TreeState(TTreeAnswerLayout::SingleInstance, { { 5, -7, 1, 0 }, {}, -1, -1, true }), 3 },
        { "a blob cut short", [] { return TreeQuestion(qtCreateTree); }, false,
            TreeState(TTreeAnswerLayout::SingleInstance, { { 0, 0, 0 }, {}, -1, -1, true }).left(9), 2 },
        { "multiple instances: repeats, strays and extra nodes",
            [] { return TreeQuestion(qtCreateTree, dtMultiplyInstance); }, false,
            TreeState(TTreeAnswerLayout::MultiplyInstance, { {}, { { 0, 0, 9 }, { 2, -1 }, { 1 } }, -1, -1, true }),
            4 },
        { "correct multiple instances", [] { return TreeQuestion(qtCreateTree, dtMultiplyInstance); }, true, {}, 5 },
        { "built list", [] { return TreeQuestion(qtBuildListAndReorder); }, false,
            TreeState(TTreeAnswerLayout::BuildList, { { 2, 99, 0, 2 }, {}, -1, -1, true }), 2 },
        { "correct order", [] { return TreeQuestion(qtBuildListAndReorder); }, true, {}, 2 },
        { "reorder only keeps every item", [] { return TreeQuestion(qtBuildListAndReorder, dtSingleInstance, true); },
            false, TreeState(TTreeAnswerLayout::ReorderOnly, { { 1 }, {}, -1, -1, true }), 3 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<TQuestion> question = row.question();
        TMemoryStream state(row.state);
        TTreeQuestionPrinter printer = Printer(*question);
        // A null state is passed as nullptr, which draws the case with no response.
        const QImage picture = printer.AnswerPicture(row.correct, row.state.isNull() ? nullptr : &state);
        EXPECT_EQ(picture.size(), QSize(301, row.rows * RowHeight() + 3));
        // The control must be emptied again after each picture, not only after a whole preview.
        EXPECT_EQ(Tree.TotalCount(), 0);
    }
}

TEST_F(TreeQuestionPrint, QuestionPicturesHoldTheTallerList)
{
    const struct {
        const char* name;
        std::function<std::unique_ptr<TQuestion>()> question;
        int height;
    } rows[] = {
        // Two nodes beside three items: the structure frame stretches.
        { "create a tree", [] { return TreeQuestion(qtCreateTree); }, 3 * RowHeight() + 88 },
        { "build list", [] { return TreeQuestion(qtBuildListAndReorder); }, 3 * RowHeight() + 56 },
        { "reorder only", [] { return TreeQuestion(qtBuildListAndReorder, dtSingleInstance, true); },
            3 * RowHeight() + 56 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<TQuestion> question = row.question();
        const QImage picture = Printer(*question).QuestionPicture();
        EXPECT_EQ(picture.size(), QSize(600, row.height));
        EXPECT_EQ(Tree.Images(), &NodeImages);
    }
}

// Move and Remove show their captions whole in every language, as the
// screen's buttons do: the caption's ink keeps the style's margin and frame
// from either edge of the button, and the button keeps a gap to the frames
// of the lists beside it.
TEST_F(TreeQuestionPrint, PictureButtonsHoldTheirCaptionsInEveryLanguage)
{
    const QStyle* style = QApplication::style();
    // The minimum distance from a button edge to its caption's ink: the style's button margin plus
    // its frame width.
    const int side = style->pixelMetric(QStyle::PM_ButtonMargin) + style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    constexpr int kGapToFrame = 6;
    const QImage device(1, 1, QImage::Format_RGB32);
    const QFontMetrics metrics(QFont(QStringLiteral("Liberation Sans"), 10), &device);
    const QRgb face = ColorToQColor(clBtnFace).rgb();
    // Each built-in language is set as current, so the captions are measured in every translation.
    for (const QString& language : BuiltInLanguageTitles()) {
        Store.Store().SetCurrentLanguage(language);
        for (const TQuestionType type : { qtCreateTree, qtBuildListAndReorder }) {
            const std::unique_ptr<TQuestion> question = TreeQuestion(type);
            const QImage picture = Printer(*question).QuestionPicture().convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(picture.isNull());
            const TTreePictureColumns columns = TreePictureColumns(type == qtCreateTree);
            const struct
            {
                const char* Key;
                QRect Button;
            } buttons[] = {
                { "MOVE_BUTTON", TreePictureMoveButton(columns, picture.height()) },
                { "REMOVE_BUTTON", TreePictureRemoveButton(columns, picture.height()) },
            };
            for (const auto& button : buttons) {
                // '&' marks a mnemonic and is not drawn, so it is dropped before the caption is
                // measured.
                const QString caption = LocalizedString(QString::fromLatin1(button.Key)).remove(u'&');
                SCOPED_TRACE(language.toStdString() + ", type " + std::to_string(type) + ", \""
                    + caption.toStdString() + "\"");
                const QRect& at = button.Button;
                ASSERT_TRUE(picture.rect().contains(at));
                EXPECT_EQ(picture.pixel(at.topLeft()), ColorToQColor(clBtnHighlight).rgb());
                EXPECT_EQ(picture.pixel(at.bottomRight()), qRgb(0, 0, 0));
                const QRect ink = Ink(picture, at.adjusted(2, 2, -2, -2), face);
                // The ink may be at most one pixel narrower than the caption's tight bounds;
                // anything less means the caption was clipped.
                EXPECT_GE(ink.width(), metrics.tightBoundingRect(caption).width() - 1) << "the caption is cut";
                EXPECT_GE(ink.left() - at.left(), side) << "left margin";
                EXPECT_GE(at.right() - ink.right(), side) << "right margin";
                // A 6-pixel strip on each side of the button must hold no ink, keeping it clear of
                // the list frames.
                EXPECT_TRUE(Ink(picture, QRect(at.left() - kGapToFrame, at.top(), kGapToFrame, at.height()), face)
                                .isNull())
                    << "gap to the left frame";
                EXPECT_TRUE(Ink(picture, QRect(at.right() + 1, at.top(), kGapToFrame, at.height()), face).isNull())
                    << "gap to the right frame";
            }
        }
    }
}

TEST_F(TreeQuestionPrint, PicturesTooTallToHoldAreLeftOut)
{
    // More rows than the tallest picture holds, every item in the answer.
    const int itemCount = 8192 / RowHeight() + 1;
    for (const TQuestionType type : { qtCreateTree, qtBuildListAndReorder }) {
        SCOPED_TRACE(int(type));
        TQuestionBuilder builder(type);
        builder.Node(QStringLiteral("Shed"));
        TIntArray order;
        for (int i = 0; i < itemCount; ++i) {
            builder.Item(QStringLiteral("Tool"), 0);
            order.push_back(i);
        }
        if (type == qtBuildListAndReorder)
            builder.Order(order);
        const std::unique_ptr<TQuestion> question = builder.Build();
        TTreeQuestionPrinter printer = Printer(*question);
        // Both pictures come back null, and the control is still handed back empty with its
        // images.
        EXPECT_TRUE(printer.QuestionPicture().isNull());
        EXPECT_TRUE(printer.AnswerPicture(true, nullptr).isNull());
        EXPECT_EQ(Tree.TotalCount(), 0);
        EXPECT_EQ(Tree.Images(), &NodeImages);
    }
}

// A picture too large to make leaves its heading and the blank line after
// it, and no empty picture in between.
TEST_F(TreeQuestionPrint, PicturesThatCannotBeMadeAreLeftOut)
{
    const auto tooLongList = [this] {
        TQuestionBuilder builder(qtBuildListAndReorder);
        builder.Text(Doc(QStringLiteral("Order the tools.")), Doc(QStringLiteral("Ordered.")));
        TIntArray order;
        // The same count as above, so that this list's picture cannot be made.
        for (int i = 0; i < 8192 / RowHeight() + 1; ++i) {
            builder.Item(QStringLiteral("Tool"), 0);
            order.push_back(i);
        }
        return builder.Order(order).Build();
    };
    const struct
    {
        const char* name;
        std::unique_ptr<TQuestion> question;
        QString expected;
    } rows[] = {
        { "list too long", tooLongList(),
          QStringLiteral("QUESTION 1|Order the tools.||Build List and Reorder:||Correct Answer:||"
                         "Candidate Response (Incorrect):|Section: Net|Explanation||Explanation/Reference:|Ordered.") },
    };
    for (const auto& row : rows) {
        TRichView view;
        // The loan is passed because a list question is printed through the lent tree.
        GetPrintPreview(*row.question, view, kItemPrintOptions, 1, false, nullptr, QStringLiteral("Net"), Loan);
        const std::vector<TRVItem>& items = view.Document().Items;
        // No picture item may appear, not even an empty one.
        EXPECT_TRUE(std::none_of(items.begin(), items.end(), [](const TRVItem& item) {
            return item.Type == TRVItemType::Picture;
        })) << row.name;
        view.Format();
        QStringList lines = view.TextDocument().toPlainText().split(u'\n');
        for (QString& line : lines)
            line = line.trimmed();
        EXPECT_EQ(lines.join(u'|'), row.expected) << row.name;
    }
}

// A diagram taller than the largest picture is printed scaled down to fit,
// not left out.
TEST_F(TreeQuestionPrint, DiagramsTooLargeToDrawAsTheyArePrintScaled)
{
    // Boxes 4096 pixels tall make the boxes picture impossible to draw as it is.
    const std::unique_ptr<TQuestion> question = DiagramQuestion(3, { QStringLiteral("uses") }, 4096);
    TRichView view;
    GetPrintPreview(*question, view, kItemPrintOptions, 1, false, nullptr, QStringLiteral("Net"), Loan);
    int pictures = 0;
    for (const TRVItem& item : view.Document().Items) {
        if (item.Type != TRVItemType::Picture)
            continue;
        ++pictures;
        EXPECT_TRUE(DrawnPictureFits(item.Picture.Image.width(), item.Picture.Image.height()));
        // Three boxes of 4096 pixels stacked: far taller than wide.
        EXPECT_GT(item.Picture.Image.height(), 4 * item.Picture.Image.width());
    }
    EXPECT_EQ(pictures, 2);
    view.Format();
    QStringList lines = view.TextDocument().toPlainText().split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    EXPECT_EQ(lines.join(u'|'),
        QStringLiteral(
            "QUESTION 1|Join the parts.||Drop and Connect:||Correct Answer:|\uFFFC||"
            "Candidate Response (Incorrect):|\uFFFC||Section: Net|Explanation||Explanation/Reference:|Joined."));
}

TEST_F(TreeQuestionPrint, WithoutTheLentControlTheRendererRaisesAReadableError)
{
    const std::unique_ptr<TQuestion> question = TreeQuestion(qtBuildListAndReorder);
    // One loan is empty and the other has the tree but no arrows; both must throw
    // ETreeControlNotLent.
    for (const TPrintLoan& loan : { TPrintLoan {}, TPrintLoan { &Tree, nullptr } }) {
        try {
            GetPrintPreview(*question, View, kItemPrintOptions, 1, false, nullptr, QString(), loan);
            // Reached only if the preview was built without throwing.
            ADD_FAILURE() << "printed without the loan";
        } catch (const ETreeControlNotLent& error) {
            EXPECT_TRUE(error.Message().contains(QStringLiteral("lent"))) << error.Message().toStdString();
        }
    }
}

class DiagramQuestionPrint : public ::testing::Test {
protected:
    TClientStoreFixture Store;
    TRichView View;
};

// The lowest row of the connectors window's right edge, which runs down the
// window's whole height in black; -1 without one.
int ConnectorsWindowBottom(const QImage& picture)
{
    // Scans the column five pixels in from the picture's right edge from the bottom up and returns
    // the first black row found.
    const int x = picture.width() - 6;
    for (int y = picture.height() - 1; y >= 0; --y)
        if (picture.pixelColor(x, y) == Qt::black)
            return y;
    return -1;
}

TEST_F(DiagramQuestionPrint, TheBoxesPictureHoldsEveryBoxAndTheWholeWindow)
{
    QStringList longList;
    for (int i = 0; i < 30; ++i)
        longList << QStringLiteral("is connected by a long cable to the next part number %1").arg(i);
    const struct {
        const char* name;
        int boxes;
        QStringList connectors;
        QSize size;
    } rows[] = {
        { "seven boxes in two columns", 7, { QStringLiteral("uses") }, QSize(600, 360) },
        { "sixteen boxes still fit", 16, { QStringLiteral("uses") }, QSize(600, 360) },
        { "twenty boxes widen it", 20, { QStringLiteral("uses") }, QSize(685, 360) },
        { "a long connector list lengthens it", 3, longList, QSize(600, -1) },
    };
    const QColor face = ColorToQColor(clBtnFace);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<TQuestion> question = DiagramQuestion(row.boxes, row.connectors);
        TDropAndConnectPrinter printer(dynamic_cast<TDropAndConnectQuestion&>(*question), View);
        const QImage picture = printer.BoxesPicture();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), row.size.width());
        if (row.size.height() > 0)
            EXPECT_EQ(picture.height(), row.size.height());
        else
            EXPECT_GT(picture.height(), 360);
        // The connectors window takes the rightmost 205 pixels, and every box must end left of it
        // and above the last row.
        const int windowLeft = picture.width() - 205;
        for (int i = 0; i < row.boxes; ++i) {
            const QRect box(DefaultBoxPosition(i, 90, 70), QSize(90, 70));
            EXPECT_LT(box.right(), windowLeft) << i;
            EXPECT_LT(box.bottom(), picture.height() - 1) << i;
            // A pixel 4 in from each box's corner shows the box face, so each box was drawn where
            // DefaultBoxPosition puts it.
            EXPECT_EQ(picture.pixelColor(box.topLeft() + QPoint(4, 4)), face) << i;
        }
        // The window's bottom edge is drawn, 5 pixels above the picture's frame.
        const int bottom = ConnectorsWindowBottom(picture);
        ASSERT_GT(bottom, 0);
        // The window's bottom edge must lie at least 5 pixels above the picture's last row.
        EXPECT_LE(bottom, picture.height() - 6);
        EXPECT_EQ(picture.pixelColor(windowLeft + 100, bottom), Qt::black);
    }
    EXPECT_TRUE(TDropAndConnectPrinter(
        dynamic_cast<TDropAndConnectQuestion&>(*DiagramQuestion(3, { QStringLiteral("uses") }, 4096)), View)
                    .BoxesPicture()
                    .isNull());
}

TEST_F(DiagramQuestionPrint, AnswerPicturesLeaveOutWhatDoesNotFit)
{
    const std::unique_ptr<TQuestion> question = DiagramQuestion(3);
    const std::vector<QPoint> boxes { QPoint(5, 5), QPoint(200, 5), QPoint(5, 150) };
    // The one valid relationship: box 0 to box 1 through connector 0.
    const TDiagramRelationship right { { 0, 1, 0, true }, QPoint(100, 40) };
    const struct {
        const char* name;
        QByteArray state;
        QByteArray sameAs;
    } rows[] = {
        { "relationships naming no box or connector",
            DiagramState({ boxes,
                { { { 0, 7, 0, true }, QPoint(1, 1) }, right, { { -1, 1, 0, false }, QPoint(1, 1) },
                    { { 0, 2, 5, false }, QPoint(1, 1) } },
                -1, -1, -1, true }),
            DiagramState({ boxes, { right }, -1, -1, -1, true }) },
        { "a blob cut short", DiagramState({ boxes, { right }, -1, -1, -1, true }).left(30), QByteArray() },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TDropAndConnectPrinter printer(dynamic_cast<TDropAndConnectQuestion&>(*question), View);
        TMemoryStream state(row.state);
        TMemoryStream sameAs(row.sameAs);
        const QImage picture = printer.AnswerPicture(&state);
        ASSERT_FALSE(picture.isNull());
        // QImage comparison checks every pixel, so the two pictures must be identical.
        EXPECT_EQ(picture, printer.AnswerPicture(row.sameAs.isNull() ? nullptr : &sameAs));
    }
}

} // namespace
