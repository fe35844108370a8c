#pragma once

#include "examdoc/QorQuestion.h"

#include <QDialog>
#include <QString>

class QWidget;
class TRVStyle;
class TRichView;

// The language key of a question type's instruction text; empty for a type
// that has none.
QString InstructionsLanguageKey(TQuestionType AQuestionType);
// Replaces the view's content by the instruction text of the question type
// in the current language; a type without one leaves the view as it is.
void LoadInstructions(TRichView& ARichView, TQuestionType AQuestionType);
// Shows the instructions of the question type in a modal window on the
// owner, its view in the given style sheet.
void ShowInstructions(QWidget* AOwner, TRVStyle* AStyle, TQuestionType AQuestionType);

// The small window that shows the instruction text of a question type. Its
// caption is the same in every language, so it is not localised. Made for
// one showing and freed after it.
class TInstructionsForm : public QDialog {
    Q_OBJECT

public:
    explicit TInstructionsForm(QWidget* AOwner);

    TRichView* RVInstructions = nullptr;
};
