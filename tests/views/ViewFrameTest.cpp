/*
 * Tests drive a multiple choice view frame and a splitter frame subclass through LoadObject, then
 * inspect the rich view document item by item. In that document the header table is item 0, a
 * break line is item 1, the question and choices follow, and the review box tables come last. Each
 * test gets a shown frame from MakeFrame and loads a question from TQuestionBuilder. It then
 * toggles answer visibility, clicks header buttons or emits jumps, and checks item counts, texts
 * and widget geometry. Work the frame defers, such as opening the exhibit window, is run with
 * RunQueuedCalls, and one plain test checks HyperlinkUrl's filter on its own.
 */
#include "ViewFrameFixtures.h"

#include "foundation/QorClientLocalizationStore.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/Bytes.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RVFFixtures.h"
#include "views/ExhibitFormUnit.h"
#include "views/MultipleChoiceViewFrameUnit.h"

#include <QApplication>
#include <QPushButton>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a single-answer question with three choices, correct answer "B" and explanation
// "Because.". Reordering is turned off so choice positions stay fixed.
std::unique_ptr<TQuestion> ChoiceQuestion(int exhibits = 0)
{
    TQuestionBuilder builder(qtMultipleChoiceSingle);
    builder.Text(Doc(QStringLiteral("Which one?")), Doc(QStringLiteral("Because.")))
        .Choices({ Doc(QStringLiteral("one")), Doc(QStringLiteral("two")), Doc(QStringLiteral("three")) },
            QStringLiteral("B"))
        .NoChoiceReorder();
    // Adds one GIF exhibit per count, named from 1: two exhibits give "Exhibit 1" and "Exhibit 2".
    // With zero there is no exhibit and so no Exhibit button.
    for (int i = 0; i < exhibits; ++i)
        builder.Exhibit(QStringLiteral("Exhibit %1").arg(i + 1), kExhibitGif, PictureBytes(TPictureFormat::Gif));
    return builder.Build();
}

const TRVTable& HeaderRow(TViewFrame& frame)
{
    // The header row is the document's first item; at(0) throws std::out_of_range on an empty
    // document.
    const TRVItem& item = frame.GetRichView()->Document().Items.at(0);
    EXPECT_EQ(item.Type, TRVItemType::Table);
    return *item.Table;
}

// The answer part of the review box: the document's last table but one.
QString AnswerBoxText(TViewFrame& frame)
{
    const TRVDocument& document = frame.GetRichView()->Document();
    // With the box shown, the last item is the explanation table and the one before it holds the
    // answer. at() throws when the document has fewer than two items.
    const TRVItem& item = document.Items.at(size_t(document.ItemCount() - 2));
    // Yields an empty string when that item is not a table, so a hidden box compares as empty
    // text.
    return item.Table ? DocumentText(item.Table->Cell(0, 0).Document) : QString();
}

using ViewFrame = ViewFrameTest;

TEST_F(ViewFrame, HeaderRowHasACellForEachButtonShown)
{
    // buttons lists the expected object names left to right. The header always has one column more
    // for the item number, so "all off" expects a single column.
    const struct {
        const char* name;
        bool calculator;
        bool showAnswer;
        int exhibits;
        QStringList buttons;
    } rows[] = {
        { "all off", false, false, 0, {} },
        { "calculator and show answer", true, true, 0,
            { QStringLiteral("ShowAnswerButton"), QStringLiteral("CalculatorButton") } },
        { "all three, two exhibits", true, true, 2,
            { QStringLiteral("ShowAnswerButton"), QStringLiteral("ExhibitButton"),
                QStringLiteral("CalculatorButton") } },
        { "exhibit only", false, false, 1, { QStringLiteral("ExhibitButton") } },
    };
    for (const auto& row : rows) {
        // A fresh frame per row, so the switches set for one row cannot carry into the next.
        auto frame = MakeFrame<TMultipleChoiceViewFrame>();
        frame->SetCalcButtonVisible(row.calculator);
        frame->SetShowAnswerButtonVisible(row.showAnswer);
        const std::unique_ptr<TQuestion> question = ChoiceQuestion(row.exhibits);
        // The last two arguments leave answer visibility as the frame already has it, and nullptr
        // means no saved state.
        frame->LoadObject(question.get(), QStringLiteral("Item 3 of 9"), QString(), nullptr, false, false);

        const TRVTable& header = HeaderRow(*frame);
        // ASSERT ends the test on a mismatch, since the indexing of controls below depends on the
        // column count.
        ASSERT_EQ(header.ColCount(), row.buttons.size() + 1) << row.name;
        EXPECT_EQ(DocumentText(header.Cell(0, 0).Document), QStringLiteral("Item 3 of 9")) << row.name;
        // The number cell's paragraph uses style 1 of the sheet, unlike Doc's style 0.
        EXPECT_EQ(header.Cell(0, 0).Document.Items.at(0).ParaNo, 1) << row.name;
        const std::vector<QWidget*> controls = CellControls(header);
        for (int i = 0; i < row.buttons.size(); ++i) {
            // Index i + 1 skips cell 0, which holds the item number and so has a null control.
            auto* button = qobject_cast<QPushButton*>(controls[size_t(i + 1)]);
            ASSERT_NE(button, nullptr) << row.name << ' ' << i;
            EXPECT_EQ(button->objectName(), row.buttons[i]) << row.name;
            EXPECT_EQ(button->height(), 23) << row.name;
            EXPECT_EQ(button->font().family(), QStringLiteral("Liberation Sans")) << row.name;
            EXPECT_EQ(button->font().pointSize(), 10) << row.name;
        }
        // Side by side after the number, each in a cell of its own width.
        for (int i = 1; i < row.buttons.size(); ++i)
            EXPECT_LT(controls[size_t(i)]->geometry().right(), controls[size_t(i + 1)]->geometry().left()) << row.name;
        // The second item is the separator line between header and question, drawn in clBtnShadow.
        const TRVItem& line = frame->GetRichView()->Document().Items.at(1);
        EXPECT_EQ(line.Type, TRVItemType::Break) << row.name;
        EXPECT_EQ(line.BreakColor, clBtnShadow) << row.name;
        // A hidden Show Answer button is not created at all, so the accessor returns null rather
        // than an invisible button.
        EXPECT_EQ(frame->ShowAnswerButton() != nullptr, row.showAnswer) << row.name;
    }
}

// Each header button takes the style's measure of its caption in every
// language; Show Answer holds Hide Answer too.
TEST_F(ViewFrame, HeaderButtonsFitTheirCaptionsInEveryLanguage)
{
    const struct {
        const char* Name;
        std::vector<const char*> Keys;
    } rows[] = {
        { "CalculatorButton", { "CALCULATOR_BUTTON_CAPTION" } },
        { "ExhibitButton", { "EXHIBIT_BUTTON_CAPTION" } },
        { "ShowAnswerButton", { "SHOW_ANSWER_BUTTON_CAPTION", "HIDE_ANSWER_BUTTON_CAPTION" } },
    };
    const std::unique_ptr<TQuestion> question = ChoiceQuestion(1);
    // Each built-in language is set on the store before a new frame is made, so the frame reads
    // its captions in that language.
    for (const QString& language : BuiltInLanguageTitles()) {
        FStore.Store().SetCurrentLanguage(language);
        // Stops if the switch did not take; otherwise the checks below would test the wrong
        // language.
        ASSERT_EQ(FStore.Store().GetCurrentLanguageTitle(), language);
        auto frame = MakeFrame<TMultipleChoiceViewFrame>();
        frame->SetCalcButtonVisible(true);
        frame->SetShowAnswerButtonVisible(true);
        frame->LoadObject(question.get(), QStringLiteral("Item 3 of 9"), QString(), nullptr, false, false);
        for (const auto& row : rows) {
            const std::string where = language.toStdString() + " " + row.Name;
            // findChild searches all descendants, so it finds buttons placed inside header cells.
            const auto* button = frame->findChild<QPushButton*>(QLatin1String(row.Name));
            ASSERT_NE(button, nullptr) << where;
            QStringList captions;
            for (const char* key : row.Keys)
                captions.append(LocalizedString(QLatin1String(key)));
            // The shown caption is the first key's text; for Show Answer that is the show caption,
            // because the answer is hidden at load.
            EXPECT_EQ(button->text(), captions.front()) << where;
            // The button must be wide enough for every caption in the row, so its width need not
            // change when the caption toggles.
            ExpectButtonFitsCaptions(*button, captions, where);
        }
    }
}

TEST_F(ViewFrame, NoCalculatorButtonWithoutACalculatorOnThePath)
{
    // An empty program path stands for no calculator being found.
    TDesktopCalculator none(QString{});
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    frame->SetCalculator(&none);
    const std::unique_ptr<TQuestion> question = ChoiceQuestion();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
    // Two columns: the item number and one other button, with no calculator cell.
    EXPECT_EQ(HeaderRow(*frame).ColCount(), 2);
    EXPECT_EQ(frame->findChild<QPushButton*>(QStringLiteral("CalculatorButton")), nullptr);
}

TEST_F(ViewFrame, ShowAnswerTogglesTheReviewBoxAndKeepsItsWidth)
{
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    const std::unique_ptr<TQuestion> question = ChoiceQuestion();
    // Override on with value false, so the answer starts hidden whatever the frame held before.
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, false);
    const int hiddenCount = frame->GetRichView()->ItemCount();
    QPushButton* button = frame->ShowAnswerButton();
    ASSERT_NE(button, nullptr);
    const int width = button->width();
    ExpectButtonFitsCaptions(*button, { QStringLiteral("Show Answer"), QStringLiteral("Hide Answer") }, "show answer");
    EXPECT_EQ(button->text(), QStringLiteral("Show Answer"));

    button->click();
    EXPECT_TRUE(frame->AnswerIsVisible());
    // Showing the answer appends three items, the review box.
    EXPECT_EQ(frame->GetRichView()->ItemCount(), hiddenCount + 3);
    EXPECT_EQ(button->text(), QStringLiteral("Hide Answer"));
    // The width stays fixed because it was sized for both captions.
    EXPECT_EQ(button->width(), width);
    EXPECT_EQ(AnswerBoxText(*frame), QStringLiteral("Answer: B"));
    // The last item is the explanation table.
    EXPECT_EQ(DocumentText(frame->GetRichView()->Document().Items.back().Table->Cell(0, 0).Document),
        QStringLiteral("Because."));

    button->click();
    EXPECT_FALSE(frame->AnswerIsVisible());
    EXPECT_EQ(frame->GetRichView()->ItemCount(), hiddenCount);
    EXPECT_EQ(button->text(), QStringLiteral("Show Answer"));
}

TEST_F(ViewFrame, ReviewBoxNamesTheSectionUnlessThereIsNone)
{
    const struct {
        QString section;
        QString box;
    } rows[] = {
        { QString(), QStringLiteral("Answer: B") },
        { QStringLiteral("(without section)"), QStringLiteral("Answer: B") },
        { QStringLiteral("Basics"), QStringLiteral("Answer: B\nSection: Basics") },
    };
    for (const auto& row : rows) {
        auto frame = MakeFrame<TMultipleChoiceViewFrame>();
        const std::unique_ptr<TQuestion> question = ChoiceQuestion();
        // Both flags on, so the box is always shown here.
        frame->LoadObject(question.get(), QStringLiteral("1"), row.section, nullptr, true, true);
        EXPECT_EQ(AnswerBoxText(*frame), row.box) << row.section.toStdString();
    }
}

TEST_F(ViewFrame, OverrideFlagDecidesWhetherTheAnswerStaysVisible)
{
    const struct {
        const char* name;
        bool before;
        bool override;
        bool value;
        bool visible;
    } rows[] = {
        { "kept visible", true, false, false, true },
        { "kept hidden", false, false, true, false },
        { "shown by the override", false, true, true, true },
        { "hidden by the override", true, true, false, false },
    };
    for (const auto& row : rows) {
        auto frame = MakeFrame<TMultipleChoiceViewFrame>();
        frame->SetAnswerIsVisible(row.before);
        const std::unique_ptr<TQuestion> question = ChoiceQuestion();
        frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, row.override, row.value);
        EXPECT_EQ(frame->AnswerIsVisible(), row.visible) << row.name;
        // Header, line, question, spacer, three choices; the box adds three.
        EXPECT_EQ(frame->GetRichView()->ItemCount(), 7 + (row.visible ? 3 : 0)) << row.name;
        // No saved state is passed, so no choice starts checked.
        EXPECT_EQ(frame->GetChoiceChecked(0), false) << row.name;
    }
}

TEST_F(ViewFrame, ObjectOfAnotherClassIsRefusedAfterClearing)
{
    const std::unique_ptr<TQuestion> blank = TQuestionBuilder(qtFillInTheBlank).Answers({ "x" }).Build();
    const std::unique_ptr<TQuestion> choice = ChoiceQuestion();
    // Both a null question and one of another type must be refused.
    for (TQuestion* other : { static_cast<TQuestion*>(nullptr), blank.get() }) {
        auto frame = MakeFrame<TMultipleChoiceViewFrame>();
        frame->LoadObject(choice.get(), QStringLiteral("1"), QString(), nullptr, false, false);
        try {
            // The refused load still records the new number "2" before throwing, while the earlier
            // question is cleared away.
            frame->LoadObject(other, QStringLiteral("2"), QStringLiteral("S"), nullptr, false, false);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidCast& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Invalid class typecast"));
        }
        EXPECT_FALSE(frame->QuestionIsLoaded());
        EXPECT_EQ(frame->GetRichView()->ItemCount(), 0);
        EXPECT_EQ(frame->ItemNumber(), QStringLiteral("2"));
        EXPECT_EQ(frame->ShowAnswerButton(), nullptr);
    }
}

TEST_F(ViewFrame, FailedLoadReportsNoAnswerAndLeavesTheSavedStateAlone)
{
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    // A question without correct choices scores in full with nothing checked.
    const std::unique_ptr<TQuestion> noneCorrect
        = TQuestionBuilder(qtMultipleChoiceSingle).Choices({ Doc("a"), Doc("b") }, QString()).Build();
    frame->LoadObject(noneCorrect.get(), QStringLiteral("1"), QString(), nullptr, false, false);
    // For this question, 5 is the full score.
    ASSERT_EQ(frame->UserScore(), 5);

    // A block that claims more bytes than the content holds.
    std::unique_ptr<TQuestion> broken = TQuestionBuilder(qtMultipleChoiceSingle).Build();
    TMemoryStream brokenContent(HexBytes("40 00 00 00 41"));
    broken->QuestionData().LoadFromStream(brokenContent);
    TMemoryStream state(HexBytes("01 00 00 00 02 00 00 00 03 00 00 00 FF FF 41"));
    // The broken block makes reading throw EReadError partway through the load.
    EXPECT_THROW(frame->LoadObject(broken.get(), QStringLiteral("2"), QString(), &state, false, false), EReadError);
    EXPECT_FALSE(frame->QuestionIsLoaded());
    // The score drops to 0 instead of keeping the 5 of the previous question.
    EXPECT_EQ(frame->UserScore(), 0);
    EXPECT_EQ(frame->ReviewString(), QString());
    EXPECT_EQ(frame->UserResponseForReview(), QString());
    // An unloaded frame writes nothing, so the stream's bytes stay exactly as they were.
    frame->SaveState(&state);
    EXPECT_EQ(state.Bytes(), HexBytes("01 00 00 00 02 00 00 00 03 00 00 00 FF FF 41"));
}

TEST_F(ViewFrame, EmptyTextStreamShowsEmptyBlocks)
{
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    // The reader accepts a question whose text stream holds no block at all.
    const std::unique_ptr<TQuestion> question = TQuestionBuilder(qtMultipleChoiceMultiple).Build();
    ASSERT_EQ(question->QuestionData().Size(), 0);
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, true, true);
    EXPECT_TRUE(frame->QuestionIsLoaded());
    EXPECT_EQ(frame->ChoiceCount(), 0);
    // Header, line, empty question, spacer and the review box.
    EXPECT_EQ(frame->GetRichView()->ItemCount(), 7);
    // With no correct choice, the box reads "[None]".
    EXPECT_EQ(AnswerBoxText(*frame), QStringLiteral("Answer: [None]"));
}

TEST(HyperlinkUrl, OnlyWebPagesAndMailOpen)
{
    const struct {
        const char* tag;
        bool opens;
    } rows[] = {
        { "http://example.com/page", true },
        { "https://example.com/a?b=c", true },
        { "HTTPS://EXAMPLE.COM", true },
        { " mailto:exams@example.com ", true },
        { "file:///etc/passwd", false },
        { "docs/readme.txt", false },
        { "calc.exe", false },
        { "javascript:alert(1)", false },
        { "http://", false },
        { "mailto:", false },
        { "", false },
    };
    // Only http and https links, in any case and with a host, and mailto links with an address are
    // accepted. Surrounding blanks are ignored. Files, relative paths, bare program names, other
    // schemes, scheme-only text and empty text are all refused.
    for (const auto& row : rows)
        EXPECT_EQ(HyperlinkUrl(QString::fromUtf8(row.tag)).has_value(), row.opens) << row.tag;
}

TEST_F(ViewFrame, HyperlinkOpensThroughTheDesktopOnlyWhenAllowed)
{
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    QList<QUrl> opened;
    // The opener records each URL instead of handing it to the desktop, and reports success.
    frame->SetUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    // Emitting Jump directly acts as a click on a link with that tag.
    for (const char* tag : { "https://example.com/", "file:///bin/sh", "calc.exe", "mailto:a@example.com" })
        Q_EMIT frame->GetRichView()->Jump(QString::fromUtf8(tag));
    // Only the two allowed tags reach the opener, in emission order.
    EXPECT_EQ(opened, (QList<QUrl> { QUrl("https://example.com/"), QUrl("mailto:a@example.com") }));
}

TEST_F(ViewFrame, ExhibitWindowOpensOnceTheClickIsHandledAndClosesWithTheView)
{
    auto frame = MakeFrame<TMultipleChoiceViewFrame>();
    const std::unique_ptr<TQuestion> question = ChoiceQuestion(1);
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
    auto* button = frame->findChild<QPushButton*>(QStringLiteral("ExhibitButton"));
    ASSERT_NE(button, nullptr);

    QString seen;
    button->click();
    // The click only queues the opening, so no modal window exists yet.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The zero-delay call runs once events are processed. With the exhibit form open, that is
    // within its modal loop, where it records the form's class and closes it.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        seen = modal ? QString::fromLatin1(modal->metaObject()->className()) : QString();
        frame->CloseModalWindows();
    });
    // The recorder captures any message box, and none is expected.
    TMessageBoxRecorder recorder;
    // Runs the queued opening and then the deferred deletion, so the closed form is gone by the
    // next check.
    RunQueuedCalls();
    EXPECT_EQ(seen, QStringLiteral("TExhibitForm"));
    EXPECT_TRUE(recorder.Requests.empty());
    EXPECT_EQ(frame->findChild<TExhibitForm*>(), nullptr);

    // A click whose question is gone by the time it would open shows nothing.
    button->click();
    // Clearing before the queued opening runs leaves it nothing to show.
    frame->Clear();
    RunQueuedCalls();
    EXPECT_EQ(frame->findChild<TExhibitForm*>(), nullptr);
}

TEST_F(ViewFrame, SplitterFrameKeepsTheReviewBesideTheQuestion)
{
    auto frame = MakeFrame<TTestSplitterFrame>();
    TRVStyle sheet = ExamStyleSheet();
    // Restyling the frame also restyles the explanation view.
    frame->SetStyle(&sheet);
    EXPECT_EQ(frame->ExplanationRichView()->Style(), &sheet);
    frame->show();
    // 173 is the question view's default height.
    EXPECT_EQ(frame->SplitterHeight(), 173);
    EXPECT_EQ(frame->RichView->height(), 173);
    EXPECT_EQ(frame->HorizontalSplitter->handleWidth(), 3);

    const std::unique_ptr<TQuestion> question = TQuestionBuilder(qtHotArea)
                                                    .Text(Doc(QStringLiteral("Click the router.")),
                                                        Doc(QStringLiteral("It routes.")))
                                                    .Build();
    // The answer is hidden at load, but the review document is still built.
    frame->LoadObject(question.get(), QStringLiteral("1"), QStringLiteral("Basics"), nullptr, true, false);
    // The review document is built with the question, without section line or break.
    const TRVDocument& review = frame->ExplanationRichView()->Document();
    ASSERT_EQ(review.ItemCount(), 2);
    EXPECT_EQ(DocumentText(review), QStringLiteral("Answer: (picture)\nIt routes."));
    // The adjoining borders of the two tables are off, so they read as one box.
    EXPECT_FALSE(review.Items[0].Table->Cell(0, 0).VisibleBorders.Bottom);
    EXPECT_FALSE(review.Items[1].Table->Cell(0, 0).VisibleBorders.Top);
    // The question view holds only the number and the question; the review lives in the other
    // view.
    EXPECT_EQ(DocumentText(frame->RichView->Document()), QStringLiteral("1\nClick the router."));
    EXPECT_TRUE(frame->AnswerArea->isVisible());
    EXPECT_FALSE(frame->ExplanationRichView()->isVisible());

    const int questionItems = frame->RichView->ItemCount();
    // Showing the answer swaps AnswerArea for the explanation view. It adds no items and keeps the
    // height.
    frame->SetAnswerIsVisible(true);
    EXPECT_FALSE(frame->AnswerArea->isVisible());
    EXPECT_TRUE(frame->ExplanationRichView()->isVisible());
    EXPECT_EQ(frame->RichView->ItemCount(), questionItems);
    EXPECT_EQ(frame->RichView->height(), 173);

    frame->Clear();
    EXPECT_EQ(frame->ExplanationRichView()->ItemCount(), 0);
    // Clearing empties the review but leaves its view visible as last set.
    EXPECT_TRUE(frame->ExplanationRichView()->isVisible());

    // The splitter height is the question view's height.
    frame->SetSplitterHeight(250);
    EXPECT_EQ(frame->SplitterHeight(), 250);
    EXPECT_EQ(frame->RichView->height(), 250);
}

TEST_F(ViewFrame, DraggingTheSplitterReportsTheQuestionHeight)
{
    auto frame = MakeFrame<TTestSplitterFrame>();
    frame->show();
    // Waits until the window is exposed, so the splitter has real geometry and its handle gets
    // mouse events.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    std::vector<int> reported;
    frame->SetOnSplitterMoved([&](QObject* sender, int position) {
        EXPECT_EQ(sender, frame.get());
        reported.push_back(position);
    });
    // QSplitter never shows handle 0, so handle 1 is the one between the two panes.
    QSplitterHandle* handle = frame->HorizontalSplitter->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // Drags the handle 60 pixels down.
    QTest::mouseMove(handle, grip + QPoint(0, 60));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 60));
    ASSERT_FALSE(reported.empty());
    // The last report equals the question view's new height, which grew past the default 173.
    EXPECT_EQ(reported.back(), frame->RichView->height());
    EXPECT_GT(reported.back(), 173);
}

} // namespace
