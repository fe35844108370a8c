/*
 * Maps each question type to the localisation key of its instruction text, loads that localised
 * HTML into a rich text view, and shows it in a modal tool window. ShowInstructions builds the
 * form, gives its view the style sheet before the text is loaded, runs it modally and then frees
 * it through the unique_ptr. The one exception is an owner that was deleted while the window was
 * open.
 */
#include "InstructionsFormUnit.h"

#include "examwindow/TrivialHTMLProcessor.h"
#include "foundation/QorClientLocalizationStore.h"
#include "platform/WindowPlacement.h"
#include "platform/richtext/RichView.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

QString InstructionsLanguageKey(TQuestionType AQuestionType)
{
    // Both multiple-choice kinds share one text; any type not listed gets an empty key, which
    // LoadInstructions takes as nothing to show.
    switch (AQuestionType) {
    case qtMultipleChoiceSingle:
    case qtMultipleChoiceMultiple:
        return QStringLiteral("MULTIPLE_CHOICE_INSTRUCTION_HTML");
    case qtSelectAndPlace:
        return QStringLiteral("SELECT_AND_PLACE_INSTRUCTION_HTML");
    case qtPointAndShoot:
        return QStringLiteral("POINT_AND_SHOOT_INSTRUCTION_HTML");
    case qtCreateTree:
        return QStringLiteral("CREATE_TREE_INSTRUCTION_HTML");
    case qtBuildListAndReorder:
        return QStringLiteral("BUILD_LIST_AND_REORDER_INSTRUCTION_HTML");
    case qtDropAndConnect:
        return QStringLiteral("DROP_AND_CONNECT_INSTRUCTION_HTML");
    case qtFillInTheBlank:
        return QStringLiteral("FILL_IN_THE_BLANK_INSTRUCTION_HTML");
    case qtHotArea:
        return QStringLiteral("HOT_AREA_INSTRUCTIONS_HTML");
    default:
        return {};
    }
}

void LoadInstructions(TRichView& ARichView, TQuestionType AQuestionType)
{
    const QString key = InstructionsLanguageKey(AQuestionType);
    // With an empty key nothing is added, so the view keeps whatever it held before.
    if (!key.isEmpty())
        TTrivialHTMLProcessor(&ARichView).AddHTMLFromString(LocalizedString(key));
}

void ShowInstructions(QWidget* AOwner, TRVStyle* AStyle, TQuestionType AQuestionType)
{
    // The form has two owners: the unique_ptr and, as a Qt child, AOwner.
    auto form = std::make_unique<TInstructionsForm>(AOwner);
    form->RVInstructions->SetStyle(AStyle);
    LoadInstructions(*form->RVInstructions, AQuestionType);
    // Should the owner be freed while the window is open, it takes the window along.
    const QPointer<TInstructionsForm> alive = form.get();
    form->exec();
    // release gives up ownership without deleting, so the unique_ptr does not free a dialog that
    // Qt has already freed; in every other case the unique_ptr deletes the form on return.
    if (!alive)
        static_cast<void>(form.release());
}

TInstructionsForm::TInstructionsForm(QWidget* AOwner)
    : QDialog(AOwner)
{
    setObjectName(QStringLiteral("InstructionsForm"));
    setWindowTitle(QStringLiteral("Instructions"));
    // A tool window whose frame offers only a title and a close button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(484, 350);

    RVInstructions = new TRichView(this);
    RVInstructions->setObjectName(QStringLiteral("RVInstructions"));
    RVInstructions->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RVInstructions);
    CenterDialogOnShow(this);
}
