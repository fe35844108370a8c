/*
 * Turns one question into rich-view print content. GetPrintPreview picks a printer with
 * CreateQuestionPrinter by question type, then calls the section methods in a fixed order: text,
 * case study, exhibits, choices, correct answer, candidate response, section and explanation. Each
 * section method appends headings, values, tables or pictures to FRichView's document. The base
 * class gives the generic sections, and the subclasses override choices, correct answer and
 * response. The tree and drop-and-connect printers paint their own pictures, the tree one through
 * a control lent in TPrintLoan that TTreeUse clears and restores. Text blocks, choices, nodes,
 * items and diagram objects are fetched once per printer and cached.
 */
#include "QuestionPrint.h"

#include "examdoc/DropAndConnectState.h"
#include "examdoc/FillInTheBlankState.h"
#include "examdoc/MultipleChoiceState.h"
#include "examdoc/PictureDecoder.h"
#include "examdoc/QorTreeQuestionUtils.h"
#include "examdoc/TreeQuestionState.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorComponents.h"
#include "foundation/QorRoutine.h"
#include "foundation/RichViewSetup.h"
#include "foundation/TreeViewEx.h"
#include "platform/richtext/RichView.h"

#include <QPainter>

#include <QFontMetrics>

#include <algorithm>
#include <climits>

namespace {

// Text style numbers passed to AddNL: plain values use 0 and headings use 1.
constexpr int kValueStyle = 0;
constexpr int kHeadingStyle = 1;
// Paragraph style numbers for ordinary lines, picture lines and exhibit pictures.
constexpr int kLineParaStyle = 0;
constexpr int kPictureParaStyle = 8;
constexpr int kExhibitParaStyle = 0;
// AppendValue passes this paragraph number so that its text joins the line the preceding heading
// started, which is why headings end in a space or ": ".
constexpr int kContinuePara = -1;
// Tag string given to every text item this file adds.
const QString kItemTag = QStringLiteral("0");

// Looks a key up in the localization store, so every printed label comes from the client's
// language.
QString Text(const char* key)
{
    return LocalizedString(QString::fromLatin1(key));
}

// The pictures of the tree questions imitate their answer frames.
constexpr int kTreePictureWidth = 600;
// Vertical span of the titles above each list; DrawTitleOver turns it into a rectangle 33 pixels
// high.
constexpr int kTreeTitleTop = 10;
constexpr int kTreeTitleBottom = 43;
constexpr int kListTop = 45;
// Added to a list's painted height to get the picture's height. It covers the kListTop rows above
// the list and 11 rows below it, so a 100-pixel list gives a 156-pixel picture with the list at
// rows 45 to 144.
constexpr int kListBelow = 1 + 55;
// A reorder-only list starts here and, being 559 wide, ends at kListRight (31 + 559 = 590).
constexpr int kReorderListLeft = 31;
constexpr int kReorderListWidth = 559;
constexpr int kListWidth = 235;
constexpr int kListRight = 590;
constexpr int kTargetListLeft = 30;
constexpr int kStructureLeft = 10;
constexpr int kStructureTop = 77;
constexpr int kStructureWidth = 245;
constexpr int kStructureMargin = 4;
// Same role as kListBelow for the create-tree picture: 77 rows above the frames and 11 below them.
constexpr int kStructureBelow = 1 + 87;
// One row above kListTop, which is where the list's frame, drawn one pixel outside the list,
// begins.
constexpr QPoint kOrderButtons(9, kListTop - 1);
constexpr QPoint kCollapseButton(9, 48);
// Image index given to every item node, both in the list and when placed under a structure node.
constexpr int kPlacedItemImage = 4;
// Control size for answer pictures. The width is kept, and the height is replaced by the painted
// content's height.
constexpr QSize kAnswerTreeSize(300, 100);
// Between a list's frame and the buttons, as the screen leaves it.
constexpr int kButtonGap = 6;
// Narrower than this a list shows too little of its captions.
constexpr int kLeastListWidth = 120;
// From the middle of the picture to the top of Move and of Remove.
constexpr int kMoveButtonAbove = 13;
// With kMoveButtonAbove this leaves a 3-pixel gap between the two 23-pixel buttons. For a
// 156-pixel picture the middle is 78, so Move spans 65 to 87 and Remove spans 91 to 113.
constexpr int kRemoveButtonBelow = 13;
constexpr int kPictureButtonHeight = 23;

// The boxes picture of a drop-and-connect question and its connectors window.
constexpr int kBoxesPictureWidth = 600;
// Geometry of the connectors window at the right edge of the boxes picture: its width, right and
// top margins, caption bar height, and the rows added to the list height to reach its bottom edge.
constexpr int kConnectorsWindowWidth = 200;
constexpr int kConnectorsWindowRight = 5;
constexpr int kConnectorsWindowTop = 5;
constexpr int kConnectorsCaptionHeight = 15;
constexpr int kConnectorsBelowList = 31;
// Width available for wrapping each connector caption, and the gap added to each caption's height
// to form its row.
constexpr int kConnectorCaptionWidth = 188;
constexpr int kConnectorCaptionGap = 4;
// The list never gets shorter than this, even with few or no connectors.
constexpr int kConnectorsListMinHeight = 150;
constexpr int kBoxesMargin = 5;
// Fixed colours for the window's inactive caption bar, its text and the band behind every second
// connector row.
constexpr QColor kInactiveCaption(191, 205, 219);
constexpr QColor kInactiveCaptionText(67, 78, 84);
constexpr QColor kConnectorBand(231, 231, 231);
// The connectors window's font at the given point size, bold or not.
QFont ConnectorsFont(int pointSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"), pointSize);
    font.setBold(bold);
    return font;
}

// A rectangle from its edges, the right and bottom ones not included.
QRect Span(int left, int top, int right, int bottom)
{
    // Span(10, 5, 210, 100) gives a rectangle at (10, 5) that is 200 wide and 95 high.
    return QRect(left, top, right - left, bottom - top);
}

// Localized button captions may carry '&' mnemonic markers; every one is removed so the pictures
// draw the caption as plain text.
QString ButtonText(const char* key)
{
    return Text(key).remove(u'&');
}

// The lent control is empty around each picture and keeps its own images.
class TTreeUse
{
public:
    // Saves the control's image list pointer as it is (it may be null) and empties the control, so
    // each picture starts from no nodes.
    explicit TTreeUse(TTreeViewEx& tree)
        : FTree(tree)
        , FImages(tree.Images())
    {
        FTree.Clear();
    }
    // Painting sets the images to null or changes them, so the control is emptied again and its
    // saved image list put back before it returns to its owner.
    ~TTreeUse()
    {
        FTree.Clear();
        FTree.SetImages(FImages);
    }
    TTreeUse(const TTreeUse&) = delete;
    TTreeUse& operator=(const TTreeUse&) = delete;

private:
    TTreeViewEx& FTree;
    const QList<QPixmap>* FImages;
};

// A tree painted at a point of the canvas, with its frame one pixel outside.
void DrawFramedTree(QPainter& canvas, const QImage& tree, const QPoint& topLeft, int height)
{
    // The white area uses the given height rather than the image's, so a tree shorter than its
    // neighbour gets white space below it inside a frame of equal height.
    const QRect inside(topLeft, QSize(tree.width(), height));
    canvas.fillRect(inside, Qt::white);
    canvas.drawImage(topLeft, tree);
    DrawTreeFrame(canvas, inside.adjusted(-1, -1, 1, 1));
}

void DrawTitleOver(QPainter& canvas, int left, int width, const QString& title)
{
    // Each title takes the column's left edge and width, between kTreeTitleTop and
    // kTreeTitleBottom.
    DrawTreeTitle(canvas, QRect(left, kTreeTitleTop, width, kTreeTitleBottom - kTreeTitleTop), title);
}

} // namespace

// Lays out the tree picture's columns: target list on the left, source list on the right, buttons
// centred between them. The lists start with their designed widths, and the gap must fit the wider
// button plus kButtonGap on each side. Any shortfall is taken half from each list, but no list
// goes below kLeastListWidth. What the lists cannot give widens the picture.
TTreePictureColumns TreePictureColumns(bool createTree)
{
    TTreePictureColumns columns;
    columns.PictureWidth = kTreePictureWidth;
    columns.TargetLeft = createTree ? kStructureLeft : kTargetListLeft;
    columns.TargetWidth = createTree ? kStructureWidth : kListWidth;
    columns.SourceWidth = kListWidth;
    // The wider of the two captions sets a shared width, so both buttons line up.
    columns.ButtonWidth
        = std::max(PushButtonWidth(ButtonText("MOVE_BUTTON")), PushButtonWidth(ButtonText("REMOVE_BUTTON")));
    const int frameLeft = columns.TargetLeft + columns.TargetWidth;
    // The source frame's left edge at the designed width: 590 - 235 - 1 = 354.
    const int frameRight = kListRight - kListWidth - 1;
    // Pixels the gap lacks. For a build-list picture, the target frame ends at 30 + 235 = 265, so
    // the gap is 354 - 265 - 1 = 88. A 100-pixel button needs 112, so 24 are missing; a 75-pixel
    // button needs 87, so none are.
    const int missing = std::max(0, columns.ButtonWidth + 2 * kButtonGap - (frameRight - frameLeft - 1));
    // With an odd shortfall, the target gives the larger half. In the 24-pixel case each list
    // gives 12 and ends up 223 wide.
    const int targetGives = std::min(missing - missing / 2, std::max(0, columns.TargetWidth - kLeastListWidth));
    const int sourceGives = std::min(missing / 2, std::max(0, columns.SourceWidth - kLeastListWidth));
    columns.TargetWidth -= targetGives;
    columns.SourceWidth -= sourceGives;
    // Only the part the lists could not give widens the picture, so at most widths it stays 600.
    columns.PictureWidth += missing - targetGives - sourceGives;
    // The source list keeps its distance of kTreePictureWidth - kListRight (10 pixels) from the
    // right edge, however wide the picture grows.
    columns.SourceLeft = columns.PictureWidth - (kTreePictureWidth - kListRight) - columns.SourceWidth;
    const int gapLeft = columns.TargetLeft + columns.TargetWidth + 1;
    const int gapWidth = columns.SourceLeft - 1 - gapLeft;
    // Centres the buttons in the gap. With 223-pixel lists: the source starts at 600 - 10 - 223 =
    // 367, the gap runs from 254 and is 112 wide, and a 100-pixel button goes at 254 + 6 = 260.
    columns.ButtonLeft = gapLeft + (gapWidth - columns.ButtonWidth) / 2;
    return columns;
}

// The Move button sits just above the picture's vertical middle, so the buttons follow the lists'
// height.
QRect TreePictureMoveButton(const TTreePictureColumns& columns, int height)
{
    return QRect(columns.ButtonLeft, height / 2 - kMoveButtonAbove, columns.ButtonWidth, kPictureButtonHeight);
}

// The Remove button sits just below the middle, with the same left edge and width as Move.
QRect TreePictureRemoveButton(const TTreePictureColumns& columns, int height)
{
    return QRect(columns.ButtonLeft, height / 2 + kRemoveButtonBelow, columns.ButtonWidth, kPictureButtonHeight);
}

TQuestionPrinter::TQuestionPrinter(TQuestion& AQuestion, TRichView& ARichView)
    : FQuestion(AQuestion)
    , FRichView(ARichView)
{
}

TQuestionPrinter::~TQuestionPrinter() = default;

// Each option switches one section on. The calls run in a fixed order, so the printed order does
// not depend on how the options were combined. Exhibits are printed only when the question has
// any.
void TQuestionPrinter::GetPrintPreview(TQorPrintOptions APrintOptions, int AOrderNumber, bool AIsCorrect,
    TStream* AResponseStream, const QString& ASectionTitle)
{
    if (APrintOptions.Contains(qpoQuestion))
        PrintQuestionText(AOrderNumber);
    if (APrintOptions.Contains(qpoItemCaseStudy))
        PrintCaseStudy();
    if (FQuestion.ExhibitCount() > 0 && APrintOptions.Contains(qpoExhibits))
        PrintExhibits(false);
    if (APrintOptions.Contains(qpoQuestion))
        PrintQuestionChoices(AResponseStream);
    if (APrintOptions.Contains(qpoCorrectAnswer))
        PrintCorrectAnswer(AResponseStream);
    if (APrintOptions.Contains(qpoUserResponse))
        PrintCandidateResponse(AIsCorrect, AResponseStream);
    if (APrintOptions.Contains(qpoQuestionSection)) {
        AddHeading(Text("SECTION") + QStringLiteral(": "));
        AppendValue(ASectionTitle);
    }
    if (APrintOptions.Contains(qpoExplanation)) {
        AddHeading(QStringLiteral("Explanation"));
        PrintExplanation();
    }
}

// Text block 0 is the question's own text, printed with the order number and followed by a blank
// heading-style line.
void TQuestionPrinter::PrintQuestionText(int AOrderNumber)
{
    AddBlockInline(TextBlock(0), AOrderNumber);
    AddBlankLine(kHeadingStyle);
}

// Only questions that can carry a case study print one; the multiple-choice printer overrides
// this.
void TQuestionPrinter::PrintCaseStudy() { }

// Without exhibit data nothing is printed, not even a heading. From GetPrintPreview AIsCaseStudy
// is false, so exhibits get titled headings only when there are two or more.
void TQuestionPrinter::PrintExhibits(bool AIsCaseStudy)
{
    if (FQuestion.ExhibitData().Size() == 0)
        return;
    const bool titled = FQuestion.ExhibitCount() > 1 || AIsCaseStudy;
    for (const TExhibitRecord& record : FQuestion.GetExhibits()) {
        AddHeading(titled ? record.Title + u' ' + Text("EXHIBIT_AFTER_FOR_PRINT") : Text("EXHIBIT_BEGIN_FOR_PRINT"));
        // Exhibits of other picture kinds still get their heading but no picture or blank line.
        if (record.PictureKind != kExhibitGif && record.PictureKind != kExhibitJpeg)
            continue;
        AddPictureLine(DecodeExhibitPicture(record), kExhibitParaStyle);
        AddBlankLine(kValueStyle);
    }
}

void TQuestionPrinter::PrintQuestionChoices(TStream* /*AResponseStream*/) { }

// The trailing space separates the heading from the value a subclass appends to the same line.
void TQuestionPrinter::PrintCorrectAnswer(TStream* /*AResponseStream*/)
{
    AddHeading(Text("CORRECT_ANSWER_FOR_PRINT") + u' ');
}

void TQuestionPrinter::PrintCandidateResponse(bool /*AIsCorrect*/, TStream* /*AResponseStream*/)
{
    AddHeading(Text("CANDIDATE_RESPONSE_FOR_PRINT") + QStringLiteral(": "));
}

void TQuestionPrinter::PrintExplanation()
{
    AddBlankLine(kHeadingStyle);
    AddBlockInline(TextBlock(ExplanationBlockIndex()), 0);
}

// The blocks are fetched once per printer. An index past the end gives an empty block instead of
// failing, which matters when ExplanationBlockIndex points beyond what the question holds.
QByteArray TQuestionPrinter::TextBlock(size_t AIndex)
{
    if (!FTextBlocks)
        FTextBlocks = FQuestion.GetTextBlocks();
    return AIndex < FTextBlocks->size() ? (*FTextBlocks)[AIndex] : QByteArray();
}

// In the base layout the explanation follows the question text at block 0.
size_t TQuestionPrinter::ExplanationBlockIndex()
{
    return 1;
}

// Wraps the raw block in a memory stream for AddQuestionBlock, which adds it to the document;
// ANumber is the number printed with it.
void TQuestionPrinter::AddBlockInline(const QByteArray& ABlock, int ANumber)
{
    TMemoryStream block(ABlock);
    AddQuestionBlock(FRichView, block, true, ANumber);
}

void TQuestionPrinter::AddHeading(const QString& AText)
{
    FRichView.Document().AddNL(AText, kHeadingStyle, kLineParaStyle, kItemTag);
}

void TQuestionPrinter::AppendValue(const QString& AText)
{
    FRichView.Document().AddNL(AText, kValueStyle, kContinuePara, kItemTag);
}

void TQuestionPrinter::AddBlankLine(int AStyleNo)
{
    FRichView.Document().AddNL(QString(), AStyleNo, kLineParaStyle, kItemTag);
}

void TQuestionPrinter::AddPictureLine(const QImage& APicture, int AParaNo)
{
    // A picture that could not be made is left out, not shown as an empty box.
    if (APicture.isNull())
        return;
    FRichView.Document().AddPicture(QString(), APicture, AParaNo);
}

// Localized label for a correct or incorrect response, shown after the response.
QString TQuestionPrinter::Mark(bool AIsCorrect)
{
    return Text(AIsCorrect ? "CORRECT_MARK" : "INCORRECT_MARK");
}

// An empty response prints as the localized "none" label, so the value is never blank.
QString TQuestionPrinter::ResponseOrNone(const QString& AResponse)
{
    return AResponse.isEmpty() ? Text("NONE_RESPONSE") : AResponse;
}

TMultipleChoicePrinter::TMultipleChoicePrinter(TMultipleChoiceQuestion& AQuestion, TRichView& ARichView)
    : TQuestionPrinter(AQuestion, ARichView)
    , FChoiceQuestion(AQuestion)
{
}

// When present, the case study is text block 1, printed with -1 as its number. This pushes the
// first choice to block 2 (see FirstChoiceBlockIndex).
void TMultipleChoicePrinter::PrintCaseStudy()
{
    if (!FChoiceQuestion.HasCaseStudy())
        return;
    AddHeading(FChoiceQuestion.CaseStudyTitle() + u' ' + Text("CASE_STUDY_FOR_PRINT"));
    AddBlockInline(TextBlock(1), -1);
    AddBlankLine(kHeadingStyle);
}

// Prints every choice as a table. The letter goes by printed position, while the choice comes from
// the saved display order when one can be read. The saved order holds 1-based choice numbers, so
// the order {3, 1, 2} prints choices[2] with the letter for position 0. Without a response the
// choices print in stored order.
void TMultipleChoicePrinter::PrintQuestionChoices(TStream* AResponseStream)
{
    std::vector<TChoice>& choices = Choices();
    const std::optional<TIntArray> order = SavedOrder(AResponseStream);
    for (size_t position = 0; position < choices.size(); ++position) {
        TChoice& choice = choices[order ? size_t((*order)[position] - 1) : position];
        std::unique_ptr<TRVTable> table = AddQuestionBlock(FRichView, choice.FChoiceData, false, 0);
        // The letter is added to the first cell of the choice's table, with the choice's own
        // content.
        table->Cell(0, 0).Document.AddNL(ChoiceLetter(int(position)) + u'.', kValueStyle, kLineParaStyle, kItemTag);
        FRichView.Document().AddTable(QString(), std::move(table), kLineParaStyle);
    }
    AddBlankLine(kHeadingStyle);
}

// With a saved order the correct answer is given in the letters the candidate saw; otherwise in
// the question's own lettering.
void TMultipleChoicePrinter::PrintCorrectAnswer(TStream* AResponseStream)
{
    TQuestionPrinter::PrintCorrectAnswer(AResponseStream);
    const std::optional<TIntArray> order = SavedOrder(AResponseStream);
    AppendValue(order ? FChoiceQuestion.CorrectAnswerInDisplayLetters(*order) : FChoiceQuestion.CorrectAnswerString());
}

// A missing, empty or unreadable response leaves the response empty, which prints as "none",
// followed by the mark in brackets.
void TMultipleChoicePrinter::PrintCandidateResponse(bool AIsCorrect, TStream* AResponseStream)
{
    TQuestionPrinter::PrintCandidateResponse(AIsCorrect, AResponseStream);
    QString response;
    if (AResponseStream && AResponseStream->Size() > 0)
        if (const std::optional<TMultipleChoiceState> state
            = ReadMultipleChoiceState(*AResponseStream, int32_t(Choices().size())))
            response = state->Response;
    AppendValue(ResponseOrNone(response));
    AppendValue(QStringLiteral(" (") + Mark(AIsCorrect) + u')');
}

// The explanation block comes after all choice blocks. With a case study and four choices: 0 is
// the text, 1 the case study, 2 to 5 the choices, and 6 the explanation.
size_t TMultipleChoicePrinter::ExplanationBlockIndex()
{
    return FirstChoiceBlockIndex() + Choices().size();
}

size_t TMultipleChoicePrinter::FirstChoiceBlockIndex() const
{
    // Block 0 is always the question text; block 1 is the case study when there is one.
    return FChoiceQuestion.HasCaseStudy() ? 2 : 1;
}

// The choices are fetched once and kept, so the choice count used for parsing and the list printed
// stay the same.
std::vector<TChoice>& TMultipleChoicePrinter::Choices()
{
    if (!FChoices)
        FChoices = FChoiceQuestion.GetChoices();
    return *FChoices;
}

// Gives no order for a null, empty or unreadable response stream. Each call parses the stream
// again.
std::optional<TIntArray> TMultipleChoicePrinter::SavedOrder(TStream* AResponseStream)
{
    if (!AResponseStream || AResponseStream->Size() == 0)
        return std::nullopt;
    // The view saves one order entry per choice it showed: those the content holds.
    const std::optional<TMultipleChoiceState> state
        = ReadMultipleChoiceState(*AResponseStream, int32_t(Choices().size()));
    if (!state)
        return std::nullopt;
    return state->Order;
}

TFillInTheBlankPrinter::TFillInTheBlankPrinter(TFillInTheBlankQuestion& AQuestion, TRichView& ARichView)
    : TQuestionPrinter(AQuestion, ARichView)
    , FBlankQuestion(AQuestion)
{
}

// All accepted answers are joined with the localized "or". With none accepted, only the heading is
// printed.
void TFillInTheBlankPrinter::PrintCorrectAnswer(TStream* AResponseStream)
{
    TQuestionPrinter::PrintCorrectAnswer(AResponseStream);
    const QStringList accepted = FBlankQuestion.GetCorrectAnswers();
    if (!accepted.isEmpty())
        AppendValue(FillInTheBlankCorrectAnswer(accepted, Text("FILL_IN_THE_BLANK_ANSWER_UNION_OR")));
}

// Unlike multiple choice, the response text is the whole saved state; an unreadable one counts as
// none.
void TFillInTheBlankPrinter::PrintCandidateResponse(bool AIsCorrect, TStream* AResponseStream)
{
    TQuestionPrinter::PrintCandidateResponse(AIsCorrect, AResponseStream);
    QString response;
    if (AResponseStream && AResponseStream->Size() > 0)
        response = ReadFillInTheBlankState(*AResponseStream).value_or(QString());
    AppendValue(ResponseOrNone(response));
    AppendValue(QStringLiteral(" (") + Mark(AIsCorrect) + u')');
}

// The loan provides the tree control and order pictures that the tree pictures are painted with;
// Tree and OrderBitmaps throw if they are missing.
TTreeQuestionPrinter::TTreeQuestionPrinter(TTreeQuestion& AQuestion, TRichView& ARichView, const TPrintLoan& ALoan)
    : TQuestionPrinter(AQuestion, ARichView)
    , FTreeQuestion(AQuestion)
    , FLoan(ALoan)
{
}

// The question type's title, then a picture of the blank answer frame.
void TTreeQuestionPrinter::PrintQuestionChoices(TStream* /*AResponseStream*/)
{
    AddHeading(QuestionTypeTitle(FTreeQuestion.QuestionType()) + u':');
    AddPictureLine(QuestionPicture(), kPictureParaStyle);
    AddBlankLine(kValueStyle);
}

void TTreeQuestionPrinter::PrintCorrectAnswer(TStream* AResponseStream)
{
    TQuestionPrinter::PrintCorrectAnswer(AResponseStream);
    // The correct answer is painted into the same kind of tree as a candidate's answer, only
    // without a saved state.
    AddPictureLine(AnswerPicture(true, nullptr), kPictureParaStyle);
    AddBlankLine(kValueStyle);
}

// The mark goes into the heading here, since the response is a picture. A readable state draws the
// saved answer. Create-tree and reorder-only questions draw the answer picture even without one:
// an empty structure, or the items in stored order. Other questions without a state show the
// unanswered question picture. A null picture adds nothing.
void TTreeQuestionPrinter::PrintCandidateResponse(bool AIsCorrect, TStream* AResponseStream)
{
    AddHeading(Text("CANDIDATE_RESPONSE_FOR_PRINT") + QStringLiteral(" (") + Mark(AIsCorrect) + QStringLiteral("): "));
    // A blob that cannot be read counts as none.
    const bool hasState
        = AResponseStream && AResponseStream->Size() > 0 && ReadTreeAnswerState(Layout(), *AResponseStream).has_value();
    const QImage picture = hasState || FTreeQuestion.QuestionType() == qtCreateTree || FTreeQuestion.ReorderOnly()
        ? AnswerPicture(false, hasState ? AResponseStream : nullptr)
        : QuestionPicture();
    if (picture.isNull())
        return;
    AddPictureLine(picture, kPictureParaStyle);
    AddBlankLine(kValueStyle);
}

// Paints the unanswered answer frame: for create-tree, the structure beside the item list;
// otherwise the item list beside an empty target, or the list alone when reorder-only. Tree()
// loads FNodes and FItems, so it must run before *FItems is read. The TTreeUse guard is made only
// after both lent resources are checked.
QImage TTreeQuestionPrinter::QuestionPicture()
{
    if (FTreeQuestion.QuestionData().Size() == 0)
        return {};
    TTreeViewEx& tree = Tree();
    const QList<QPixmap>& orderBitmaps = OrderBitmaps();
    const TTreeUse use(tree);
    const QStringList& items = *FItems;
    // Items listed in their stored order: 0, 1, 2 and so on.
    TIntArray stored(size_t(items.size()));
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = int32_t(i);

    const bool createTree = FTreeQuestion.QuestionType() == qtCreateTree;
    const bool reorderOnly = FTreeQuestion.QuestionType() == qtBuildListAndReorder && FTreeQuestion.ReorderOnly();
    const TTreePictureColumns columns = TreePictureColumns(createTree);
    // Resets the control for a plain item list, without margin, images or lines. This also clears
    // the structure painted just before it in the create-tree case.
    const auto paintItems = [&] {
        tree.Clear();
        tree.SetMargin(0);
        tree.SetImages(nullptr);
        SetTreeLinesVisible(tree, false);
        // Only the width is set; the picture's height comes from the painted content.
        tree.resize(reorderOnly ? kReorderListWidth : columns.SourceWidth, tree.height());
        AddItemList(stored);
        return PaintedTree();
    };
    const auto drawButtons = [&](QPainter& canvas, int height) {
        DrawPushButton(canvas, TreePictureMoveButton(columns, height).topLeft(), ButtonText("MOVE_BUTTON"),
            columns.ButtonWidth);
        DrawPushButton(canvas, TreePictureRemoveButton(columns, height).topLeft(), ButtonText("REMOVE_BUTTON"),
            columns.ButtonWidth);
    };

    QImage picture;
    if (createTree) {
        // The structure is painted first with a margin, lines and the control's own images, at the
        // target column's width.
        tree.SetMargin(kStructureMargin);
        tree.resize(columns.TargetWidth, tree.height());
        SetTreeLinesVisible(tree, true);
        AddStructure();
        const QImage structure = PaintedTree();
        const QImage list = paintItems();
        // The shorter frame stretches to the taller one.
        const int height = std::max(structure.height(), list.height());
        // A failed paint or an oversized result gives a null picture, which the caller prints as
        // nothing.
        if (structure.isNull() || list.isNull() || !DrawnPictureFits(columns.PictureWidth, height + kStructureBelow))
            return {};
        picture = QImage(columns.PictureWidth, height + kStructureBelow, QImage::Format_ARGB32_Premultiplied);
        picture.fill(ColorToQColor(clBtnFace));
        QPainter canvas(&picture);
        // Both frames start at kStructureTop, below the Collapse button, and share the taller
        // height.
        DrawFramedTree(canvas, structure, QPoint(columns.TargetLeft, kStructureTop), height);
        DrawTitleOver(canvas, columns.TargetLeft, structure.width(), FTreeQuestion.TargetTitle());
        DrawFramedTree(canvas, list, QPoint(columns.SourceLeft, kStructureTop), height);
        DrawTitleOver(canvas, columns.SourceLeft, list.width(), FTreeQuestion.SourceTitle());
        const QString collapse = Text("COLLAPSE_BUTTON_STATE");
        DrawPushButton(canvas, kCollapseButton, collapse, PushButtonWidth(collapse));
        // Buttons are centred on the final picture height, which is the list height plus
        // kStructureBelow.
        drawButtons(canvas, picture.height());
        DrawTreeFrame(canvas, picture.rect());
        return picture;
    }

    const QImage list = paintItems();
    // A reorder-only picture keeps the fixed width, because its single list spans from
    // kReorderListLeft to kListRight.
    const int width = reorderOnly ? kTreePictureWidth : columns.PictureWidth;
    if (list.isNull() || !DrawnPictureFits(width, list.height() + kListBelow))
        return {};
    picture = QImage(width, list.height() + kListBelow, QImage::Format_ARGB32_Premultiplied);
    picture.fill(ColorToQColor(clBtnFace));
    QPainter canvas(&picture);
    const int listLeft = reorderOnly ? kReorderListLeft : columns.SourceLeft;
    DrawFramedTree(canvas, list, QPoint(listLeft, kListTop), list.height());
    DrawTitleOver(canvas, listLeft, list.width(), FTreeQuestion.SourceTitle());
    if (!reorderOnly) {
        // The target is drawn empty: a white area as tall as the item list, with its frame and
        // title.
        const QRect target(QPoint(columns.TargetLeft, kListTop), QSize(columns.TargetWidth, list.height()));
        canvas.fillRect(target, Qt::white);
        DrawTreeFrame(canvas, target.adjusted(-1, -1, 1, 1));
        DrawTitleOver(canvas, columns.TargetLeft, columns.TargetWidth, FTreeQuestion.TargetTitle());
        drawButtons(canvas, picture.height());
    }
    // The up and down buttons are drawn for both list kinds, at the left of the list's frame.
    DrawOrderButtons(canvas, orderBitmaps, kOrderButtons);
    DrawTreeFrame(canvas, picture.rect());
    return picture;
}

// Paints one answer as a single framed tree 300 pixels wide. A create-tree answer becomes the
// structure with each answered item added under its node; a list answer becomes the items in
// answered order. With no answer, the structure stays empty and the list shows every item in
// stored order. The picture is one pixel wider and three pixels taller than the paint: 300 x 80
// becomes 301 x 83, with the paint at (1, 1) and the frame on the outer edge.
QImage TTreeQuestionPrinter::AnswerPicture(bool ACorrectAnswer, TStream* AState)
{
    if (FTreeQuestion.QuestionData().Size() == 0)
        return {};
    TTreeViewEx& tree = Tree();
    const TTreeUse use(tree);
    const std::optional<TTreeAnswer> answer = ACorrectAnswer ? CorrectAnswer() : SavedAnswer(AState);
    tree.resize(kAnswerTreeSize);
    if (FTreeQuestion.QuestionType() == qtCreateTree) {
        SetTreeLinesVisible(tree, true);
        const std::vector<TVirtualNode*> nodes = AddStructure();
        tree.BeginUpdate();
        // Items go under the node with the same index in the vector AddStructure returned, one
        // child per item index listed for that node.
        if (answer)
            for (size_t node = 0; node < answer->ItemsOfNode.size(); ++node)
                for (const int32_t item : answer->ItemsOfNode[node])
                    tree.AddNewNode(
                        nodes[node], amAddChildLast, (*FItems)[item], kPlacedItemImage, false, false, -1, true);
        tree.EndUpdate();
    } else {
        // Only the list case drops the images; the structure keeps the control's own image list
        // for its nodes.
        tree.SetImages(nullptr);
        SetTreeLinesVisible(tree, false);
        TIntArray list = answer ? answer->List : TIntArray();
        if (!answer)
            for (int32_t item = 0; item < FItems->size(); ++item)
                list.push_back(item);
        AddItemList(list);
    }
    const QImage painted = PaintedTree();
    if (painted.isNull() || !DrawnPictureFits(int64_t(tree.width()) + 1, int64_t(painted.height()) + 3))
        return {};
    QImage picture(tree.width() + 1, painted.height() + 3, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter canvas(&picture);
    canvas.drawImage(QPoint(1, 1), painted);
    DrawTreeFrame(canvas, picture.rect());
    return picture;
}

// Without a lent control, printing a tree question throws ETreeControlNotLent. The first call
// loads the structure nodes and answer items together. Methods that read FNodes or FItems rely on
// an earlier call to this one.
TTreeViewEx& TTreeQuestionPrinter::Tree()
{
    if (!FLoan.LocalSubTreeControlLink)
        throw ETreeControlNotLent(QStringLiteral("a tree question prints only through a lent tree control"));
    if (!FNodes) {
        FNodes = FTreeQuestion.GetStructureNodes();
        FItems = FTreeQuestion.GetAnswerItems();
    }
    return *FLoan.LocalSubTreeControlLink;
}

// Throws in the same way when the order pictures were not lent.
const QList<QPixmap>& TTreeQuestionPrinter::OrderBitmaps()
{
    if (!FLoan.OrderBitmapsImageList)
        throw ETreeControlNotLent(QStringLiteral("a tree question prints only with the lent order pictures"));
    return *FLoan.OrderBitmapsImageList;
}

// A build-list question always gets an answer list, even without stored correct data; the
// empty-data and reorder-only flags go to CorrectOrderWithin. Other types without correct data
// give none, so only the structure is shown. Single-instance data maps each item to a node and is
// inverted: {1, -1, 1, 0} gives node 0 the item 3 and node 1 the items 0 and 2, while item 1
// (negative) stays unplaced.
std::optional<TTreeQuestionPrinter::TTreeAnswer> TTreeQuestionPrinter::CorrectAnswer()
{
    const size_t nodes = FNodes->size();
    const size_t items = size_t(FItems->size());
    TTreeAnswer answer;
    if (FTreeQuestion.QuestionType() == qtBuildListAndReorder) {
        answer.List = CorrectOrderWithin(items, FTreeQuestion.GetOrderAnswer(),
            FTreeQuestion.CorrectAnswerData().Size() == 0, FTreeQuestion.ReorderOnly());
        return answer;
    }
    if (FTreeQuestion.CorrectAnswerData().Size() == 0)
        return std::nullopt;
    if (FTreeQuestion.DragDropType() == dtMultiplyInstance) {
        answer.ItemsOfNode = CorrectItemsOfNodeWithin(nodes, items, FTreeQuestion.GetNodeItemsAnswer());
        return answer;
    }
    answer.ItemsOfNode.resize(nodes);
    const TIntArray nodeOfItem = NodeOfItemWithin(items, nodes, FTreeQuestion.GetItemNodeAnswer());
    for (size_t item = 0; item < nodeOfItem.size(); ++item)
        if (nodeOfItem[item] >= 0)
            answer.ItemsOfNode[size_t(nodeOfItem[item])].push_back(int32_t(item));
    return answer;
}

// The layout from the question's type, drag-drop type and reorder flag decides how the saved
// entries are read. A null or unreadable stream gives no answer. Every layout passes its data
// through a *Within helper with the current node and item counts.
std::optional<TTreeQuestionPrinter::TTreeAnswer> TTreeQuestionPrinter::SavedAnswer(TStream* AState)
{
    if (!AState)
        return std::nullopt;
    const TTreeAnswerLayout layout = Layout();
    const std::optional<TTreeAnswerState> state = ReadTreeAnswerState(layout, *AState);
    if (!state)
        return std::nullopt;
    const size_t nodes = FNodes->size();
    const size_t items = size_t(FItems->size());
    TTreeAnswer answer;
    switch (layout) {
    case TTreeAnswerLayout::SingleInstance: {
        answer.ItemsOfNode.resize(nodes);
        const TIntArray nodeOfItem = NodeOfItemWithin(items, nodes, state->Entries);
        for (size_t item = 0; item < nodeOfItem.size(); ++item)
            if (nodeOfItem[item] >= 0)
                answer.ItemsOfNode[size_t(nodeOfItem[item])].push_back(int32_t(item));
        break;
    }
    case TTreeAnswerLayout::MultiplyInstance:
        answer.ItemsOfNode = ItemsOfNodeWithin(nodes, items, state->ItemsOfNode);
        break;
    case TTreeAnswerLayout::BuildList:
        answer.List = ItemListWithin(items, state->Entries);
        break;
    case TTreeAnswerLayout::ReorderOnly:
        answer.List = ReorderListWithin(items, state->Entries);
        break;
    }
    return answer;
}

TTreeAnswerLayout TTreeQuestionPrinter::Layout() const
{
    return TreeAnswerLayout(FTreeQuestion.QuestionType(), FTreeQuestion.DragDropType(), FTreeQuestion.ReorderOnly());
}

// Adds the structure nodes in record order and returns them in the same order, so answer indices
// can address them. A parent index must point at a record already added; otherwise the node
// becomes a root. With parents {-1, 0, 0, 5}, record 3 becomes a root.
std::vector<TVirtualNode*> TTreeQuestionPrinter::AddStructure()
{
    TTreeViewEx& tree = *FLoan.LocalSubTreeControlLink;
    std::vector<TVirtualNode*> nodes;
    tree.BeginUpdate();
    for (const TTreeNodeRecord& record : *FNodes) {
        const bool hasParent = record.ParentIndex >= 0 && size_t(record.ParentIndex) < nodes.size();
        nodes.push_back(tree.AddNewNode(hasParent ? nodes[size_t(record.ParentIndex)] : nullptr, amAddChildLast,
            record.Caption, record.ImageIndex, true, record.AcceptsItems, -1, true));
    }
    tree.EndUpdate();
    return nodes;
}

// Adds each listed item as a root node in the given order, so repeated indices appear more than
// once.
void TTreeQuestionPrinter::AddItemList(const TIntArray& AItems)
{
    TTreeViewEx& tree = *FLoan.LocalSubTreeControlLink;
    tree.BeginUpdate();
    for (const int32_t item : AItems)
        tree.AddNewNode(nullptr, amAddChildLast, (*FItems)[item], kPlacedItemImage, false, false, -1, false);
    tree.EndUpdate();
}

// Paints the whole content, not just the visible area, at the control's width. A control with no
// content still gives a 1-pixel-high white image rather than a null one, so callers can frame it.
QImage TTreeQuestionPrinter::PaintedTree()
{
    TTreeViewEx& tree = *FLoan.LocalSubTreeControlLink;
    tree.UpdateAllNodeHeight();
    const int height = std::max(tree.ContentSize().height(), 1);
    if (!DrawnPictureFits(tree.width(), height))
        return {};
    QImage picture(tree.width(), height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter canvas(&picture);
    tree.PaintContent(canvas, picture.rect());
    return picture;
}

TDropAndConnectPrinter::TDropAndConnectPrinter(TDropAndConnectQuestion& AQuestion, TRichView& ARichView)
    : TQuestionPrinter(AQuestion, ARichView)
    , FConnectQuestion(AQuestion)
{
}

// The question type's title, then the boxes and the connectors window as the candidate first sees
// them.
void TDropAndConnectPrinter::PrintQuestionChoices(TStream* /*AResponseStream*/)
{
    AddHeading(QuestionTypeTitle(qtDropAndConnect) + u':');
    AddPictureLine(BoxesPicture(), kPictureParaStyle);
    AddBlankLine(kValueStyle);
}

void TDropAndConnectPrinter::PrintCorrectAnswer(TStream* AResponseStream)
{
    TQuestionPrinter::PrintCorrectAnswer(AResponseStream);
    AddPictureLine(CorrectAnswerPicture(), kPictureParaStyle);
    AddBlankLine(kValueStyle);
}

void TDropAndConnectPrinter::PrintCandidateResponse(bool AIsCorrect, TStream* AResponseStream)
{
    AddHeading(Text("CANDIDATE_RESPONSE_FOR_PRINT") + QStringLiteral(" (") + Mark(AIsCorrect) + QStringLiteral("): "));
    // An empty stream is handled like a missing one, so the boxes appear at their default places
    // without links.
    const QImage picture = AnswerPicture(AResponseStream && AResponseStream->Size() > 0 ? AResponseStream : nullptr);
    if (picture.isNull())
        return;
    AddPictureLine(picture, kPictureParaStyle);
    AddBlankLine(kValueStyle);
}

// Paints the boxes at their default places, with the connectors window on the right. Caption
// heights are measured first to size the list. All sizes are summed in 64-bit integers and checked
// with DrawnPictureFits before an image is made, so many boxes or long captions give a null
// picture rather than an overflowing size.
QImage TDropAndConnectPrinter::BoxesPicture()
{
    if (FConnectQuestion.QuestionData().Size() == 0)
        return {};
    const TDropAndConnectObjects& objects = Objects();
    const int boxWidth = BoxSideInRange(FConnectQuestion.BoxWidth());
    const int boxHeight = BoxSideInRange(FConnectQuestion.BoxHeight());

    // A one-pixel image serves as the metrics' paint device, so measurements match text drawn onto
    // an image.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QFontMetrics captionMetrics(ConnectorsFont(10, false), &probe);
    const int captionFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    std::vector<int> captionHeights;
    int64_t listHeight = 0;
    for (const TDropConnectorRecord& connector : objects.Connectors) {
        // Each caption wraps within kConnectorCaptionWidth; a very large height bound leaves the
        // wrapped height unlimited.
        captionHeights.push_back(
            captionMetrics
                .boundingRect(QRect(0, 0, kConnectorCaptionWidth, INT_MAX / 2), captionFlags, connector.Caption)
                .height());
        listHeight += captionHeights.back() + kConnectorCaptionGap;
    }
    listHeight = std::max<int64_t>(listHeight, kConnectorsListMinHeight);

    // Every box and the whole window, the window clear of the boxes.
    // Boxes stand in columns of four (DefaultBoxPosition).
    const int64_t boxCount = objects.Boxes.size();
    // Six boxes make two columns and four rows, while three boxes make one column of three rows.
    const int64_t columns = (boxCount + 3) / 4;
    const int64_t rows = std::min<int64_t>(boxCount, 4);
    const int64_t boxesRight = columns * (boxWidth + kBoxesMargin);
    const int64_t boxesBottom = rows * (boxHeight + kBoxesMargin);
    // Wide enough for the box columns, a margin and the window, and never narrower than 600. Six
    // 100 x 40 boxes need 2 * 105 + 5 + 200 + 5 = 420, so 600 is used.
    const int64_t width = std::max<int64_t>(
        kBoxesPictureWidth, boxesRight + kBoxesMargin + kConnectorsWindowWidth + kConnectorsWindowRight);
    // Tall enough for five box heights, the window and the box rows. With 40-pixel boxes and a
    // 150-pixel list this is max(210, 186, 185) = 210.
    const int64_t height = std::max(
        { int64_t(5) * boxHeight + 10, listHeight + kConnectorsBelowList + kBoxesMargin, boxesBottom + kBoxesMargin });
    if (!DrawnPictureFits(width, height))
        return {};

    QImage picture(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter canvas(&picture);
    for (qsizetype i = 0; i < objects.Boxes.size(); ++i)
        DrawBox(canvas, objects.Boxes[i],
            QRect(DefaultBoxPosition(int(i), boxWidth, boxHeight), QSize(boxWidth, boxHeight)));

    // The connectors window: a raised edge, the caption bar, the list.
    QRect window = Span(picture.width() - kConnectorsWindowRight - kConnectorsWindowWidth, kConnectorsWindowTop,
        picture.width() - kConnectorsWindowRight, int(listHeight) + kConnectorsBelowList);
    DrawFrame3D(canvas, window, ColorToQColor(clBtnFace), Qt::black, 1);
    DrawFrame3D(canvas, window, ColorToQColor(clBtnHighlight), ColorToQColor(clBtnShadow), 1);
    canvas.fillRect(window, ColorToQColor(clBtnFace));
    const QRect captionBar(window.topLeft(), QSize(window.width(), kConnectorsCaptionHeight));
    canvas.fillRect(captionBar, kInactiveCaption);
    canvas.setFont(ConnectorsFont(8, true));
    canvas.setPen(kInactiveCaptionText);
    canvas.drawText(captionBar.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        FConnectQuestion.ConnectorWindowCaption());
    // The list sits 2 pixels inside the window and below the 15-pixel caption bar.
    QRect list = window.adjusted(2, kConnectorsCaptionHeight + 2, -2, -2);
    const QColor shadow = ColorToQColor(clBtnShadow);
    DrawFrame3D(canvas, list, shadow, shadow, 1);
    canvas.fillRect(list, Qt::white);
    canvas.setFont(ConnectorsFont(10, false));
    canvas.setPen(ColorToQColor(clWindowText));
    // Rows are stacked from the list's top, with every second row banded. Each caption starts half
    // a gap into its row.
    int top = list.top() + 1;
    for (size_t i = 0; i < captionHeights.size(); ++i) {
        const int rowHeight = captionHeights[i] + kConnectorCaptionGap;
        if (i % 2 == 1)
            canvas.fillRect(QRect(list.left(), top, list.width(), rowHeight), kConnectorBand);
        canvas.drawText(
            QRect(list.left() + 1, top + kConnectorCaptionGap / 2, kConnectorCaptionWidth, captionHeights[i]),
            captionFlags, objects.Connectors[i].Caption);
        top += rowHeight;
    }

    canvas.setPen(shadow);
    canvas.setBrush(Qt::NoBrush);
    // The pen draws one pixel right of and below the given rectangle, hence the minus one that
    // keeps the outline inside the picture.
    canvas.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
    return picture;
}

QImage TDropAndConnectPrinter::CorrectAnswerPicture()
{
    if (FConnectQuestion.QuestionData().Size() == 0)
        return {};
    // Box sides go to CorrectDiagramPicture as the question stores them, along with the stored
    // relationships and answer state.
    return CorrectDiagramPicture(Connectors(), Objects().Boxes, FConnectQuestion.BoxWidth(),
        FConnectQuestion.BoxHeight(), FConnectQuestion.GetCorrectRelationships(), FConnectQuestion.GetAnswerState());
}

// Objects() runs before the state is read, because it sets FQuestionBoxCount, the count the reader
// expects. Each shown box takes its saved position when a state is readable, otherwise its default
// place. Saved points and label points are brought into the diagram's range before drawing.
QImage TDropAndConnectPrinter::AnswerPicture(TStream* AState)
{
    if (FConnectQuestion.QuestionData().Size() == 0)
        return {};
    const QStringList& captions = Objects().Boxes;
    const std::optional<TDropAndConnectState> state
        = AState ? ReadDropAndConnectState(*AState, FQuestionBoxCount) : std::nullopt;
    const int32_t width = BoxSideInRange(FConnectQuestion.BoxWidth());
    const int32_t height = BoxSideInRange(FConnectQuestion.BoxHeight());
    std::vector<TBoxInfo> boxes;
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const QPoint position
            = state ? DiagramPointInRange(state->Boxes[size_t(i)]) : DefaultBoxPosition(int(i), width, height);
        boxes.push_back({ captions[i], position.x(), position.y(), width, height, 0 });
    }
    std::vector<TRelationshipInfo> relationships;
    if (state)
        for (const TDiagramRelationship& relationship : state->Relationships) {
            TRelationshipInfo info;
            info.Box1Index = relationship.Record.Box1;
            info.Box2Index = relationship.Record.Box2;
            info.ConnectorIndex = relationship.Record.Connector;
            info.Direct = relationship.Record.Direct;
            const QPoint label = DiagramPointInRange(relationship.Label);
            info.X = label.x();
            info.Y = label.y();
            relationships.push_back(info);
        }
    return DrawDiagramBitmap(Connectors(), boxes, relationships);
}

// The question's own box count is recorded before ShownDiagramObjects may reduce the set, since
// saved states are written against the full count.
TDropAndConnectObjects& TDropAndConnectPrinter::Objects()
{
    if (!FObjects) {
        TDropAndConnectObjects all = FConnectQuestion.GetObjects();
        FQuestionBoxCount = size_t(all.Boxes.size());
        FObjects = ShownDiagramObjects(std::move(all));
    }
    return *FObjects;
}

// Builds a fresh list on each call, each connector indexed by its position, with the type names
// filled in first.
TConnectorList TDropAndConnectPrinter::Connectors()
{
    FillConnectorTypeNames();
    TConnectorList connectors;
    for (const TDropConnectorRecord& record : Objects().Connectors) {
        auto connector = std::make_unique<TConnector>();
        connector->Index = int32_t(connectors.size());
        connector->SetCaption(record.Caption);
        connector->SetConnectorType(TConnectorType(record.ConnectorType));
        connectors.push_back(std::move(connector));
    }
    return connectors;
}

// The type picks the printer. When the object does not have the matching class, the cast fails and
// the base printer is used, which prints only the generic sections.
std::unique_ptr<TQuestionPrinter> CreateQuestionPrinter(
    TQuestion& AQuestion, TRichView& ARichView, const TPrintLoan& ALoan)
{
    switch (AQuestion.QuestionType()) {
    case qtMultipleChoiceSingle:
    case qtMultipleChoiceMultiple:
        if (auto* question = dynamic_cast<TMultipleChoiceQuestion*>(&AQuestion))
            return std::make_unique<TMultipleChoicePrinter>(*question, ARichView);
        break;
    case qtFillInTheBlank:
        if (auto* question = dynamic_cast<TFillInTheBlankQuestion*>(&AQuestion))
            return std::make_unique<TFillInTheBlankPrinter>(*question, ARichView);
        break;
    case qtDropAndConnect:
        if (auto* question = dynamic_cast<TDropAndConnectQuestion*>(&AQuestion))
            return std::make_unique<TDropAndConnectPrinter>(*question, ARichView);
        break;
    case qtCreateTree:
    case qtBuildListAndReorder:
        if (auto* question = dynamic_cast<TTreeQuestion*>(&AQuestion))
            return std::make_unique<TTreeQuestionPrinter>(*question, ARichView, ALoan);
        break;
    default:
        break;
    }
    return std::make_unique<TQuestionPrinter>(AQuestion, ARichView);
}

// The printer lives only for this call, so its caches are rebuilt every time a question is
// printed.
void GetPrintPreview(TQuestion& AQuestion, TRichView& ARichView, TQorPrintOptions APrintOptions, int AOrderNumber,
    bool AIsCorrect, TStream* AResponseStream, const QString& ASectionTitle, const TPrintLoan& ALoan)
{
    CreateQuestionPrinter(AQuestion, ARichView, ALoan)
        ->GetPrintPreview(APrintOptions, AOrderNumber, AIsCorrect, AResponseStream, ASectionTitle);
}
