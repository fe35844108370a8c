/*
 * Checks how the exam window loads launch data, lays itself out in each built-in language and
 * responds to the candidate while an attempt is running and once it has ended. Helper builders
 * turn text and settings into launch bytes. The fixture or ShownExamForm loads those bytes into a
 * TExamForm, and each test then drives the form through its actions, buttons and public methods.
 * The client store fixture and the message-box recorder are shared by every form built in a test.
 * The recorder both answers the boxes the form raises and keeps a list of them for the assertions.
 */
#include "examwindow/ExamFormUnit.h"

#include "examdoc/PictureDecoder.h"
#include "examwindow/ItemReview.h"
#include "examwindow/PopupButton.h"
#include "examwindow/QorButton.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "platform/layers/ScrollView32.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RichView.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchDataBuilder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RVFFixtures.h"
#include "tests/support/ResultMessageDecoder.h"
#include "views/FillInTheBlankViewFrameUnit.h"
#include "views/HotAreaViewFrameUnit.h"
#include "views/MultipleChoiceViewFrameUnit.h"
#include "views/QorManagerFrameCollection.h"
#include "views/SelectAndPlaceViewFrameUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a settings flag with only bit n set; for example, Bit(3) | Bit(6) is 8 | 64 = 72.
constexpr int32_t Bit(int n)
{
    return int32_t(1) << n;
}

// Wraps text in a one-paragraph rich-text document at text style 0 and returns it as RVF bytes,
// the form question and description fields take.
QByteArray Doc(const QString& text)
{
    TRVDocument document;
    document.AddNL(text, 0, 0);
    return WriteRVF(document);
}

// Builds a fill-in-the-blank question whose one accepted answer is "Paris", so typing "Paris"
// earns the item its full score.
TQuestionBuilder Blank(const QString& text = QStringLiteral("Capital of France?"))
{
    return TQuestionBuilder(qtFillInTheBlank).Text(Doc(text)).Answers({ QStringLiteral("Paris") });
}

// Builds a three-choice question; one correct letter gives the single-answer type and several
// letters, such as "AC", give the multiple-answer type.
TQuestionBuilder Choice(const QString& correct = QStringLiteral("B"))
{
    return TQuestionBuilder(correct.size() > 1 ? qtMultipleChoiceMultiple : qtMultipleChoiceSingle)
        .Text(Doc(QStringLiteral("Pick")))
        .Choices({ Doc(QStringLiteral("one")), Doc(QStringLiteral("two")), Doc(QStringLiteral("three")) }, correct);
}

// Builds a standard exam entry with a 30 time limit and section 1 named "Capitals". The settings
// flags are passed through unchanged; the loading rows expect the 30 to show as 30 * 60 seconds.
TExamEntryBuilder Standard(int32_t settings)
{
    TExamEntryBuilder entry;
    entry.Title(QStringLiteral("Geography")).Settings(settings).TimeLimit(30).Section(1, QStringLiteral("Capitals"), 3);
    return entry;
}

// Builds a case-study exam entry titled "Plant" with no time limit or section of its own.
TExamEntryBuilder CaseStudy(int32_t settings)
{
    TExamEntryBuilder entry;
    entry.CaseStudy().Title(QStringLiteral("Plant")).Settings(settings);
    return entry;
}

// Builds a testlet whose overview document reads the title followed by " overview".
TTestletBuilder Testlet(const QString& title)
{
    TTestletBuilder testlet;
    testlet.Title(title).Overview(Doc(title + QStringLiteral(" overview")));
    return testlet;
}

// Gives each test a form whose clock and random draw are fixed, so start times and shuffled orders
// can be asserted exactly. Store and Boxes are declared before Form, so Form is destroyed first
// while both are still alive.
class ExamFormTest : public ::testing::Test {
public:
    ExamFormTest()
    {
        Form = CreateQorForm<TExamForm>();
        // Every time the form reads comes back as this fixed value; DescriptionFirst expects it as
        // the exam start time.
        Form->SetClock([] { return TDateTime(45000.5); });
        // Always draws the largest value allowed, which makes every shuffle deterministic;
        // ShuffledFirstItemStartsWithoutAnswer expects three items to come out as { 2, 1, 0 }.
        Form->SetRandomDraw([](int bound) { return bound - 1; });
        // The size the form is designed at; the layout tests build their forms at the same size.
        Form->resize(1028, 643);
    }

    // Feeds the bytes to the form through a memory stream and returns the form's own success
    // result; exceptions the loader raises pass through to the test.
    bool Load(const QByteArray& data)
    {
        TMemoryStream stream(data);
        return Form->LoadExamFromStream(stream, false);
    }

    // The view frame the collection is showing now, or null when no item view is visible, as on a
    // description page or an item without a view.
    TViewFrame* VisibleView() const { return Form->FrameCollection()->VisibleFrame(); }

    TClientStoreFixture Store;
    TMessageBoxRecorder Boxes;
    std::unique_ptr<TExamForm> Form;
};

// An exam window of the design size showing the exam of data, in the
// language current now.
std::unique_ptr<TExamForm> ShownExamForm(const QByteArray& data)
{
    // This form keeps its real clock and random draw, so it suits only layout checks that do not
    // depend on time or order.
    auto form = CreateQorForm<TExamForm>();
    form->resize(1028, 643);
    TMemoryStream stream(data);
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value; a failed load is still reported.
    EXPECT_TRUE(form->LoadExamFromStream(stream, false));
    form->show();
    return form;
}

// The hint shown once the exam is over takes the room from its left edge to
// the font-size controls beside it (or to its panel's edge without them),
// and wraps only when its text is wider than that.
TEST(ExamFormComment, FinishHintWrapsOnlyBeyondItsRoom)
{
    // Declared before the forms, so both outlive every form the loop builds.
    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    const struct
    {
        const char* Name;
        int Spare;
        bool Wraps;
    } rows[] = {
        { "room to spare", 30, false },
        { "room for the text exactly", 0, false },
        { "a pixel short", -1, true },
    };
    // Every built-in language except the first in the list.
    for (const QString& language : BuiltInLanguageTitles().mid(1)) {
        store.Store().SetCurrentLanguage(language);
        const auto form = ShownExamForm(
            TLaunchDataBuilder(Standard(Bit(3) | Bit(6) | Bit(8) | Bit(9))).Question(Blank()).Bytes());
        // Answers the confirmation End raises with yes, which finishes the attempt and shows the
        // finish hint.
        boxes.Answers = { IDYES };
        form->acEnd->trigger();
        // Narrower than the window's least width, so that the room can end
        // where the hint does.
        form->setMinimumSize(0, 0);
        const QLabel* comment = form->CommentStaticText;
        ASSERT_TRUE(comment->isVisible()) << language.toStdString();
        ASSERT_EQ(comment->text(), LocalizedString(QStringLiteral("VIEW_ANSWERS_COMMENT")));
        const QWidget* panel = comment->parentWidget();
        // The right edge of the hint's room: the x of the scale-percent text when it shares the
        // hint's panel and is visible, otherwise the panel's width.
        const auto roomEnd = [&] {
            const QLabel* controls = form->ScalePercentStaticText;
            return controls->parentWidget() == panel && controls->isVisible() ? controls->x() : panel->width();
        };
        const int lineSpacing = comment->fontMetrics().lineSpacing();
        // A width wraps when the label would need at least two line spacings of height at it.
        const auto wrapped = [&](int width) { return comment->heightForWidth(width) >= 2 * lineSpacing; };
        // The least width that holds the text on one line.
        int textWidth = 1;
        // Counts up one pixel at a time, so textWidth ends as the smallest width where the height
        // falls below two lines.
        while (wrapped(textWidth))
            ++textWidth;
        for (const auto& row : rows) {
            SCOPED_TRACE(language.toStdString() + ", " + row.Name);
            // Changes the window width by the gap between the wanted room and the room now. For
            // example, with 400 px of room, a 350 px text and 30 spare, the window narrows by 20
            // px.
            form->resize(form->width() + textWidth + row.Spare - (roomEnd() - comment->x()), form->height());
            // Checks that the resize really produced the wanted room before judging the wrap.
            ASSERT_EQ(roomEnd() - comment->x(), textWidth + row.Spare);
            EXPECT_EQ(comment->height() >= 2 * lineSpacing, row.Wraps) << "the text needs " << textWidth << " px";
            // The hint must end at least one pixel before the room's end, so it never overlaps the
            // controls beside it.
            EXPECT_LE(comment->geometry().right(), roomEnd() - 1);
        }
    }
}

TEST(ExamFormLegend, TextsFitInEveryLanguageWithoutOverlapping)
{
    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    // Unlike the finish hint test, this loop covers every built-in language, the first included.
    for (const QString& language : BuiltInLanguageTitles()) {
        store.Store().SetCurrentLanguage(language);
        const auto form
            = ShownExamForm(TLaunchDataBuilder(Standard(Bit(11))).Question(Blank()).Question(Blank()).Bytes());
        const struct
        {
            const QLabel* Label;
            int DesignWidth;
        } texts[] = { { form->MarkedTextLabel, 120 }, { form->IncompleteTextLabel, 130 } };
        for (const auto& text : texts) {
            const std::string caption = language.toStdString() + " " + text.Label->text().toStdString();
            // Each label must be as wide as its text needs and no narrower than its design width:
            // 120 px for the marked text and 130 px for the incomplete text.
            EXPECT_GE(text.Label->width(), text.Label->sizeHint().width()) << caption;
            EXPECT_GE(text.Label->width(), text.DesignWidth) << caption;
        }
        const std::string name = language.toStdString();
        // The marked text keeps its designed left position of 22 px in every language.
        EXPECT_EQ(form->MarkedTextLabel->x(), 22) << name;
        // Four pixels apart as designed, ten once a translation has been fitted.
        EXPECT_GE(form->IncompletePanel->x(), form->MarkedTextLabel->x() + form->MarkedTextLabel->width() + 4) << name;
        EXPECT_GE(form->IncompleteTextLabel->x(), form->IncompletePanel->x() + form->IncompletePanel->width() + 4) << name;
        // The legend panel must be wide enough to hold the incomplete text's right edge.
        EXPECT_GE(form->ReviewLegendPanel->width(), form->IncompleteTextLabel->x() + form->IncompleteTextLabel->width())
            << name;
    }
}

// Every shown control of the bar lies inside it, none over another.
void ExpectBarInside(const QWidget& bar, const std::string& where)
{
    // Only the bar's direct children that would be visible if the bar were shown; hidden buttons
    // do not take part in the overlap check.
    std::vector<const QWidget*> shown;
    for (const QWidget* child : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(&bar))
            shown.push_back(child);
    // Each pair is checked once, since j starts after i.
    for (size_t i = 0; i < shown.size(); ++i) {
        const std::string name = where + " " + shown[i]->objectName().toStdString();
        EXPECT_TRUE(bar.rect().contains(shown[i]->geometry())) << name;
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << name << " and " << shown[j]->objectName().toStdString();
    }
}

TEST(ExamFormButtons, FitEveryCaptionTheyShowKeepTheirRowsEvenAndStayInTheirBars)
{
    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    for (const QString& language : BuiltInLanguageTitles()) {
        store.Store().SetCurrentLanguage(language);
        const auto form = ShownExamForm(TLaunchDataBuilder(Standard(Bit(2) | Bit(3) | Bit(8) | Bit(11)))
                                            .Question(Blank())
                                            .Question(Blank())
                                            .Bytes());

        // For a button whose caption never changes: its current text is the only caption it must
        // fit.
        const auto own = [](const TButton* button) { return QStringList { button->text() }; };
        // Collects the translated captions of the given keys, for buttons that change their
        // caption as the exam goes on.
        const auto texts = [](std::initializer_list<const char*> keys) {
            QStringList captions;
            for (const char* key : keys)
                captions.append(LocalizedString(QString::fromLatin1(key)));
            return captions;
        };
        // The buttons of a row designed one width, each with every caption it shows.
        const struct
        {
            const char* Row;
            int DesignWidth;
            std::vector<std::pair<const TButton*, QStringList>> Buttons;
        } rows[] = {
            { "bottom", 85,
                { { form->PreviousButton, texts({ "BEGIN_EXAM_BUTTON_CAPTION", "PREVIOUS_BUTTON_CAPTION" }) },
                    { form->NextButton, own(form->NextButton) }, { form->PrintItemButton, own(form->PrintItemButton) },
                    { form->PauseButton, own(form->PauseButton) },
                    { form->EndButton,
                        texts({ "EXIT_BUTTON_CAPTION", "EXAM_END_BUTTON_CAPTION", "END_BUTTON_CAPTION" }) } } },
            { "bottom wide", 126,
                { { form->PrintReportButton, own(form->PrintReportButton) },
                    { form->ScoreReportButton, own(form->ScoreReportButton) } } },
            { "case study", 85,
                { { form->InstructionsButton, own(form->InstructionsButton) },
                    { form->CaseStudyButton, own(form->CaseStudyButton) },
                    { form->QuestionButton, own(form->QuestionButton) },
                    { form->ExhibitsButton, own(form->ExhibitsButton) },
                    { form->ResetButton, own(form->ResetButton) } } },
        };
        for (const auto& row : rows) {
            const int width = row.Buttons.front().first->width();
            for (const auto& [button, captions] : row.Buttons) {
                const std::string where
                    = language.toStdString() + " " + row.Row + " " + button->objectName().toStdString();
                EXPECT_EQ(button->width(), width) << where;
                EXPECT_GE(button->width(), row.DesignWidth) << where;
                // Checks that the button is wide enough for each caption in the list.
                ExpectButtonFitsCaptions(*button, captions, where);
            }
        }

        // Finishing the attempt and moving to the question and score-report views changes which
        // buttons are shown, so each of these bars is checked again.
        form->SetExamFinishedFlag(true);
        form->SetViewState(vsQuestion);
        ExpectBarInside(*form->BottomPanel, language.toStdString() + " finished item");
        form->SetViewState(vsScoreReport);
        ExpectBarInside(*form->BottomPanel, language.toStdString() + " score report");

        // A case-study form with an exhibit, which makes the Exhibits and Reset buttons show; the
        // ASSERTs below confirm both are visible before the bars are checked.
        const auto caseStudy = ShownExamForm(
            TLaunchDataBuilder(CaseStudy(0))
                .Testlet(Testlet(QStringLiteral("Pump station"))
                             .Exhibit(QStringLiteral("Plan"), kExhibitGif, PictureBytes(TPictureFormat::Gif)))
                .Question(Choice())
                .Question(Blank())
                .Bytes());
        caseStudy->SetViewState(vsCaseStudyQuestion);
        ASSERT_TRUE(caseStudy->ExhibitsButton->isVisibleTo(caseStudy.get())) << language.toStdString();
        ASSERT_TRUE(caseStudy->ResetButton->isVisibleTo(caseStudy.get())) << language.toStdString();
        ExpectBarInside(*caseStudy->CaseStudyButtonsPanel, language.toStdString() + " case-study item");
        ExpectBarInside(*caseStudy->BottomPanel, language.toStdString() + " case-study item");
    }
}

TEST(ExamFormReview, GridBoxesShowTheLettersTheLegendExplains)
{
    // The letter each language puts in the legend boxes must be the one the review grid puts in
    // its cells; the legend labels are compared after trimming.
    const struct
    {
        QString Language;
        QString Marked;
        QString Incomplete;
    } rows[] = {
        { QStringLiteral("English"), QStringLiteral("M"), QStringLiteral("I") },
        { QStringLiteral("Deutsch"), QStringLiteral("M"), QStringLiteral("U") },
        { QStringLiteral("Francais"), QStringLiteral("M"), QStringLiteral("I") },
        { QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439"), QStringLiteral("\u041E"),
            QStringLiteral("\u041D") },
    };
    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    for (const auto& row : rows) {
        store.Store().SetCurrentLanguage(row.Language);
        // A form is built without loading an exam, so the letters come from the language alone.
        const auto form = CreateQorForm<TExamForm>();
        const std::string name = row.Language.toStdString();
        EXPECT_EQ(form->MarkedLabel->text().trimmed(), row.Marked) << name;
        EXPECT_EQ(form->IncompleteLabel->text().trimmed(), row.Incomplete) << name;
        EXPECT_EQ(form->ItemReview()->CellLetters().Marked, row.Marked) << name;
        EXPECT_EQ(form->ItemReview()->CellLetters().Incomplete, row.Incomplete) << name;
    }
}

// One loading case. Data builds the bytes when the test runs, Loaded is the result
// LoadExamFromStream must return, and Check runs afterwards whether the load succeeded or not.
struct TLoadRow {
    const char* Name;
    std::function<QByteArray()> Data;
    bool Loaded;
    std::function<void(ExamFormTest&, TExamForm&)> Check;
};

class ExamFormLoading : public ExamFormTest, public ::testing::WithParamInterface<TLoadRow> { };

// Each row is loaded into the fixture's form, with its fixed clock and random draw.
TEST_P(ExamFormLoading, OpensOnItsFirstPage)
{
    const TLoadRow& row = GetParam();
    EXPECT_EQ(Load(row.Data()), row.Loaded);
    row.Check(*this, *Form);
}

// Rows named by the page the form must open on, or by the failure it must show.
const TLoadRow kLoadRows[] = {
    { "DescriptionFirst",
        [] {
            return TLaunchDataBuilder(Standard(Bit(7) | Bit(9) | Bit(3)))
                .Description(Doc(QStringLiteral("Welcome")))
                .Question(Blank())
                .Question(Blank())
                .Bytes();
        },
        true,
        [](ExamFormTest& test, TExamForm& form) {
            EXPECT_EQ(form.ViewState(), vsDescription);
            // On a description page the Previous action acts as Begin, and the timer waits until
            // it is pressed.
            EXPECT_EQ(form.acPreviousItem->text(), QStringLiteral("&Begin"));
            EXPECT_EQ(form.CommentStaticText->text(), QStringLiteral("Click the Begin button to start the exam."));
            EXPECT_FALSE(form.TimerLocal->isActive());
            EXPECT_EQ(test.VisibleView(), nullptr);
            // No item view is loaded while the description is shown.
            EXPECT_FALSE(form.FrameCollection()->FillInTheBlankViewFrame()->QuestionIsLoaded());
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Geography - Qor Client"));
            EXPECT_EQ(form.ExamStartTime(), TDateTime(45000.5));
        } },
    { "FirstItemWithTimer",
        [] {
            return TLaunchDataBuilder(Standard(Bit(9) | Bit(11)))
                .Question(Blank())
                .Question(Choice())
                .Question(Blank())
                .Bytes();
        },
        true,
        [](ExamFormTest& test, TExamForm& form) {
            EXPECT_EQ(form.ViewState(), vsQuestion);
            EXPECT_EQ(form.CurrentQuestionIndex(), 0);
            EXPECT_TRUE(form.TimerLocal->isActive());
            // The entry's 30 comes out as 30 * 60 = 1800 seconds, shown as 0:30:00.
            EXPECT_EQ(form.TimeLimitSec(), 30 * 60);
            EXPECT_EQ(form.TimerStaticText->text(), QStringLiteral("Time Remaining:  0:30:00"));
            ASSERT_NE(test.VisibleView(), nullptr);
            EXPECT_EQ(test.VisibleView()->ItemNumber(), QStringLiteral("Item 1 of 3"));
            EXPECT_EQ(form.ItemReview()->ItemCount(), 3);
        } },
    { "FirstItemWithoutTimer", [] { return TLaunchDataBuilder(Standard(Bit(11))).Question(Blank()).Bytes(); }, true,
        [](ExamFormTest&, TExamForm& form) {
            EXPECT_EQ(form.ViewState(), vsQuestion);
            EXPECT_FALSE(form.TimerLocal->isActive());
        } },
    { "TestletFirst",
        [] {
            // The testlet's own 20 replaces the entry's time limit: the row expects 20 * 60
            // seconds.
            return TLaunchDataBuilder(CaseStudy(Bit(9)))
                .Testlet(Testlet(QStringLiteral("Pump station")), 20)
                .Question(Choice())
                .Question(Blank())
                .Question(Choice())
                .Bytes();
        },
        true,
        [](ExamFormTest&, TExamForm& form) {
            EXPECT_EQ(form.ViewState(), vsCaseStudyOverview);
            // Five items: the testlet overview and case-study pages, at positions 0 and 1, plus
            // the three questions starting at position 2.
            EXPECT_EQ(form.CaseStudyItemNumberStaticText->text(), QStringLiteral("Item 1 of 5"));
            EXPECT_TRUE(form.IsTestletActive());
            EXPECT_EQ(form.TimeLimitSec(), 20 * 60);
            EXPECT_TRUE(form.TimerLocal->isActive());
            EXPECT_EQ(form.ItemReview()->GetReviewItem(0)->ReviewString, QStringLiteral("Testlet Overview"));
            EXPECT_EQ(form.ItemReview()->GetReviewItem(1)->ReviewString, QStringLiteral("Case Study"));
            EXPECT_EQ(form.CurrentQuestionCollection()->QuestionTableItem(2).ViewState(), vsCaseStudyQuestion);
        } },
    { "ShuffleKeepsTestletPagesAndOnlySetZero",
        [] {
            // Two sets: a testlet with three questions, then a plain list of three questions.
            return TLaunchDataBuilder(CaseStudy(Bit(0)))
                .Testlet(Testlet(QStringLiteral("First")))
                .Question(Choice())
                .Question(Blank())
                .Question(Choice())
                .List()
                .Question(Blank())
                .Question(Blank())
                .Question(Blank())
                .Bytes();
        },
        true,
        [](ExamFormTest&, TExamForm& form) {
            // In set 0 the two testlet pages keep places 0 and 1 and only the three questions
            // move, to 4, 3, 2 under the fixed draw; set 1 keeps its order { 0, 1, 2 }.
            EXPECT_EQ(form.GetQuestionTableItemCollection(0).QuestionOrder(), (TIntArray { 0, 1, 4, 3, 2 }));
            EXPECT_EQ(form.GetQuestionTableItemCollection(1).QuestionOrder(), (TIntArray { 0, 1, 2 }));
            EXPECT_EQ(form.ViewState(), vsCaseStudyOverview);
        } },
    { "ShuffledFirstItemStartsWithoutAnswer",
        [] {
            return TLaunchDataBuilder(Standard(Bit(0) | Bit(11)))
                .Question(Blank())
                .Question(Blank())
                .Question(Blank())
                .Bytes();
        },
        true,
        [](ExamFormTest&, TExamForm& form) {
            // With the fixed draw the three items come out reversed.
            EXPECT_EQ(form.QuestionTable().QuestionOrder(), (TIntArray { 2, 1, 0 }));
            const TQuestionTableItem& first = form.QuestionTable().QuestionTableItem(0);
            // The item first shown after shuffling has no saved state, and its view shows no
            // score.
            EXPECT_EQ(first.State(), nullptr);
            EXPECT_TRUE(first.Incomplete());
            EXPECT_EQ(form.FrameCollection()->FillInTheBlankViewFrame()->UserScore(), 0);
        } },
    { "NoItem", [] { return TLaunchDataBuilder(Standard(0)).List().Bytes(); }, false,
        [](ExamFormTest& test, TExamForm& form) {
            ASSERT_EQ(test.Boxes.Requests.size(), 1u);
            EXPECT_EQ(test.Boxes.Requests[0].Text, QStringLiteral("No questions match the specified criteria."));
            EXPECT_EQ(form.ViewState(), vsEmply);
        } },
    { "TwoListsEachItemItsOwnQuestion",
        [] {
            // The arguments after each question are what the form reports as its exam and question
            // numbers; the second list holds a multiple-choice question with exam number 1.
            return TLaunchDataBuilder(Standard(0))
                .Question(Blank(QStringLiteral("first")), 0, 4)
                .List()
                .Question(Choice(), 1, 7)
                .Bytes();
        },
        true,
        [](ExamFormTest&, TExamForm& form) {
            // Item 1 is the first question of its own list, so its index within that list is 0,
            // yet QuestionOfItem resolves it to the choice question and not to the first list's
            // blank.
            EXPECT_EQ(form.QuestionTable().QuestionTableItem(1).QuestionIndex(), 0);
            ASSERT_NE(form.QuestionOfItem(1), nullptr);
            EXPECT_EQ(form.QuestionOfItem(1)->QuestionType(), qtMultipleChoiceSingle);
            EXPECT_EQ(form.QuestionOfItem(1)->RealExamNumber(), 1);
            EXPECT_EQ(form.QuestionOfItem(0)->QuestionType(), qtFillInTheBlank);
        } },
    { "TwoTestletsEachShowsItsOwn",
        [] {
            return TLaunchDataBuilder(CaseStudy(0))
                .Testlet(Testlet(QStringLiteral("North")))
                .Question(Blank())
                .Testlet(Testlet(QStringLiteral("South")))
                .Question(Blank())
                .Bytes();
        },
        true,
        [](ExamFormTest&, TExamForm& form) {
            EXPECT_EQ(form.QorTestlet()->Title(), QStringLiteral("North"));
            // Selecting set 1 switches the form to the second testlet.
            form.SelectQuestionSet(1);
            EXPECT_EQ(form.QorTestlet()->Title(), QStringLiteral("South"));
        } },
    { "EmptySetPassedOver", [] { return TLaunchDataBuilder(CaseStudy(0)).List().List().Question(Blank()).Bytes(); },
        true,
        [](ExamFormTest&, TExamForm& form) {
            EXPECT_EQ(form.QuestionsetIndex(), 1);
            EXPECT_EQ(form.ViewState(), vsQuestion);
        } },
    { "CaseStudyWithOnlyEmptySets", [] { return TLaunchDataBuilder(CaseStudy(0)).List().List().Bytes(); }, false,
        [](ExamFormTest& test, TExamForm& form) {
            EXPECT_EQ(test.Boxes.Requests.size(), 1u);
            EXPECT_EQ(form.ViewState(), vsEmply);
        } },
};

// Each row's Name becomes the name of its test case.
INSTANTIATE_TEST_SUITE_P(Table, ExamFormLoading, ::testing::ValuesIn(kLoadRows),
    [](const ::testing::TestParamInfo<TLoadRow>& info) { return std::string(info.param.Name); });

TEST_F(ExamFormTest, UnknownQuestionTypeRaisesAndShowsNothing)
{
    // A question of one raw byte that the reader does not know as a type.
    const QByteArray data = TLaunchDataBuilder(Standard(0)).RawQuestion(QByteArray(1, char(6))).Bytes();
    EXPECT_THROW(Load(data), EQorUnknownQuestionType);
    EXPECT_EQ(Form->ViewState(), vsEmply);
    EXPECT_EQ(VisibleView(), nullptr);
    // The loader raises instead of showing a message box of its own.
    EXPECT_TRUE(Boxes.Requests.empty());
}

// One way an item can end up with no view to show it. Middle is the second of three items and
// Spoil breaks it after loading. Error is the text the form must show. End finishes the attempt
// while that item is visible, and NotFinish is the flag the sent result must carry.
struct TViewlessRow {
    const char* Name;
    TQuestionBuilder Middle;
    // Spoils the middle item after loading.
    std::function<void(TExamForm&)> Spoil;
    QString Error;
    // Ends the attempt while the middle item is shown.
    std::function<void(TExamForm&)> End;
    bool NotFinish;
};

class ExamFormItemWithoutView : public ExamFormTest, public ::testing::WithParamInterface<TViewlessRow> { };

// Walks the three items: the choice item is answered right, the broken middle item is marked, and
// the last item is answered right. The test then checks the review grid, a second visit to the
// middle item and the result sent at the end.
TEST_P(ExamFormItemWithoutView, TellsOnceAndLetsTheCandidateMoveOnAndEnd)
{
    const TViewlessRow& row = GetParam();
    TMemoryStream request;
    QByteArray sent;
    // The result message is written into this stream, and the end-of-exam callback copies it out
    // for decoding.
    Form->SetRequestStreamLink(&request);
    Form->SetOnEndExam([&](QObject*) { sent = request.Bytes(); });
    const TExamEntryBuilder entry = Standard(Bit(2) | Bit(3) | Bit(11));
    ASSERT_TRUE(Load(TLaunchDataBuilder(entry).Question(Choice()).Question(row.Middle).Question(Blank()).Bytes()));
    if (row.Spoil)
        row.Spoil(*Form);
    Form->show();
    // Checks the second choice, which is correct for Choice()'s default answer "B".
    Form->FrameCollection()->MultipleChoiceViewFrame()->SetChoiceChecked(1, true);

    Form->acNextItem->trigger();
    // Moving onto the broken item raises exactly one box, with the row's error text.
    ASSERT_EQ(Boxes.Requests.size(), 1u);
    EXPECT_EQ(Boxes.Requests[0].Text, row.Error);
    EXPECT_EQ(Form->CurrentQuestionIndex(), 1);
    EXPECT_EQ(Form->ViewState(), vsQuestion);
    EXPECT_EQ(VisibleView(), nullptr);
    EXPECT_TRUE(Form->acPreviousItem->isEnabled());
    EXPECT_TRUE(Form->acNextItem->isEnabled());
    // Reset is disabled and no view is visible, but the candidate can still move in both
    // directions and end the attempt.
    EXPECT_FALSE(Form->acReset->isEnabled());
    EXPECT_TRUE(Form->EndButton->isVisibleTo(Form.get()));
    Form->MarkCheckBox->setChecked(true);

    Form->acNextItem->trigger();
    EXPECT_EQ(Form->CurrentQuestionIndex(), 2);
    Form->FrameCollection()->FillInTheBlankViewFrame()->UserResponseEdit()->setText(QStringLiteral("Paris"));
    Form->acReview->trigger();
    EXPECT_EQ(Form->ViewState(), vsReview);
    EXPECT_TRUE(Form->ItemReview()->GetReviewItem(1)->Incomplete);
    EXPECT_TRUE(Form->ItemReview()->GetReviewItem(1)->Marked);
    // Calls the grid's selection handler as a click on cell 1 would, which shows the broken item
    // again and raises its box a second time.
    Form->ItemReview()->OnItemReviewSelect()(Form->ItemReview(), 1);
    EXPECT_EQ(Form->CurrentQuestionIndex(), 1);
    EXPECT_EQ(Boxes.Requests.size(), 2u) << "once more for the second visit";

    // Confirms the incomplete-response question the end of the attempt asks.
    Boxes.Answers = { IDYES };
    row.End(*Form);
    ASSERT_EQ(Boxes.Requests.size(), 3u);
    EXPECT_TRUE(Boxes.Requests[2].Text.startsWith(QStringLiteral("Your response to some items is incomplete.")));
    EXPECT_TRUE(Form->ExamFinishedFlag());
    // Decodes the bytes the end callback captured, using the entry's record.
    const TDecodedResult result = DecodeResultMessage(sent, entry.Record(), false);
    ASSERT_EQ(result.Tables.size(), 1u);
    const std::vector<TDecodedItem>& items = result.Tables[0].Items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[1].Incomplete);
    EXPECT_EQ(items[1].UserScore, 0);
    EXPECT_TRUE(items[1].Marked);
    EXPECT_EQ(items[0].UserScore, items[0].Complexity);
    EXPECT_EQ(items[2].UserScore, items[2].Complexity);
    // The total the test expects when items 0 and 2 score in full and item 1 scores 0.
    EXPECT_EQ(result.History.CandidateScore, 667);
    EXPECT_EQ(result.History.NotFinish, row.NotFinish);
}

// The first row removes the only view for its type, and the second makes the item's content
// unreadable; they end the attempt with End and with the close box respectively.
const TViewlessRow kViewlessRows[] = {
    { "NoViewServesItsTypeEndedByEnd", TQuestionBuilder(qtCreateTree).Text(Doc(QStringLiteral("Group the valves"))),
        // Every type the reader takes has a view: here the tree view is gone.
        [](TExamForm& form) { delete form.FrameCollection()->CreateATreeViewFrame(); },
        QStringLiteral("Unknown question type."), [](TExamForm& form) { form.acEnd->trigger(); }, false },
    { "ItsContentCannotBeReadEndedByTheCloseBox", Choice(),
        [](TExamForm& form) {
            // A first block longer than what follows it.
            TMemoryStream& content = form.QuestionOfItem(1)->QuestionData();
            content.Clear();
            // Writes a length of 1 << 20 with no data after it, so reading the content must fail
            // with a read error.
            WriteInteger(1 << 20, content);
        },
        EReadError().Message(), [](TExamForm& form) { form.close(); }, true },
};

INSTANTIATE_TEST_SUITE_P(Table, ExamFormItemWithoutView, ::testing::ValuesIn(kViewlessRows),
    [](const ::testing::TestParamInfo<TViewlessRow>& info) { return std::string(info.param.Name); });

TEST_F(ExamFormTest, CalculatorStaysOpenAcrossItemsAndEndsWithTheAttempt)
{
    // Puts an executable script named gnome-calculator, which only sleeps for 600 seconds, at the
    // front of PATH, so the process the form starts is one the test controls.
    QTemporaryDir bin;
    QFile program(bin.filePath(QStringLiteral("gnome-calculator")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\nexec sleep 600\n");
    program.close();
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TEnvironmentScope environment;
    environment.Set("PATH", bin.path() + u':' + qEnvironmentVariable("PATH"));
    // The form is built again after PATH has been changed.
    Form = CreateQorForm<TExamForm>();
    ASSERT_TRUE(Load(TLaunchDataBuilder(Standard(Bit(4))).Question(Choice()).Question(Blank()).Bytes()));
    const TDesktopCalculator* calculator = Form->FrameCollection()->Calculator();
    auto* button = VisibleView()->findChild<QPushButton*>(QStringLiteral("CalculatorButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    // Clicking the calculator button on the first item's view starts the process.
    EXPECT_TRUE(calculator->IsRunning());

    Form->acNextItem->trigger();
    EXPECT_EQ(Form->CurrentQuestionIndex(), 1);
    // Moving to the next item leaves the process running.
    EXPECT_TRUE(calculator->IsRunning());

    Boxes.Answers = { IDYES };
    Form->acEnd->trigger();
    EXPECT_TRUE(Form->ExamFinishedFlag());
    // Ending the attempt stops the process.
    EXPECT_FALSE(calculator->IsRunning());
}

TEST_F(ExamFormTest, CaseStudyTimeStartsWhenTheCandidateBegins)
{
    // Two settings combinations; in both, the time must start only when Begin is pressed.
    for (const int32_t settings : { Bit(7), Bit(7) | Bit(9) }) {
        SCOPED_TRACE(settings);
        Form = CreateQorForm<TExamForm>();
        ASSERT_TRUE(Load(TLaunchDataBuilder(CaseStudy(settings))
                             .Description(Doc(QStringLiteral("Welcome")))
                             .List(1)
                             .Question(Blank())
                             .Bytes()));
        EXPECT_EQ(Form->ViewState(), vsDescription);
        EXPECT_FALSE(Form->TimerLocal->isActive());
        // On the description page this action is Begin.
        Form->acPreviousItem->trigger();
        EXPECT_EQ(Form->ViewState(), vsQuestion);
        EXPECT_TRUE(Form->TimerLocal->isActive());
        // After Begin the form expects 60 seconds with none of them used yet.
        EXPECT_EQ(Form->TimeLimitSec(), 60);
        EXPECT_EQ(Form->ElapsedTimeSec(), 0);
    }
}

TEST_F(ExamFormTest, CutDataRaisesAFormatError)
{
    // Data with a description, a testlet and two sets, so the prefixes below end inside many
    // different fields.
    const QByteArray data = TLaunchDataBuilder(CaseStudy(Bit(7)))
                                .Description(Doc(QStringLiteral("Welcome")))
                                .Testlet(Testlet(QStringLiteral("Pump station")))
                                .Question(Choice())
                                .List()
                                .Question(Blank())
                                .Bytes();
    // Every 13th prefix, from the empty one up, must make the loader throw; stepping by 13 keeps
    // the number of loads small.
    for (int cut = 0; cut < data.size(); cut += 13) {
        SCOPED_TRACE(cut);
        Form = CreateQorForm<TExamForm>();
        EXPECT_ANY_THROW(Load(data.left(cut)));
    }
}

TEST_F(ExamFormTest, HeaderCarriesRealNumbersWhenBitElevenIsClear)
{
    ASSERT_TRUE(
        Load(TLaunchDataBuilder(Standard(0)).Question(Blank(), 0, 16).Question(Blank()).Question(Blank()).Bytes()));
    // With bit 11 clear, the header adds the real numbers: the 0 and 16 given to the builder read
    // as Exam A, Q17, after four spaces.
    EXPECT_EQ(VisibleView()->ItemNumber(), QStringLiteral("Item 1 of 3    (Exam A, Q17)"));
    Form->ReloadQuestionToFrame(true);
    // Reloading with true shows the same header with two spaces instead of four.
    EXPECT_EQ(VisibleView()->ItemNumber(), QStringLiteral("Item 1 of 3  (Exam A, Q17)"));
}

TEST_F(ExamFormTest, CommentFollowsTheQuestionType)
{
    struct TRow {
        const char* Name;
        TQuestionBuilder Question;
        QString Comment;
    };
    // "AC" has two correct letters, so with the limit set the comment asks for 2 choices.
    const TRow rows[] = {
        { "Single", Choice(QStringLiteral("B")), QStringLiteral("Select the best choice.") },
        { "Several", Choice(QStringLiteral("AC")), QStringLiteral("Select all that apply.") },
        { "SeveralLimited", Choice(QStringLiteral("AC")).LimitRightChoiceCount(), QStringLiteral("Select 2 choices.") },
        { "FillInTheBlank", Blank(), QStringLiteral("Type your answer in the box.") },
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Form = CreateQorForm<TExamForm>();
        ASSERT_TRUE(Load(TLaunchDataBuilder(Standard(0)).Question(row.Question).Bytes()));
        EXPECT_EQ(Form->CommentStaticText->text(), row.Comment);
    }
}

TEST_F(ExamFormTest, SaveCurrentItemStateStoresTheAnswerAndFillsTheCell)
{
    ASSERT_TRUE(Load(TLaunchDataBuilder(Standard(Bit(11))).Question(Blank()).Question(Blank()).Bytes()));
    TFillInTheBlankViewFrame* view = Form->FrameCollection()->FillInTheBlankViewFrame();
    view->UserResponseEdit()->setText(QStringLiteral("Paris"));
    Form->MarkCheckBox->setChecked(true);
    // Saves the shown item's answer, mark and view state into the question table and copies them
    // into its review cell.
    Form->SaveCurrentItemState();

    const TQuestionTableItem& item = Form->QuestionTable().QuestionTableItem(0);
    const QString review = view->ReviewString();
    EXPECT_FALSE(review.isEmpty());
    EXPECT_EQ(item.ReviewString(), review);
    // "Paris" is the blank's accepted answer, so the item scores its full complexity.
    EXPECT_EQ(item.UserScore(), item.Complexity());
    EXPECT_FALSE(item.Incomplete());
    EXPECT_TRUE(item.Marked());
    ASSERT_NE(item.State(), nullptr);
    EXPECT_GT(item.State()->Size(), 0);
    const TReviewItem* cell = Form->ItemReview()->GetReviewItem(0);
    EXPECT_EQ(cell->ReviewString, review);
    EXPECT_TRUE(cell->Marked);
    EXPECT_FALSE(cell->Incomplete);
    EXPECT_TRUE(cell->IsCorrect);
    EXPECT_FALSE(cell->StaticItem);

    // Moving away and back checks that the mark and the typed answer are restored from the saved
    // state.
    Form->ShowQuestionItem(1, true);
    EXPECT_FALSE(Form->MarkCheckBox->isChecked());
    Form->ShowQuestionItem(0, true);
    EXPECT_TRUE(Form->MarkCheckBox->isChecked());
    EXPECT_EQ(view->UserResponseEdit()->text(), QStringLiteral("Paris"));
}

TEST_F(ExamFormTest, PictureItemsAreAnsweredInTheirViews)
{
    // One 60 by 40 GIF is shared by both picture questions.
    const QByteArray picture = PictureBytes(TPictureFormat::Gif, QSize(60, 40));
    ASSERT_TRUE(Load(TLaunchDataBuilder(Standard(Bit(11)))
                         .Question(TQuestionBuilder(qtPointAndShoot)
                                 .Text(Doc(QStringLiteral("Click the valve")))
                                 .Picture(1, picture)
                                 .AnswerRect({ 10, 10, 30, 30 }))
                         .Question(TQuestionBuilder(qtSelectAndPlace)
                                 .Text(Doc(QStringLiteral("Place the pump")))
                                 .Picture(1, picture)
                                 .Object(0, { 0, 0, 10, 10 })
                                 .Place(0, { 20, 20, 30, 30 }, 0))
                         .Bytes()));
    TPointAndShootViewFrame* shoot = Form->FrameCollection()->PointAndShootViewFrame();
    EXPECT_EQ(VisibleView(), shoot);
    // A left click at (20, 20), inside the answer rectangle { 10, 10, 30, 30 }.
    shoot->SelectAndPlaceForm()->ScrollViewMouseDown(Qt::LeftButton, QPoint(20, 20), nullptr);

    // Showing the next item saves the point-and-shoot answer first, which the table checks below.
    Form->ShowQuestionItem(1, true);
    EXPECT_EQ(VisibleView(), Form->FrameCollection()->SelectAndPlaceViewFrame());
    const TQuestionTableItem& item = Form->QuestionTable().QuestionTableItem(0);
    EXPECT_EQ(item.ReviewString(), QStringLiteral("Point and Shoot"));
    EXPECT_EQ(item.UserScore(), item.Complexity());
    Form->ShowQuestionItem(0, true);
    // Returning restores the aim where the click placed it.
    EXPECT_EQ(shoot->SelectAndPlaceForm()->CurrentAimPosition(), QPoint(20, 20));
}

TEST_F(ExamFormTest, SectionNames)
{
    ASSERT_TRUE(Load(TLaunchDataBuilder(Standard(0)).Question(Blank()).Bytes()));
    // Section -1 has its own name, section 1 is the one Standard declares, and an unknown number
    // gives an empty string.
    EXPECT_EQ(Form->GetSectionName(-1), QStringLiteral("(without section)"));
    EXPECT_EQ(Form->GetSectionName(1), QStringLiteral("Capitals"));
    EXPECT_EQ(Form->GetSectionName(9), QString());
}

TEST_F(ExamFormTest, ClearStateTrimsAppendedStyles)
{
    ASSERT_TRUE(Load(TLaunchDataBuilder(Standard(0)).Question(Blank()).Bytes()));
    // Appends one extra text style and one extra paragraph style, so ClearState has something to
    // trim.
    Form->StyleMain().TextStyles.push_back(Form->StyleMain().TextStyles[0]);
    Form->StyleMain().ParaStyles.push_back(Form->StyleMain().ParaStyles[0]);
    Form->ClearState();
    // ClearState trims the style lists back to 17 text, 17 paragraph and 5 list styles, and also
    // empties the view and clears the current item index.
    EXPECT_EQ(Form->StyleMain().TextStyles.size(), 17u);
    EXPECT_EQ(Form->StyleMain().ParaStyles.size(), 17u);
    EXPECT_EQ(Form->StyleMain().ListStyles.size(), 5u);
    EXPECT_EQ(Form->ViewState(), vsEmply);
    EXPECT_EQ(Form->CurrentQuestionIndex(), -1);
}

TEST_F(ExamFormTest, FirstItemWrapsAtTheWidthOfTheWindowNotShownYet)
{
    // The form is loaded but never shown.
    ASSERT_TRUE(Load(TLaunchDataBuilder(Standard(Bit(11))).Question(Blank()).Bytes()));
    ASSERT_FALSE(Form->isVisible());
    const TRichView* view = VisibleView()->GetRichView();
    ASSERT_NE(view, nullptr);
    // Even so, the first item's text wraps at close to the form's width and not at some smaller
    // default.
    EXPECT_GT(view->TextDocument().textWidth(), Form->width() - 100);
}

TEST_F(ExamFormTest, BulletListsMarkWithTheBulletImageListsPicture)
{
    // Level 0 of the Bullets list and level 1 of the Instructions list must both use an image as
    // the marker, 9 by 6 pixels in size.
    const struct {
        const char* list;
        size_t level;
    } rows[] = { { "Bullets", 0 }, { "Instructions", 1 } };
    // The styles are read from a freshly built form, with no exam loaded.
    const std::vector<TRVListInfo>& lists = Form->StyleMain().ListStyles;
    for (const auto& row : rows) {
        const auto list = std::find_if(lists.begin(), lists.end(),
            [&](const TRVListInfo& info) { return info.StyleName == QLatin1String(row.list); });
        ASSERT_NE(list, lists.end()) << row.list;
        ASSERT_GT(list->Levels.size(), row.level) << row.list;
        const TRVListLevel& level = list->Levels[row.level];
        EXPECT_EQ(level.ListType, TRVListType::rvlstImageList) << row.list;
        EXPECT_EQ(level.Picture.size(), QSize(9, 6)) << row.list;
    }
}

TEST_F(ExamFormTest, TimeLimitInSecondsDoesNotOverflow)
{
    TExamEntryBuilder entry = Standard(Bit(9));
    // A limit of INT32_MAX multiplied by 60 would not fit in int32_t; the form is expected to
    // report INT32_MAX seconds.
    entry.TimeLimit(INT32_MAX);
    ASSERT_TRUE(Load(TLaunchDataBuilder(entry).Question(Blank()).Bytes()));
    EXPECT_EQ(Form->TimeLimitSec(), INT32_MAX);
}

TEST_F(ExamFormTest, NestedRedrawLocksRepaintOnce)
{
    // Processing events first lets the first paint finish, so later paints are counted from a
    // settled baseline.
    Form->show();
    QApplication::processEvents();
    const int before = Form->ParentPanelRepaints();
    // Two Begin calls need two End calls: after the first End, updates stay off and the queued
    // update causes no repaint.
    Form->BeginParentPanelUpdate();
    Form->BeginParentPanelUpdate();
    Form->ParentPanel->update();
    Form->EndParentPanelUpdate();
    QApplication::processEvents();
    EXPECT_FALSE(Form->ParentPanel->updatesEnabled());
    EXPECT_EQ(Form->ParentPanelRepaints(), before);
    Form->ParentPanel->update();
    // The last End turns updates back on, and the pending update produces exactly one repaint,
    // leaving the counter at 0.
    Form->EndParentPanelUpdate();
    QApplication::processEvents();
    EXPECT_TRUE(Form->ParentPanel->updatesEnabled());
    EXPECT_EQ(Form->ParentPanelRepaints(), before + 1);
    EXPECT_EQ(Form->ParentPanelUpdateCounter(), 0);
}

TEST_F(ExamFormTest, AfterTheFinishACorrectItemReadsCorrectInGreen)
{
    ASSERT_TRUE(Load(TLaunchDataBuilder(Standard(Bit(11))).Question(Choice()).Bytes()));
    TQuestionTableItem& item = Form->QuestionTable().QuestionTableItem(0);
    // Gives the item its full score and a saved state with the correct choice "B" checked, as
    // SaveCurrentItemState would.
    item.SetUserScore(item.Complexity());
    auto state = std::make_unique<TMemoryStream>();
    Form->FrameCollection()->MultipleChoiceViewFrame()->SetChoiceChecked(1, true);
    Form->FrameCollection()->MultipleChoiceViewFrame()->SaveState(state.get());
    item.SetState(std::move(state));
    Form->SetExamFinishedFlag(true);
    // After the finish, loading the item shows the saved response, its verdict and the color for
    // that verdict.
    Form->LoadQuestionToFrame(true);
    EXPECT_EQ(Form->UserResponseStaticText->text(), QStringLiteral("Your Response: B (Correct)"));
    EXPECT_EQ(Form->UserResponseStaticText->styleSheet(), QStringLiteral("color: green"));
}

TEST_F(ExamFormTest, AfterTheFinishAHotAreaShowsItsResponseAndTakesNoClicks)
{
    // A hot-area question on a 200 by 80 JPEG, with one area at { 10, 10, 60, 60 } marked true.
    const QByteArray picture = PictureBytes(TPictureFormat::Jpeg, QSize(200, 80));
    ASSERT_TRUE(Load(TLaunchDataBuilder(Standard(Bit(11)))
                         .Question(TQuestionBuilder(qtHotArea)
                                 .Text(Doc(QStringLiteral("Click the valve")))
                                 .Picture(2, picture)
                                 .HotArea({ 10, 10, 60, 60 }, true))
                         .Bytes()));
    THotAreaViewFrame* view = Form->FrameCollection()->HotAreaViewFrame();
    ASSERT_EQ(VisibleView(), view);
    // Reset is shown while the attempt is running.
    EXPECT_TRUE(Form->ResetButton->isVisibleTo(Form.get()));

    Form->SetExamFinishedFlag(true);
    Form->SetViewState(vsQuestion);
    Form->LoadQuestionToFrame(true);
    // Nothing was clicked before the finish, so the response reads [None] and counts as incorrect.
    EXPECT_EQ(Form->UserResponseStaticText->text(), QStringLiteral("Your Response: [None] (Incorrect)"));
    EXPECT_FALSE(Form->ResetButton->isVisibleTo(Form.get()));
    EXPECT_TRUE(view->AnswerIsVisible());
    // Maps the bitmap point (30, 30), inside the area, to control coordinates for the click.
    const QPoint area = view->ScrollView->BitmapToControl(QRect(30, 30, 1, 1)).topLeft();
    QTest::mouseClick(view->ScrollView->viewport(), Qt::LeftButton, {}, area);
    // The click after the finish neither checks the area nor counts as activity.
    EXPECT_FALSE(view->GetObjectPlace(0).Checked);
    EXPECT_FALSE(view->WasActivity());
}

TEST_F(ExamFormTest, FirstShowLoadsTheDescriptionAgainWithTheServerStyles)
{
    TRVDocument description;
    // The description's text style is 17. The form has 17 text styles (0 to 16, see
    // ClearStateTrimsAppendedStyles), so at load time the test expects it to read as 0.
    description.AddNL(QStringLiteral("Read carefully"), 17, 0);
    ASSERT_TRUE(
        Load(TLaunchDataBuilder(Standard(Bit(7))).Description(WriteRVF(description)).Question(Blank()).Bytes()));
    ASSERT_FALSE(Form->RVDescription()->Document().Items.empty());
    EXPECT_EQ(Form->RVDescription()->Document().Items[0].StyleNo, 0);

    // A copy of style 1 makes index 17 exist, and the expected 17 after show shows that showing
    // reads the description again with the current styles.
    Form->StyleMain().TextStyles.push_back(Form->StyleMain().TextStyles[1]);
    Form->show();
    EXPECT_EQ(Form->RVDescription()->Document().Items[0].StyleNo, 17);
}

TEST_F(ExamFormTest, ShowModalRunsUntilTheWindowCloses)
{
    ASSERT_TRUE(Load(TLaunchDataBuilder(Standard(0)).Question(Blank()).Bytes()));
    // Before the finish the close box asks End's question and stays open.
    Boxes.Answers = { IDYES };
    // Runs inside ShowModal's event loop. The first close asks End's question and, with yes,
    // finishes the attempt but leaves the window open; the second close then closes it.
    QTimer::singleShot(0, Form.get(), [this] {
        Form->close();
        EXPECT_TRUE(Form->isVisible());
        EXPECT_TRUE(Form->ExamFinishedFlag());
        Form->close();
    });
    Form->ShowModal();
    // Only the first close raises a box.
    EXPECT_EQ(Boxes.Requests.size(), 1u);
    EXPECT_FALSE(Form->isVisible());
    // After closing, the form is left empty.
    EXPECT_EQ(Form->ViewState(), vsEmply);
}

TEST_F(ExamFormTest, Screenshots)
{
    // The test only writes pictures when this environment variable names a folder; otherwise it is
    // skipped.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(folder.path());
    // Processes pending events before grabbing, so each picture shows the finished layout.
    const auto shoot = [&](TExamForm& form, const QString& name) {
        QApplication::processEvents();
        EXPECT_TRUE(form.grab().save(folder.filePath(name)));
    };

    ASSERT_TRUE(Load(TLaunchDataBuilder(Standard(Bit(2) | Bit(3) | Bit(7) | Bit(9)))
                         .Description(Doc(QStringLiteral("This exam has three items. Read each one carefully.")))
                         .Question(Choice(), 0, 4)
                         .Question(Blank(), 0, 9)
                         .Question(Choice(QStringLiteral("AC")).LimitRightChoiceCount(), 1, 2)
                         .Bytes()));
    Form->show();
    shoot(*Form, QStringLiteral("exam-description.png"));
    // Shows the first item; SaveCurrentItemState then stores it so the review view has a cell to
    // show.
    Form->ShowFirstItem();
    shoot(*Form, QStringLiteral("exam-question.png"));
    Form->SaveCurrentItemState();
    Form->SetViewState(vsReview);
    shoot(*Form, QStringLiteral("exam-review.png"));

    // Built with the design size but without the fixture's fixed clock and draw, like
    // ShownExamForm.
    auto caseStudy = CreateQorForm<TExamForm>();
    caseStudy->resize(1028, 643);
    TMemoryStream data(TLaunchDataBuilder(CaseStudy(Bit(9)))
                           .Testlet(Testlet(QStringLiteral("Pump station")), 20)
                           .Question(Choice())
                           .Question(Blank())
                           .Bytes());
    ASSERT_TRUE(caseStudy->LoadExamFromStream(data, false));
    caseStudy->show();
    shoot(*caseStudy, QStringLiteral("exam-testlet-overview.png"));
}

} // namespace
