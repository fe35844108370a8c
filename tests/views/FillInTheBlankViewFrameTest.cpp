/*
 * Checks the fill-in-the-blank view frame: where its response edit sits over the rich view, how a
 * typed response is scored, saved and restored, what the answer section shows, and how keyboard
 * focus reaches the edit. BlankQuestion builds every question with complexity 5, which is the
 * score a matching response earns. SavedState captures what SaveState writes, so a test can feed
 * it back through LoadObject. ResponseEditGeometry is first checked alone with plain numbers, then
 * against a live view through ExpectedEditPlace, which measures the caption in the same font.
 */
#include "ViewFrameFixtures.h"

#include "tests/support/Bytes.h"
#include "tests/support/ExamDataBuilder.h"
#include "views/FillInTheBlankViewFrameUnit.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TQuestion> BlankQuestion(const QStringList& accepted, const QByteArray& text = {})
{
    return TQuestionBuilder(qtFillInTheBlank)
        .Complexity(5)
        .Text(text.isEmpty() ? Doc(QStringLiteral("Which city?")) : text, Doc(QStringLiteral("The largest.")))
        .Answers(accepted)
        .Build();
}

QByteArray SavedState(TViewFrame& frame)
{
    TMemoryStream state;
    frame.SaveState(&state);
    return state.Bytes();
}

// A question text long enough to scroll the document.
QByteArray LongText()
{
    // Sixty lines give the view a vertical scroll range above 200, which
    // EditFollowsTheRowWhenScrolledAndReformatted asserts before it scrolls.
    TRVDocument document;
    for (int line = 1; line <= 60; ++line)
        document.AddNL(QStringLiteral("Line %1 of the story.").arg(line), 0, 0);
    return WriteRVF(document);
}

TEST(FillInTheBlankScoring, EditSitsAfterTheCaptionUpToTheRightMargin)
{
    struct Row
    {
        const char* Name;
        QPoint RowAt;
        int CaptionWidth;
        int ContentWidth;
        int HScrollPos;
        QRect Expected;
    };
    const Row rows[] = {
        { "nothing scrolled", { 10, 120 }, 110, 600, 0, QRect(QPoint(135, 120), QPoint(585, 154)) },
        { "scrolled sideways", { -40, 120 }, 110, 900, 50, QRect(QPoint(85, 120), QPoint(835, 154)) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The edit starts 15 past the caption and ends 4 before the right margin, less the scroll
        // position. In the first row x = 10 + 110 + 15 = 135, and the right edge is 600 - 10 - 0 -
        // 4 = 586, which QRect's inclusive right() reports as 585. The bottom is 120 + 35 - 1 =
        // 154.
        EXPECT_EQ(ResponseEditGeometry(row.RowAt, row.CaptionWidth, row.ContentWidth, row.HScrollPos, 10, 35),
            row.Expected);
    }
}

using FillInTheBlankView = ViewFrameTest;

TEST_F(FillInTheBlankView, ReviewTextsAndTheSavedResponse)
{
    const std::unique_ptr<TQuestion> question = BlankQuestion({ QStringLiteral("4"), QStringLiteral("four") });
    auto frame = MakeFrame<TFillInTheBlankViewFrame>();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, false);
    QLineEdit* edit = frame->UserResponseEdit();
    EXPECT_EQ(frame->CorrectAnswers(), (QStringList { QStringLiteral("4"), QStringLiteral("four") }));
    EXPECT_EQ(frame->ReviewString(), QString());
    EXPECT_EQ(frame->UserResponseForReview(), QStringLiteral("[None]"));
    // With nothing typed, the saved state is four bytes only.
    EXPECT_EQ(SavedState(*frame), HexBytes("00 00 00 00"));

    // Spaces alone count as an attempt for the review string but not as a response, and they score
    // nothing.
    QTest::keyClicks(edit, QStringLiteral("   "));
    EXPECT_EQ(frame->ReviewString(), QStringLiteral("Fill in the Blank"));
    EXPECT_EQ(frame->UserResponseForReview(), QStringLiteral("[None]"));
    EXPECT_EQ(frame->UserScore(), 0);

    // Matching trims spaces and ignores case, so " Four " meets "four" and earns the complexity of
    // 5. The review shows the trimmed text, while the saved state keeps the text as typed, as the
    // restored edit shows.
    edit->setText(QStringLiteral(" Four "));
    EXPECT_EQ(frame->UserScore(), 5);
    EXPECT_EQ(frame->UserResponseForReview(), QStringLiteral("Four"));
    const QByteArray blob = SavedState(*frame);
    EXPECT_EQ(blob, HexBytes("08 00 00 00 FF FF 20 46 6F 75 72 20"));

    auto restored = MakeFrame<TFillInTheBlankViewFrame>();
    TMemoryStream state(blob);
    restored->LoadObject(question.get(), QStringLiteral("1"), QString(), &state, true, false);
    EXPECT_EQ(restored->UserResponseEdit()->text(), QStringLiteral(" Four "));
    EXPECT_EQ(restored->UserScore(), 5);
    restored->Reset();
    EXPECT_EQ(restored->UserResponseEdit()->text(), QString());
}

TEST_F(FillInTheBlankView, TabReachesTheEditWithoutSelectingTheAnswer)
{
    const std::unique_ptr<TQuestion> question = BlankQuestion({ QStringLiteral("New York") });
    auto frame = MakeFrame<TFillInTheBlankViewFrame>();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, false);
    QLineEdit* edit = frame->UserResponseEdit();
    edit->setText(QStringLiteral("New"));
    // The host must be the active window, or QApplication::focusWidget would not report the edit
    // after the Tab key.
    QApplication::setActiveWindow(&FHost);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&FHost));
    frame->GetRichView()->setFocus();
    QTest::keyClick(frame->GetRichView(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // The edit already holds "New"; if Tab selected it, typing " York" would replace the text
    // instead of adding to it.
    EXPECT_FALSE(edit->hasSelectedText());
    QTest::keyClicks(edit, QStringLiteral(" York"));
    EXPECT_EQ(edit->text(), QStringLiteral("New York"));
}

TEST_F(FillInTheBlankView, AnswerShowsTheAcceptedAnswersAndLocksTheEdit)
{
    const std::unique_ptr<TQuestion> question = BlankQuestion({ QStringLiteral("4"), QStringLiteral("four") });
    auto frame = MakeFrame<TFillInTheBlankViewFrame>();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, false);
    const TRVDocument& document = frame->GetRichView()->Document();
    // The response row is a table item whose first cell holds the caption; the caption's VShift of
    // -35 matches the edit's height of 35.
    const TRVItem& row = document.Items.at(size_t(frame->UserReponseTableItemNo()));
    ASSERT_TRUE(row.Table);
    const TRVItem& caption = row.Table->Cell(0, 0).Document.Items.at(0);
    EXPECT_EQ(caption.Text, QStringLiteral("Your Response:"));
    EXPECT_EQ(caption.StyleNo, 1);
    EXPECT_EQ(caption.ParaNo, 2);
    EXPECT_EQ(caption.VShift, -35);
    EXPECT_TRUE(frame->UserResponseEdit()->isEnabled());

    // Showing the answer disables the edit and puts the answer table second from the end; hiding
    // it enables the edit again.
    frame->SetAnswerIsVisible(true);
    EXPECT_FALSE(frame->UserResponseEdit()->isEnabled());
    const TRVDocument& answer = document.Items.at(size_t(document.ItemCount() - 2)).Table->Cell(0, 0).Document;
    ASSERT_EQ(answer.ItemCount(), 3);
    EXPECT_EQ(DocumentText(answer), QStringLiteral("Answer: 4 -or- four"));
    EXPECT_EQ(answer.Items[2].StyleNo, 2);
    frame->SetAnswerIsVisible(false);
    EXPECT_TRUE(frame->UserResponseEdit()->isEnabled());

    const std::unique_ptr<TQuestion> none = BlankQuestion({});
    // With the last flag set and no accepted answers, only the label shows, and no response can
    // score.
    frame->LoadObject(none.get(), QStringLiteral("2"), QString(), nullptr, true, true);
    const TRVDocument& noneAnswer = document.Items.at(size_t(document.ItemCount() - 2)).Table->Cell(0, 0).Document;
    EXPECT_EQ(DocumentText(noneAnswer), QStringLiteral("Answer:"));
    frame->UserResponseEdit()->setText(QStringLiteral("anything"));
    EXPECT_EQ(frame->UserScore(), 0);
}

// The edit's expected place: after the caption, on the row's top, as far
// right as the document's right margin allows.
QRect ExpectedEditPlace(TFillInTheBlankViewFrame& frame)
{
    TRichView& view = *frame.GetRichView();
    // Text style 1 is the bold caption style; the font is rebuilt from it so the caption is
    // measured on the viewport as the view lays it out.
    const TFontInfo& bold = view.Style()->TextStyles[1];
    QFont font(MapFontFamily(bold.FontName));
    font.setPointSize(bold.Size);
    font.setBold(true);
    const int caption = QFontMetrics(font, view.viewport()).horizontalAdvance(QStringLiteral("Your Response:"));
    const QRect row = view.GetItemCoords(frame.UserReponseTableItemNo());
    // The content width is the scroll range plus the visible width, so the right edge keeps to the
    // document's margin when the view is scrolled sideways.
    return ResponseEditGeometry(
        row.topLeft(), caption, view.HScrollMax() + view.ClientWidth(), view.HScrollPos(), view.RightMargin(), 35);
}

TEST_F(FillInTheBlankView, EditFollowsTheRowWhenScrolledAndReformatted)
{
    const std::unique_ptr<TQuestion> question = BlankQuestion({ QStringLiteral("x") }, LongText());
    auto frame = MakeFrame<TFillInTheBlankViewFrame>();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, false);
    TRichView& view = *frame->GetRichView();
    QLineEdit* edit = frame->UserResponseEdit();
    // The edit is a child of the viewport, so it does not scroll with the document by itself and
    // must be moved on every scroll and reformat.
    EXPECT_EQ(edit->parentWidget(), view.viewport());
    const QRect atStart = edit->geometry();
    EXPECT_EQ(atStart, ExpectedEditPlace(*frame));
    EXPECT_EQ(atStart.height(), 35);
    EXPECT_EQ(atStart.right() + 1, view.ClientWidth() - view.RightMargin() - 4);

    ASSERT_GT(view.verticalScrollBar()->maximum(), 200);
    view.SetVScrollPos(200);
    EXPECT_EQ(edit->geometry(), atStart.translated(0, -200));

    // Enlarging every text style and formatting again widens the caption, so the edit has to move
    // right.
    for (TFontInfo& style : FSheet.TextStyles)
        style.Size += 5;
    view.Format();
    EXPECT_EQ(edit->geometry(), ExpectedEditPlace(*frame));
    EXPECT_GT(edit->x(), atStart.x());

    // A narrower frame changes the client width and with it the edit's right edge.
    frame->resize(frame->width() - 100, frame->height());
    EXPECT_EQ(edit->geometry(), ExpectedEditPlace(*frame));
}

TEST_F(FillInTheBlankView, Screenshot)
{
    // Skipped unless a folder is named, so ordinary runs write no files.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());

    TRVDocument text;
    text.AddNL(QStringLiteral("Which command shows the routing table of a router?"), 0, 0);
    text.AddNL(QStringLiteral("Type the command without its prompt."), 1, 0);
    const std::unique_ptr<TQuestion> question
        = TQuestionBuilder(qtFillInTheBlank)
              .Text(WriteRVF(text), Doc(QStringLiteral("The short form show ip route is accepted too.")))
              .Answers({ QStringLiteral("show ip route"), QStringLiteral("sh ip ro") })
              .Build();
    auto frame = MakeFrame<TFillInTheBlankViewFrame>();
    frame->LoadObject(question.get(), QStringLiteral("Item 7 of 20"), QStringLiteral("Routing"), nullptr, true, false);
    frame->UserResponseEdit()->setText(QStringLiteral("show ip route"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FHost));
    // The short wait lets pending layout and paint events run before the grab.
    QTest::qWait(50);
    EXPECT_TRUE(frame->grab().save(folder.filePath(QStringLiteral("fill-in-the-blank.png"))));
    frame->ShowAnswerButton()->click();
    QTest::qWait(50);
    EXPECT_TRUE(frame->grab().save(folder.filePath(QStringLiteral("fill-in-the-blank-answer.png"))));
}

} // namespace
