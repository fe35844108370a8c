/*
 * Checks the instructions shown for a question type: the language key each type maps to, and the
 * modal tool window ShowInstructions opens with the text in the current language. It also checks
 * that LoadInstructions leaves a view alone for a type with no text, and covers the exam form's
 * Instructions action. OpenAndClose runs the code that opens the window, inspects the window from
 * a zero-delay timer inside the modal loop, then closes it, and returns what it saw as a
 * TShownInstructions. The InstructionsAction fixture loads launch data into a TExamForm and
 * triggers acInstructions.
 */
#include "examwindow/InstructionsFormUnit.h"

#include "examwindow/ExamFormUnit.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RichView.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/LaunchDataBuilder.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TEST(InstructionsLanguageKey, ByQuestionType)
{
    // Types 6, 10 and the out-of-range 255 have no key, types 0 and 1 share one, and only the
    // hot-area key ends in INSTRUCTIONS_HTML.
    const struct {
        TQuestionType Type;
        const char* Key;
    } rows[] = {
        { 0, "MULTIPLE_CHOICE_INSTRUCTION_HTML" },
        { 1, "MULTIPLE_CHOICE_INSTRUCTION_HTML" },
        { 2, "SELECT_AND_PLACE_INSTRUCTION_HTML" },
        { 3, "POINT_AND_SHOOT_INSTRUCTION_HTML" },
        { 4, "CREATE_TREE_INSTRUCTION_HTML" },
        { 5, "BUILD_LIST_AND_REORDER_INSTRUCTION_HTML" },
        { 6, "" },
        { 7, "DROP_AND_CONNECT_INSTRUCTION_HTML" },
        { 8, "FILL_IN_THE_BLANK_INSTRUCTION_HTML" },
        { 9, "HOT_AREA_INSTRUCTIONS_HTML" },
        { 10, "" },
        { 255, "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(InstructionsLanguageKey(row.Type), QLatin1String(row.Key)) << int(row.Type);
}

// A one-paragraph rich-text document written out with WriteRVF, for builders that take question
// and overview text as bytes.
QByteArray Doc(const QString& text)
{
    TRVDocument document;
    document.AddNL(text, 0, 0);
    return WriteRVF(document);
}

TQuestionBuilder Blank()
{
    // A fill-in-the-blank question, a type that has an instruction key.
    return TQuestionBuilder(qtFillInTheBlank)
        .Text(Doc(QStringLiteral("Capital of France?")))
        .Answers({ QStringLiteral("Paris") });
}

// The texts of the document joined by blanks, each after its text style.
QString StyledText(const TRVDocument& document)
{
    QString text;
    for (const TRVItem& item : document.Items)
        if (item.Type == TRVItemType::Text && !item.Text.isEmpty())
            text += QStringLiteral("%1:%2 ").arg(item.StyleNo).arg(item.Text);
    return text;
}

// What the instructions window showed while it was open.
struct TShownInstructions {
    bool Opened = false;
    QString Caption;
    QSize Size;
    // True only when the window's type bits are Qt::Tool itself.
    bool ToolWindow = false;
    bool ViewFillsTheWindow = false;
    // Compared by address with the style the caller passed in.
    TRVStyle* ViewStyle = nullptr;
    QString Text;
    // What a screen reader reads from the view: its laid-out text.
    QString ShownText;
};

QString AccessibleText(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
    // Empty when the widget has no accessible interface, or that interface has no text interface.
    return text ? text->text(0, text->characterCount()) : QString();
}

// Runs open; a window it opens modally is looked at and closed at once from
// the event loop it runs.
TShownInstructions OpenAndClose(const std::function<void()>& open)
{
    TShownInstructions shown;
    QPointer<QWidget> window;
    // Queued before open runs and delivered by the modal loop that open starts, so a modal form is
    // active by then; with none active, Opened stays false.
    QTimer::singleShot(0, [&shown, &window] {
        auto* form = qobject_cast<TInstructionsForm*>(QApplication::activeModalWidget());
        if (!form)
            return;
        window = form;
        shown.Opened = true;
        shown.Caption = form->windowTitle();
        shown.Size = form->size();
        shown.ToolWindow = (form->windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
        // The view's geometry equals the form's rect only when the view covers the whole client
        // area.
        shown.ViewFillsTheWindow = form->RVInstructions->geometry() == form->rect();
        shown.ViewStyle = form->RVInstructions->Style();
        shown.Text = StyledText(form->RVInstructions->Document());
        shown.ShownText = AccessibleText(form->RVInstructions);
        // Rejecting ends the modal loop, so open returns.
        form->reject();
    });
    open();
    // Runs pending events once more before the window is checked to have been freed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull()) << "freed after its showing";
    return shown;
}

TEST(Instructions, WindowShowsTheTextInTheLanguageButNotItsCaption)
{
    TClientStoreFixture store;
    store.Store().SetCurrentLanguage(QStringLiteral("Deutsch"));
    QWidget owner;
    owner.show();
    TRVStyle style;
    const TShownInstructions shown = OpenAndClose([&] { ShowInstructions(&owner, &style, qtDropAndConnect); });
    ASSERT_TRUE(shown.Opened);
    EXPECT_EQ(shown.Caption, QStringLiteral("Instructions"));
    EXPECT_EQ(shown.Size, QSize(484, 350));
    EXPECT_TRUE(shown.ToolWindow);
    EXPECT_TRUE(shown.ViewFillsTheWindow);
    EXPECT_EQ(shown.ViewStyle, &style);
    // The caption stays English while the text follows the language: the German title, taken from
    // between <b> and </b>, differs from the English one and is the first styled text, in style 1.
    const QString german = LocalizedString(QStringLiteral("DROP_AND_CONNECT_INSTRUCTION_HTML"));
    ASSERT_TRUE(german.startsWith(QStringLiteral("<b>"))) << german.toStdString();
    const QString title = german.mid(3, german.indexOf(QStringLiteral("</b>")) - 3);
    EXPECT_NE(title, QStringLiteral("Drop and connect"));
    EXPECT_TRUE(shown.Text.startsWith(QStringLiteral("1:") + title + u' ')) << shown.Text.toStdString();
}

// The words of an instruction text as a reader takes them in: a list tag or
// a line end parts two words, the inline style tags part none.
QString SourceWords(const QString& text)
{
    // List tags are replaced first: li, ol and ul also fit the style pattern and would otherwise
    // be removed, joining the words on either side.
    static const QRegularExpression listTag(
        QStringLiteral("</?(li|ol|ul)>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression styleTag(
        QStringLiteral("</?[a-z]{1,2}>"), QRegularExpression::CaseInsensitiveOption);
    // E.g. a<li>b gives a b, while a<b>b</b> gives ab.
    return QString(text).replace(listTag, QStringLiteral(" ")).remove(styleTag).simplified();
}

// The shown words without the markers of list items, numbers or bullets.
QString ShownWords(const QString& text)
{
    // A number with a dot, or a bullet, counts as a marker only when a blank follows it and a
    // blank or the start comes before it: 1. Step loses 1., while 1.5 stays.
    static const QRegularExpression itemMarker(QStringLiteral("(^|\\s)(\\d+\\.|\u2022)(?=\\s)"));
    return QString(text).simplified().remove(itemMarker).simplified();
}

TEST(Instructions, EveryWordOfEveryTypeShowsInEveryBuiltInLanguage)
{
    TClientStoreFixture store;
    QWidget owner;
    owner.show();
    TRVStyle style;
    const TQuestionType types[] = { qtMultipleChoiceSingle, qtMultipleChoiceMultiple, qtSelectAndPlace, qtPointAndShoot,
        qtCreateTree, qtBuildListAndReorder, qtDropAndConnect, qtFillInTheBlank, qtHotArea };
    // The loop covers just the built-in languages only while the store holds those four and no
    // more.
    ASSERT_EQ(store.Store().SupportedLanguageCount(), 4) << "the built-in languages alone";
    for (int index = 0; index < store.Store().SupportedLanguageCount(); ++index) {
        const QString language = store.Store().GetLanguage(index)->Title();
        store.Store().SetCurrentLanguage(language);
        for (const TQuestionType type : types) {
            // Read in the current language, before the window opens.
            const QString source = LocalizedString(InstructionsLanguageKey(type));
            const TShownInstructions shown = OpenAndClose([&] { ShowInstructions(&owner, &style, type); });
            ASSERT_TRUE(shown.Opened);
            EXPECT_EQ(ShownWords(shown.ShownText).toStdString(), SourceWords(source).toStdString())
                << language.toStdString() << ", question type " << int(type);
        }
    }
}

TEST(Instructions, TypeWithoutTextLeavesTheView)
{
    TClientStoreFixture store;
    TRVStyle style;
    TRichView view;
    view.SetStyle(&style);
    view.Document().AddNL(QStringLiteral("kept"), 0, 0);
    // Type 6 has no key, so the view keeps its old text in style 0.
    LoadInstructions(view, 6);
    EXPECT_EQ(StyledText(view.Document()), QStringLiteral("0:kept "));
}

class InstructionsAction : public ::testing::Test {
public:
    InstructionsAction()
    {
        Form = CreateQorForm<TExamForm>();
        Form->resize(1028, 643);
    }

    void Load(const QByteArray& data)
    {
        TMemoryStream stream(data);
        // An ASSERT here returns from Load only, not from the test that called it.
        ASSERT_TRUE(Form->LoadExamFromStream(stream, false));
        Form->show();
    }

    TShownInstructions Trigger()
    {
        return OpenAndClose([this] { Form->acInstructions->trigger(); });
    }

    // Declared before Form, so Store and Boxes are built before the form and destroyed after it,
    // since members are destroyed in reverse order.
    TClientStoreFixture Store;
    TMessageBoxRecorder Boxes;
    std::unique_ptr<TExamForm> Form;
};

TEST_F(InstructionsAction, NothingOnAnOrdinaryQuestion)
{
    TExamEntryBuilder entry;
    entry.Title(QStringLiteral("Plant")).Settings(0);
    // Fill-in-the-blank has instruction text, yet in a plain list the action stays disabled on it
    // and triggering it opens nothing.
    Load(TLaunchDataBuilder(entry).List().Question(Blank()).Bytes());
    ASSERT_EQ(Form->ViewState(), vsQuestion);
    EXPECT_FALSE(Form->acInstructions->isEnabled());
    EXPECT_FALSE(Trigger().Opened);
}

TEST_F(InstructionsAction, QuestionOfATypeWithInstructionsOpensTheWindow)
{
    TExamEntryBuilder entry;
    entry.Title(QStringLiteral("Plant")).Settings(0);
    Load(TLaunchDataBuilder(entry).List().Question(Blank()).Question(TQuestionBuilder(qtCreateTree)).Bytes());
    // One step moves to the create-tree question.
    Form->acNextItem->trigger();
    ASSERT_EQ(Form->ViewState(), vsQuestion);
    ASSERT_EQ(Form->CurrentQuestionType(), qtCreateTree);
    ASSERT_TRUE(Form->acInstructions->isEnabled());

    const TShownInstructions shown = Trigger();
    ASSERT_TRUE(shown.Opened);
    EXPECT_TRUE(shown.Text.startsWith(QStringLiteral("1:Create a tree "))) << shown.Text.toStdString();
    EXPECT_EQ(Form->ViewState(), vsQuestion);
}

TEST_F(InstructionsAction, TestletQuestionShowsThemInTheItemArea)
{
    TExamEntryBuilder entry;
    entry.CaseStudy().Title(QStringLiteral("Plant")).Settings(0);
    TTestletBuilder testlet;
    testlet.Title(QStringLiteral("Pump station")).Overview(Doc(QStringLiteral("Pump station overview")));
    Load(TLaunchDataBuilder(entry).Testlet(testlet, 20).Question(Blank()).Bytes());
    // After two steps the form shows the testlet's question.
    for (int step = 0; step < 2; ++step)
        Form->acNextItem->trigger();
    ASSERT_EQ(Form->ViewState(), vsCaseStudyQuestion);
    ASSERT_TRUE(Form->acInstructions->isEnabled());

    // In a testlet no window opens: the text replaces the item area's content in RVDescription,
    // the parent panel counter stays 0, and the action is disabled while the text shows.
    EXPECT_FALSE(Trigger().Opened);
    EXPECT_EQ(Form->CaseStudyQuestionViewState(), cvsInstruction);
    EXPECT_TRUE(Form->RVDescription()->isVisible());
    EXPECT_TRUE(StyledText(Form->RVDescription()->Document()).startsWith(QStringLiteral("1:Fill in the blank ")));
    EXPECT_EQ(Form->ParentPanelUpdateCounter(), 0);
    EXPECT_FALSE(Form->acInstructions->isEnabled());

    // Going back to the question hides the description again.
    Form->acQuestion->trigger();
    EXPECT_EQ(Form->CaseStudyQuestionViewState(), cvsQuestion);
    EXPECT_FALSE(Form->RVDescription()->isVisible());
}

} // namespace
