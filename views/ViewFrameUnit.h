#pragma once

#include "examdoc/QorQuestion.h"
#include "foundation/QorType.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "views/BaseFrameUnit.h"
#include "views/DesktopCalculator.h"
#include "views/ExhibitWindows.h"

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QFont;
class TRVStyle;
class TRichView;
struct TRVTable;
struct TRVTableCell;

// The address a hyperlink of exam content opens: web pages and mail only,
// so that a document can neither start a program nor open a local file.
// Nothing for any other target.
std::optional<QUrl> HyperlinkUrl(const QString& tag);
// Hands an address to the desktop; a seam for tests.
using TUrlOpener = std::function<bool(const QUrl&)>;

// The next sized block of a question's content stream; an empty one when
// the stream has no more blocks.
void ReadContentBlock(TStream& content, TMemoryStream& block);

// The font of the buttons a view places in its document.
QFont ViewButtonFont();

// The question as the class a view needs; EInvalidCast for another class.
template <typename T>
T& QuestionAs(TQuestion& question)
{
    auto* typed = dynamic_cast<T*>(&question);
    if (!typed)
        throw EInvalidCast();
    return *typed;
}

// A question view: shows one question at a time as a document (a header row
// with the item number and the Show Answer, Exhibit and Calculator buttons,
// the question text, the type's own body, and, while the answer is visible,
// a review box with the correct answer and the explanation), takes the
// response, scores it, describes it and keeps it as a saved-state blob.
//
// One frame of each class serves every question of its kinds: LoadObject
// replaces everything it shows. Create frames with CreateViewFrame, which
// runs the creation steps that need the finished object.
class TViewFrame : public TBaseFrame
{
    Q_OBJECT

public:
    explicit TViewFrame(QWidget* AOwner = nullptr);
    ~TViewFrame() override;

    // CreateControls, SetupRichView and CreateStreams.
    void AfterConstruction();

    // Shows the question with the header text and section name, restores
    // the response from the state stream when one is given, and, when
    // AOverrideAnswerIsVisible, sets AnswerIsVisible to AAnswerIsVisible.
    // A null question, or one of a class the view does not show, raises
    // EInvalidCast once the frame is cleared; read errors pass on. A frame
    // whose load failed counts as not loaded.
    void LoadObject(TQuestion* ADataObject, const QString& AItemNumber, const QString& ASection,
        TStream* AStateStream, bool AOverrideAnswerIsVisible, bool AAnswerIsVisible);
    // Replaces the stream's content by the response's blob; a frame without
    // a loaded question leaves the stream alone.
    virtual void SaveState(TStream* ADestStream);
    // Clears the response.
    virtual void Reset() {}
    void Clear() override;
    // The calculator is shared by the frames and outlives the item: the
    // frame manager ends it with the attempt.
    void CloseCalculator() override {}
    // Ends an open exhibit or case-study window.
    virtual void CloseModalWindows();
    virtual void SetScrollToBegin();
    virtual void SetColorSchemeMode(int AMode);
    // Formats the document again.
    void Reformat();
    virtual TRichView* GetRichView() const { return nullptr; }

    bool QuestionIsLoaded() const { return FQuestionIsLoaded; }
    int ColorSchemeMode() const { return FColorSchemeMode; }
    int32_t ComplexityLevel() const { return FComplexityLevel; }
    void SetComplexityLevel(int32_t value) { FComplexityLevel = value; }
    int32_t ExhibitCount() const { return FExhibitCount; }
    void SetExhibitCount(int32_t value) { FExhibitCount = value; }
    const QString& SectionTitle() const { return FSectionTitle; }
    void SetSectionTitle(const QString& value) { FSectionTitle = value; }
    const QString& ItemNumber() const { return FItemNumber; }
    bool AnswerIsVisible() const { return FAnswerIsVisible; }
    void SetAnswerIsVisible(bool Value);
    // The two button flags take effect at the next LoadObject.
    bool ShowAnswerButtonVisible() const { return FShowAnswerButtonVisible; }
    void SetShowAnswerButtonVisible(bool value) { FShowAnswerButtonVisible = value; }
    bool CalcButtonVisible() const { return FCalcButtonVisible; }
    void SetCalcButtonVisible(bool value) { FCalcButtonVisible = value; }
    const TOnSplitterMovedEvent& OnSplitterMoved() const { return FOnSplitterMoved; }
    void SetOnSplitterMoved(TOnSplitterMovedEvent handler) { FOnSplitterMoved = std::move(handler); }
    TRVStyle* Style() const;
    virtual void SetStyle(TRVStyle* AStyle);
    int SplitterHeight() const { return GetSplitterHeight(); }
    virtual void SetSplitterHeight(int /*AHeight*/) {}

    // Computed from the loaded question and the current response, also for
    // a frame never shown; without a loaded question: empty and 0.
    int32_t UserScore() const { return GetUserScore(); }
    // The item's answered marker for the review grid; empty: not answered.
    QString ReviewString() const { return GetReviewString(); }
    // The response as text for the response line after the exam.
    QString UserResponseForReview() const { return GetUserResponseForReview(); }

    // The Show/Hide Answer button of the current header row, if any.
    QPushButton* ShowAnswerButton() const { return FShowAnswerButton; }
    // The calculator the header row's button starts (not owned); without
    // one, or when it has no program, the row has no Calculator button.
    TDesktopCalculator* Calculator() const { return FCalculator; }
    void SetCalculator(TDesktopCalculator* calculator) { FCalculator = calculator; }
    void SetUrlOpener(TUrlOpener opener) { FUrlOpener = std::move(opener); }

protected:
    virtual void CreateControls() {}
    virtual void SetupRichView();
    virtual void CreateStreams();
    virtual void FreeStreams();
    void ApplyOuterBorderStyle() override;
    virtual void LoadQuestionProperties(TQuestion& AQuestion);
    virtual void PrepareQuestion(TQuestion& /*AQuestion*/, TStream* /*AStateStream*/) {}
    virtual void ReadStateBeforeBuild(TQuestion& /*AQuestion*/, TStream* /*AStateStream*/) {}
    virtual TMemoryStream& GetQuestionContentStream(TQuestion& AQuestion);
    virtual void BuildDocument(TQuestion& AQuestion);
    virtual void AddHeaderRow();
    virtual void AddQuestionText(TQuestion& AQuestion);
    virtual void AddQuestionBody(TQuestion& /*AQuestion*/) {}
    virtual void AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& AAnswerData);
    virtual void LoadExplanation(TQuestion& AQuestion);
    virtual void AfterFormat() {}
    virtual QString GetCorrectAnswer() const { return {}; }
    virtual void UpdateAnswerVisibility();
    virtual void AddAnswerBlock();
    virtual void AddExplanationBlock();
    virtual void RemoveAnswerBlock();
    virtual void DoSplitterMoved(QObject* ASender, int APosition);
    virtual int GetSplitterHeight() const { return 0; }
    virtual QString GetReviewString() const { return {}; }
    virtual int32_t GetUserScore() const { return 0; }
    virtual QString GetUserResponseForReview() const { return {}; }
    virtual void LoadState(TStream& /*ASourceStream*/) {}
    // A hidden view lets go of its decoded pictures and decodes them again
    // when shown, so that the program holds only the pictures that show.
    // Each says whether it changed anything; the review box is then built
    // again, since it shows the view's pictures.
    virtual bool ReleasePictures() { return false; }
    virtual bool RestorePictures() { return false; }
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // Runs action once the event that asked for it has been handled, so
    // that no control of the document is on the stack while a modal window
    // or box is open; dropped when the frame has been cleared or loaded
    // again meanwhile. Errors are shown in an error box.
    void PostForCurrentQuestion(std::function<void()> action);
    // The review box: the answer table opened with its heading line, and the
    // explanation table in AView's styles; they make one box across the document.
    static std::unique_ptr<TRVTable> NewAnswerTable();
    std::unique_ptr<TRVTable> NewExplanationTable(TRichView& AView);
    // The colour of the spacer lines: the window's, black in mode 1.
    TColor SpacerColor() const;

    TMemoryStream& SavedExhibitData() { return *FSavedExhibitData; }
    TMemoryStream& AnswerData() { return *FAnswerData; }
    TMemoryStream& ExplanationData() { return *FExplanationData; }
    TQuestionType QuestionType() const { return FQuestionType; }
    TOpenedWindow& OpenedExhibitWindow() { return FOpenedExhibitWindow; }

private:
    QPushButton* CreateHeaderButton(const QString& name, const QString& caption);
    void CalculatorButtonClick();
    void ExhibitButtonClick();
    void ShowAnswerButtonClick();
    void HyperlinkClick(const QString& tag);
    // Builds the review box again where it shows, keeping the document's
    // scroll position.
    void RenewReviewBox();

    bool FQuestionIsLoaded = false;
    std::unique_ptr<TMemoryStream> FSavedExhibitData;
    int FColorSchemeMode = 0;
    TQuestionType FQuestionType = 0;
    int32_t FComplexityLevel = 0;
    int32_t FExhibitCount = 0;
    std::unique_ptr<TMemoryStream> FAnswerData;
    std::unique_ptr<TMemoryStream> FExplanationData;
    QString FSectionTitle;
    QString FItemNumber;
    bool FAnswerIsVisible = false;
    bool FShowAnswerButtonVisible = true;
    bool FCalcButtonVisible = true;
    TOpenedWindow FOpenedExhibitWindow;
    TOnSplitterMovedEvent FOnSplitterMoved;
    QPointer<QPushButton> FShowAnswerButton;

    QPointer<TDesktopCalculator> FCalculator;
    TUrlOpener FUrlOpener;
    // Counts the clears, so that deferred work of an earlier question is dropped.
    uint64_t FLoadGeneration = 0;
};

// Builds a view and runs the creation steps that need the finished object.
template <typename T, typename... Args>
std::unique_ptr<T> CreateViewFrame(Args&&... args)
{
    std::unique_ptr<T> frame(new T(std::forward<Args>(args)...));
    frame->AfterConstruction();
    return frame;
}
