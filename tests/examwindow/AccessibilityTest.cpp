/*
 * Runs a full exam window through Qt's accessibility interfaces, as a screen reader or a
 * keyboard-only candidate meets it. Small question builders feed TLaunchDataBuilder, and Load
 * streams the result into a TExamForm made by CreateForm with a fixed clock, a repeatable draw and
 * a candidate; each test then walks or queries the QAccessibleInterface tree. Parameterised rows
 * check that every operable object has a name and that given texts can be read. The other tests
 * check reading order in a choice document, the review grid, localised names, tree items and whole
 * answers given from the keyboard. CreateForm must run before Load, and again after the language
 * changes.
 */
#include "examwindow/ExamFormUnit.h"
#include "examwindow/ItemReview.h"
#include "examwindow/PopupButton.h"
#include "examwindow/ScoreChart.h"
#include "examwindow/ScoreReportFrameUnit.h"

#include "examdoc/QorCandidateContainer.h"
#include "foundation/QorComponents.h"
#include "foundation/QorStream.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RichView.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/LaunchDataBuilder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RVFFixtures.h"
#include "views/CreateATreeAnswerFrameUnit.h"
#include "views/CreateATreeViewFrameUnit.h"
#include "views/DropAndConnectEngineUnit.h"
#include "views/DropAndConnectViewFrameUnit.h"
#include "views/FillInTheBlankViewFrameUnit.h"
#include "views/MultipleChoiceViewFrameUnit.h"
#include "views/QorManagerFrameCollection.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Settings are passed as a set of bits: Bit(8) is 256, and Bit(7) | Bit(9) | Bit(3) is 648.
constexpr int32_t Bit(int n)
{
    return int32_t(1) << n;
}

// Wraps text as a single paragraph of a rich-view document and writes it out as RVF bytes, the
// form that Text, Choices and Description take here.
QByteArray Doc(const QString& text)
{
    TRVDocument document;
    document.AddNL(text, 0, 0);
    return WriteRVF(document);
}

// The correct letters choose the type: one letter, as "B" for Rhone, gives a single-answer
// question, and two or more give a multiple-answer one.
TQuestionBuilder Choice(const QString& correct)
{
    return TQuestionBuilder(correct.size() > 1 ? qtMultipleChoiceMultiple : qtMultipleChoiceSingle)
        .Section(1)
        .Complexity(5)
        .Text(Doc(QStringLiteral("Which river runs through Lyon?")))
        .Choices({ Doc(QStringLiteral("Loire")), Doc(QStringLiteral("Rhone")), Doc(QStringLiteral("Seine")) }, correct);
}

TQuestionBuilder Blank()
{
    return TQuestionBuilder(qtFillInTheBlank)
        .Section(1)
        .Complexity(5)
        .Text(Doc(QStringLiteral("Capital of France?")))
        .Answers({ QStringLiteral("Paris") });
}

// Gives each picture type its own answer shape on a 60 by 40 picture: a hot area for qtHotArea,
// which alone uses JPEG, an answer rectangle for point and shoot, and for any other type one
// object with one place.
TQuestionBuilder Picture(TQuestionType type)
{
    TQuestionBuilder question(type);
    question.Section(1).Complexity(5).Text(Doc(QStringLiteral("Click the valve")));
    const QByteArray picture = PictureBytes(type == qtHotArea ? TPictureFormat::Jpeg : TPictureFormat::Gif, QSize(60, 40));
    if (type == qtHotArea)
        question.Picture(2, picture).HotArea({ 10, 10, 30, 30 }, true);
    else if (type == qtPointAndShoot)
        question.Picture(1, picture).AnswerRect({ 10, 10, 30, 30 });
    else
        question.Picture(1, picture).Object(0, { 0, 0, 10, 10 }).Place(0, { 20, 20, 30, 30 }, 0);
    return question;
}

// Fruit, with Citrus under it, takes Apple and Lemon; Sealed takes nothing.
TQuestionBuilder Shelves()
{
    // Node parents are node indexes, with -1 for the top level, and each item names the node it
    // belongs under: Apple under Fruit (0), Lemon under Citrus (1).
    TQuestionBuilder question(qtCreateTree);
    question.Section(1)
        .Complexity(5)
        .Text(Doc(QStringLiteral("Put the food on its shelf")))
        .Titles(QStringLiteral("Food"), QStringLiteral("Shelves"))
        .Node(QStringLiteral("Fruit"))
        .Node(QStringLiteral("Citrus"), 0)
        .Node(QStringLiteral("Sealed"), -1, false)
        .Item(QStringLiteral("Apple"), 0)
        .Item(QStringLiteral("Lemon"), 1);
    return question;
}

TQuestionBuilder Numbers()
{
    // Order({ 1, 0 }) makes Two then One the right list, which the keyboard test builds for a full
    // score.
    TQuestionBuilder question(qtBuildListAndReorder);
    question.Section(1)
        .Complexity(5)
        .Text(Doc(QStringLiteral("Count down")))
        .Titles(QStringLiteral("Numbers"), QStringLiteral("Countdown"))
        .Item(QStringLiteral("One"))
        .Item(QStringLiteral("Two"))
        .Order({ 1, 0 });
    return question;
}

TQuestionBuilder Plant()
{
    // Two boxes at separate positions and one connector, which the DropAndConnect row joins.
    TQuestionBuilder question(qtDropAndConnect);
    question.Section(1)
        .Complexity(5)
        .Text(Doc(QStringLiteral("Connect the plant")))
        .ConnectorWindowCaption(QStringLiteral("Links"))
        .Connector(QStringLiteral("feeds"))
        .Box(QStringLiteral("Pump"), { 5, 5 })
        .Box(QStringLiteral("Valve"), { 200, 5 });
    return question;
}

// The tree items under node as "caption@level", depth first, checking
// that each item and its parent know each other.
QStringList TreeItems(QAccessibleInterface* node, int level = 0)
{
    QStringList items;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* item = node->child(i);
        EXPECT_EQ(item->role(), QAccessible::TreeItem);
        EXPECT_EQ(item->parent(), node);
        EXPECT_EQ(node->indexOfChild(item), i);
        // Appending each item's subtree straight after the item gives depth-first order, so the
        // expected list reads as the tree does from top to bottom.
        items << item->text(QAccessible::Name) + u'@' + QString::number(level) << TreeItems(item, level + 1);
    }
    return items;
}

// An exam window the way the program shows it, with the candidate's results
// taken by the server at the end.
class ExamAccessibility : public ::testing::Test {
public:
    // Each test starts with a window already made, so Load can be called at once.
    ExamAccessibility() { CreateForm(); }

    // A new window, localised in the store's current language.
    void CreateForm()
    {
        // The old window is destroyed before the new one is created, so at most one exam window
        // exists at a time.
        Form.reset();
        Form = CreateQorForm<TExamForm>();
        // A constant clock and a draw that always returns bound - 1, the last of bound choices,
        // make every run of the same exam identical.
        Form->SetClock([] { return TDateTime(46368.5); });
        Form->SetRandomDraw([](int bound) { return bound - 1; });
        Form->SetCandidate(&Candidate);
        Form->SetRequestStreamLink(&Request);
        // Whenever the exam ends, the callback marks the results as sent straight away.
        Form->SetOnEndExam([this](QObject*) { Form->SetResultsSent(true); });
        // A fixed size keeps layout, and so hit tests and focus order, the same on every run.
        Form->resize(1028, 643);
    }

    // Builds a one-section exam entry with the given settings bits, lets items add the questions,
    // and loads the bytes into the window before showing it. ASSERT_TRUE here returns only from
    // Load on failure, so the caller goes on with an unloaded window.
    void Load(int32_t settings, const std::function<void(TLaunchDataBuilder&)>& items)
    {
        TExamEntryBuilder entry;
        entry.Title(QStringLiteral("Rivers")).Settings(settings).TimeLimit(30).Section(1, QStringLiteral("France"), 3);
        TLaunchDataBuilder data(entry);
        data.Properties(TFilePropertiesBuilder().Exam(QStringLiteral("70-9"), QStringLiteral("Rivers")).PassingScore(700));
        items(data);
        TMemoryStream stream(data.Bytes());
        ASSERT_TRUE(Form->LoadExamFromStream(stream, false));
        Form->show();
    }

    // The texts a screen reader reads from the window: names and the text
    // of every text interface.
    QString ReadBack() const
    {
        // Each name and text ends with a newline, so a row's expected text is found by a plain
        // contains over the whole window.
        QString all;
        for (const TAccessibleNode& node : AccessibleTree(Form.get()))
            all += node.Name + u'\n' + node.Text + u'\n';
        return all;
    }

    TClientStoreFixture Store;
    TMessageBoxRecorder Boxes;
    TCandidate Candidate;
    TMemoryStream Request;
    std::unique_ptr<TExamForm> Form;
};

// One parameterised case: the exam settings, the questions, an optional action, and the texts that
// must each appear somewhere in ReadBack.
struct TWindowRow {
    const char* Name;
    int32_t Settings;
    std::function<void(TLaunchDataBuilder&)> Items;
    // Brings the window to what the row shows.
    std::function<void(ExamAccessibility&)> Act;
    QStringList Read;
};

class ExamWindowAccessibility : public ExamAccessibility, public ::testing::WithParamInterface<TWindowRow> { };

TEST_P(ExamWindowAccessibility, NamesWhatCanBeOperatedAndReadsTheText)
{
    const TWindowRow& row = GetParam();
    Load(row.Settings, row.Items);
    // Act runs after loading and showing, so its changes are in the tree that is then checked.
    if (row.Act)
        row.Act(*this);
    const std::vector<TAccessibleNode> tree = AccessibleTree(Form.get());
    // Any operable object without a name fails the case, with the whole tree dumped to find it.
    EXPECT_EQ(NamelessOperableObjects(tree), QStringList()) << DumpAccessibleTree(tree).toStdString();
    const QString read = ReadBack();
    for (const QString& text : row.Read)
        EXPECT_TRUE(read.contains(text)) << text.toStdString() << "\n" << DumpAccessibleTree(tree).toStdString();
}

// Checks choice B, queues a Yes answer for the message box recorder, then triggers End.
const auto kAnswerAndEnd = [](ExamAccessibility& test) {
    test.Form->FrameCollection()->MultipleChoiceViewFrame()->SetChoiceChecked(1, true);
    test.Boxes.Answers = { IDYES };
    test.Form->acEnd->trigger();
};

// Each row loads its questions with Question(builder, 0, n), n counting up through the list. Rows
// with an action first change the window; the DropAndConnect row draws a link, so the connection
// must be named too.
const TWindowRow kWindowRows[] = {
    { "OneAnswer", 0, [](TLaunchDataBuilder& data) { data.List().Question(Choice(QStringLiteral("B")), 0, 0); }, {},
        { QStringLiteral("Which river runs through Lyon?"), QStringLiteral("A. Loire"), QStringLiteral("B. Rhone"),
            QStringLiteral("C. Seine") } },
    { "SeveralAnswers", 0, [](TLaunchDataBuilder& data) { data.List().Question(Choice(QStringLiteral("AB")), 0, 0); },
        {}, { QStringLiteral("Which river runs through Lyon?"), QStringLiteral("A. Loire"), QStringLiteral("C. Seine") } },
    { "FillInTheBlank", 0, [](TLaunchDataBuilder& data) { data.List().Question(Blank(), 0, 0); }, {},
        { QStringLiteral("Capital of France?"), QStringLiteral("Your Response:") } },
    { "HotArea", 0, [](TLaunchDataBuilder& data) { data.List().Question(Picture(qtHotArea), 0, 0); }, {},
        { QStringLiteral("Click the valve") } },
    { "PointAndShoot", 0, [](TLaunchDataBuilder& data) { data.List().Question(Picture(qtPointAndShoot), 0, 0); }, {},
        { QStringLiteral("Click the valve") } },
    { "SelectAndPlace", 0, [](TLaunchDataBuilder& data) { data.List().Question(Picture(qtSelectAndPlace), 0, 0); },
        {}, { QStringLiteral("Click the valve") } },
    { "CreateATree", 0, [](TLaunchDataBuilder& data) { data.List().Question(Shelves(), 0, 0); }, {},
        { QStringLiteral("Put the food on its shelf"), QStringLiteral("Shelves"), QStringLiteral("Citrus"),
            QStringLiteral("Food"), QStringLiteral("Lemon") } },
    { "BuildList", 0, [](TLaunchDataBuilder& data) { data.List().Question(Numbers(), 0, 0); }, {},
        { QStringLiteral("Countdown"), QStringLiteral("Numbers"), QStringLiteral("Two"), QStringLiteral("Move down") } },
    { "DropAndConnect", 0, [](TLaunchDataBuilder& data) { data.List().Question(Plant(), 0, 0); },
        [](ExamAccessibility& test) {
            TDropAndConnectEngine& engine = *test.Form->FrameCollection()->DropAndConnectViewFrame()->Engine();
            // Joins Pump to Valve through the single connector, so the link's caption, feeds, is
            // among the texts read back.
            engine.AddRelationship(&engine.GetBox(0), &engine.GetBox(1), false, { 100, 60 }, true, &engine.GetConnector(0));
        },
        { QStringLiteral("Connect the plant"), QStringLiteral("Pump"), QStringLiteral("Valve"), QStringLiteral("Links"),
            QStringLiteral("feeds") } },
    { "ReviewGrid", 0,
        [](TLaunchDataBuilder& data) {
            data.List().Question(Choice(QStringLiteral("B")), 0, 0).Question(Blank(), 0, 1);
        },
        [](ExamAccessibility& test) {
            // Answering and marking the first item before Review makes its grid row read 1. B,
            // while the unanswered second reads only 2.
            test.Form->FrameCollection()->MultipleChoiceViewFrame()->SetChoiceChecked(1, true);
            test.Form->MarkCheckBox->click();
            test.Form->acReview->trigger();
        },
        { QStringLiteral("1. B"), QStringLiteral("2.") } },
    { "ResultsPage", 0, [](TLaunchDataBuilder& data) { data.List().Question(Choice(QStringLiteral("B")), 0, 0); },
        kAnswerAndEnd, { QStringLiteral("Exit") } },
    { "BuiltInScoreReport", Bit(8),
        [](TLaunchDataBuilder& data) { data.List().Question(Choice(QStringLiteral("B")), 0, 0).Question(Blank(), 0, 1); },
        kAnswerAndEnd, { QStringLiteral("Required Score"), QStringLiteral("Your Score"), QStringLiteral("Rivers") } },
};

// Each case takes its row's Name, so a failure names the window it came from.
INSTANTIATE_TEST_SUITE_P(Windows, ExamWindowAccessibility, ::testing::ValuesIn(kWindowRows),
    [](const ::testing::TestParamInfo<TWindowRow>& info) { return std::string(info.param.Name); });

// QOR_DUMP_ACCESSIBILITY=1 prints the tree.
TEST_F(ExamAccessibility, TreeOfAChoiceItemShowsTheQuestionAndItsChoices)
{
    Load(0, [](TLaunchDataBuilder& data) { data.List().Question(Choice(QStringLiteral("B")), 0, 0); });
    const std::vector<TAccessibleNode> tree = AccessibleTree(Form.get());
    const QString dump = DumpAccessibleTree(tree);
    if (qEnvironmentVariableIntValue("QOR_DUMP_ACCESSIBILITY") == 1)
        std::fputs(qPrintable(dump), stdout);
    TRichView* view = Form->FrameCollection()->MultipleChoiceViewFrame()->GetRichView();
    // The question and its choices are one rich view; its interface is a Document whose text
    // interface gives the plain text a reader moves through.
    QAccessibleInterface* document = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->role(), QAccessible::Document);
    ASSERT_NE(document->textInterface(), nullptr);
    QAccessibleTextInterface& text = *document->textInterface();
    const QString plain = text.text(0, text.characterCount());
    const qsizetype question = plain.indexOf(QStringLiteral("Which river runs through Lyon?"));
    ASSERT_GE(question, 0) << dump.toStdString();
    // Reading order: the question, then the choices in their letters' order.
    EXPECT_LT(question, plain.indexOf(QStringLiteral("Loire")));
    EXPECT_LT(plain.indexOf(QStringLiteral("Loire")), plain.indexOf(QStringLiteral("Rhone")));
    EXPECT_LT(plain.indexOf(QStringLiteral("Rhone")), plain.indexOf(QStringLiteral("Seine")));
    int start = -1;
    int end = -1;
    // An offset three characters into the question still gives the whole line, starting at the
    // question, and one character in gives the word Which.
    EXPECT_EQ(text.textAtOffset(int(question) + 3, QAccessible::LineBoundary, &start, &end).trimmed(),
        QStringLiteral("Which river runs through Lyon?"));
    EXPECT_EQ(start, int(question));
    EXPECT_EQ(text.textAtOffset(int(question) + 1, QAccessible::WordBoundary, &start, &end).trimmed(),
        QStringLiteral("Which"));

    // The choices appear as RadioButton children of the document, named with their letters, in
    // letter order.
    QStringList choices;
    for (int i = 0; i < document->childCount(); ++i)
        if (document->child(i)->role() == QAccessible::RadioButton)
            choices.append(document->child(i)->text(QAccessible::Name));
    EXPECT_EQ(choices, (QStringList { QStringLiteral("A. Loire"), QStringLiteral("B. Rhone"), QStringLiteral("C. Seine") }));
    EXPECT_EQ(document->child(0)->parent()->object(), view->viewport());
}

TEST_F(ExamAccessibility, GridChildrenFollowItsItemsAndSelection)
{
    Load(0, [](TLaunchDataBuilder& data) {
        // Three items give the grid rows to move past: the first answered and marked, the others
        // untouched.
        data.List().Question(Choice(QStringLiteral("B")), 0, 0).Question(Blank(), 0, 1).Question(Blank(), 0, 2);
    });
    Form->FrameCollection()->MultipleChoiceViewFrame()->SetChoiceChecked(1, true);
    Form->MarkCheckBox->click();
    Form->acReview->trigger();
    TItemReview* grid = Form->findChild<TItemReview*>(QStringLiteral("ItemReview"));
    ASSERT_NE(grid, nullptr);
    // Key presses and the focused state need an active window, so the test waits for activation
    // before focusing the grid.
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    grid->setFocus();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
    ASSERT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 3);
    const auto selected = [list] {
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i)
            if (list->child(i)->state().selected)
                names.append(list->child(i)->text(QAccessible::Name));
        return names;
    };
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("1. B"));
    // A marked row reports itself checked and says Marked in its description; an unanswered row
    // says Incomplete.
    EXPECT_TRUE(list->child(0)->state().checked);
    EXPECT_EQ(list->child(0)->text(QAccessible::Description), QStringLiteral("Marked"));
    EXPECT_EQ(list->child(1)->text(QAccessible::Description), QStringLiteral("Incomplete"));
    EXPECT_EQ(selected(), QStringList { QStringLiteral("1. B") });

    // Two Down presses move both the selection and the focus from row 1 to row 3.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(selected(), QStringList { QStringLiteral("3.") });
    EXPECT_EQ(list->indexOfChild(list->child(2)), 2);
    EXPECT_TRUE(list->child(2)->state().focused);
    EXPECT_EQ(list->focusChild(), list->child(2));

    // Opening an item through its interface shows that item.
    list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Pressing row 2 opens item index 1, counting from zero.
    EXPECT_EQ(Form->CurrentQuestionIndex(), 1);
}

// The names a screen reader hears for controls that show no words of their
// own follow the language; a table imported before they had keys gives English.
TEST_F(ExamAccessibility, ControlsWithoutWordsAreNamedInTheLanguage)
{
    // A table holding only its title line, so it has no keys for any of the names read below.
    Store.Store().AddCustomLanguage({ { QStringLiteral("LANGUAGE_TITLE=Plain Words") }, TTextEncoding::Utf8 });
    struct Row {
        const char* Name;
        QString Language;
        QStringList Names;
    };
    const Row rows[] = {
        { "English", QStringLiteral("English"),
            { QStringLiteral("Marked, Incomplete"), QStringLiteral("Incomplete"), QStringLiteral("Font size"),
                QStringLiteral("Move up"), QStringLiteral("Move down") } },
        { "German", QStringLiteral("Deutsch"),
            { QStringLiteral("Markiert, Unvollst\u00e4ndig"), QStringLiteral("Unvollst\u00e4ndig"),
                QStringLiteral("Schriftgr\u00f6\u00dfe"), QStringLiteral("Nach oben verschieben"),
                QStringLiteral("Nach unten verschieben") } },
        { "ImportedWithoutTheKeys", QStringLiteral("Plain Words"),
            { QStringLiteral("Marked, Incomplete"), QStringLiteral("Incomplete"), QStringLiteral("Font size"),
                QStringLiteral("Move up"), QStringLiteral("Move down") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Store.Store().SetCurrentLanguage(row.Language);
        // The window takes its language when created, so it is remade after each switch and loaded
        // afresh.
        CreateForm();
        Load(0, [](TLaunchDataBuilder& data) {
            data.List().Question(Numbers(), 0, 0).Question(Blank(), 0, 1).Question(Blank(), 0, 2);
        });
        QStringList names;
        const auto name = [&names](QObject* control) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            // A missing interface is recorded as (none), so the list still lines up with the
            // expected names.
            names.append(accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(none)"));
        };
        const auto description = [&names](QAccessibleInterface* cell) {
            names.append(cell ? cell->text(QAccessible::Description) : QStringLiteral("(none)"));
        };
        // Marking the unanswered first item makes its row description join both states; the second
        // row is only Incomplete.
        Form->MarkCheckBox->click();
        Form->acReview->trigger();
        QAccessibleInterface* grid
            = QAccessible::queryAccessibleInterface(Form->findChild<TItemReview*>(QStringLiteral("ItemReview")));
        ASSERT_NE(grid, nullptr);
        description(grid->child(0));
        description(grid->child(1));
        // These controls are looked up by object name, so renaming the widgets breaks the test.
        name(Form->findChild<QSlider*>(QStringLiteral("FontSizeTrackBar")));
        name(Form->findChild<QWidget*>(QStringLiteral("UpButton")));
        name(Form->findChild<QWidget*>(QStringLiteral("DownButton")));
        EXPECT_EQ(names, row.Names);
    }
}

TEST_F(ExamAccessibility, TreeItemsReadBackWithCaptionsAndLevels)
{
    Load(0, [](TLaunchDataBuilder& data) { data.List().Question(Shelves(), 0, 0); });
    // The tree question's answer frame holds both the source list and the target tree; TargetTree
    // is the one named after the second title, Shelves.
    TCreateATreeAnswerFrame& frame = *Form->FrameCollection()->CreateATreeViewFrame()->TreeFrame();
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(frame.TargetTree);
    ASSERT_EQ(tree->role(), QAccessible::Tree);
    EXPECT_EQ(tree->text(QAccessible::Name), QStringLiteral("Shelves"));
    EXPECT_EQ(TreeItems(tree),
        (QStringList { QStringLiteral("Fruit@0"), QStringLiteral("Citrus@1"), QStringLiteral("Sealed@0") }));
    QAccessibleInterface* fruit = tree->child(0);
    // On load the first node is expanded and selected, and Sealed, which holds nothing, cannot be
    // expanded.
    EXPECT_TRUE(fruit->state().expanded);
    EXPECT_TRUE(fruit->state().selected);
    EXPECT_FALSE(tree->child(1)->state().expandable);
    // Hit testing at Fruit's centre must return Fruit itself, not the tree or a child.
    EXPECT_EQ(tree->childAt(fruit->rect().center().x(), fruit->rect().center().y()), fruit);

    // The toggle action collapses Fruit, and Citrus, its child, is then reported invisible rather
    // than removed.
    fruit->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(fruit->state().collapsed);
    EXPECT_TRUE(fruit->child(0)->state().invisible);
}

QWidget* FocusWidget()
{
    return QApplication::focusWidget();
}

// Sends a key to the focus, as the keyboard does.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // ASSERT_NE returns only from Press when nothing has focus, and the key is then not sent.
    ASSERT_NE(FocusWidget(), nullptr);
    QTest::keyClick(FocusWidget(), Qt::Key(key), modifiers);
}

// Tabs on (back with Shift) until predicate holds for the focus; false when
// the focus went round without it.
bool TabTo(const std::function<bool(QWidget*)>& predicate, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Sixty steps bound the search, so a focus that is never reached fails instead of cycling
    // forever.
    for (int step = 0; step < 60; ++step) {
        if (FocusWidget() && predicate(FocusWidget()))
            return true;
        QTest::keyClick(FocusWidget(), Qt::Key_Tab, modifiers);
    }
    return false;
}

TEST_F(ExamAccessibility, AnExamTakenWithTheKeyboardAlone)
{
    // With these settings and a description, the window opens on the description page, whose
    // previous-item action reads Begin.
    Load(Bit(7) | Bit(9) | Bit(3), [](TLaunchDataBuilder& data) {
        data.Description(Doc(QStringLiteral("Welcome")))
            .List()
            .Question(Choice(QStringLiteral("B")), 0, 0)
            .Question(Blank(), 0, 1);
    });
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    ASSERT_EQ(Form->ViewState(), vsDescription);
    ASSERT_EQ(Form->acPreviousItem->text(), QStringLiteral("&Begin"));

    // Alt shortcuts drive the form: B begins here, as &Begin shows, and below M marks, N moves on,
    // E ends and X exits.
    Press(Qt::Key_B, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->ViewState() == vsQuestion; }));
    TMultipleChoiceViewFrame& choice = *Form->FrameCollection()->MultipleChoiceViewFrame();
    // The choices are reached with Tab, moved along with the arrows and checked with Space.
    ASSERT_TRUE(TabTo([](QWidget* focus) { return focus->objectName() == QStringLiteral("ChoiceA"); }));
    Press(Qt::Key_Down);
    EXPECT_EQ(FocusWidget()->objectName(), QStringLiteral("ChoiceB"));
    Press(Qt::Key_Space);
    // Choice index 1 is B, the right answer.
    EXPECT_TRUE(choice.GetChoiceChecked(1));
    Press(Qt::Key_M, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->MarkCheckBox->isChecked(); }));

    Press(Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->CurrentQuestionIndex() == 1; }));
    TFillInTheBlankViewFrame& blank = *Form->FrameCollection()->FillInTheBlankViewFrame();
    // Tab reaches the response edit of the second item, where the right answer is typed.
    ASSERT_TRUE(TabTo([&](QWidget* focus) { return focus == blank.UserResponseEdit(); }));
    QTest::keyClicks(FocusWidget(), QStringLiteral("Paris"));

    // Review through the review button's menu, back to the first item from the grid.
    ASSERT_TRUE(TabTo([](QWidget* focus) { return qobject_cast<TPopupButton*>(focus); }));
    QMenu* menu = static_cast<TPopupButton*>(FocusWidget())->PopupMenu();
    ASSERT_NE(menu, nullptr);
    // The V key is queued before Space opens the menu, so it reaches the menu through the event
    // loop whether or not opening the menu blocks.
    QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_V); });
    Press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->ViewState() == vsReview; }));
    // The offscreen platform leaves no window active when a menu closes,
    // and activation puts the focus on the item area: Tab on to the grid.
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(TabTo([](QWidget* focus) { return qobject_cast<TItemReview*>(focus); }));
    // Home selects the first row of the grid and Return opens it; the checked answer is still
    // there.
    Press(Qt::Key_Home);
    Press(Qt::Key_Return);
    ASSERT_EQ(Form->ViewState(), vsQuestion);
    EXPECT_EQ(Form->CurrentQuestionIndex(), 0);
    EXPECT_TRUE(choice.GetChoiceChecked(1));

    // Yes is queued for the message box that End brings up, after which the End action turns into
    // Exit.
    Boxes.Answers = { IDYES };
    Press(Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->acEnd->text() == QStringLiteral("E&xit"); }));
    // Both items were answered right, and each scores 5.
    EXPECT_EQ(Form->QuestionTable().QuestionTableItem(0).UserScore(), 5);
    EXPECT_EQ(Form->QuestionTable().QuestionTableItem(1).UserScore(), 5);
    Press(Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->isVisible(); }));
}

TEST_F(ExamAccessibility, TreeAndListAnsweredWithTheKeyboardAlone)
{
    Load(0, [](TLaunchDataBuilder& data) { data.List().Question(Shelves(), 0, 0).Question(Numbers(), 0, 1); });
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    // One frame serves both questions of this test: the tree question first, then the build list,
    // answered in the same controls.
    TCreateATreeAnswerFrame& frame = *Form->FrameCollection()->CreateATreeViewFrame()->TreeFrame();
    QAccessibleInterface* target = QAccessible::queryAccessibleInterface(frame.TargetTree);
    // The unique id of Apple's row in the source list outlives the row, so it can show that moving
    // Apple removed that interface.
    const QAccessible::Id listedApple
        = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(frame.SourceTree)->child(0));
    const auto is = [](QWidget* control) { return [control](QWidget* focus) { return focus == control; }; };

    // Apple, focused in the choices, goes under Fruit, focused in the tree:
    // Move is the next stop after the tree.
    ASSERT_TRUE(TabTo(is(frame.TargetTree)));
    // Move comes straight after the target tree in tab order, and Space on it puts the focused
    // source item under the focused node, Fruit.
    Press(Qt::Key_Tab);
    ASSERT_EQ(FocusWidget(), frame.CreateATreeMoveButton);
    Press(Qt::Key_Space);
    EXPECT_EQ(QAccessible::accessibleInterface(listedApple), nullptr);
    // Lemon under Citrus, the row above the placed Apple.
    ASSERT_EQ(FocusWidget(), frame.TargetTree);
    Press(Qt::Key_Up);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Space);
    EXPECT_EQ(TreeItems(target),
        (QStringList { QStringLiteral("Fruit@0"), QStringLiteral("Citrus@1"), QStringLiteral("Lemon@2"),
            QStringLiteral("Apple@1"), QStringLiteral("Sealed@0") }));
    // Apple under Fruit and Lemon under Citrus is the whole right answer, so GetUserScore(5) gives
    // back all 5.
    EXPECT_EQ(frame.GetUserScore(5), 5);

    Press(Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->CurrentQuestionIndex() == 1; }));
    // One, then Two after it, then Two up above One.
    ASSERT_TRUE(TabTo(is(frame.TargetTree)));
    // Each Space on Move adds the next source item to the list, One then Two.
    for (int item = 0; item < 2; ++item) {
        Press(Qt::Key_Tab);
        ASSERT_EQ(FocusWidget(), frame.CreateATreeMoveButton);
        Press(Qt::Key_Space);
    }
    // Shift+Tab goes back to the up button, which lifts the last added item, Two, above One, the
    // order Numbers marks right.
    ASSERT_TRUE(TabTo(is(frame.UpButton), Qt::ShiftModifier));
    Press(Qt::Key_Space);
    EXPECT_EQ(TreeItems(target), (QStringList { QStringLiteral("Two@0"), QStringLiteral("One@0") }));
    EXPECT_EQ(frame.GetUserScore(5), 5);
}

} // namespace
