/*
 * Exercises the multiple-choice view frame. ChoiceQuestion builds single- or multi-answer
 * questions, and Draws feeds the frame a fixed sequence of draws so shuffled orders are
 * predictable. Blob and SavedState produce and capture the state bytes: the choice order, then the
 * response letters. The helpers find each shown choice by its table's Tag (position + 1) and its
 * control in the first cell, and ClickRow clicks the row's text. The tests cover the saved-state
 * layout and restoring from malformed blobs, scoring and review strings, the limit on checks with
 * its deferred warning box, and toggling by row click or Alt-letter. They also cover answer
 * colours, the case study form, and stored counts or letters that go beyond the choices.
 */
#include "ViewFrameFixtures.h"

#include "foundation/QorStream.h"
#include "tests/support/Bytes.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RVFFixtures.h"
#include "views/CaseStudyFormUnit.h"
#include "views/MultipleChoiceViewFrameUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

namespace {

struct TChoiceQuestionShape
{
    // The defaults give a single-answer question of three choices whose right answer is A, with no
    // limit on checks.
    TQuestionType Type = qtMultipleChoiceSingle;
    int Choices = 3;
    QString Correct = QStringLiteral("A");
    bool Limit = false;
};

std::unique_ptr<TQuestion> ChoiceQuestion(const TChoiceQuestionShape& shape)
{
    std::vector<QByteArray> choices;
    for (int i = 1; i <= shape.Choices; ++i)
        choices.push_back(Doc(QStringLiteral("Choice %1").arg(i)));
    TQuestionBuilder builder(shape.Type);
    // The complexity of 5 is the score the tests expect for a right answer.
    builder.Complexity(5)
        .Text(Doc(QStringLiteral("Which of these?")), Doc(QStringLiteral("See the manual.")))
        .Choices(choices, shape.Correct);
    if (shape.Limit)
        builder.LimitRightChoiceCount();
    return builder.Build();
}

// Draws that give the numbers in turn.
TRandomDraw Draws(std::deque<int> numbers)
{
    // Each call ignores its argument and returns the next number, so the list needs one number per
    // draw. The orders fit taking the drawn index from the choices still left: {2, 0, 0} on 1, 2,
    // 3 takes 3, then 1, then 2.
    return [numbers = std::move(numbers)](int) mutable {
        const int number = numbers.front();
        numbers.pop_front();
        return number;
    };
}

QByteArray Blob(const TIntArray& order, const QString& response)
{
    TMemoryStream stream;
    // Built with the same writer the frame uses, so these blobs compare byte for byte with
    // SavedState.
    WriteMultipleChoiceState({ order, response }, stream);
    return stream.Bytes();
}

QByteArray SavedState(TViewFrame& frame)
{
    TMemoryStream state;
    frame.SaveState(&state);
    return state.Bytes();
}

std::vector<int> CheckedPositions(const TMultipleChoiceViewFrame& frame)
{
    // Positions are counted as shown, after any shuffle, not as the question's choice numbers.
    std::vector<int> positions;
    for (int i = 0; i < frame.ChoiceCount(); ++i)
        if (frame.GetChoiceChecked(i))
            positions.push_back(i);
    return positions;
}

// The table of the choice shown at a position.
const TRVTable& ChoiceRow(TMultipleChoiceViewFrame& frame, int position)
{
    // Choice tables are tagged with their position plus one; no match throws std::out_of_range.
    for (const TRVItem& item : frame.GetRichView()->Document().Items)
        if (item.Table && item.Tag == QString::number(position + 1))
            return *item.Table;
    throw std::out_of_range("no such choice");
}

QAbstractButton* ChoiceControl(TMultipleChoiceViewFrame& frame, int position)
{
    // The first control in the row: a radio button for single-answer questions and a check box for
    // multi-answer ones.
    return qobject_cast<QAbstractButton*>(CellControls(ChoiceRow(frame, position))[0]);
}

// A click on the choice's text, away from its control.
void ClickRow(TMultipleChoiceViewFrame& frame, int position)
{
    // The click lands 2 pixels inside the right edge of the row's item at mid height. A missing
    // row is reported with ADD_FAILURE rather than thrown, so the test carries on.
    TRichView& view = *frame.GetRichView();
    for (int itemNo = 0; itemNo < view.ItemCount(); ++itemNo)
        if (view.Document().Items[size_t(itemNo)].Tag == QString::number(position + 1)) {
            const QRect row = view.GetItemCoords(itemNo);
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(row.right() - 2, row.center().y()));
            return;
        }
    ADD_FAILURE() << "no row " << position;
}

TColor TextColour(const TRVStyle& sheet, const TRVTableCell& cell)
{
    // The colour of the text style of the first item in the cell.
    return sheet.TextStyles.at(size_t(cell.Document.Items.at(0).StyleNo)).Color;
}

// The limit is the number of right letters among the shown choices, 2 for the AC questions that
// use this text.
const QString kLimitText = QStringLiteral(
    "A maximum of 2 responses is permitted for this item. Clear a selection before you select another one.");

using MultipleChoiceView = ViewFrameTest;

TEST_F(MultipleChoiceView, SavedStateHoldsTheOrderAndTheDisplayLetters)
{
    // The blob holds the order as 32-bit little-endian choice numbers, then a 32-bit count of the
    // response bytes that follow, which is zero when nothing is checked. The correct letter
    // follows the right choice's position: shuffled 3, 1, 2, choice 1 shows second, as B.
    const struct {
        const char* name;
        bool shuffle;
        int checked;
        const char* blob;
        const char* correct;
    } rows[] = {
        { "shuffled 3, 1, 2 with B checked", true, 1,
            "03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 FF FF 42", "B" },
        { "shuffled, nothing checked", true, -1, "03 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00", "B" },
        { "stored order with B checked", false, 1,
            "01 00 00 00 02 00 00 00 03 00 00 00 03 00 00 00 FF FF 42", "A" },
    };
    for (const auto& row : rows) {
        auto frame = MakeFrame<TMultipleChoiceViewFrame>();
        frame->SetMakeChoiceReorder(row.shuffle);
        frame->SetRandomDraw(Draws({ 2, 0, 0 }));
        const std::unique_ptr<TQuestion> question = ChoiceQuestion({});
        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
        if (row.checked >= 0)
            ChoiceControl(*frame, row.checked)->click();
        EXPECT_EQ(SavedState(*frame), HexBytes(row.blob)) << row.name;
        EXPECT_EQ(frame->CorrectAnswer(), QString::fromLatin1(row.correct)) << row.name;
        EXPECT_EQ(frame->AreChoicesReorderd(), row.shuffle) << row.name;
        // Cell 2 holds the choice text and cell 1 the letter. Letters follow positions, so
        // position 2 reads "C." whatever choice it shows.
        EXPECT_EQ(DocumentText(ChoiceRow(*frame, 0).Cell(0, 2).Document),
            row.shuffle ? QStringLiteral("Choice 3") : QStringLiteral("Choice 1"))
            << row.name;
        EXPECT_EQ(DocumentText(ChoiceRow(*frame, 2).Cell(0, 1).Document), QStringLiteral("C.")) << row.name;
    }
}

TEST_F(MultipleChoiceView, ShuffleNeedsBothTheExamAndTheQuestion)
{
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    frame->SetMakeChoiceReorder(true);
    frame->SetRandomDraw(Draws({ 2, 0, 0 }));
    const std::unique_ptr<TQuestion> question
        = TQuestionBuilder(qtMultipleChoiceSingle).Choices({ Doc("a"), Doc("b"), Doc("c") }, "A").NoChoiceReorder().Build();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
    EXPECT_EQ(frame->ChoiceOrder(), (TIntArray { 1, 2, 3 }));
    EXPECT_FALSE(frame->AreChoicesReorderd());
}

TEST_F(MultipleChoiceView, ScoreAndReviewTexts)
{
    const struct {
        const char* name;
        TChoiceQuestionShape question;
        bool shuffle;
        std::vector<int> checked;
        int32_t score;
        QString review;
        QString response;
    } rows[] = {
        { "single, shown as B, B checked", { qtMultipleChoiceSingle, 3, "A" }, true, { 1 }, 5, "B", "B" },
        { "single, A checked", { qtMultipleChoiceSingle, 3, "A" }, true, { 0 }, 0, "A", "A" },
        { "several AC, A checked", { qtMultipleChoiceMultiple, 4, "AC" }, false, { 0 }, 0, "A", "A" },
        { "several AC, ABC checked", { qtMultipleChoiceMultiple, 4, "AC" }, false, { 0, 1, 2 }, 0, "ABC", "ABC" },
        { "several AC, AC checked", { qtMultipleChoiceMultiple, 4, "CA" }, false, { 0, 2 }, 5, "AC", "AC" },
        { "no correct letters, nothing checked", { qtMultipleChoiceMultiple, 3, "" }, false, {}, 5, "[None]",
            "[None]" },
        { "nothing checked", { qtMultipleChoiceMultiple, 3, "B" }, false, {}, 0, "", "[None]" },
    };
    // The rows show the rules. A single answer scores when its shown letter is right. A
    // multi-answer scores only for exactly the right set, in any letter order, as "CA" shows. With
    // no right letters, checking nothing earns the full 5 and reads "[None]". When nothing is
    // checked otherwise, the review is empty and the response reads "[None]".
    for (const auto& row : rows) {
        auto frame = MakeFrame<TMultipleChoiceViewFrame>();
        frame->SetMakeChoiceReorder(row.shuffle);
        frame->SetRandomDraw(Draws({ 2, 0, 0 }));
        const std::unique_ptr<TQuestion> question = ChoiceQuestion(row.question);
        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
        for (int position : row.checked)
            frame->SetChoiceChecked(position, true);
        EXPECT_EQ(frame->UserScore(), row.score) << row.name;
        EXPECT_EQ(frame->ReviewString(), row.review) << row.name;
        EXPECT_EQ(frame->UserResponseForReview(), row.response) << row.name;
    }
}

TEST_F(MultipleChoiceView, ReviewBoxOfAQuestionWithoutCorrectChoicesReadsNone)
{
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    const std::unique_ptr<TQuestion> question = ChoiceQuestion({ qtMultipleChoiceSingle, 2, "" });
    // The final true shows the answer at load; the review box is the table second from the end.
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, true);
    const TRVDocument& document = frame->GetRichView()->Document();
    EXPECT_EQ(DocumentText(document.Items.at(size_t(document.ItemCount() - 2)).Table->Cell(0, 0).Document),
        QStringLiteral("Answer: [None]"));
}

TEST_F(MultipleChoiceView, SavedStateRestoresWhatItNames)
{
    const struct {
        const char* name;
        TQuestionType type;
        int choices;
        QByteArray blob;
        TIntArray order;
        std::vector<int> checked;
    } rows[] = {
        { "single: a letter beyond the choices, then B", qtMultipleChoiceSingle, 3, Blob({ 1, 2, 3 }, "ZB"),
            { 1, 2, 3 }, { 1 } },
        { "single: only the first letter", qtMultipleChoiceSingle, 3, Blob({ 1, 2, 3 }, "AC"), { 1, 2, 3 }, { 0 } },
        { "several: E of four is dropped", qtMultipleChoiceMultiple, 4, Blob({ 1, 2, 3, 4 }, "ACE"),
            { 1, 2, 3, 4 }, { 0, 2 } },
        { "lower case names nothing", qtMultipleChoiceMultiple, 3, Blob({ 1, 2, 3 }, "a"), { 1, 2, 3 }, {} },
        { "blanks are trimmed", qtMultipleChoiceMultiple, 3, Blob({ 1, 2, 3 }, " B "), { 1, 2, 3 }, { 1 } },
        { "a saved order comes back", qtMultipleChoiceSingle, 3, Blob({ 2, 3, 1 }, "C"), { 2, 3, 1 }, { 2 } },
        { "order with a repeat", qtMultipleChoiceSingle, 3, Blob({ 1, 1, 3 }, "A"), { 1, 2, 3 }, {} },
        { "order beyond the choices", qtMultipleChoiceSingle, 3, Blob({ 1, 2, 4 }, "A"), { 1, 2, 3 }, {} },
        { "too short for the order", qtMultipleChoiceSingle, 3, HexBytes("02 00 00 00 01 00 00 00"), { 1, 2, 3 },
            {} },
        { "response cut short", qtMultipleChoiceSingle, 3,
            HexBytes("02 00 00 00 01 00 00 00 03 00 00 00 09 00 00 00 FF FF 41"), { 1, 2, 3 }, {} },
    };
    // A single answer takes the first letter that names a choice, and a multi-answer drops letters
    // beyond the choices. Lower case names nothing, and blanks are trimmed. An order that is not a
    // permutation of 1 to n, or a blob too short, falls back to 1, 2, 3 with nothing checked.
    // Letters name shown positions: with the order 2, 3, 1, "C" checks position 2.
    for (const auto& row : rows) {
        auto frame = MakeFrame<TMultipleChoiceViewFrame>();
        const std::unique_ptr<TQuestion> question = ChoiceQuestion({ row.type, row.choices, "A" });
        TMemoryStream state(row.blob);
        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), &state, false, false);
        EXPECT_EQ(frame->ChoiceOrder(), row.order) << row.name;
        EXPECT_EQ(CheckedPositions(*frame), row.checked) << row.name;
    }
}

TEST_F(MultipleChoiceView, LimitRefusesACheckTooMany)
{
    for (const bool byRow : { false, true }) {
        auto frame = MakeFrame<TMultipleChoiceViewFrame>();
        const std::unique_ptr<TQuestion> question = ChoiceQuestion({ qtMultipleChoiceMultiple, 4, "AC", true });
        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
        TMessageBoxRecorder recorder;
        // Checks A by its control and C by its row; the limit of 2 then holds both.
        ChoiceControl(*frame, 0)->click();
        ClickRow(*frame, 2);
        ASSERT_EQ(CheckedPositions(*frame), (std::vector<int> { 0, 2 })) << byRow;

        if (byRow)
            ClickRow(*frame, 3);
        else
            ChoiceControl(*frame, 3)->click();
        // Undone at once; the box follows once the click is handled.
        EXPECT_EQ(CheckedPositions(*frame), (std::vector<int> { 0, 2 })) << byRow;
        // The warning box comes only from a queued call, after the click has been handled.
        RunQueuedCalls();
        ASSERT_EQ(recorder.Requests.size(), 1u) << byRow;
        EXPECT_EQ(recorder.Requests[0].Caption, QStringLiteral("Multiple Choice")) << byRow;
        EXPECT_EQ(recorder.Requests[0].Text, kLimitText) << byRow;
        EXPECT_EQ(recorder.Requests[0].Flags, MB_ICONWARNING) << byRow;
        EXPECT_EQ(frame->ReviewString(), QStringLiteral("AC")) << byRow;

        // Unchecking one makes room again.
        ClickRow(*frame, 0);
        // Row 0's click unchecks A, so D can be checked without a box.
        ChoiceControl(*frame, 3)->click();
        RunQueuedCalls();
        EXPECT_EQ(CheckedPositions(*frame), (std::vector<int> { 2, 3 })) << byRow;
        EXPECT_EQ(recorder.Requests.size(), 1u) << byRow;
    }
}

TEST_F(MultipleChoiceView, AttemptEndingDuringTheLimitWarningSavesNoExtraCheck)
{
    for (const bool byRow : { false, true }) {
        auto frame = MakeFrame<TMultipleChoiceViewFrame>();
        const std::unique_ptr<TQuestion> question = ChoiceQuestion({ qtMultipleChoiceMultiple, 4, "AC", true });
        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
        frame->SetChoiceChecked(0, true);
        frame->SetChoiceChecked(2, true);
        const QPointer<QAbstractButton> clicked = ChoiceControl(*frame, 1);

        TMemoryStream state;
        TMessageBoxRecorder recorder;
        // Saving and clearing while the box is open stands in for the attempt ending. Posted
        // deferred deletes are run so the frame's old controls are destroyed.
        recorder.WhileOpen = [&](const TMessageBoxRequest&) {
            frame->SaveState(&state);
            frame->Clear();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        if (byRow)
            ClickRow(*frame, 1);
        else
            clicked->click();
        RunQueuedCalls();
        ASSERT_EQ(recorder.Requests.size(), 1u) << byRow;
        // The clicked button has been deleted. The saved state holds AC alone, because the refused
        // check was undone before the box opened.
        EXPECT_TRUE(clicked.isNull()) << byRow;
        EXPECT_EQ(state.Bytes(), Blob({ 1, 2, 3, 4 }, QStringLiteral("AC"))) << byRow;
        EXPECT_FALSE(frame->QuestionIsLoaded()) << byRow;
        EXPECT_EQ(frame->UserScore(), 0) << byRow;
    }
}

TEST_F(MultipleChoiceView, ProgrammaticChecksNeverRunTheLimit)
{
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    const std::unique_ptr<TQuestion> question = ChoiceQuestion({ qtMultipleChoiceMultiple, 4, "AC", true });
    TMemoryStream state(Blob({ 1, 2, 3, 4 }, QStringLiteral("ABC")));
    TMessageBoxRecorder recorder;
    // The restored ABC already exceeds the limit of 2, yet neither the restore nor
    // SetChoiceChecked is refused or shows a box.
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), &state, false, false);
    frame->SetChoiceChecked(3, true);
    RunQueuedCalls();
    EXPECT_EQ(CheckedPositions(*frame), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_TRUE(recorder.Requests.empty());
}

TEST_F(MultipleChoiceView, RowClicksToggleTheChoice)
{
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    const std::unique_ptr<TQuestion> single = ChoiceQuestion({ qtMultipleChoiceSingle, 3, "B" });
    frame->LoadObject(single.get(), QStringLiteral("1"), QString(), nullptr, false, false);
    EXPECT_NE(qobject_cast<QRadioButton*>(ChoiceControl(*frame, 0)), nullptr);
    // Row clicks on 0 and then 1 leave only 1 checked, as a single-answer question allows, and B
    // is right, scoring 5.
    ClickRow(*frame, 0);
    ClickRow(*frame, 1);
    EXPECT_EQ(CheckedPositions(*frame), std::vector<int> { 1 });
    EXPECT_EQ(frame->UserScore(), 5);
    // A checked radio button's row withdraws the answer.
    ClickRow(*frame, 1);
    EXPECT_TRUE(CheckedPositions(*frame).empty());
    EXPECT_EQ(frame->ReviewString(), QString());
    EXPECT_EQ(frame->UserScore(), 0);
    // Clicking a checked radio button itself keeps it checked.
    ChoiceControl(*frame, 2)->click();
    // The control at position 2 is clicked twice, and the second click leaves it checked.
    ChoiceControl(*frame, 2)->click();
    EXPECT_EQ(CheckedPositions(*frame), std::vector<int> { 2 });

    const std::unique_ptr<TQuestion> several = ChoiceQuestion({ qtMultipleChoiceMultiple, 3, "B" });
    // Loading a multi-answer question into the same frame swaps its controls for check boxes, and
    // row clicks now toggle.
    frame->LoadObject(several.get(), QStringLiteral("2"), QString(), nullptr, true, false);
    EXPECT_NE(qobject_cast<QCheckBox*>(ChoiceControl(*frame, 0)), nullptr);
    ClickRow(*frame, 0);
    ClickRow(*frame, 2);
    ClickRow(*frame, 0);
    EXPECT_EQ(CheckedPositions(*frame), std::vector<int> { 2 });

    // While the answer is visible the response cannot change.
    frame->SetAnswerIsVisible(true);
    // While the answer shows, the controls are disabled and row clicks change nothing.
    ClickRow(*frame, 1);
    EXPECT_FALSE(ChoiceControl(*frame, 1)->isEnabled());
    EXPECT_EQ(CheckedPositions(*frame), std::vector<int> { 2 });
}

TEST_F(MultipleChoiceView, AltAndTheLetterCheckTheChoice)
{
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    const std::unique_ptr<TQuestion> question = ChoiceQuestion({ qtMultipleChoiceMultiple, 3, "B" });
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
    // The ampersand makes B the control's mnemonic, so the host must be the active window before
    // Alt+B can reach it. A plain C afterwards checks nothing.
    EXPECT_EQ(ChoiceControl(*frame, 1)->text(), QStringLiteral("&B"));
    QApplication::setActiveWindow(&FHost);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&FHost));
    QTest::keyClick(&FHost, Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->GetChoiceChecked(1); }));
    QTest::keyClick(&FHost, Qt::Key_C);
    EXPECT_EQ(CheckedPositions(*frame), std::vector<int> { 1 });
}

TEST_F(MultipleChoiceView, VisibleAnswerColoursTheChoices)
{
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    const std::unique_ptr<TQuestion> question = ChoiceQuestion({ qtMultipleChoiceMultiple, 3, "B" });
    // The same frame is loaded twice, once showing the answer at load and once showing it
    // afterwards. Either way, the right choice's letter and text turn green, the others red, and
    // the controls are disabled. Hiding the answer restores clWindowText and enables the controls.
    for (const bool atLoad : { true, false }) {
        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, atLoad);
        if (!atLoad)
            frame->SetAnswerIsVisible(true);
        for (int position = 0; position < 3; ++position) {
            const TColor expected = position == 1 ? clGreen : clRed;
            const TRVTable& row = ChoiceRow(*frame, position);
            EXPECT_EQ(TextColour(FSheet, row.Cell(0, 1)), expected) << atLoad << position;
            EXPECT_EQ(TextColour(FSheet, row.Cell(0, 2)), expected) << atLoad << position;
            EXPECT_FALSE(ChoiceControl(*frame, position)->isEnabled()) << atLoad << position;
        }
        frame->SetAnswerIsVisible(false);
        for (int position = 0; position < 3; ++position) {
            EXPECT_EQ(TextColour(FSheet, ChoiceRow(*frame, position).Cell(0, 2)), clWindowText) << position;
            EXPECT_TRUE(ChoiceControl(*frame, position)->isEnabled()) << position;
        }
    }
}

TEST_F(MultipleChoiceView, CaseStudyOpensOnceTheClickIsHandled)
{
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    const std::unique_ptr<TQuestion> question
        = TQuestionBuilder(qtMultipleChoiceSingle)
              .Text(Doc(QStringLiteral("Which office?")))
              .CaseStudy(QStringLiteral("Two offices"), Doc(QStringLiteral("A company runs two offices.")))
              .Choices({ Doc("North"), Doc("South") }, "B")
              .Exhibit(QStringLiteral("Plan"), kExhibitGif, PictureBytes(TPictureFormat::Gif))
              .Build();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
    EXPECT_EQ(frame->ChoiceCount(), 2);
    EXPECT_EQ(frame->CorrectAnswer(), QStringLiteral("B"));
    auto* button = frame->findChild<QPushButton*>(QStringLiteral("CaseStudyButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Case Study"));
    EXPECT_EQ(button->size(), QSize(120, 23));

    QStringList tabs;
    button->click();
    // The click only queues the form's opening. The single-shot call, queued after it, runs inside
    // the form's modal loop. There it reads the tabs (the case study title, then the exhibit) and
    // closes the form.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTimer::singleShot(0, [&] {
        if (auto* form = qobject_cast<TCaseStudyForm*>(QApplication::activeModalWidget())) {
            tabs << form->PageControl()->tabText(0) << form->PageControl()->tabText(1);
            EXPECT_TRUE(form->CaseStudyRichView->SearchText(QStringLiteral("two offices"), true, false));
        }
        frame->CloseModalWindows();
    });
    TMessageBoxRecorder recorder;
    RunQueuedCalls();
    EXPECT_EQ(tabs, (QStringList { QStringLiteral("Two offices"), QStringLiteral("Plan") }));
    EXPECT_TRUE(recorder.Requests.empty());
    EXPECT_EQ(frame->findChild<TCaseStudyForm*>(), nullptr);

    button->click();
    // Loading another question before the queued opening runs means no form is opened.
    frame->LoadObject(question.get(), QStringLiteral("2"), QString(), nullptr, false, false);
    RunQueuedCalls();
    EXPECT_EQ(frame->findChild<TCaseStudyForm*>(), nullptr);
}

TEST_F(MultipleChoiceView, ContentAsStoredIsCheckedWhereItIsUsed)
{
    const struct {
        const char* name;
        int32_t storedCount;
        QString correct;
        bool limit;
        int32_t shown;
        QString displayed;
    } rows[] = {
        { "letter beyond the choices", 3, "BE", false, 3, "B" },
        { "letter beyond the alphabet", 3, "A[", false, 3, "A" },
        { "count beyond the blocks", 1000000000, "A", false, 4, "A" },
        { "negative count", -5, "A", false, 0, "" },
        { "limit counts only letters shown", 3, "BE", true, 3, "B" },
    };
    for (const auto& row : rows) {
        auto frame = MakeFrame<TMultipleChoiceViewFrame>();
        std::unique_ptr<TQuestion> question
            = ChoiceQuestion({ qtMultipleChoiceMultiple, 3, row.correct, row.limit });
        // Overrides the stored choice count. Letters beyond the shown choices or past the alphabet
        // are dropped from CorrectAnswer, and a negative count shows no choices.
        static_cast<TMultipleChoiceQuestion&>(*question).SetChoiceCount(row.storedCount);
        TMessageBoxRecorder recorder;
        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, true);
        EXPECT_EQ(frame->ChoiceCount(), row.shown) << row.name;
        EXPECT_EQ(frame->CorrectAnswer(), row.displayed) << row.name;
        frame->SetAnswerIsVisible(false);
        // Every row is clicked with the answer hidden. With the limit counting only B, one check
        // holds and the other two clicks are refused, each raising a box.
        for (int position = 0; position < row.shown; ++position)
            ClickRow(*frame, position);
        RunQueuedCalls();
        EXPECT_EQ(int(CheckedPositions(*frame).size()), row.limit ? 1 : row.shown) << row.name;
        EXPECT_EQ(recorder.Requests.size(), row.limit ? 2u : 0u) << row.name;
    }
}

TEST_F(MultipleChoiceView, AnsweredThroughItsControlsItSavesAndRestoresExactly)
{
    // Read as the exam data brings it.
    TMemoryStream record(TQuestionBuilder(qtMultipleChoiceMultiple)
                             .Complexity(7)
                             .Text(Doc(QStringLiteral("Pick two.")), Doc(QStringLiteral("Why.")))
                             .Choices({ Doc("v"), Doc("w"), Doc("x"), Doc("y"), Doc("z") }, "BD")
                             .Record());
    // The question is read back from its record through the class its first byte selects, as exam
    // data is.
    const std::unique_ptr<TQuestion> question = TQuestion::GetQuestionClass(ReadByte(record))->Create();
    question->SetQuestionType(qtMultipleChoiceMultiple);
    question->ReadFromStream(record);

    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    frame->SetMakeChoiceReorder(true);
    frame->SetRandomDraw(Draws({ 4, 0, 2, 1, 0 }));
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
    // The draws 4, 0, 2, 1, 0 take 5, 1, 4, 3 and then 2 from the choices left. The right choices
    // 2 and 4 therefore show at positions 4 and 2, as E and C.
    ASSERT_EQ(frame->ChoiceOrder(), (TIntArray { 5, 1, 4, 3, 2 }));
    ASSERT_EQ(frame->CorrectAnswer(), QStringLiteral("CE"));
    ChoiceControl(*frame, 2)->click();
    ClickRow(*frame, 4);
    // C is checked by its control and E by its row; together they are the exact right set, scoring
    // the complexity of 7.
    EXPECT_EQ(frame->UserScore(), 7);
    EXPECT_EQ(frame->ReviewString(), QStringLiteral("CE"));
    const QByteArray saved = SavedState(*frame);

    auto again = MakeFrame<TMultipleChoiceViewFrame>();
    again->SetMakeChoiceReorder(true);
    // Different draws: the saved order must take precedence over them, so the restored frame saves
    // the same bytes.
    again->SetRandomDraw(Draws({ 0, 0, 0, 0, 0 }));
    TMemoryStream state(saved);
    again->LoadObject(question.get(), QStringLiteral("1"), QString(), &state, false, false);
    EXPECT_EQ(again->ChoiceOrder(), frame->ChoiceOrder());
    EXPECT_EQ(CheckedPositions(*again), (std::vector<int> { 2, 4 }));
    EXPECT_EQ(again->UserScore(), 7);
    EXPECT_EQ(SavedState(*again), saved);

    again->Reset();
    EXPECT_EQ(again->ReviewString(), QString());
    EXPECT_EQ(again->UserScore(), 0);
}

TEST_F(MultipleChoiceView, Screenshot)
{
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());

    // Two paragraphs of question text, written as RVF, give the screenshot a multi-line stem.
    TRVDocument text;
    text.AddNL(QStringLiteral("Your network has two offices joined by a leased line. "
                              "Which of the following would you configure on the edge routers?"),
        0, 0);
    text.AddNL(QStringLiteral("Choose two."), 1, 0);
    const std::unique_ptr<TQuestion> question
        = TQuestionBuilder(qtMultipleChoiceMultiple)
              .Text(WriteRVF(text), Doc(QStringLiteral("Static routes and an access list do the job.")))
              .Choices({ Doc(QStringLiteral("A static route to the other office")),
                           Doc(QStringLiteral("A second default gateway")),
                           Doc(QStringLiteral("An access list on the WAN interface")),
                           Doc(QStringLiteral("Spanning tree on the serial link")) },
                  QStringLiteral("AC"))
              .LimitRightChoiceCount()
              .Exhibit(QStringLiteral("Topology"), kExhibitGif, PictureBytes(TPictureFormat::Gif))
              .Build();
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    frame->SetMakeChoiceReorder(true);
    // With four choices, the draws 2, 0, 1, 0 show the order 3, 1, 4, 2.
    frame->SetRandomDraw(Draws({ 2, 0, 1, 0 }));
    frame->LoadObject(question.get(), QStringLiteral("Item 4 of 20"), QStringLiteral("Routing"), nullptr, true, false);
    frame->SetChoiceChecked(0, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FHost));
    QTest::qWait(50);
    EXPECT_TRUE(frame->grab().save(folder.filePath(QStringLiteral("multiple-choice.png"))));
    frame->ShowAnswerButton()->click();
    QTest::qWait(50);
    EXPECT_TRUE(frame->grab().save(folder.filePath(QStringLiteral("multiple-choice-answer.png"))));
}

} // namespace
