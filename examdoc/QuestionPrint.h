#pragma once

#include "examdoc/QorDragObject.h"
#include "examdoc/QorQuestion.h"
#include "examdoc/TreeQuestionState.h"
#include "foundation/QorType.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TRichView;
class TTreeViewEx;
class TVirtualNode;

// The printout of one question: appended to a document, never formatted or
// printed here. A printer per question class writes the parts the options
// ask for in a fixed order; the classes below replace the parts they print
// their own way. CreateQuestionPrinter picks the class by question type, so
// a further class only needs its case there.
//
// Headings are lines in text style 1, the values after them and the choice
// letters text style 0, pictures paragraphs of style 8 (exhibits of style
// 0); every text item carries the tag "0".

// What the exam window prints of an item: values 5 to 11 (4064).
inline constexpr TQorPrintOptions kItemPrintOptions { qpoItemCaseStudy, qpoQuestion, qpoExhibits,
    qpoQuestionSection, qpoCorrectAnswer, qpoUserResponse, qpoExplanation };

// What the exam window lends the printers of the tree questions: a hidden
// tree control that lays out and paints their trees (its own images being
// the node pictures), and the two arrows of the order buttons.
struct TPrintLoan
{
    TTreeViewEx* LocalSubTreeControlLink = nullptr;
    const QList<QPixmap>* OrderBitmapsImageList = nullptr;
};

// A tree question asked to draw a picture without the lent control.
class ETreeControlNotLent : public Exception
{
public:
    using Exception::Exception;
};

class TQuestionPrinter
{
public:
    TQuestionPrinter(TQuestion& AQuestion, TRichView& ARichView);
    virtual ~TQuestionPrinter();
    TQuestionPrinter(const TQuestionPrinter&) = delete;
    TQuestionPrinter& operator=(const TQuestionPrinter&) = delete;

    // AOrderNumber counts from 1; AResponseStream is the item's saved view
    // state, or none. The rich-text blocks are taken by their place in the
    // text stream, so any option set prints each part from its own block.
    void GetPrintPreview(TQorPrintOptions APrintOptions, int AOrderNumber, bool AIsCorrect, TStream* AResponseStream,
        const QString& ASectionTitle);

    virtual void PrintQuestionText(int AOrderNumber);
    virtual void PrintCaseStudy();
    virtual void PrintExhibits(bool AIsCaseStudy);
    virtual void PrintQuestionChoices(TStream* AResponseStream);
    virtual void PrintCorrectAnswer(TStream* AResponseStream);
    virtual void PrintCandidateResponse(bool AIsCorrect, TStream* AResponseStream);
    virtual void PrintExplanation();

protected:
    // The block at a place of the text stream; empty beyond its end.
    QByteArray TextBlock(size_t AIndex);
    // Where the explanation lies: after the question text, unless a type
    // keeps more blocks before it.
    virtual size_t ExplanationBlockIndex();
    // A block as the question-block operation adds it: inline with a heading
    // by number (> 0 "QUESTION n", 0 the explanation title, < 0 none).
    void AddBlockInline(const QByteArray& ABlock, int ANumber);

    void AddHeading(const QString& AText);
    void AppendValue(const QString& AText);
    void AddBlankLine(int AStyleNo);
    // Nothing for a null picture.
    void AddPictureLine(const QImage& APicture, int AParaNo);
    static QString Mark(bool AIsCorrect);
    // The text of "NONE_RESPONSE" in place of an empty response.
    static QString ResponseOrNone(const QString& AResponse);

    TQuestion& FQuestion;
    TRichView& FRichView;

private:
    std::optional<std::vector<QByteArray>> FTextBlocks;
};

// Types 0 and 1: the choices in the order the candidate saw them, lettered
// as shown. A saved state that does not fit the question is ignored whole,
// as the view ignores it: stored order, stored letters, no response.
class TMultipleChoicePrinter : public TQuestionPrinter
{
public:
    TMultipleChoicePrinter(TMultipleChoiceQuestion& AQuestion, TRichView& ARichView);

    void PrintCaseStudy() override;
    void PrintQuestionChoices(TStream* AResponseStream) override;
    void PrintCorrectAnswer(TStream* AResponseStream) override;
    void PrintCandidateResponse(bool AIsCorrect, TStream* AResponseStream) override;

protected:
    size_t ExplanationBlockIndex() override;

private:
    size_t FirstChoiceBlockIndex() const;
    std::vector<TChoice>& Choices();
    // The display order from the state; none without a state that fits.
    std::optional<TIntArray> SavedOrder(TStream* AResponseStream);

    TMultipleChoiceQuestion& FChoiceQuestion;
    std::optional<std::vector<TChoice>> FChoices;
};

// Type 8: the accepted answers joined by "-or-", the response as typed.
class TFillInTheBlankPrinter : public TQuestionPrinter
{
public:
    TFillInTheBlankPrinter(TFillInTheBlankQuestion& AQuestion, TRichView& ARichView);

    void PrintCorrectAnswer(TStream* AResponseStream) override;
    void PrintCandidateResponse(bool AIsCorrect, TStream* AResponseStream) override;

private:
    TFillInTheBlankQuestion& FBlankQuestion;
};

// Across a tree question's picture: its two lists (insides, their frames one
// pixel outside) and the Move and Remove buttons between them, as wide as
// the longer caption of the language shown needs. The lists keep their
// design widths while the buttons fit between them with a gap to either
// frame; otherwise each list gives up half of what is missing, down to a
// least width, and the picture widens by whatever is still missing.
struct TTreePictureColumns
{
    int PictureWidth = 0;
    int TargetLeft = 0;
    int TargetWidth = 0;
    int SourceLeft = 0;
    int SourceWidth = 0;
    int ButtonLeft = 0;
    int ButtonWidth = 0;
};
// createTree: the structure beside the items; otherwise the built list
// beside the items.
TTreePictureColumns TreePictureColumns(bool createTree);
// The Move and Remove buttons of a picture height pixels high, one above
// the other about its middle.
QRect TreePictureMoveButton(const TTreePictureColumns& columns, int height);
QRect TreePictureRemoveButton(const TTreePictureColumns& columns, int height);

// Types 4 and 5: the question and its answers as pictures of the answer
// frame, drawn through the lent tree control. The control is cleared before
// and after every picture and gets its images back; drawing without it
// raises ETreeControlNotLent. Indexes of the answers and the saved state
// that name no node or item are left out.
class TTreeQuestionPrinter : public TQuestionPrinter
{
public:
    TTreeQuestionPrinter(TTreeQuestion& AQuestion, TRichView& ARichView, const TPrintLoan& ALoan);

    void PrintQuestionChoices(TStream* AResponseStream) override;
    void PrintCorrectAnswer(TStream* AResponseStream) override;
    void PrintCandidateResponse(bool AIsCorrect, TStream* AResponseStream) override;

    // Nothing without question data, or when it would be too large to hold.
    QImage QuestionPicture();
    // The correct answer, or the saved state of AState; the structure or
    // the items in stored order without either. Nothing as above.
    QImage AnswerPicture(bool ACorrectAnswer, TStream* AState);

private:
    struct TTreeAnswer
    {
        // Create a tree: per structure node the items placed under it.
        std::vector<TIntArray> ItemsOfNode;
        // Build list and reorder: the items in list order.
        TIntArray List;
    };

    TTreeViewEx& Tree();
    const QList<QPixmap>& OrderBitmaps();
    std::optional<TTreeAnswer> CorrectAnswer();
    std::optional<TTreeAnswer> SavedAnswer(TStream* AState);
    TTreeAnswerLayout Layout() const;
    // The structure nodes as the control's top-level and child nodes,
    // expanded; a parent that does not come before its child leaves the
    // child at the top level.
    std::vector<TVirtualNode*> AddStructure();
    void AddItemList(const TIntArray& AItems);
    // The control's rows on white, at its width; nothing when too large.
    QImage PaintedTree();

    TTreeQuestion& FTreeQuestion;
    TPrintLoan FLoan;
    std::optional<std::vector<TTreeNodeRecord>> FNodes;
    std::optional<QStringList> FItems;
};

// Type 7: the boxes where they start beside the connectors window, and the
// correct and the candidate's diagrams, with the boxes and connectors the
// view shows. The boxes picture grows beyond its 600 x (5 box heights + 10)
// to hold every box and the whole window. Relationships of the answers and
// the saved state that name no shown box or connector are left out; a saved
// state that cannot be read counts as none.
class TDropAndConnectPrinter : public TQuestionPrinter
{
public:
    TDropAndConnectPrinter(TDropAndConnectQuestion& AQuestion, TRichView& ARichView);

    void PrintQuestionChoices(TStream* AResponseStream) override;
    void PrintCorrectAnswer(TStream* AResponseStream) override;
    void PrintCandidateResponse(bool AIsCorrect, TStream* AResponseStream) override;

    // Nothing without question data, or when it would be too large to hold.
    QImage BoxesPicture();
    // The correct diagram; boxes and labels the layout does not place stand
    // on the grid and between their boxes.
    QImage CorrectAnswerPicture();
    // The diagram of a saved state; without one the boxes where they start.
    QImage AnswerPicture(TStream* AState);

private:
    TDropAndConnectObjects& Objects();
    TConnectorList Connectors();

    TDropAndConnectQuestion& FConnectQuestion;
    // The shown ones, and how many boxes the question lists.
    std::optional<TDropAndConnectObjects> FObjects;
    size_t FQuestionBoxCount = 0;
};

// The printer of the question's class. Select and place, point and shoot
// and hot area print through the base: their text stream is their own, and
// their answers print as headings only.
std::unique_ptr<TQuestionPrinter> CreateQuestionPrinter(TQuestion& AQuestion, TRichView& ARichView,
    const TPrintLoan& ALoan = {});

// The whole printout of a question into the view's document.
void GetPrintPreview(TQuestion& AQuestion, TRichView& ARichView, TQorPrintOptions APrintOptions, int AOrderNumber,
    bool AIsCorrect, TStream* AResponseStream, const QString& ASectionTitle, const TPrintLoan& ALoan = {});
