#pragma once

#include "examdoc/ExamListContainer.h"
#include "examdoc/QorCandidateContainer.h"
#include "examdoc/QorFileProperties.h"
#include "examdoc/QorQuestion.h"
#include "examdoc/QorTestlet.h"
#include "examwindow/ExamNavigation.h"
#include "examwindow/ExamPrinting.h"
#include "examwindow/ExamViewState.h"
#include "examwindow/QorExamLaunchOptions.h"
#include "examwindow/QorHistoryItem.h"
#include "examwindow/QorQuestionsList.h"
#include "examwindow/QuestionTableItem.h"
#include "foundation/QorRoutine.h"
#include "foundation/QorType.h"
#include "foundation/QorUIStateForm.h"
#include "platform/DateTime.h"
#include "platform/Guid.h"
#include "platform/Stream.h"
#include "platform/richtext/RVStyle.h"

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QEventLoop;
class QLabel;
class QMenu;
class QPrinter;
class QSlider;
class QTimer;
class TButton;
class TCaseStudyViewFrame;
class TCustomLogo;
class TCustomScoreReport;
class TFlatPanel;
class TItemReview;
class TManagerFrameCollection;
class TPopupButton;
class TRichView;
class TScoreReportFrame;
class TTreeViewEx;
class TViewFrame;

// The exam window: runs one attempt at one exam, as window and controller
// at once. The launcher sets the links, loads the exam data, then shows it
// modally until it closes.
class TExamForm : public TQorUIStateMainForm {
    Q_OBJECT

public:
    explicit TExamForm(QWidget* parent = nullptr);
    ~TExamForm() override;

    // Reads the exam data from the stream's position and shows the first
    // page; False, after an error box, when the data holds no item.
    bool LoadExamFromStream(TStream& AExamDataStream, bool AViewResult);
    void ReadQuestionFromStream(TStream& AStream);

    TViewState ViewState() const { return FViewState; }
    void SetViewState(TViewState AValue);
    void ApplyViewState();
    TViewStateInput ViewStateInput() const;

    void ShowQuestionItem(int AIndex, bool ASave);
    void ShowFirstItem() { ShowQuestionItem(0, true); }
    void LoadQuestionToFrame(bool AOverrideAnswerIsVisible);
    void ReloadQuestionToFrame(bool AOverrideAnswerIsVisible);
    // Readies the current item's view for its state, the question put in by
    // ALoadQuestion; the view state itself is the caller's to set.
    const TQuestionTableItem& PresentCurrentItem(const std::function<void()>& ALoadQuestion);
    void SaveCurrentItemState();
    void FillReviewItem(int AIndex);
    QString GetSectionName(int ASectionID) const;
    bool IsTestletActive() const;
    void UpdateFrameButtons();
    void ClearState();
    void CreateFrameCollection();
    void SelectQuestionSet(int AIndex);
    void LoadTestletOverview();
    void FillTestletReviewItems();
    void StartTimer();
    void StopTimer();
    void ShowTimeRemaining(int ASeconds);
    void PlaceFontSizeControls();
    // The right end of the shown buttons of a bar; 0 with none shown.
    int ShownButtonsRight(const QWidget& APanel) const;
    // The least width at which every control of every view state has its
    // room in the window's language, the designed least width at the least.
    int LeastWidth() const;
    void FitComment();
    void FitItemNumber();
    void BeginParentPanelUpdate();
    void EndParentPanelUpdate();
    // Runs the window modally until it closes.
    int ShowModal();

    // The question of the item at a display position of the current table;
    // null for the leading pages of a testlet or an index beyond the list.
    TQuestion* QuestionOfItem(int AIndex) const;

    // Links, never owned.
    void SetCurrentExamGUID(const TGUID& value) { FCurrentExamGUID = value; }
    void SetCandidate(TCandidate* value) { FCandidate = value; }
    void SetCandidateGUID(const TGUID& value) { FCandidateGUID = value; }
    void SetScoreMode(int value) { FScoreMode = value; }
    void SetRequestStreamLink(TMemoryStream* value) { FRequestStreamLink = value; }
    void SetOnEndExam(std::function<void(QObject*)> value) { FOnEndExam = std::move(value); }
    void SetCustomLogoLink(const TCustomLogo* value);
    void SetCustomScoreReportLink(TCustomScoreReport* value) { FCustomScoreReportLink = value; }
    void SetGroupsContainerLink(TGroupContainer* value) { FGroupsContainerLink = value; }
    void SetCandidateContainer(TCandidateContainer* value) { FCandidateContainer = value; }
    void SetCGRelationsContainerLink(TCGRelationsContainer* value) { FCGRelationsContainerLink = value; }
    bool EnableCalculator() const;
    bool EnableShowAnswer() const;
    bool EnableViewAnswers() const;

    // Test seams: the clock of the start time and the draw of the shuffle.
    void SetClock(std::function<TDateTime()> clock) { FClock = std::move(clock); }
    void SetRandomDraw(TRandomDraw draw) { FRandomDraw = std::move(draw); }

    TRVStyle& StyleMain() { return FStyleMain; }
    TExamListItem& ExamListItem() { return *FExamListItem; }
    TQorFileProperties& QorFileProperties() { return *FQorFileProperties; }
    TExamQuestionLists& ExamQuestionLists() { return *FExamQuestionLists; }
    TQuestionTableItemCollection* CurrentQuestionCollection() const { return FCurrentQuestionCollection; }
    TQuestionTableItemCollection& QuestionTable() { return *FQuestionTable; }
    int CaseStudyQuestionTableCount() const { return int(FCaseStudyQuestionTable.size()); }
    TQuestionTableItemCollection& GetQuestionTableItemCollection(int AIndex) const;
    const std::vector<std::unique_ptr<TQuestion>>& Questions() const;
    TQorTestlet* QorTestlet() const { return FQorTestLet; }
    int CurrentQuestionIndex() const { return FCurrentQuestionIndex; }
    int QuestionsetIndex() const { return FQuestionsetIndex; }
    TQorFileType QorFileType() const { return FQorFileType; }
    TCaseStudyQuestionViewState CaseStudyQuestionViewState() const { return FCaseStudyQuestionViewState; }
    void SetCaseStudyQuestionViewState(TCaseStudyQuestionViewState AValue);
    TQuestionType CurrentQuestionType() const { return FCurrentQuestionType; }
    bool ExamFinishedFlag() const { return FExamFinishedFlag; }
    void SetExamFinishedFlag(bool value) { FExamFinishedFlag = value; }
    int TimeLimitSec() const { return FTimeLimitSec; }
    int ElapsedTimeSec() const { return FElapsedTimeSec; }
    TDateTime ExamStartTime() const { return FExamStartTime; }
    int ParentPanelUpdateCounter() const { return FParentPanelUpdateCounter; }
    TManagerFrameCollection* FrameCollection() const { return FFrameCollection.get(); }
    TItemReview* ItemReview() const { return FItemReview; }
    TRichView* RVDescription() const { return FRVDescription; }
    TRichView* RVCaseStudyOverview() const { return FRVCaseStudyOverview; }
    TScoreReportFrame* ScoreReportFrame() const { return FScoreReportFrame; }
    TCaseStudyViewFrame* CaseStudyFrame() const { return FCaseStudyFrame; }
    TPopupButton* ReviewPopupButton() const { return FReviewPopupButton; }
    // Repaints of the item area that the redraw lock let through.
    int ParentPanelRepaints() const { return FParentPanelRepaints; }

    // Navigation and review. Every handler checks its action's rule again,
    // so a disabled action reached by a shortcut or a call does nothing.
    // Bumped by every item change, set change and the end: an answer given
    // in a modal box acts only when it is unchanged since the box opened.
    int ItemGeneration() const { return FItemGeneration; }
    void BumpItemGeneration() { ++FItemGeneration; }
    bool SnapshotReviewFlag() const { return FSnapshotReviewFlag; }
    const TIntArray& SnapshotItems() const { return FSnapshotItems; }
    int SnapshotItemIndex() const { return FSnapshotItemIndex; }
    TNavigationInput NavigationInput() const;
    void UpdateNavigationActions();
    void PreviousItem();
    void NextItem();
    void ItemReviewSelect(QObject* Sender, int AIndex);
    void ReviewPopupMenuPopup();
    void acPreviousItemExecute();
    void acNextItemExecute();
    void acReviewExecute();
    void acReviewAllExecute();
    void acReviewIncompleteExecute();
    void acReviewMarkedExecute();
    void acInstructionsExecute();
    void acCaseStudyExecute();
    void acQuestionExecute();
    void acExhibitsExecute();
    void acResetExecute();
    void acShowAnswerExecute();
    void acScoreReportExecute();
    void acViewAnswersExecute();

    // Printing: the shown item after the finish, and the score report. A
    // failure of the dialog or the printer ends in one error box; a printout
    // that runs past a second shows its progress, which cancels it. Neither
    // starts while a printout runs.
    void acPrintItemExecute();
    // The item at a display position of the current table, on the printer.
    TPrintOutcome PrintItem(int AIndex, QPrinter& APrinter, const TPrintProgress& AProgress = {});
    void acPrintReportExecute();
    // Lent to the tree questions for their printouts: a hidden tree control
    // carrying the node pictures, and the arrows of the order buttons.
    TTreeViewEx* SubTreeControlLink() const { return FSubTreeControlLink; }
    const QList<QPixmap>* OrderBitmapsLink() const { return FOrderBitmapsLink; }

    // The font-size slider: every text style of StyleMain at its size when
    // the window was shown, moved by the slider's position, and what is
    // shown laid out again. Closing the window puts the sizes back.
    void SaveStyleFontSizes();
    void FontSizeTrackBarChange();
    void ReshowCurrentItem();
    void RestoreStyleFontSizes();
    const std::vector<int>& SavedStyleFontSizes() const { return FSaveStylesFontSize; }

    // The end of a set and of the attempt.
    void EndExam();
    void FinishExam();
    void FinishQuestionSet();
    int CalculateCandidateScore() const;
    // Section rows included; the caller sets NotFinish and ElapsedSec.
    std::unique_ptr<TQorHistoryItem> CreateHistoryItem() const;
    void ShowResultsSentPage();
    bool NotFinish() const { return FNotFinish; }
    // Set by the end event's handler: whether the testing server took the result.
    void SetResultsSent(bool value) { FResultsSent = value; }
    TRichView* ResultsSentPage() const { return FResultsSentPage; }
    // Test seam: milliseconds of a clock that never goes back.
    void SetMonotonicClock(std::function<int64_t()> clock) { FMonotonicClock = std::move(clock); }

    TFlatPanel* TopPanel = nullptr;
    QCheckBox* MarkCheckBox = nullptr;
    QLabel* CaseStudyItemNumberStaticText = nullptr;
    QLabel* TimerStaticText = nullptr;
    TFlatPanel* ParentPanel = nullptr;
    TFlatPanel* CaseStudyButtonsPanel = nullptr;
    TFlatPanel* CommentPanel = nullptr;
    TFlatPanel* BottomPanel = nullptr;
    TButton* PreviousButton = nullptr;
    TButton* NextButton = nullptr;
    TButton* PrintItemButton = nullptr;
    TButton* PrintReportButton = nullptr;
    TButton* ScoreReportButton = nullptr;
    TButton* PauseButton = nullptr;
    TButton* EndButton = nullptr;
    TButton* InstructionsButton = nullptr;
    TButton* CaseStudyButton = nullptr;
    TButton* QuestionButton = nullptr;
    TButton* ExhibitsButton = nullptr;
    TButton* ResetButton = nullptr;
    QLabel* UserResponseStaticText = nullptr;
    QLabel* CommentStaticText = nullptr;
    QWidget* ReviewLegendPanel = nullptr;
    QLabel* MarkedLabel = nullptr;
    QLabel* MarkedTextLabel = nullptr;
    QWidget* IncompletePanel = nullptr;
    QLabel* IncompleteLabel = nullptr;
    QLabel* IncompleteTextLabel = nullptr;
    QSlider* FontSizeTrackBar = nullptr;
    QLabel* ScalePercentStaticText = nullptr;
    QTimer* TimerLocal = nullptr;
    QMenu* ReviewPopupMenu = nullptr;

    QAction* acPreviousItem = nullptr;
    QAction* acNextItem = nullptr;
    QAction* acReview = nullptr;
    QAction* acPrintItem = nullptr;
    QAction* acReviewMarked = nullptr;
    QAction* acReviewIncomplete = nullptr;
    QAction* acReviewAll = nullptr;
    QAction* acPrintReport = nullptr;
    QAction* acViewAnswers = nullptr;
    QAction* acScoreReport = nullptr;
    QAction* acPause = nullptr;
    QAction* acEnd = nullptr;
    QAction* acInstructions = nullptr;
    QAction* acCaseStudy = nullptr;
    QAction* acQuestion = nullptr;
    QAction* acExhibits = nullptr;
    QAction* acReset = nullptr;
    QAction* acShowAnswer = nullptr;

protected:
    void AfterLocalize() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void InitLayout();
    void CreateComponents();
    TButton* CreateButton(QWidget* parent, QAction* action, const QString& name, int left, int width);
    QAction* CreateAction(const QString& name, const QString& caption);
    void FormShow();
    void FormResize();
    void FormClose();
    void FormActivate();
    void FitButtonsToCaptions();
    void SetLegendColours();
    void PlaceRightButtons();
    void ApplyLayout(const TViewStateLayout& layout);
    void FitParentPanelChildren();
    QString QuestionComment(TQuestion& AQuestion) const;
    QString ItemHeader(TQuestion& AQuestion, bool AReload) const;
    // Loads the shown item into its view; when that fails, the item stays
    // shown without a view and the failure is told.
    void LoadShownItem(bool AOverrideAnswerIsVisible, bool AReload);
    void LoadQuestionIntoView(bool AOverrideAnswerIsVisible, bool AReload);
    // Gives a view the size it shows at before it formats a document.
    void PlaceViewForFormatting(QWidget& AView);
    // Sets without items are passed over: the first set from AFrom that has
    // items, the last one before ABefore; -1 when there is none.
    int FirstSetWithItems(int AFrom) const;
    int LastSetWithItems(int ABefore) const;
    bool LastSetCurrent() const { return FirstSetWithItems(FQuestionsetIndex + 1) < 0; }
    int TextWidth(const QString& text) const;
    int MinutesToSeconds(int64_t minutes) const;
    void ConnectNavigationActions();
    bool ItemShown() const { return FViewState == vsQuestion || FViewState == vsCaseStudyQuestion; }
    void StoreShownAnswerBeforeTheFinish();
    void CrossToSet(int ASet, bool ALastItem);
    void StartSnapshotReview(QAction* AAction, bool AMarked);
    void RunRedrawLocked(const std::function<void()>& AWork);
    // The print dialog, then APrint with the printer chosen, which it may
    // keep, and the progress to tell; any failure shows the printer error
    // box.
    void PrintWithDialog(const std::function<void(std::unique_ptr<QPrinter>&, const TPrintProgress&)>& APrint);
    void FocusShownView();
    void ConnectFinishActions();
    void acEndExecute();
    bool FormCloseQuery();
    void TimerLocalTimer();
    std::vector<const TQuestionTableItemCollection*> ScoredTables() const;
    QString CandidateGroupName() const;

    TRVStyle FStyleMain;
    std::unique_ptr<TExamQuestionLists> FExamQuestionLists;
    std::vector<std::unique_ptr<std::vector<std::unique_ptr<TQuestion>>>> FQuestionsSetTable;
    std::vector<std::unique_ptr<TQuestion>>* FQuestions = nullptr;
    std::unique_ptr<TQorFileProperties> FQorFileProperties;
    std::unique_ptr<TExamListItem> FExamListItem;
    std::unique_ptr<TQuestionTableItemCollection> FQuestionTable;
    std::vector<std::unique_ptr<TQuestionTableItemCollection>> FCaseStudyQuestionTable;
    std::unique_ptr<TQorExamLaunchOptions> FExamLaunchOptions;
    // One testlet per set (none for a plain set); FQorTestLet is the current one.
    std::vector<std::unique_ptr<TQorTestlet>> FSetTestlets;
    std::unique_ptr<TQorTestlet> FEmptyTestlet;
    TQorTestlet* FQorTestLet = nullptr;
    QByteArray FDescriptionData;

    TRichView* FRVDescription = nullptr;
    TRichView* FRVCaseStudyOverview = nullptr;
    TItemReview* FItemReview = nullptr;
    TScoreReportFrame* FScoreReportFrame = nullptr;
    TCaseStudyViewFrame* FCaseStudyFrame = nullptr;
    TTreeViewEx* FSubTreeControlLink = nullptr;
    const QList<QPixmap>* FOrderBitmapsLink = nullptr;
    std::unique_ptr<TManagerFrameCollection> FFrameCollection;
    // The view that holds the shown question item; null for a page or when
    // no view could load the item.
    QPointer<TViewFrame> FItemView;
    TPopupButton* FReviewPopupButton = nullptr;

    TGUID FCurrentExamGUID {};
    TCandidate* FCandidate = nullptr;
    TGUID FCandidateGUID {};
    int FScoreMode = 0;
    TMemoryStream* FRequestStreamLink = nullptr;
    std::function<void(QObject*)> FOnEndExam;
    TCustomScoreReport* FCustomScoreReportLink = nullptr;
    TGroupContainer* FGroupsContainerLink = nullptr;
    TCandidateContainer* FCandidateContainer = nullptr;
    TCGRelationsContainer* FCGRelationsContainerLink = nullptr;

    TQorFileType FQorFileType = qftStandard;
    TQuestionTableItemCollection* FCurrentQuestionCollection = nullptr;
    int FCurrentQuestionIndex = -1;
    int FQuestionsetIndex = 0;
    TQuestionSetType FQuestionsetType = qstQuestionSet;
    TIntArray FSnapshotItems;
    int FSnapshotItemIndex = -1;
    bool FSnapshotReviewFlag = false;
    int FItemGeneration = 0;
    TViewState FViewState = vsNotDefined;
    TCaseStudyQuestionViewState FCaseStudyQuestionViewState = cvsQuestion;
    TQuestionType FCurrentQuestionType = 0;
    bool FExamFinishedFlag = false;
    bool FNotFinish = false;
    int FTimeLimitSec = 0;
    int FElapsedTimeSec = 0;
    int FCaseStudyTotalElapsedTimeSec = 0;
    TDateTime FExamStartTime = 0;
    TDateTime FExamEndTime = 0;
    int FParentPanelUpdateCounter = 0;
    int FParentPanelRepaints = 0;
    bool FShownOnce = false;
    // A printout runs: its progress dialog hands events on meanwhile.
    bool FPrinting = false;
    int FLastFontSizePosition = 0;
    std::vector<int> FSaveStylesFontSize;
    int FCaseStudyButtonOriginalLeftPos = 96;
    int FExhibitButtonOriginalLeftPos = 278;
    int FNextButtonOriginalLeftPos = 96;

    QEventLoop* FModalLoop = nullptr;
    bool FResultsSent = true;
    int64_t FExamStartTick = 0;
    std::function<int64_t()> FMonotonicClock;
    TRichView* FResultsSentPage = nullptr;
    std::function<TDateTime()> FClock;
    TRandomDraw FRandomDraw;
};
