/*
 * Runs one exam attempt in a window. LoadExamFromStream reads the exam's entry, properties,
 * optional description and question lists, then the questions into one table for a standard exam
 * or one per set for a case study. Every view-state change passes through ApplyViewState, which
 * feeds the form's state to a layout function, places controls from its result and enables actions
 * by the navigation rules. SaveCurrentItemState moves the shown view's answer into its table item
 * before the view or table is replaced, and FItemGeneration marks item changes so work after a
 * modal box can detect it is stale.
 */
#include "ExamFormUnit.h"

#include "examdoc/QuestionPrint.h"
#include "examwindow/CustomScoreReport.h"
#include "examwindow/ExamPrinting.h"
#include "examwindow/ExamScoring.h"
#include "examwindow/InstructionsFormUnit.h"
#include "examwindow/ItemReview.h"
#include "examwindow/PopupButton.h"
#include "examwindow/QorButton.h"
#include "examwindow/ScoreReportBrowser.h"
#include "examwindow/ScoreReportFrameUnit.h"
#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorComponents.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorStream.h"
#include "foundation/RichViewRoutines.h"
#include "foundation/TreeViewEx.h"
#include "platform/ComputerName.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxSink.h"
#include "platform/richtext/RichView.h"
#include "views/CaseStudyViewFrameUnit.h"
#include "views/CreateATreeAnswerFrameUnit.h"
#include "views/ExamStyleSheet.h"
#include "views/QorManagerFrameCollection.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>
#include <utility>

namespace {

// The bars' buttons are designed in two widths, each shared by its buttons.
constexpr int kButtonWidth = 85;
// Used by Print Report and Score Report; FitButtonsToCaptions passes each width as the base of its
// group to FitSharedButtonWidth.
constexpr int kWideButtonWidth = 126;
// Designed places of the legend text and the comment line; FitButtonsToCaptions and FitComment
// keep the designed width as the least and grow from there.
constexpr QRect kMarkedTextRect(22, 2, 120, 15);
constexpr QRect kCommentRect(5, 3, 410, 20);
// The comment panel's one-line height; FitComment adds whatever the wrapped comment needs beyond
// kCommentRect's 20 pixels.
constexpr int kCommentPanelHeight = 23;
// The font-size slider's designed width, and the least it shrinks to where
// a narrow window leaves the buttons beside it less room.
constexpr int kTrackBarWidth = 150;
constexpr int kLeastTrackBarWidth = 70;
// Free pixels between neighbouring controls of a bar.
constexpr int kControlGap = 5;
// The least width of the window, whatever its controls need beyond it.
constexpr int kLeastWindowWidth = 600;
// The item-number label's designed place; FitItemNumber moves its left edge and keeps 91 as its
// least width.
constexpr QRect kItemNumberRect(78, 5, 91, 17);
constexpr QRect kIncompleteTextRect(166, 2, 130, 15);

// Reads one bit by its index: settings 5 (binary 101) has bits 0 and 2 set and bit 1 clear. The
// unsigned cast keeps a negative value from shifting in sign bits.
bool SettingsBit(int32_t settings, TExamSettingsBit bit)
{
    return (uint32_t(settings) >> bit) & 1u;
}

QString Text(const char* key)
{
    return LocalizedString(QString::fromLatin1(key));
}

QLabel* CreateLabel(QWidget* parent, const QString& name, const QString& caption, QRect geometry)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

// A height of 0 leaves the panel unfixed, so the column layout can stretch it, as it does
// ParentPanel.
TFlatPanel* CreatePanel(QWidget* parent, const QString& name, int height, int topBorder)
{
    auto* panel = new TFlatPanel(parent);
    panel->setObjectName(name);
    panel->SetTopBorder(topBorder);
    if (height > 0)
        panel->setFixedHeight(height);
    return panel;
}

// Blocks the updates of a widget for the lifetime of the guard, for work
// that moves many controls at once.
class TUpdatesGuard {
public:
    // The previous state is kept and restored, so a guard nested inside another does not turn
    // updates back on while the outer one still holds them.
    explicit TUpdatesGuard(QWidget* widget)
        : FWidget(widget)
        , FWasEnabled(widget->updatesEnabled())
    {
        FWidget->setUpdatesEnabled(false);
    }
    ~TUpdatesGuard() { FWidget->setUpdatesEnabled(FWasEnabled); }
    TUpdatesGuard(const TUpdatesGuard&) = delete;
    TUpdatesGuard& operator=(const TUpdatesGuard&) = delete;

private:
    QWidget* FWidget;
    bool FWasEnabled;
};

} // namespace

TExamForm::TExamForm(QWidget* parent)
    : TQorUIStateMainForm(parent)
    , FStyleMain(ExamStyleSheet())
    , FRandomDraw(RandomDraw)
{
    FormCreate();
}

TExamForm::~TExamForm() = default;

void TExamForm::FormCreate()
{
    // The owned collections exist before any exam loads; FQorTestLet points at an empty testlet
    // and FQuestions at one empty list, so neither is null before LoadExamFromStream.
    FExamQuestionLists = std::make_unique<TExamQuestionLists>();
    FQorFileProperties = std::make_unique<TQorFileProperties>();
    FExamListItem = std::make_unique<TExamListItem>();
    FEmptyTestlet = std::make_unique<TQorTestlet>();
    FQorTestLet = FEmptyTestlet.get();
    FQuestionsSetTable.push_back(std::make_unique<std::vector<std::unique_ptr<TQuestion>>>());
    FQuestions = FQuestionsSetTable.back().get();
    FQuestionTable = std::make_unique<TQuestionTableItemCollection>();
    FExamLaunchOptions = std::make_unique<TQorExamLaunchOptions>();
    // Wall-clock time comes through FClock, the only source of the start and end stamps.
    FClock = [] { return Now(); };

    setWindowFlag(Qt::Window);
    setMinimumSize(kLeastWindowWidth, 500);
    resize(1028, 643);
    // Components first, then InitLayout, which moves buttons that CreateComponents made.
    CreateComponents();
    InitLayout();

    FRVDescription = new TRichView(ParentPanel);
    FRVDescription->setObjectName(QStringLiteral("RVDescription"));
    FRVDescription->SetStyle(&FStyleMain);
    FRVDescription->SetMargins(10, 15, 10, 5);
    // Only the description page maps unknown style numbers to style 0; the overview keeps them as
    // loaded.
    FRVDescription->SetConvertUnknownStylesToZero(true);
    FRVCaseStudyOverview = new TRichView(ParentPanel);
    FRVCaseStudyOverview->setObjectName(QStringLiteral("RVCaseStudyOverview"));
    FRVCaseStudyOverview->SetStyle(&FStyleMain);
    FRVCaseStudyOverview->SetMargins(10, 15, 10, 5);
    FRVCaseStudyOverview->SetConvertUnknownStylesToZero(false);
    FRVCaseStudyOverview->hide();
    FSubTreeControlLink = new TTreeViewEx(this);
    FSubTreeControlLink->setObjectName(QStringLiteral("SubTreeControlLink"));
    FSubTreeControlLink->hide();
    QFont treeFont(QStringLiteral("Liberation Sans"));
    treeFont.setPixelSize(13);
    FSubTreeControlLink->setFont(treeFont);
    // The tree control stays hidden; its font and images serve item printing, where it is lent
    // through TPrintLoan.
    FSubTreeControlLink->SetImages(&TreeNodeImages());
    FOrderBitmapsLink = &OrderButtonImages();
    FItemReview = new TItemReview(ParentPanel);
    FItemReview->setObjectName(QStringLiteral("ItemReview"));
    FItemReview->SetBorderStyle(TFlatBorderStyle::Single);
    FItemReview->SetCtl3D(false);
    FItemReview->SetItemWidth(220);
    FScoreReportFrame = new TScoreReportFrame(ParentPanel);
    FScoreReportFrame->hide();
    FCaseStudyFrame = new TCaseStudyViewFrame(ParentPanel);
    FCaseStudyFrame->SetStyle(&FStyleMain);
    FCaseStudyFrame->hide();
    CreateFrameCollection();
    // Through eventFilter the panel's resizes refit the pages it holds and its paints are counted.
    ParentPanel->installEventFilter(this);

    // Made after CreateComponents because it needs ReviewPopupMenu; until it exists ApplyViewState
    // does nothing, so the first view state is applied just below.
    FReviewPopupButton = new TPopupButton(BottomPanel);
    FReviewPopupButton->setObjectName(QStringLiteral("ReviewPopupButton"));
    FReviewPopupButton->SetPopupMenu(ReviewPopupMenu);
    FReviewPopupButton->setGeometry(200, 6, 85, 23);
    FReviewPopupButton->SetCaption(acReviewAll->text());

    FViewState = vsEmply;
    ApplyViewState();
    SetLegendColours();
    ConnectNavigationActions();
    ConnectFinishActions();
}

void TExamForm::SetLegendColours()
{
    MarkedLabel->setStyleSheet(QStringLiteral("background: yellow"));
    IncompletePanel->setStyleSheet(QStringLiteral("background: red"));
    // At 120 logical DPI the incomplete swatch moves 10 pixels right of its designed left edge of
    // 146.
    if (logicalDpiX() == 120)
        IncompletePanel->move(156, IncompletePanel->y());
}

QAction* TExamForm::CreateAction(const QString& name, const QString& caption)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    addAction(action);
    return action;
}

// The button mirrors its action: a click triggers it, and each change of the action's text or
// enabled state is copied to the button. Every button sits 6 pixels down and is 23 high.
TButton* TExamForm::CreateButton(QWidget* parent, QAction* action, const QString& name, int left, int width)
{
    auto* button = new TButton(action->text(), parent);
    button->setObjectName(name);
    button->setGeometry(left, 6, width, 23);
    button->setFocusPolicy(Qt::TabFocus);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    });
    return button;
}

void TExamForm::CreateComponents()
{
    acPreviousItem = CreateAction(QStringLiteral("acPreviousItem"), QStringLiteral("&Previous"));
    acNextItem = CreateAction(QStringLiteral("acNextItem"), QStringLiteral("&Next"));
    acReview = CreateAction(QStringLiteral("acReview"), QStringLiteral("Re&view"));
    acPrintItem = CreateAction(QStringLiteral("acPrintItem"), QStringLiteral("P&rint Item"));
    acReviewMarked = CreateAction(QStringLiteral("acReviewMarked"), QStringLiteral("Review &Marked"));
    acReviewIncomplete = CreateAction(QStringLiteral("acReviewIncomplete"), QStringLiteral("Review &Incomplete"));
    acReviewAll = CreateAction(QStringLiteral("acReviewAll"), QStringLiteral("Review &All"));
    acPrintReport = CreateAction(QStringLiteral("acPrintReport"), QStringLiteral("&Print Report"));
    acViewAnswers = CreateAction(QStringLiteral("acViewAnswers"), QStringLiteral("View &Answers"));
    acScoreReport = CreateAction(QStringLiteral("acScoreReport"), QStringLiteral("&Score Report"));
    acPause = CreateAction(QStringLiteral("acPause"), QStringLiteral("Pau&se"));
    acEnd = CreateAction(QStringLiteral("acEnd"), QStringLiteral("&End"));
    acInstructions = CreateAction(QStringLiteral("acInstructions"), QStringLiteral("&Instructions"));
    acCaseStudy = CreateAction(QStringLiteral("acCaseStudy"), QStringLiteral("&Case Study"));
    acQuestion = CreateAction(QStringLiteral("acQuestion"), QStringLiteral("&Question"));
    acExhibits = CreateAction(QStringLiteral("acExhibits"), QStringLiteral("&Exhibits"));
    acReset = CreateAction(QStringLiteral("acReset"), QStringLiteral("&Reset"));
    // This action has no button; its caption is its own name and it is reached through Ctrl+S.
    acShowAnswer = CreateAction(QStringLiteral("acShowAnswer"), QStringLiteral("acShowAnswer"));
    acShowAnswer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    TopPanel = CreatePanel(central, QStringLiteral("TopPanel"), 27, 1);
    TopPanel->SetBottomBorder(2);
    TopPanel->SetBevelOuter(TPanelBevel::Lowered);
    TopPanel->SetBevelWidth(2);
    MarkCheckBox = new QCheckBox(QStringLiteral("&M"), TopPanel);
    MarkCheckBox->setObjectName(QStringLiteral("MarkCheckBox"));
    MarkCheckBox->setGeometry(6, 7, 60, 17);
    CaseStudyItemNumberStaticText
        = CreateLabel(TopPanel, QStringLiteral("CaseStudyItemNumberStaticText"), {}, kItemNumberRect);
    CaseStudyItemNumberStaticText->hide();
    TimerStaticText = CreateLabel(TopPanel, QStringLiteral("TimerStaticText"), {}, QRect(600, 5, 200, 17));

    // Height 0 leaves ParentPanel unfixed; with stretch factor 1 below, it takes all the height
    // the fixed bars leave.
    ParentPanel = CreatePanel(central, QStringLiteral("ParentPanel"), 0, 0);
    ParentPanel->SetEraseBkgnd(false);
    ParentPanel->SetShowBottomWhiteLine(true);
    ParentPanel->setFocusPolicy(Qt::StrongFocus);

    CaseStudyButtonsPanel = CreatePanel(central, QStringLiteral("CaseStudyButtonsPanel"), 33, 2);
    CaseStudyButtonsPanel->SetBevelOuter(TPanelBevel::Lowered);
    CommentPanel = CreatePanel(central, QStringLiteral("CommentPanel"), kCommentPanelHeight, 2);
    BottomPanel = CreatePanel(central, QStringLiteral("BottomPanel"), 33, 2);
    BottomPanel->SetBevelOuter(TPanelBevel::Lowered);
    column->addWidget(TopPanel);
    column->addWidget(ParentPanel, 1);
    column->addWidget(CaseStudyButtonsPanel);
    column->addWidget(CommentPanel);
    column->addWidget(BottomPanel);

    // Left edges are the designed ones; ApplyLayout may move buttons, and PlaceRightButtons pins
    // End, Pause and Score Report to the right edge.
    PreviousButton = CreateButton(BottomPanel, acPreviousItem, QStringLiteral("PreviousButton"), 5, kButtonWidth);
    NextButton = CreateButton(BottomPanel, acNextItem, QStringLiteral("NextButton"), 96, kButtonWidth);
    PrintItemButton = CreateButton(BottomPanel, acPrintItem, QStringLiteral("PrintItemButton"), 290, kButtonWidth);
    PrintReportButton
        = CreateButton(BottomPanel, acPrintReport, QStringLiteral("PrintReportButton"), 380, kWideButtonWidth);
    ScoreReportButton
        = CreateButton(BottomPanel, acScoreReport, QStringLiteral("ScoreReportButton"), 700, kWideButtonWidth);
    PauseButton = CreateButton(BottomPanel, acPause, QStringLiteral("PauseButton"), 840, kButtonWidth);
    EndButton = CreateButton(BottomPanel, acEnd, QStringLiteral("EndButton"), 935, kButtonWidth);
    InstructionsButton
        = CreateButton(CaseStudyButtonsPanel, acInstructions, QStringLiteral("InstructionsButton"), 5, kButtonWidth);
    CaseStudyButton
        = CreateButton(CaseStudyButtonsPanel, acCaseStudy, QStringLiteral("CaseStudyButton"), 96, kButtonWidth);
    QuestionButton
        = CreateButton(CaseStudyButtonsPanel, acQuestion, QStringLiteral("QuestionButton"), 187, kButtonWidth);
    ExhibitsButton
        = CreateButton(CaseStudyButtonsPanel, acExhibits, QStringLiteral("ExhibitsButton"), 278, kButtonWidth);
    ResetButton = CreateButton(CaseStudyButtonsPanel, acReset, QStringLiteral("ResetButton"), 935, kButtonWidth);

    UserResponseStaticText = CreateLabel(
        CommentPanel, QStringLiteral("UserResponseStaticText"), QStringLiteral("Your Response:"), QRect(5, 3, 600, 17));
    CommentStaticText = CreateLabel(CommentPanel, QStringLiteral("CommentStaticText"),
        QStringLiteral("Select all that apply."), kCommentRect);
    CommentStaticText->setWordWrap(true);
    CommentStaticText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ReviewLegendPanel = new QWidget(CommentPanel);
    ReviewLegendPanel->setObjectName(QStringLiteral("ReviewLegendPanel"));
    ReviewLegendPanel->setGeometry(3, 2, 320, 19);
    MarkedLabel
        = CreateLabel(ReviewLegendPanel, QStringLiteral("MarkedLabel"), QStringLiteral(" M "), QRect(2, 2, 16, 15));
    MarkedLabel->setAutoFillBackground(true);
    MarkedTextLabel = CreateLabel(
        ReviewLegendPanel, QStringLiteral("MarkedTextLabel"), QStringLiteral("= Marked Items"), kMarkedTextRect);
    IncompletePanel = new QWidget(ReviewLegendPanel);
    IncompletePanel->setObjectName(QStringLiteral("IncompletePanel"));
    IncompletePanel->setGeometry(146, 2, 16, 15);
    IncompletePanel->setAutoFillBackground(true);
    IncompleteLabel
        = CreateLabel(IncompletePanel, QStringLiteral("IncompleteLabel"), QStringLiteral("I"), QRect(0, 0, 16, 15));
    IncompleteLabel->setAlignment(Qt::AlignCenter);
    IncompleteTextLabel = CreateLabel(ReviewLegendPanel, QStringLiteral("IncompleteTextLabel"),
        QStringLiteral("= Incomplete Items"), kIncompleteTextRect);
    ReviewLegendPanel->hide();
    FontSizeTrackBar = new QSlider(Qt::Horizontal, CommentPanel);
    FontSizeTrackBar->setObjectName(QStringLiteral("FontSizeTrackBar"));
    FontSizeTrackBar->setAccessibleName(LocalizedStringOrEnglish(QStringLiteral("FONT_SIZE_SLIDER_NAME")));
    // Positions -5 to 5 around 0, the unscaled size; ScaledFontSize and ScalePercentText turn a
    // position into sizes and the percent text.
    FontSizeTrackBar->setRange(-5, 5);
    FontSizeTrackBar->setTickPosition(QSlider::NoTicks);
    FontSizeTrackBar->resize(kTrackBarWidth, 24);
    ScalePercentStaticText = CreateLabel(
        CommentPanel, QStringLiteral("ScalePercentStaticText"), QStringLiteral("100%"), QRect(0, 4, 40, 17));

    TimerLocal = new QTimer(this);
    TimerLocal->setObjectName(QStringLiteral("TimerLocal"));
    // One tick a second; TimerLocalTimer advances the elapsed count through NextTimerTick on each
    // tick.
    TimerLocal->setInterval(1000);

    ReviewPopupMenu = new QMenu(this);
    ReviewPopupMenu->setObjectName(QStringLiteral("ReviewPopupMenu"));
    ReviewPopupMenu->addAction(acReview);
    ReviewPopupMenu->addAction(acReviewMarked);
    ReviewPopupMenu->addAction(acReviewIncomplete);
    ReviewPopupMenu->addAction(acReviewAll);
}

void TExamForm::InitLayout()
{
    setFont(QFont(QStringLiteral("Liberation Sans"), 10));
    IncompleteLabel->setStyleSheet(QStringLiteral("color: white"));
    UserResponseStaticText->move(5, UserResponseStaticText->y());
    ReviewLegendPanel->move(3, ReviewLegendPanel->y());
    PlaceRightButtons();
    // Taken after PlaceRightButtons, so they hold the positions the bars start with.
    FCaseStudyButtonOriginalLeftPos = CaseStudyButton->x();
    FExhibitButtonOriginalLeftPos = ExhibitsButton->x();
    FNextButtonOriginalLeftPos = NextButton->x();
}

void TExamForm::PlaceRightButtons()
{
    // Before the first layout the bottom bar can have width 0; the window's width stands in then.
    const int bottomWidth = BottomPanel->width() > 0 ? BottomPanel->width() : width();
    EndButton->move(bottomWidth - EndButton->width() - 5, EndButton->y());
    PauseButton->move(EndButton->x() - PauseButton->width() - 6, PauseButton->y());
    // Pause and Score Report share the place left of End: in a 1028-wide bar End (85) sits at 938
    // and Score Report (126) at 806. Pause is hidden in ConnectFinishActions.
    ScoreReportButton->move(EndButton->x() - ScoreReportButton->width() - 6, ScoreReportButton->y());
}

void TExamForm::CreateFrameCollection()
{
    FFrameCollection = std::make_unique<TManagerFrameCollection>(ParentPanel);
    FFrameCollection->SetStyle(&FStyleMain);
    FFrameCollection->InitializeFrames();
}

void TExamForm::AfterLocalize()
{
    // The grid's cell letters follow the legend's translated texts.
    FItemReview->SetCellLetters(ReviewCellLetters(MarkedLabel->text(), IncompleteLabel->text()));
    if (FReviewPopupButton)
        FReviewPopupButton->SetCaption(acReviewAll->text());
    ApplyViewState();
}

void TExamForm::SetCustomLogoLink(const TCustomLogo* value)
{
    FScoreReportFrame->SetCustomLogoLink(value);
}

bool TExamForm::EnableCalculator() const
{
    return SettingsBit(FExamListItem->ExamSettings(), esCalculatorButton);
}

bool TExamForm::EnableShowAnswer() const
{
    return SettingsBit(FExamListItem->ExamSettings(), esShowAnswerButton);
}

bool TExamForm::EnableViewAnswers() const
{
    return SettingsBit(FExamListItem->ExamSettings(), esViewAnswersAfterExam);
}

const std::vector<std::unique_ptr<TQuestion>>& TExamForm::Questions() const
{
    return *FQuestions;
}

TQuestionTableItemCollection& TExamForm::GetQuestionTableItemCollection(int AIndex) const
{
    // Out-of-range set numbers throw ERangeError rather than indexing past the table.
    if (AIndex < 0 || AIndex >= int(FCaseStudyQuestionTable.size()))
        throw ERangeError();
    return *FCaseStudyQuestionTable[size_t(AIndex)];
}

int TExamForm::MinutesToSeconds(int64_t minutes) const
{
    // Widened to 64 bits and clamped, so a huge limit saturates instead of overflowing; 90 minutes
    // gives 5400 seconds.
    return int(std::clamp<int64_t>(minutes * 60, INT_MIN, INT_MAX));
}

int TExamForm::TextWidth(const QString& text) const
{
    return GetTextWidthInWindow(text, this);
}

void TExamForm::ReadQuestionFromStream(TStream& AStream)
{
    uint8_t type = 0;
    // The one type byte picks the question class, and the question then reads its own record, so
    // reads must stay in stream order.
    AStream.ReadBuffer(&type, 1);
    std::unique_ptr<TQuestion> question = TQuestion::GetQuestionClass(type)->Create();
    question->SetQuestionType(type);
    question->ReadFromStream(AStream);
    FQuestions->push_back(std::move(question));
}

// Searches from AFrom inclusive, a negative AFrom counted as 0; with set counts [0, 3, 0, 2],
// FirstSetWithItems(2) is 3 and FirstSetWithItems(4) is -1.
int TExamForm::FirstSetWithItems(int AFrom) const
{
    for (int set = std::max(AFrom, 0); set < int(FCaseStudyQuestionTable.size()); ++set)
        if (FCaseStudyQuestionTable[size_t(set)]->Count() > 0)
            return set;
    return -1;
}

// Searches strictly before ABefore; with set counts [0, 3, 0, 2], LastSetWithItems(3) is 1 and
// LastSetWithItems(1) is -1.
int TExamForm::LastSetWithItems(int ABefore) const
{
    for (int set = std::min(ABefore, int(FCaseStudyQuestionTable.size())) - 1; set >= 0; --set)
        if (FCaseStudyQuestionTable[size_t(set)]->Count() > 0)
            return set;
    return -1;
}

bool TExamForm::LoadExamFromStream(TStream& AExamDataStream, bool /*AViewResult*/)
{
    // The caption is reset and the report frame relinked before reading, since an earlier attempt
    // may have changed both.
    FReviewPopupButton->SetCaption(acReviewAll->text());
    FScoreReportFrame->SetCustomScoreReportLink(FCustomScoreReportLink);
    // Start stamps: FClock for the record, the monotonic tick for the elapsed time FinishExam
    // reports.
    FExamStartTime = FClock();
    FExamStartTick = FMonotonicClock();

    // The stream holds, in this order, the list entry, the file properties, the description when
    // its bit is set, the question lists and the question records; each read starts where the one
    // before ended.
    FExamListItem->LoadFromStream(AExamDataStream);
    UpdateFrameButtons();
    const int32_t settings = FExamListItem->ExamSettings();
    FFrameCollection->MultipleChoiceViewFrame()->SetMakeChoiceReorder(
        SettingsBit(settings, esReorderAnswerChoices) && !FExamFinishedFlag);
    FQorFileProperties->ReadFromStream(AExamDataStream, 11);
    if (FExamListItem->QorFileType() == qftStandard)
        FTimeLimitSec = MinutesToSeconds(FExamListItem->TimeLimit());
    setWindowTitle(FExamListItem->Title() + QStringLiteral(" - ") + QStringLiteral("Qor Client"));
    FQorFileType = FExamListItem->QorFileType();
    FExamQuestionLists->SetQorFileType(FQorFileType);

    if (SettingsBit(settings, esDescriptionPage)) {
        TMemoryStream description;
        ReadStreamEncoded(AExamDataStream, description);
        // The bytes are kept so that the first show can load the page again with the styles
        // present then.
        FDescriptionData = description.Bytes();
        FRVDescription->LoadRVF(FDescriptionData);
        FRVDescription->Format();
    }

    FExamQuestionLists->Clear();
    FExamQuestionLists->ReadFromStream(AExamDataStream);

    // The sets of any earlier exam go first, and the testlet pointer returns to the empty testlet.
    FQuestionsSetTable.clear();
    FSetTestlets.clear();
    FQorTestLet = FEmptyTestlet.get();
    bool hasItems = false;
    if (FQorFileType == qftStandard) {
        FQuestionsSetTable.push_back(std::make_unique<std::vector<std::unique_ptr<TQuestion>>>());
        FQuestions = FQuestionsSetTable.back().get();
        FQuestionTable->Clear();
        // A standard exam puts the questions of every list into one vector in load order, while
        // each table item keeps its position within its own list.
        for (int list = 0; list < FExamQuestionLists->Count(); ++list) {
            const TQuestionsList& questions = FExamQuestionLists->QuestionLists(list);
            for (int entry = 0; entry < questions.Count(); ++entry) {
                ReadQuestionFromStream(AExamDataStream);
                TQuestion& question = *FQuestions->back();
                TQuestionTableItem& item = FQuestionTable->NewQuestionTableItem();
                item.SetExamIndex(FExamLaunchOptions->ExamIndex());
                item.SetQuestionIndex(entry);
                item.SetSectionID(question.SectionID());
                item.SetQuestionType(question.QuestionType());
                item.SetComplexity(question.ComplexityLevel());
                item.SetViewState(vsQuestion);
                question.SetRealExamNumber(questions.Questions(entry).RealExamNumber());
                question.SetRealQuestionNumber(questions.Questions(entry).RealQuestionNumber());
            }
        }
        hasItems = FQuestionTable->Count() > 0;
    } else {
        // One question vector and one table per set, each at the same index as its slot in
        // FSetTestlets.
        FCaseStudyQuestionTable.clear();
        for (int set = 0; set < FExamQuestionLists->Count(); ++set) {
            const TQuestionsList& questions = FExamQuestionLists->QuestionLists(set);
            FQuestionsSetTable.push_back(std::make_unique<std::vector<std::unique_ptr<TQuestion>>>());
            FQuestions = FQuestionsSetTable.back().get();
            auto table = std::make_unique<TQuestionTableItemCollection>();
            table->SetTestlet(questions.QuestionSetType() == qstTestlet);
            bool testletRecord = false;
            std::unique_ptr<TQorTestlet> testlet;
            // A testlet set starts with a type byte and its testlet record, and its table with two
            // page items, the overview at 0 and the case study at 1; its questions follow from
            // position 2.
            if (questions.QuestionSetType() == qstTestlet) {
                uint8_t setType = 0;
                AExamDataStream.ReadBuffer(&setType, 1);
                // Only a set-type byte of 1 shows the set's questions in the case-study question
                // state; any other value shows them as plain questions.
                testletRecord = setType == 1;
                testlet = std::make_unique<TQorTestlet>();
                testlet->ReadFromStream(AExamDataStream);
                for (int page = 0; page < 2; ++page) {
                    TQuestionTableItem& item = table->NewQuestionTableItem();
                    item.SetViewState(page == 0 ? vsCaseStudyOverview : vsCaseStudy);
                    item.SetQuestionIndex(page);
                    item.SetIncomplete(true);
                    item.SetMarked(false);
                    item.SetComplexity(0);
                }
            }
            table->SetTimeLimit(questions.TimeLimitMin());
            for (int entry = 0; entry < questions.Count(); ++entry) {
                ReadQuestionFromStream(AExamDataStream);
                TQuestion& question = *FQuestions->back();
                TQuestionTableItem& item = table->NewQuestionTableItem();
                item.SetExamIndex(FExamQuestionLists->ExamIndex());
                item.SetBlockIndex(set);
                item.SetQuestionIndex(entry);
                item.SetSectionID(question.SectionID());
                item.SetQuestionType(question.QuestionType());
                item.SetComplexity(question.ComplexityLevel());
                item.SetViewState(testletRecord ? vsCaseStudyQuestion : vsQuestion);
            }
            // Sets without a testlet store nullptr, keeping FSetTestlets aligned with the tables.
            FSetTestlets.push_back(std::move(testlet));
            FCaseStudyQuestionTable.push_back(std::move(table));
        }
        // The first set that has items becomes current; empty sets before it are skipped.
        const int firstSet = FirstSetWithItems(0);
        hasItems = firstSet >= 0;
        if (hasItems) {
            FCaseStudyTotalElapsedTimeSec = 0;
            // SelectQuestionSet also sets FCurrentQuestionCollection, which the case-study branch
            // below reads.
            SelectQuestionSet(firstSet);
            ShowFirstItem();
        }
    }

    // With no items, FQuestions is pointed back at a list that exists, the first one or a new
    // empty one, so Questions() stays valid after the error.
    if (!hasItems) {
        FQuestions = FQuestionsSetTable.empty() ? nullptr : FQuestionsSetTable.front().get();
        if (!FQuestions) {
            FQuestionsSetTable.push_back(std::make_unique<std::vector<std::unique_ptr<TQuestion>>>());
            FQuestions = FQuestionsSetTable.back().get();
        }
        ShowErrorWnd(QApplication::activeWindow(), Text("SELECTED_PARAM_NOT_INCLUDE_QUESTIONS"));
        return false;
    }

    if (FQorFileType == qftStandard) {
        FCurrentQuestionCollection = FQuestionTable.get();
        FItemReview->SetItemCount(FCurrentQuestionCollection->Count());
        if (SettingsBit(settings, esTimer))
            FTimeLimitSec = MinutesToSeconds(FExamListItem->TimeLimit());
    } else {
        FItemReview->SetItemCount(FCurrentQuestionCollection->Count());
        if (FCurrentQuestionCollection->Testlet())
            FillTestletReviewItems();
    }
    // The display order is shuffled with FRandomDraw, only while the attempt is unfinished.
    if (SettingsBit(settings, esRandomizeItemOrder) && !FExamFinishedFlag)
        FCurrentQuestionCollection->RandomizeOrder(FRandomDraw);
    if (SettingsBit(settings, esDescriptionPage)) {
        // A case-study set's time starts when the candidate begins.
        StopTimer();
        SetViewState(vsDescription);
    } else {
        if (SettingsBit(settings, esTimer))
            StartTimer();
        // Item 0 shows without a save: no earlier answer exists to keep.
        ShowQuestionItem(0, false);
        FRVDescription->Clear();
    }
    return true;
}

void TExamForm::SelectQuestionSet(int AIndex)
{
    // The set's items replace the shown ones, so work started on the old item sees a new
    // generation.
    BumpItemGeneration();
    // A snapshot list holds positions in the old table and would point at the wrong items.
    FSnapshotReviewFlag = false;
    FQuestionsetIndex = AIndex;
    // at() throws std::out_of_range for a set number the load did not create.
    FQuestions = FQuestionsSetTable.at(size_t(AIndex)).get();
    TQuestionTableItemCollection& table = GetQuestionTableItemCollection(AIndex);
    FQuestionsetType = table.Testlet() ? qstTestlet : qstQuestionSet;
    FQorTestLet = FSetTestlets.at(size_t(AIndex)) ? FSetTestlets[size_t(AIndex)].get() : FEmptyTestlet.get();

    FItemReview->Clear();
    FItemReview->SetItemCount(table.Count());
    if (table.Testlet()) {
        LoadTestletOverview();
        FillTestletReviewItems();
    }
    FCurrentQuestionCollection = &table;
    // After the finish, each question cell is filled from the stored answers, skipping a testlet's
    // two page cells; before it, the set's own time limit starts afresh.
    if (FExamFinishedFlag) {
        for (int position = table.Testlet() ? 2 : 0; position < table.Count(); ++position)
            FillReviewItem(position);
    } else {
        FTimeLimitSec = MinutesToSeconds(table.TimeLimit());
        StopTimer();
        StartTimer();
    }
}

void TExamForm::LoadTestletOverview()
{
    // An empty overview stream clears the overview rather than leaving the previous set's text.
    TMemoryStream& overview = FQorTestLet->OverviewTextStream();
    if (overview.Size() > 0)
        FRVCaseStudyOverview->LoadRVF(overview.Bytes());
    else
        FRVCaseStudyOverview->Clear();
    FRVCaseStudyOverview->Format();
    FCaseStudyFrame->LoadObject(*FQorTestLet);
}

void TExamForm::FillTestletReviewItems()
{
    // The overview and case-study cells are not questions: they show fixed texts and count as
    // complete and correct.
    const QString texts[] = { Text("REVIEW_OVERVIEW_ITEM"), Text("REVIEW_CASE_STUDY_ITEM") };
    for (int cell = 0; cell < 2; ++cell) {
        if (TReviewItem* review = FItemReview->GetReviewItem(cell)) {
            review->ReviewString = texts[cell];
            review->Incomplete = false;
            review->IsCorrect = true;
        }
    }
}

void TExamForm::StartTimer()
{
    // No timer runs once the attempt is finished.
    if (FExamFinishedFlag)
        return;
    ShowTimeRemaining(FTimeLimitSec);
    // Elapsed time restarts, so each set is timed from zero against its own limit.
    FElapsedTimeSec = 0;
    TimerLocal->start();
    TimerStaticText->adjustSize();
    // The label is fitted to its text and right-aligned 15 pixels from the client area's edge.
    TimerStaticText->move(centralWidget()->width() - TimerStaticText->width() - 15, TimerStaticText->y());
}

void TExamForm::StopTimer()
{
    TimerLocal->stop();
    TimerStaticText->setPalette(QPalette());
}

void TExamForm::ShowTimeRemaining(int ASeconds)
{
    TimerStaticText->setText(Text("TIME_REMAINING_CAPTION") + u' ' + FormatDuration(ASeconds, true));
    // A palette, not a style sheet: a label with a style sheet leaves the
    // window's font for the application's and no longer fits its text.
    QPalette colours;
    // Red from 180 seconds left: 181 shows in the default colour, 180 in red.
    if (ASeconds <= 180)
        colours.setColor(QPalette::WindowText, Qt::red);
    TimerStaticText->setPalette(colours);
    TimerStaticText->adjustSize();
}

bool TExamForm::IsTestletActive() const
{
    return FQorFileType == qftCaseStudy && FQuestionsetType == qstTestlet;
}

TQuestion* TExamForm::QuestionOfItem(int AIndex) const
{
    // Null for no table, a position outside it, or a page item.
    if (!FCurrentQuestionCollection || !FQuestions || AIndex < 0 || AIndex >= FCurrentQuestionCollection->Count())
        return nullptr;
    const TQuestionTableItem& item = FCurrentQuestionCollection->QuestionTableItem(AIndex);
    if (item.ViewState() != vsQuestion && item.ViewState() != vsCaseStudyQuestion)
        return nullptr;
    // A standard exam numbers its items within each list but holds all
    // questions in one list, in load order.
    const int position = FQorFileType == qftStandard ? FCurrentQuestionCollection->QuestionOrder()[size_t(AIndex)]
                                                     : item.QuestionIndex();
    // A position past the loaded questions yields null rather than a read past the vector.
    if (position < 0 || position >= int(FQuestions->size()))
        return nullptr;
    return (*FQuestions)[size_t(position)].get();
}

// Shows the item number for a testlet, loads the question through ALoadQuestion when the item is
// one and restores its mark; an overview item resets the case-study part to the question, and a
// case-study page loads nothing. The returned reference lives as long as the table.
const TQuestionTableItem& TExamForm::PresentCurrentItem(const std::function<void()>& ALoadQuestion)
{
    if (IsTestletActive()) {
        CaseStudyItemNumberStaticText->setText(
            Format(Text("ITEM_NUMBER_TEMPLATE"), { FCurrentQuestionIndex + 1, FCurrentQuestionCollection->Count() }));
        FitItemNumber();
    }
    const TQuestionTableItem& item = FCurrentQuestionCollection->QuestionTableItem(FCurrentQuestionIndex);
    switch (item.ViewState()) {
    case vsQuestion:
        ALoadQuestion();
        MarkCheckBox->setChecked(item.Marked());
        break;
    case vsCaseStudyOverview:
        FCaseStudyQuestionViewState = cvsQuestion;
        break;
    case vsCaseStudyQuestion:
        FCaseStudyFrame->hide();
        FCaseStudyQuestionViewState = cvsQuestion;
        ALoadQuestion();
        MarkCheckBox->setChecked(item.Marked());
        break;
    default:
        break;
    }
    return item;
}

void TExamForm::ShowQuestionItem(int AIndex, bool ASave)
{
    // The shown answer is kept first, only for question states of an unfinished attempt.
    if (ASave && (FViewState == vsQuestion || FViewState == vsCaseStudyQuestion) && !FExamFinishedFlag)
        SaveCurrentItemState();
    BumpItemGeneration();
    // In a snapshot review AIndex is a place in the snapshot list, mapped to the table position it
    // holds; at() throws past its end.
    if (FSnapshotReviewFlag) {
        FSnapshotItemIndex = AIndex;
        FCurrentQuestionIndex = FSnapshotItems.at(size_t(AIndex));
    } else {
        FCurrentQuestionIndex = AIndex;
    }
    // Cleared before loading, so a failed load leaves no view to read answers from.
    FItemView = nullptr;
    const TQuestionTableItem& item = PresentCurrentItem([this] { LoadQuestionToFrame(true); });
    // Panel updates stay off while the view state changes and are turned back on also when it
    // throws.
    BeginParentPanelUpdate();
    try {
        SetViewState(item.ViewState());
    } catch (...) {
        EndParentPanelUpdate();
        throw;
    }
    EndParentPanelUpdate();
}

QString TExamForm::QuestionComment(TQuestion& AQuestion) const
{
    // A limited multiple-select comment names the number of correct answers: a correct-answer
    // string "AC" gives 2.
    if (auto* choice = dynamic_cast<TMultipleChoiceQuestion*>(&AQuestion)) {
        if (AQuestion.QuestionType() == qtMultipleChoiceSingle)
            return Text("SINGLE_SELECT_COMMENT");
        if (choice->LimitRightChoiceCount())
            return Format(Text("COUNT_SELECT_COMMENT"), { int64_t(choice->CorrectAnswerString().size()) });
        return Text("MULTIPLE_SELECT_COMMENT");
    }
    switch (AQuestion.QuestionType()) {
    case qtSelectAndPlace:
        return Text("SELECT_AND_PLACE_COMMENT");
    case qtPointAndShoot:
        return Text("POINT_AND_SHOT_COMMENT");
    case qtFillInTheBlank:
        return Text("FILL_IN_THE_BLANK_COMMENT");
    default:
        return {};
    }
}

QString TExamForm::ItemHeader(TQuestion& AQuestion, bool AReload) const
{
    if (IsTestletActive())
        return FCaseStudyFrame->CaseStudyTitle();
    // Numbers count from 1, so position 2 of 10 reads as 3 of 10; real numbers show as a letter
    // and a number, exam 1 and question 4 reading as B and 5.
    QString header
        = Format(Text("ITEM_NUMBER_TEMPLATE"), { FCurrentQuestionIndex + 1, FCurrentQuestionCollection->Count() });
    if (!SettingsBit(FExamListItem->ExamSettings(), esHideRealNumbers) && FExamListItem->QorFileType() == qftStandard) {
        // The language tables keep no outer blanks; the English text begins
        // with two of its own.
        header += AReload ? QStringLiteral("  ") : QStringLiteral("    ");
        header += Format(Text("REAL_EQ_NUMBER"),
            { QString(QChar(u'A' + AQuestion.RealExamNumber())), int64_t(AQuestion.RealQuestionNumber()) + 1 });
    }
    return header;
}

void TExamForm::LoadQuestionToFrame(bool AOverrideAnswerIsVisible)
{
    LoadShownItem(AOverrideAnswerIsVisible, false);
}

void TExamForm::ReloadQuestionToFrame(bool AOverrideAnswerIsVisible)
{
    // Only an item that a view holds has a layout to redo.
    if (!FItemView)
        return;
    if (FViewState == vsQuestion || FViewState == vsCaseStudyQuestion)
        SaveCurrentItemState();
    LoadShownItem(AOverrideAnswerIsVisible, true);
}

void TExamForm::LoadShownItem(bool AOverrideAnswerIsVisible, bool AReload)
{
    // FItemView is set again only when LoadQuestionIntoView reaches its end.
    FItemView = nullptr;
    try {
        LoadQuestionIntoView(AOverrideAnswerIsVisible, AReload);
    } catch (...) {
        // The item stays in the attempt without a view: the candidate moves
        // on, reviews and ends as with any other, and it counts as unanswered.
        FFrameCollection->SetVisibleFrame(nullptr);
        const std::exception_ptr failure = std::current_exception();
        // Before the window shows, its first show loads the item again and
        // tells then.
        if (isVisible())
            CatchAndShowError(this, [failure] { std::rethrow_exception(failure); });
    }
}

void TExamForm::LoadQuestionIntoView(bool AOverrideAnswerIsVisible, bool AReload)
{
    // -1 means no item is current, so nothing loads.
    if (FCurrentQuestionIndex < 0)
        return;
    TQuestionTableItem& item = FCurrentQuestionCollection->QuestionTableItem(FCurrentQuestionIndex);
    TQuestion* question = QuestionOfItem(FCurrentQuestionIndex);
    // A page item has no question; the throw reaches LoadShownItem, which leaves no view shown.
    if (!question)
        throw ERangeError();
    if (!IsTestletActive()) {
        CommentStaticText->setText(QuestionComment(*question));
        FitComment();
    }
    // The old frame's calculator closes before another frame may take its place.
    if (TViewFrame* visible = FFrameCollection->VisibleFrame())
        visible->CloseCalculator();
    const QString header = ItemHeader(*question, AReload);
    FCurrentQuestionType = question->QuestionType();
    TViewFrame* view = FFrameCollection->GetFrameObjectByQuestionType(FCurrentQuestionType);
    // The view stays hidden and gets the panel's size before loading, so its text is laid out at
    // the width it is shown in.
    view->hide();
    PlaceViewForFormatting(*view);
    view->LoadObject(
        question, header, GetSectionName(item.SectionID()), item.State(), AOverrideAnswerIsVisible, FExamFinishedFlag);
    if (FExamFinishedFlag) {
        QString response = Text("YOUR_RESPONSE_BEGIN") + u' ' + view->UserResponseForReview();
        // An item counts as correct when its score equals its complexity.
        const bool correct = item.UserScore() == item.Complexity();
        response += QStringLiteral(" (") + Text(correct ? "CORRECT_MARK" : "INCORRECT_MARK") + u')';
        UserResponseStaticText->setText(response);
        UserResponseStaticText->setStyleSheet(correct ? QStringLiteral("color: green") : QStringLiteral("color: red"));
    }
    view->show();
    // Sized again after showing, as ParentPanel may have changed meanwhile.
    view->setGeometry(ParentPanel->rect());
    FFrameCollection->SetVisibleFrame(view);
    FItemView = view;
}

void TExamForm::PlaceViewForFormatting(QWidget& AView)
{
    // A window not shown yet has not laid out its panels: the view would
    // wrap its text at the width of a new widget and again when shown.
    if (!isVisible())
        for (QWidget* widget : { static_cast<QWidget*>(this), centralWidget() })
            if (QLayout* layout = widget ? widget->layout() : nullptr)
                layout->activate();
    AView.setGeometry(ParentPanel->rect());
    if (QLayout* layout = AView.layout())
        layout->activate();
}

void TExamForm::SaveCurrentItemState()
{
    // Nothing to save without a table or a current position inside it.
    if (!FCurrentQuestionCollection || FCurrentQuestionIndex < 0
        || FCurrentQuestionIndex >= FCurrentQuestionCollection->Count())
        return;
    TQuestionTableItem& item = FCurrentQuestionCollection->QuestionTableItem(FCurrentQuestionIndex);
    if (item.ViewState() != vsQuestion && item.ViewState() != vsCaseStudyQuestion)
        return;
    // Without a view that holds it the item keeps the answer it has.
    if (TViewFrame* view = FItemView) {
        item.SetReviewString(view->ReviewString());
        item.SetUserScore(view->UserScore());
        // An item is incomplete only when it has neither a review string nor a score.
        item.SetIncomplete(item.ReviewString().isEmpty() && item.UserScore() == 0);
        // The state stream is made on the first save and reused after.
        if (!item.State())
            item.SetState(std::make_unique<TMemoryStream>());
        view->SaveState(item.State());
    }
    // The mark is saved even when no view holds the item.
    item.SetMarked(MarkCheckBox->isChecked());
    FillReviewItem(FCurrentQuestionIndex);
}

void TExamForm::FillReviewItem(int AIndex)
{
    TReviewItem* review = FItemReview->GetReviewItem(AIndex);
    // A missing grid cell or a position outside the table leaves the grid as it is.
    if (!review || !FCurrentQuestionCollection || AIndex < 0 || AIndex >= FCurrentQuestionCollection->Count())
        return;
    const TQuestionTableItem& item = FCurrentQuestionCollection->QuestionTableItem(AIndex);
    if (item.ViewState() == vsQuestion || item.ViewState() == vsCaseStudyQuestion) {
        review->Marked = item.Marked();
        review->ReviewString = item.ReviewString();
        review->Incomplete = item.Incomplete();
        review->IsCorrect = item.IsCorrect();
        review->StaticItem = false;
    } else {
        review->Marked = false;
        review->StaticItem = true;
        review->Incomplete = false;
    }
    FItemReview->viewport()->update();
}

QString TExamForm::GetSectionName(int ASectionID) const
{
    // -1 stands for questions without a section; an ID not among the entry's sections gives ''.
    if (ASectionID == -1)
        return Text("WITHOUT_SECTION");
    for (int section = 0; section < FExamListItem->SectionsCount(); ++section)
        if (FExamListItem->GetExamSection(section).SectionID() == ASectionID)
            return FExamListItem->GetExamSection(section).SectionName();
    return {};
}

void TExamForm::UpdateFrameButtons()
{
    // During the attempt the buttons follow the show-answer and calculator settings; after the
    // finish both follow the view-answers setting.
    if (!FExamFinishedFlag) {
        FFrameCollection->SetShowAnswerButtonIsVisible(EnableShowAnswer());
        FFrameCollection->SetCalcButtonIsVisible(EnableCalculator());
    } else {
        FFrameCollection->SetShowAnswerButtonIsVisible(EnableViewAnswers());
        FFrameCollection->SetCalcButtonIsVisible(EnableViewAnswers());
    }
}

void TExamForm::SetCaseStudyQuestionViewState(TCaseStudyQuestionViewState AValue)
{
    FCaseStudyQuestionViewState = AValue;
    ApplyViewState();
}

void TExamForm::SetViewState(TViewState AValue)
{
    FViewState = AValue;
    // Applied first: the layout sets End's action caption, which the button copies, and the
    // finished caption then overrides it on the button itself.
    ApplyViewState();
    if (FExamFinishedFlag)
        EndButton->setText(Text("EXIT_BUTTON_CAPTION"));
}

// Widths are read from the buttons as they stand, so the layout computed from them accounts for
// translated captions.
TViewStateInput TExamForm::ViewStateInput() const
{
    TViewStateInput input;
    input.ViewState = FViewState;
    input.Finished = FExamFinishedFlag;
    input.Settings = FExamListItem->ExamSettings();
    input.CurrentQuestionType = FCurrentQuestionType;
    input.CaseStudyExam = FQorFileType == qftCaseStudy;
    input.LastSetCurrent = LastSetCurrent();
    input.CaseStudyQuestionViewState = FCaseStudyQuestionViewState;
    input.CaseStudyFrameHasExhibits = FCaseStudyFrame && FCaseStudyFrame->ExhibitCount() > 0;
    input.ReviewButtonCaption = FReviewPopupButton ? FReviewPopupButton->Caption() : QString();
    input.PreviousLeft = PreviousButton->x();
    input.PreviousWidth = PreviousButton->width();
    input.NextWidth = NextButton->width();
    input.InstructionsLeft = InstructionsButton->x();
    input.InstructionsWidth = InstructionsButton->width();
    input.CaseStudyWidth = CaseStudyButton->width();
    input.QuestionWidth = QuestionButton->width();
    input.ExhibitsWidth = ExhibitsButton->width();
    input.TextWidth = [this](const QString& text) { return TextWidth(text); };
    return input;
}

void TExamForm::ApplyViewState()
{
    // Nothing is laid out until the review button exists, late in FormCreate.
    if (!FReviewPopupButton)
        return;
    ApplyLayout(::ApplyViewState(ViewStateInput()));
    UpdateNavigationActions();
}

void TExamForm::ApplyLayout(const TViewStateLayout& layout)
{
    TUpdatesGuard guard(this);
    // Moves a control only when the placement gives a left edge; its top stays.
    const auto place = [](QWidget* widget, const TControlPlacement& placement) {
        widget->setVisible(placement.Visible);
        widget->setEnabled(placement.Enabled);
        if (placement.Left)
            widget->move(*placement.Left, widget->y());
    };
    FontSizeTrackBar->setVisible(layout.FontSizeControls);
    ScalePercentStaticText->setVisible(layout.FontSizeControls);
    // An empty caption keeps the one Previous has.
    if (!layout.PreviousCaption.isEmpty())
        acPreviousItem->setText(layout.PreviousCaption);
    place(PreviousButton, layout.Previous);
    place(NextButton, layout.Next);
    MarkCheckBox->setVisible(layout.Mark.Visible);
    MarkCheckBox->setEnabled(layout.Mark.Enabled);
    CaseStudyItemNumberStaticText->setVisible(layout.ItemNumber);
    TimerStaticText->setVisible(layout.Timer);
    FRVDescription->setVisible(layout.Description);
    FRVCaseStudyOverview->setVisible(layout.Overview);
    FCaseStudyFrame->setVisible(layout.CaseStudyFrame);
    if (layout.CaseStudyFrame)
        FCaseStudyFrame->SetCaseViewMode(layout.CaseViewMode);
    FItemReview->setVisible(layout.ReviewGrid);
    if (layout.ReviewGrid)
        FItemReview->SetShowAnswer(FExamFinishedFlag);
    FScoreReportFrame->setVisible(layout.ScoreReport);
    if (FResultsSentPage)
        FResultsSentPage->setVisible(layout.ResultsSentPage);
    // Keep leaves the question frames alone; ShowVisible and HideVisible act on the shown frame
    // only; NoneVisible detaches it.
    switch (layout.QuestionViews) {
    case TQuestionViewsRule::Keep:
        break;
    case TQuestionViewsRule::ShowVisible:
    case TQuestionViewsRule::HideVisible:
        if (TViewFrame* visible = FFrameCollection->VisibleFrame())
            visible->setVisible(layout.QuestionViews == TQuestionViewsRule::ShowVisible);
        break;
    case TQuestionViewsRule::NoneVisible:
        FFrameCollection->SetVisibleFrame(nullptr);
        break;
    }
    FReviewPopupButton->SetCaption(layout.ReviewButtonCaption);
    // The review button takes Next's top and height, at the layout's left edge or where it already
    // is.
    FReviewPopupButton->setGeometry(layout.ReviewButton.Left.value_or(FReviewPopupButton->x()), NextButton->y(),
        layout.ReviewButtonWidth, NextButton->height());
    FReviewPopupButton->setVisible(layout.ReviewButton.Visible);
    place(PrintItemButton, layout.PrintItem);
    place(PrintReportButton, layout.PrintReport);
    place(ScoreReportButton, layout.ScoreReportButton);
    place(PauseButton, layout.Pause);
    place(EndButton, layout.End);
    acEnd->setText(layout.EndCaption);
    CommentPanel->setVisible(layout.CommentPanel);
    UserResponseStaticText->setVisible(layout.UserResponse);
    CommentStaticText->setVisible(layout.Comment);
    if (layout.CommentText)
        CommentStaticText->setText(*layout.CommentText);
    ReviewLegendPanel->setVisible(layout.ReviewLegend);
    CaseStudyButtonsPanel->setVisible(layout.CaseStudyButtonsPanel);
    place(InstructionsButton, layout.Instructions);
    place(CaseStudyButton, layout.CaseStudy);
    place(QuestionButton, layout.Question);
    place(ExhibitsButton, layout.Exhibits);
    place(ResetButton, layout.Reset);
    ResetButton->move(ResetButton->x(), layout.ResetTop);
    // Pages are refitted and the font-size controls moved after the panels' visibility has
    // changed, since both depend on it.
    FitParentPanelChildren();
    PlaceFontSizeControls();
}

void TExamForm::PlaceFontSizeControls()
{
    QWidget* panel = nullptr;
    int trackTop = 0;
    int textTop = 0;
    // The controls go to the comment panel when it shows, else to the case-study bar; with neither
    // shown they stay where they are and only their text updates.
    if (CommentPanel->isVisibleTo(this)) {
        panel = CommentPanel;
        trackTop = 1;
        textTop = 4;
    } else if (CaseStudyButtonsPanel->isVisibleTo(this)) {
        panel = CaseStudyButtonsPanel;
        trackTop = 6;
        textTop = 9;
    }
    ScalePercentStaticText->setText(ScalePercentText(FontSizeTrackBar->value()));
    if (!panel)
        return;
    // Read before reparenting, since Qt hides a widget given a new parent and it must be shown
    // again.
    const bool trackVisible = !FontSizeTrackBar->isHidden();
    const bool textVisible = !ScalePercentStaticText->isHidden();
    if (FontSizeTrackBar->parentWidget() != panel) {
        FontSizeTrackBar->setParent(panel);
        ScalePercentStaticText->setParent(panel);
    }
    const int panelWidth = panel->width() > 0 ? panel->width() : centralWidget()->width();
    ScalePercentStaticText->adjustSize();
    // Beside the buttons of the case-study bar the slider gives way down to
    // its least width; the texts of the comment line give way themselves.
    const int buttonsRight = panel == CaseStudyButtonsPanel ? ShownButtonsRight(*CaseStudyButtonsPanel) : 0;
    const int room = panelWidth - buttonsRight - kControlGap - ScalePercentStaticText->width();
    const int trackWidth = std::clamp(room, kLeastTrackBarWidth, kTrackBarWidth);
    FontSizeTrackBar->setGeometry(panelWidth - trackWidth, trackTop, trackWidth, FontSizeTrackBar->height());
    ScalePercentStaticText->move(FontSizeTrackBar->x() - ScalePercentStaticText->width(), textTop);
    FontSizeTrackBar->setVisible(trackVisible);
    ScalePercentStaticText->setVisible(textVisible);
    FitComment();
}

int TExamForm::ShownButtonsRight(const QWidget& APanel) const
{
    int right = 0;
    // isHidden rather than isVisible, so buttons count before the window is shown; a button at 278
    // and 85 wide ends at 363.
    for (const QWidget* button : APanel.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (!button->isHidden())
            right = std::max(right, button->geometry().right() + 1);
    return right;
}

int TExamForm::LeastWidth() const
{
    // The bottom bar at its fullest: Previous, Next, the review button with
    // its widest caption and the wider print button on the left; Score
    // Report and End on the right.
    int reviewCaption = 0;
    for (const QAction* action : { acReview, acReviewMarked, acReviewIncomplete, acReviewAll })
        reviewCaption = std::max(reviewCaption, TextWidth(action->text()));
    // Each gap is kControlGap, and the review button is taken as 50 pixels wider than its widest
    // caption.
    const int bottomLeft = kControlGap + PreviousButton->width() + kControlGap + NextButton->width() + kControlGap
        + reviewCaption + 50 + kControlGap + std::max(PrintItemButton->width(), PrintReportButton->width());
    const int bottomRight = ScoreReportButton->width() + 6 + EndButton->width() + 5;
    // The case-study bar with every button shown, then the font-size controls
    // at their least.
    int caseStudyButtons = 0;
    for (const QWidget* button : { InstructionsButton, CaseStudyButton, QuestionButton, ExhibitsButton, ResetButton })
        caseStudyButtons += kControlGap + button->width();
    // The percent text at the slider's highest position, 2 pixels, and the slider at its least
    // width.
    const int fontControls
        = ScalePercentStaticText->fontMetrics().horizontalAdvance(ScalePercentText(FontSizeTrackBar->maximum())) + 2
        + kLeastTrackBarWidth;
    // The widest of three: the fixed least, the bottom bar, and the case-study bar with its
    // font-size controls.
    return std::max(
        { kLeastWindowWidth, bottomLeft + kControlGap + bottomRight, caseStudyButtons + kControlGap + fontControls });
}

void TExamForm::FitComment()
{
    // A translated comment runs longer than the design width: it takes the
    // room up to the font-size controls, wraps beyond it, and its panel
    // grows to hold the lines. A narrow window narrows it below its design
    // width rather than letting it run under the controls.
    const int panelWidth = CommentPanel->width() > 0 ? CommentPanel->width() : centralWidget()->width();
    const bool controlsBeside
        = ScalePercentStaticText->parentWidget() == CommentPanel && !ScalePercentStaticText->isHidden();
    // The comment ends where the percent text begins when the controls share its panel.
    const int right = controlsBeside ? ScalePercentStaticText->x() : panelWidth;
    const int room = std::max(1, right - kCommentRect.x());
    // Whole pixels that hold the text's fractional width, or it wraps.
    const int textWidth
        = qCeil(QFontMetricsF(CommentStaticText->font()).horizontalAdvance(CommentStaticText->text()));
    // With room 700, a text 600 wide gets 600 and one 300 wide gets the designed 410; with room
    // 300 either gets 300 and wraps.
    const int width = std::clamp(textWidth, std::min(kCommentRect.width(), room), room);
    const int height = std::max(kCommentRect.height(), CommentStaticText->heightForWidth(width));
    CommentStaticText->setGeometry(QRect(kCommentRect.topLeft(), QSize(width, height)));
    const bool shown = !CommentStaticText->isHidden();
    // The panel grows by what the comment needs beyond one line: a comment 40 high makes the panel
    // 23 + 40 - 20 = 43.
    CommentPanel->setFixedHeight(shown ? kCommentPanelHeight + height - kCommentRect.height() : kCommentPanelHeight);
    UserResponseStaticText->resize(std::max(1, right - UserResponseStaticText->x()), UserResponseStaticText->height());
}

void TExamForm::FitItemNumber()
{
    // Its left edge follows the Mark box; it is as wide as its text needs.
    QLabel& number = *CaseStudyItemNumberStaticText;
    // The left edge sits 50 pixels past the Mark box's width.
    number.setGeometry(MarkCheckBox->width() + 50, number.y(),
        std::max(kItemNumberRect.width(), number.sizeHint().width()), number.height());
}

void TExamForm::FitParentPanelChildren()
{
    const QRect client = ParentPanel->rect();
    // FResultsSentPage is null until first shown and is skipped then.
    for (QWidget* child : { static_cast<QWidget*>(FRVDescription), static_cast<QWidget*>(FRVCaseStudyOverview),
             static_cast<QWidget*>(FItemReview), static_cast<QWidget*>(FScoreReportFrame),
             static_cast<QWidget*>(FCaseStudyFrame), static_cast<QWidget*>(FResultsSentPage) })
        if (child)
            child->setGeometry(client);
}

bool TExamForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ParentPanel) {
        if (event->type() == QEvent::Resize)
            FitParentPanelChildren();
        else if (event->type() == QEvent::Paint)
            ++FParentPanelRepaints;
    }
    return TQorUIStateMainForm::eventFilter(watched, event);
}

void TExamForm::BeginParentPanelUpdate()
{
    // Only the outermost call turns updates off, and only on a visible panel.
    if (FParentPanelUpdateCounter == 0 && ParentPanel->isVisible())
        ParentPanel->setUpdatesEnabled(false);
    ++FParentPanelUpdateCounter;
}

void TExamForm::EndParentPanelUpdate()
{
    // An unmatched End is ignored; updates come back only when the count returns to 0 and they
    // were off.
    if (FParentPanelUpdateCounter <= 0)
        return;
    --FParentPanelUpdateCounter;
    if (FParentPanelUpdateCounter == 0 && !ParentPanel->updatesEnabled()) {
        ParentPanel->setUpdatesEnabled(true);
    }
}

void TExamForm::ClearState()
{
    // Returns the form to its unloaded state; ApplyViewState runs last so the controls follow.
    StopTimer();
    FViewState = vsEmply;
    FExamFinishedFlag = false;
    FNotFinish = false;
    FSnapshotReviewFlag = false;
    FTimeLimitSec = 0;
    FElapsedTimeSec = 0;
    FCaseStudyTotalElapsedTimeSec = 0;
    FRVCaseStudyOverview->Clear();
    FRVDescription->Clear();
    FDescriptionData.clear();
    FFrameCollection->Clear();
    FItemView = nullptr;
    FCaseStudyFrame->Clear();
    FScoreReportFrame->Clear();
    FItemReview->Clear();
    FExamLaunchOptions->Clear();
    TrimRVStyles(FStyleMain);
    FSnapshotItems.clear();
    FQuestionTable->Clear();
    FCaseStudyQuestionTable.clear();
    FCurrentQuestionCollection = nullptr;
    // -1 positions mean nothing is current.
    FCurrentQuestionIndex = -1;
    FSnapshotItemIndex = -1;
    ApplyViewState();
}

int TExamForm::ShowModal()
{
    // Shows the window maximized and runs a local loop until closeEvent quits it; the result is 0
    // in every case.
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    FModalLoop = &loop;
    showMaximized();
    loop.exec();
    // Cleared as the loop ends, so a later close has no loop to quit.
    FModalLoop = nullptr;
    return 0;
}

// FitSharedButtonWidth gives each group one width; Previous and End also list the captions the
// view states give them.
void TExamForm::FitButtonsToCaptions()
{
    // Previous and End change captions with the view state and keep the
    // width of the widest, so that the row does not shift under the mouse.
    FitSharedButtonWidth(
        { { PreviousButton,
              { Text("BEGIN_EXAM_BUTTON_CAPTION"), Text("PREVIOUS_BUTTON_CAPTION"), PreviousButton->text() } },
            { NextButton, {} }, { PrintItemButton, {} }, { PauseButton, {} },
            { EndButton,
                { Text("EXIT_BUTTON_CAPTION"), Text("EXAM_END_BUTTON_CAPTION"), Text("END_BUTTON_CAPTION"),
                    EndButton->text() } } },
        kButtonWidth);
    FitSharedButtonWidth({ { PrintReportButton, {} }, { ScoreReportButton, {} } }, kWideButtonWidth);
    FitSharedButtonWidth({ { InstructionsButton, {} }, { CaseStudyButton, {} }, { QuestionButton, {} },
                             { ExhibitsButton, {} }, { ResetButton, {} } },
        kButtonWidth);
    // Reset keeps its place after the shown buttons of its bar, where the
    // view state puts it: the bar's right end belongs to the font-size controls.
    ApplyViewState();
    // Set after the layout pass, so it reads the fitted widths.
    setMinimumWidth(LeastWidth());
    {
        TUpdatesGuard guard(this);
        PlaceRightButtons();
        // The legend's texts keep their designed widths unless a translation needs more.
        for (const auto& [label, design] : { std::pair(MarkedTextLabel, kMarkedTextRect),
                 std::pair(IncompleteTextLabel, kIncompleteTextRect) })
            label->resize(std::max(design.width(), label->sizeHint().width()), label->height());
        // The legend is rebuilt left to right with 10-pixel gaps, the panel 5 pixels wider than
        // its last text.
        IncompletePanel->move(MarkedTextLabel->x() + MarkedTextLabel->width() + 10, IncompletePanel->y());
        IncompleteTextLabel->move(IncompletePanel->x() + IncompletePanel->width() + 10, IncompleteTextLabel->y());
        ReviewLegendPanel->resize(
            IncompleteTextLabel->x() + IncompleteTextLabel->width() + 5, ReviewLegendPanel->height());
    }
}

// Runs on every show; captions and widths are fitted each time, the reloads only on the first.
void TExamForm::FormShow()
{
    FReviewPopupButton->resize(FReviewPopupButton->width(), NextButton->height());
    SetLegendColours();
    FitButtonsToCaptions();
    MarkCheckBox->setText(Text("MARK_CAPTION"));
    MarkCheckBox->resize(TextWidth(MarkCheckBox->text()) + 35, MarkCheckBox->height());
    FitItemNumber();
    if (!FShownOnce) {
        FShownOnce = true;
        // The base sizes the slider scales from, taken on the first show only.
        SaveStyleFontSizes();
        // Styles the launcher appended after loading apply from here on:
        // the first page is loaded again with them.
        if (FViewState == vsDescription && !FDescriptionData.isEmpty()) {
            FRVDescription->LoadRVF(FDescriptionData);
            FRVDescription->Format();
        }
        if (IsTestletActive())
            LoadTestletOverview();
        if (FViewState == vsQuestion || FViewState == vsCaseStudyQuestion)
            LoadQuestionToFrame(true);
    }
    FormResize();
}

void TExamForm::FormResize()
{
    PlaceRightButtons();
    PlaceFontSizeControls();
    TimerStaticText->adjustSize();
    TimerStaticText->move(centralWidget()->width() - TimerStaticText->width() - 15, TimerStaticText->y());
}

void TExamForm::FormActivate()
{
    if (ParentPanel->isVisible() && ParentPanel->isEnabled())
        ParentPanel->setFocus();
}

void TExamForm::FormClose()
{
    // The style sizes are restored before clearing, so the next exam starts unscaled.
    RestoreStyleFontSizes();
    ClearState();
}

void TExamForm::showEvent(QShowEvent* event)
{
    TQorUIStateMainForm::showEvent(event);
    // Errors from event handlers are shown rather than left to escape the event loop.
    CatchAndShowError(this, [this] { FormShow(); });
}

void TExamForm::resizeEvent(QResizeEvent* event)
{
    TQorUIStateMainForm::resizeEvent(event);
    CatchAndShowError(this, [this] { FormResize(); });
}

void TExamForm::closeEvent(QCloseEvent* event)
{
    TQorUIStateMainForm::closeEvent(event);
    // Before the finish a close request is refused and turned into the End action; only a finished
    // attempt closes.
    if (event->isAccepted() && !FormCloseQuery())
        event->ignore();
    if (!event->isAccepted())
        return;
    CatchAndShowError(this, [this] { FormClose(); });
    // The loop ShowModal runs ends with the close.
    if (FModalLoop)
        FModalLoop->quit();
}

void TExamForm::changeEvent(QEvent* event)
{
    TQorUIStateMainForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TExamForm::ConnectNavigationActions()
{
    // Every bound action runs its handler through CatchAndShowError.
    const auto bind = [this](QAction* action, void (TExamForm::*handler)()) {
        connect(action, &QAction::triggered, this,
            [this, handler] { CatchAndShowError(this, [this, handler] { (this->*handler)(); }); });
    };
    bind(acPreviousItem, &TExamForm::acPreviousItemExecute);
    bind(acNextItem, &TExamForm::acNextItemExecute);
    bind(acReview, &TExamForm::acReviewExecute);
    bind(acReviewAll, &TExamForm::acReviewAllExecute);
    bind(acReviewIncomplete, &TExamForm::acReviewIncompleteExecute);
    bind(acReviewMarked, &TExamForm::acReviewMarkedExecute);
    bind(acInstructions, &TExamForm::acInstructionsExecute);
    bind(acCaseStudy, &TExamForm::acCaseStudyExecute);
    bind(acQuestion, &TExamForm::acQuestionExecute);
    bind(acExhibits, &TExamForm::acExhibitsExecute);
    bind(acReset, &TExamForm::acResetExecute);
    bind(acShowAnswer, &TExamForm::acShowAnswerExecute);
    bind(acScoreReport, &TExamForm::acScoreReportExecute);
    bind(acViewAnswers, &TExamForm::acViewAnswersExecute);
    bind(acPrintItem, &TExamForm::acPrintItemExecute);
    bind(acPrintReport, &TExamForm::acPrintReportExecute);
    connect(FontSizeTrackBar, &QSlider::valueChanged, this,
        [this] { CatchAndShowError(this, [this] { FontSizeTrackBarChange(); }); });
    connect(ReviewPopupMenu, &QMenu::aboutToShow, this,
        [this] { CatchAndShowError(this, [this] { ReviewPopupMenuPopup(); }); });
    FItemReview->SetOnItemReviewSelect([this](QObject* sender, int index) {
        CatchAndShowError(this, [this, sender, index] { ItemReviewSelect(sender, index); });
    });
}

TNavigationInput TExamForm::NavigationInput() const
{
    TNavigationInput input;
    input.CaseStudyExam = FQorFileType == qftCaseStudy;
    input.Finished = FExamFinishedFlag;
    input.ViewState = FViewState;
    input.SnapshotReview = FSnapshotReviewFlag;
    input.SnapshotIndex = FSnapshotItemIndex;
    input.SnapshotCount = int(FSnapshotItems.size());
    input.CurrentIndex = FCurrentQuestionIndex;
    input.TableCount = FCurrentQuestionCollection ? FCurrentQuestionCollection->Count() : 0;
    input.EarlierSetWithItems = LastSetWithItems(FQuestionsetIndex) >= 0;
    input.LaterSetWithItems = FirstSetWithItems(FQuestionsetIndex + 1) >= 0;
    input.CurrentQuestionType = FCurrentQuestionType;
    // A position is current yet no view holds its item, as after a failed load.
    input.ItemWithoutView = ItemShown() && !FItemView;
    input.QuestionPart = FCaseStudyQuestionViewState;
    input.CaseViewMode = FCaseStudyFrame->CaseViewMode();
    input.SomeCellIncomplete = FItemReview->IncompleteExist();
    input.SomeCellMarked = FItemReview->MarkedExist();
    return input;
}

void TExamForm::UpdateNavigationActions()
{
    // The handlers check the same rules again before acting.
    const TNavigationEnabling rules = NavigationEnabling(NavigationInput());
    acPreviousItem->setEnabled(rules.Previous);
    acNextItem->setEnabled(rules.Next);
    acPrintItem->setEnabled(rules.PrintItem);
    acReviewMarked->setEnabled(rules.ReviewMarked);
    acReviewIncomplete->setEnabled(rules.ReviewIncomplete);
    acInstructions->setEnabled(rules.Instructions);
    acCaseStudy->setEnabled(rules.CaseStudy);
    acQuestion->setEnabled(rules.Question);
    acExhibits->setEnabled(rules.Exhibits);
    acReset->setEnabled(rules.Reset);
    // The layout pass enables every button it places; the actions decide.
    const std::pair<TButton*, QAction*> carried[] = { { PreviousButton, acPreviousItem }, { NextButton, acNextItem },
        { PrintItemButton, acPrintItem }, { InstructionsButton, acInstructions }, { CaseStudyButton, acCaseStudy },
        { QuestionButton, acQuestion }, { ExhibitsButton, acExhibits }, { ResetButton, acReset } };
    for (const auto& [button, action] : carried)
        button->setEnabled(action->isEnabled());
}

void TExamForm::StoreShownAnswerBeforeTheFinish()
{
    // Only a shown item of an unfinished attempt is saved.
    if (ItemShown() && !FExamFinishedFlag)
        SaveCurrentItemState();
}

void TExamForm::RunRedrawLocked(const std::function<void()>& AWork)
{
    // Updates come back on also when AWork throws.
    BeginParentPanelUpdate();
    try {
        AWork();
    } catch (...) {
        EndParentPanelUpdate();
        throw;
    }
    EndParentPanelUpdate();
}

void TExamForm::FocusShownView()
{
    if (!ItemShown())
        return;
    TViewFrame* view = FFrameCollection->VisibleFrame();
    if (view && view->isVisible() && view->isEnabled())
        view->setFocus();
}

void TExamForm::CrossToSet(int ASet, bool ALastItem)
{
    // The answer belongs to the table that is about to be replaced.
    StoreShownAnswerBeforeTheFinish();
    SelectQuestionSet(ASet);
    ShowQuestionItem(ALastItem ? FCurrentQuestionCollection->Count() - 1 : 0, false);
}

void TExamForm::PreviousItem()
{
    // In a snapshot review the move is within the snapshot list.
    if (FSnapshotReviewFlag) {
        ShowQuestionItem(FSnapshotItemIndex - 1, true);
        return;
    }
    // At the first item of a case-study set, Previous moves to the last item of the nearest
    // earlier set with items; with none it does nothing.
    if (FQorFileType == qftCaseStudy && FCurrentQuestionIndex == 0) {
        const int set = LastSetWithItems(FQuestionsetIndex);
        if (set >= 0)
            CrossToSet(set, true);
        return;
    }
    ShowQuestionItem(FCurrentQuestionIndex - 1, true);
}

void TExamForm::NextItem()
{
    if (FSnapshotReviewFlag) {
        ShowQuestionItem(FSnapshotItemIndex + 1, true);
        return;
    }
    // At a set's last item, Next moves to the first item of the next set with items; with none it
    // does nothing.
    if (FQorFileType == qftCaseStudy && FCurrentQuestionIndex == FCurrentQuestionCollection->Count() - 1) {
        const int set = FirstSetWithItems(FQuestionsetIndex + 1);
        if (set >= 0)
            CrossToSet(set, false);
        return;
    }
    ShowQuestionItem(FCurrentQuestionIndex + 1, true);
}

void TExamForm::acPreviousItemExecute()
{
    if (!NavigationEnabling(NavigationInput()).Previous)
        return;
    // On the description page Previous begins the exam: the timer starts for a timed exam or any
    // case study, and the first item shows.
    if (FViewState != vsDescription) {
        PreviousItem();
        return;
    }
    if (SettingsBit(FExamListItem->ExamSettings(), esTimer) || FQorFileType == qftCaseStudy)
        StartTimer();
    ShowFirstItem();
    FRVDescription->Clear();
}

void TExamForm::acNextItemExecute()
{
    if (NavigationEnabling(NavigationInput()).Next)
        NextItem();
}

void TExamForm::ItemReviewSelect(QObject* /*Sender*/, int AIndex)
{
    // Positions outside the table are ignored; a choice in the grid ends any snapshot review.
    if (!FCurrentQuestionCollection || AIndex < 0 || AIndex >= FCurrentQuestionCollection->Count())
        return;
    FSnapshotReviewFlag = false;
    ShowQuestionItem(AIndex, true);
    FocusShownView();
}

void TExamForm::ReviewPopupMenuPopup()
{
    // The shown answer is saved first, so the marked and incomplete entries are enabled by the
    // current answers.
    if (ItemShown())
        SaveCurrentItemState();
    UpdateNavigationActions();
}

void TExamForm::acReviewExecute()
{
    FReviewPopupButton->SetCaption(acReview->text());
    StoreShownAnswerBeforeTheFinish();
    // In a snapshot review the grid selects the table position of the shown snapshot entry.
    const bool listed
        = FSnapshotReviewFlag && FSnapshotItemIndex >= 0 && FSnapshotItemIndex < int(FSnapshotItems.size());
    FItemReview->SetSelectedIndex(listed ? FSnapshotItems[size_t(FSnapshotItemIndex)] : FCurrentQuestionIndex);
    RunRedrawLocked([this] { SetViewState(FQorFileType == qftCaseStudy ? vsCaseStudyReview : vsReview); });
    if (FItemReview->isVisible() && FItemReview->isEnabled())
        FItemReview->setFocus();
    // The legend's colours are set again each time the grid shows.
    SetLegendColours();
}

void TExamForm::acReviewAllExecute()
{
    FReviewPopupButton->SetCaption(acReviewAll->text());
    FSnapshotReviewFlag = false;
    ShowQuestionItem(0, true);
    FocusShownView();
}

void TExamForm::StartSnapshotReview(QAction* AAction, bool AMarked)
{
    StoreShownAnswerBeforeTheFinish();
    TIntArray listed;
    // Only question items are listed, by table position: with items 2 and 5 marked the list is {2,
    // 5}, and Next from its first entry shows position 5.
    for (int position = 0; position < FCurrentQuestionCollection->Count(); ++position) {
        const TQuestionTableItem& item = FCurrentQuestionCollection->QuestionTableItem(position);
        const bool question = item.ViewState() == vsQuestion || item.ViewState() == vsCaseStudyQuestion;
        if (question && (AMarked ? item.Marked() : item.Incomplete()))
            listed.push_back(position);
    }
    // The grid and the items can disagree; an empty list has nothing to show.
    if (listed.empty()) {
        FSnapshotReviewFlag = false;
        return;
    }
    FReviewPopupButton->SetCaption(AAction->text());
    FSnapshotItems = std::move(listed);
    FSnapshotReviewFlag = true;
    ShowQuestionItem(0, false);
    FocusShownView();
}

void TExamForm::acReviewIncompleteExecute()
{
    if (FCurrentQuestionCollection && NavigationEnabling(NavigationInput()).ReviewIncomplete)
        StartSnapshotReview(acReviewIncomplete, false);
}

void TExamForm::acReviewMarkedExecute()
{
    if (FCurrentQuestionCollection && NavigationEnabling(NavigationInput()).ReviewMarked)
        StartSnapshotReview(acReviewMarked, true);
}

void TExamForm::acInstructionsExecute()
{
    if (!NavigationEnabling(NavigationInput()).Instructions)
        return;
    // Within a case-study question the instructions replace the part shown in the window;
    // elsewhere they open in a dialog.
    if (FViewState == vsCaseStudyQuestion) {
        RunRedrawLocked([this] {
            LoadInstructions(*FRVDescription, FCurrentQuestionType);
            SetCaseStudyQuestionViewState(cvsInstruction);
        });
        return;
    }
    ShowInstructions(this, &FStyleMain, FCurrentQuestionType);
}

void TExamForm::acCaseStudyExecute()
{
    if (!NavigationEnabling(NavigationInput()).CaseStudy)
        return;
    // On the case-study page the frame itself switches to the case; on a question the question's
    // case-study part shows.
    if (FViewState == vsCaseStudy) {
        RunRedrawLocked([this] { FCaseStudyFrame->SetCaseViewMode(cvmCase); });
        UpdateNavigationActions();
    } else {
        RunRedrawLocked([this] { SetCaseStudyQuestionViewState(cvsCaseStudy); });
    }
}

void TExamForm::acQuestionExecute()
{
    if (NavigationEnabling(NavigationInput()).Question)
        RunRedrawLocked([this] { SetCaseStudyQuestionViewState(cvsQuestion); });
}

void TExamForm::acExhibitsExecute()
{
    if (!NavigationEnabling(NavigationInput()).Exhibits)
        return;
    if (FViewState == vsCaseStudy) {
        RunRedrawLocked([this] { FCaseStudyFrame->SetCaseViewMode(cvmExhibit); });
        UpdateNavigationActions();
    } else {
        RunRedrawLocked([this] { SetCaseStudyQuestionViewState(cvsExhibit); });
    }
}

void TExamForm::acResetExecute()
{
    const TNavigationEnabling rules = NavigationEnabling(NavigationInput());
    if (!rules.Reset)
        return;
    // Within a case-study question the question part is brought back before asking, when the rules
    // allow it.
    if (FViewState == vsCaseStudyQuestion && FCaseStudyQuestionViewState != cvsQuestion && rules.Exhibits)
        acQuestionExecute();
    // The timer keeps running inside the box: the answer may meet another
    // item, another page or the end.
    const int generation = FItemGeneration;
    const TViewState state = FViewState;
    const bool finished = FExamFinishedFlag;
    const TQuestionType type = FCurrentQuestionType;
    const int answer = ShowQuestionCaption(this, QuestionTypeTitle(type), Text("RESET_QUESTION_PROMPT"));
    if (answer != IDYES || generation != FItemGeneration || state != FViewState || finished != FExamFinishedFlag)
        return;
    if (FItemView)
        FItemView->Reset();
}

void TExamForm::acShowAnswerExecute()
{
    // Only the question part of a shown item; during the attempt only when the setting allows it.
    if (!ItemShown() || (FViewState == vsCaseStudyQuestion && FCaseStudyQuestionViewState != cvsQuestion))
        return;
    if (!FExamFinishedFlag && !EnableShowAnswer())
        return;
    if (TViewFrame* view = FFrameCollection->VisibleFrame())
        view->SetAnswerIsVisible(!view->AnswerIsVisible());
}

void TExamForm::acScoreReportExecute()
{
    SetViewState(vsScoreReport);
}

void TExamForm::acViewAnswersExecute()
{
    // A standard exam restarts at its first item; a case study at the first set with items.
    if (FQorFileType != qftCaseStudy) {
        ShowFirstItem();
        return;
    }
    const int set = FirstSetWithItems(0);
    if (set >= 0)
        CrossToSet(set, false);
}

void TExamForm::ConnectFinishActions()
{
    // Milliseconds of a monotonic clock, unaffected by changes of the system time.
    FMonotonicClock = [] {
        return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
    // Pausing is not offered: the button is hidden and its shortcut removed.
    PauseButton->hide();
    acPause->setShortcut({});
    connect(acEnd, &QAction::triggered, this, [this] { CatchAndShowError(this, [this] { acEndExecute(); }); });
    connect(TimerLocal, &QTimer::timeout, this, [this] { CatchAndShowError(this, [this] { TimerLocalTimer(); }); });
}

void TExamForm::acEndExecute()
{
    if (FExamFinishedFlag) {
        close();
        return;
    }
    if (FViewState == vsQuestion || FViewState == vsCaseStudyQuestion)
        SaveCurrentItemState();
    bool incomplete = false;
    // Incomplete is judged from the grid cells, which SaveCurrentItemState has just refreshed for
    // the shown item.
    for (int cell = 0; cell < FItemReview->ItemCount(); ++cell)
        if (const TReviewItem* review = FItemReview->GetReviewItem(cell); review && review->Incomplete)
            incomplete = true;
    const bool caseStudy = FQorFileType == qftCaseStudy;
    const bool lastSet = LastSetCurrent();
    const char* key = incomplete ? "END_EXAM_INCOMPLETE_MESSAGE" : "END_EXAM_MESSAGE";
    // Before the last set the message speaks of the testlet or the set rather than the exam.
    if (caseStudy && !lastSet) {
        if (IsTestletActive())
            key = incomplete ? "END_TESTLET_INCOMPLETE_MESSAGE" : "END_TESTLET_MESSAGE";
        else
            key = incomplete ? "END_SET_INCOMPLETE_MESSAGE" : "END_SET_MESSAGE";
    }
    const int generation = FItemGeneration;
    // The timer keeps ticking while the box is open: a time-out meanwhile
    // has already ended what the box asks about.
    const bool confirmed = ShowQuestion(this, Text(key)) == IDYES;
    // A time-out while the box was open has bumped the generation or finished the attempt; the
    // answer then does nothing.
    if (confirmed && generation == FItemGeneration && !FExamFinishedFlag) {
        if (caseStudy)
            FinishQuestionSet();
        else
            EndExam();
    }
    // FormCloseQuery sets the flag before triggering End, so an attempt ended by closing the
    // window records NotFinish; the flag is cleared once End has run.
    FNotFinish = false;
}

bool TExamForm::FormCloseQuery()
{
    if (FExamFinishedFlag)
        return true;
    FNotFinish = true;
    acEnd->trigger();
    return false;
}

void TExamForm::TimerLocalTimer()
{
    // NextTimerTick advances the count and tells when the limit is reached.
    const TTimerTick tick = NextTimerTick(FElapsedTimeSec, FTimeLimitSec);
    if (!tick.Expired) {
        FElapsedTimeSec = tick.ElapsedSec;
        ShowTimeRemaining(tick.RemainingSec);
        return;
    }
    StopTimer();
    if (FQorFileType == qftStandard) {
        ShowInformation(this, Text("EXAM_TIME_EXPIRED_MESSAGE"));
        // A time-out marks the attempt unfinished in the record, as closing the window does.
        FNotFinish = true;
        EndExam();
    } else {
        ShowInformation(
            this, Text(IsTestletActive() ? "TESTLET_TIME_EXPIRED_MESSAGE" : "QUESTION_SET_TIME_EXPIRED_MESSAGE"));
        FNotFinish = true;
        FinishQuestionSet();
    }
}

void TExamForm::EndExam()
{
    StopTimer();
    FFrameCollection->CloseModalWindows();
    FSnapshotReviewFlag = false;
    FinishExam();
}

void TExamForm::FinishQuestionSet()
{
    // Does nothing after the finish.
    if (FExamFinishedFlag)
        return;
    StopTimer();
    FFrameCollection->CloseModalWindows();
    FSnapshotReviewFlag = false;
    // The set's elapsed time adds to the case-study total before the next set restarts the count.
    FCaseStudyTotalElapsedTimeSec += FElapsedTimeSec;
    // Without a later set that has items, this set's end ends the exam.
    const int next = FirstSetWithItems(FQuestionsetIndex + 1);
    if (next < 0) {
        FinishExam();
        return;
    }
    if (FViewState == vsQuestion || FViewState == vsCaseStudyQuestion)
        SaveCurrentItemState();
    // The unfinished flag belongs to the ended set only; the next set starts without it.
    FNotFinish = false;
    BumpItemGeneration();
    SetViewState(vsEmply);
    SelectQuestionSet(next);
    ShowFirstItem();
}

std::vector<const TQuestionTableItemCollection*> TExamForm::ScoredTables() const
{
    // A standard exam scores its one table; a case study scores every set's.
    if (FQorFileType == qftStandard)
        return { FQuestionTable.get() };
    std::vector<const TQuestionTableItemCollection*> tables;
    for (const auto& table : FCaseStudyQuestionTable)
        tables.push_back(table.get());
    return tables;
}

int TExamForm::CalculateCandidateScore() const
{
    return CandidateScore(ScoredTables());
}

std::unique_ptr<TQorHistoryItem> TExamForm::CreateHistoryItem() const
{
    auto record = std::make_unique<TQorHistoryItem>();
    record->SetExamName(FQorFileProperties->ExamTitle());
    record->SetExamNumber(FQorFileProperties->ExamNumber());
    record->SetPassingScore(FQorFileProperties->PassingScore());
    record->SetExamDate(FExamEndTime);
    record->SetExamTime(FExamEndTime);
    record->SetCandidateName(FCandidate ? FCandidate->Name() : QString());
    record->SetCandidateScore(CalculateCandidateScore());
    record->SetElapsedSec(FElapsedTimeSec);
    // Passed when the score reaches the passing score: 700 against a passing 700 passes.
    record->SetGrade(record->CandidateScore() >= record->PassingScore());
    record->SetComputerName(ComputerName());
    // Section rows are added only for a standard exam.
    if (FQorFileType == qftStandard)
        AddSectionRows(*record, *FExamListItem, *FQuestionTable);
    return record;
}

QString TExamForm::CandidateGroupName() const
{
    // Any missing container, candidate or group gives '', and the report keeps its group name.
    if (!FCandidateContainer)
        return {};
    const TCandidate* candidate = FCandidateContainer->GetCandidate(FCandidateGUID);
    if (!candidate || !FCGRelationsContainerLink)
        return {};
    const TGUID group = FCGRelationsContainerLink->GetGroupGUIDByCandidateGUID(candidate->GUID());
    if (!FGroupsContainerLink)
        return {};
    const TGroup* found = FGroupsContainerLink->GetGroup(group);
    return found ? found->Name() : QString();
}

void TExamForm::FinishExam()
{
    if (FExamFinishedFlag)
        return;
    // Whatever goes wrong below, the results still go out; the first
    // failure is shown once the event has fired.
    std::exception_ptr failure;
    // Each step runs in turn; only the first exception is kept, and every later step still runs.
    const auto attempt = [&failure](const std::function<void()>& step) {
        try {
            step();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    // On the description page no item has been shown, so there is nothing to save.
    if (FViewState != vsDescription)
        attempt([this] { SaveCurrentItemState(); });
    FExamEndTime = FClock();
    // Set early, so every later step and anything it leads to sees the attempt as finished.
    FExamFinishedFlag = true;
    BumpItemGeneration();
    StopTimer();
    // Elapsed time from the monotonic tick, never negative.
    const int64_t elapsedMs = std::max<int64_t>(FMonotonicClock() - FExamStartTick, 0);
    const int32_t settings = FExamListItem->ExamSettings();
    const bool scoreReport = SettingsBit(settings, esScoreReport);

    BeginParentPanelUpdate();
    if (SettingsBit(settings, esTimer)) {
        TimerStaticText->setText(Text("ELAPSED_TIME_CAPTION") + u' ' + FormatDuration(FElapsedTimeSec, true));
        TimerStaticText->adjustSize();
        TimerStaticText->move(centralWidget()->width() - TimerStaticText->width() - 15, TimerStaticText->y());
        TimerStaticText->show();
    } else {
        TimerStaticText->hide();
    }
    std::unique_ptr<TQorHistoryItem> record;
    attempt([this, &record] { record = CreateHistoryItem(); });
    // When the record could not be built, a bare one with the exam's identity and end stamp stands
    // in.
    if (!record) {
        record = std::make_unique<TQorHistoryItem>();
        record->SetExamName(FQorFileProperties->ExamTitle());
        record->SetExamNumber(FQorFileProperties->ExamNumber());
        record->SetPassingScore(FQorFileProperties->PassingScore());
        record->SetExamDate(FExamEndTime);
        record->SetExamTime(FExamEndTime);
    }
    record->SetNotFinish(FNotFinish);
    // Seconds from milliseconds, capped at INT32_MAX: 125400 ms gives 125; this replaces the timer
    // count CreateHistoryItem stored.
    record->SetElapsedSec(int32_t(std::min<int64_t>(elapsedMs / 1000, INT32_MAX)));
    if (FRequestStreamLink) {
        FRequestStreamLink->Clear();
        TResultMessage message;
        message.ExamGUID = FCurrentExamGUID;
        message.HistoryItem = record.get();
        message.Entry = FExamListItem.get();
        message.QuestionLists = FExamQuestionLists.get();
        message.CaseStudy = FQorFileType == qftCaseStudy;
        message.Tables = ScoredTables();
        message.CandidateGUID = FCandidateGUID;
        attempt([this, &message] { WriteResultMessage(message, *FRequestStreamLink); });
    }
    // The result goes out before the report is built: building it may fail,
    // and the web engine may even end the process.
    FResultsSent = true;
    if (FOnEndExam)
        attempt([this] { FOnEndExam(this); });
    // Modes 0 and 1 choose percent or score; any other value leaves the frame's mode.
    if (FScoreMode == 0)
        FScoreReportFrame->SetScoreMode(srmPercent);
    else if (FScoreMode == 1)
        FScoreReportFrame->SetScoreMode(srmScore);
    if (scoreReport) {
        attempt([this, &record] {
            FScoreReportFrame->SetCustomScoreReportLink(FCustomScoreReportLink);
            FScoreReportFrame->LoadScoreInfo(*record);
            const QString group = CandidateGroupName();
            if (!group.isEmpty())
                FScoreReportFrame->SetGroupName(group);
            FScoreReportFrame->CreateScoreReport(false);
        });
    }
    record.reset();
    // The report view follows once the report is built; without a report the results-sent page
    // takes its place below.
    if (scoreReport)
        SetViewState(vsScoreReport);
    EndParentPanelUpdate();

    FFrameCollection->CloseCalculator();
    FFrameCollection->Clear();
    UpdateFrameButtons();
    if (!scoreReport)
        ShowResultsSentPage();
    // The first failure is raised only after the result is out and the page shown.
    if (failure)
        std::rethrow_exception(failure);
}

void TExamForm::ShowResultsSentPage()
{
    // Created on first use, with the score report's styles.
    if (!FResultsSentPage) {
        FResultsSentPage = new TRichView(ParentPanel);
        FResultsSentPage->setObjectName(QStringLiteral("ResultsSentPage"));
        FResultsSentPage->setFocusPolicy(Qt::NoFocus);
        FResultsSentPage->SetStyle(&FScoreReportFrame->ScoreReportStyle());
    }
    TRVDocument& document = FResultsSentPage->Document();
    FResultsSentPage->Clear();
    constexpr int kHeader = 1;
    constexpr int kExamName = 2;
    constexpr int kCentered = 1;
    // Three empty header lines put the message down the page, then the result line, an empty line
    // and the second line, all centred.
    for (int line = 0; line < 3; ++line)
        document.AddNL({}, kHeader, kCentered);
    // The line depends on FResultsSent, which FinishExam sets before calling here.
    document.AddNL(Text(FResultsSent ? "RESULTS_SAVED_ON_SERVER" : "CLIENT_SAVED_EXAM_ERROR"), kExamName, kCentered);
    document.AddNL({}, kHeader, kCentered);
    document.AddNL(Text("RESULTS_SAVED_LINE2"), kExamName, kCentered);
    FResultsSentPage->Format();
    EndButton->setText(Text("EXIT_BUTTON_CAPTION"));
    SetViewState(vsScoreReport);
    FFrameCollection->SetAnswerIsVisible(true);
    FFrameCollection->SetShowAnswerButtonIsVisible(true);
    PrintReportButton->hide();
    CommentStaticText->hide();
    FResultsSentPage->setGeometry(ParentPanel->rect());
    FResultsSentPage->raise();
}

void TExamForm::PrintWithDialog(
    const std::function<void(std::unique_ptr<QPrinter>&, const TPrintProgress&)>& APrint)
{
    // A request while a print is running is ignored.
    if (FPrinting)
        return;
    FPrinting = true;
    // The flag clears on every way out, early returns and exceptions included.
    const auto done = qScopeGuard([this] { FPrinting = false; });
    try {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!RunPrintDialog(*printer, this))
            return;
        TPrintProgressDialog progress(this);
        // The printer is passed by reference so that the callback may take it over, as the browser
        // print does.
        APrint(printer, [&progress](int printed, int pages) { return progress.Advance(printed, pages); });
    } catch (const EPrintFolderUnsafe& error) {
        qCWarning(lcQorPrinting).noquote() << "printing refused:" << error.Message();
        ShowError(this, Format(Text("PRINT_FOLDER_UNSAFE"), { error.Folder }));
    } catch (const Exception& error) {
        qCWarning(lcQorPrinting).noquote() << "printing failed:" << error.Message();
        ShowError(this, Text("PRINTER_NOT_FOUND"));
    } catch (const std::exception& error) {
        qCWarning(lcQorPrinting) << "printing failed:" << error.what();
        ShowError(this, Text("PRINTER_NOT_FOUND"));
    }
}

void TExamForm::acPrintItemExecute()
{
    if (!NavigationEnabling(NavigationInput()).PrintItem
        || SettingsBit(FExamListItem->ExamSettings(), esPrintingDisabled))
        return;
    // The generation when the dialog opens; the item prints only if it is still the shown one.
    const int generation = FItemGeneration;
    PrintWithDialog([this, generation](std::unique_ptr<QPrinter>& printer, const TPrintProgress& progress) {
        // The dialog is modal: print only the item it was opened for.
        if (generation == FItemGeneration)
            PrintItem(FCurrentQuestionIndex, *printer, progress);
    });
}

TPrintOutcome TExamForm::PrintItem(int AIndex, QPrinter& APrinter, const TPrintProgress& AProgress)
{
    TQuestion* question = QuestionOfItem(AIndex);
    // Page items have no question to print.
    if (!question)
        throw ERangeError();
    const TQuestionTableItem& item = FCurrentQuestionCollection->QuestionTableItem(AIndex);
    TRichView view;
    view.hide();
    view.SetStyle(&FStyleMain);
    GetPrintPreview(*question, view, kItemPrintOptions, AIndex + 1, item.IsCorrect(), item.State(),
        GetSectionName(item.SectionID()), TPrintLoan { FSubTreeControlLink, FOrderBitmapsLink });
    return PrintRichDocument(view.Document(), FStyleMain, APrinter,
        ItemPrintTitle(FQorFileProperties->ExamNumber(), FQorFileProperties->ExamTitle()), AProgress);
}

void TExamForm::acPrintReportExecute()
{
    if (FViewState != vsScoreReport || SettingsBit(FExamListItem->ExamSettings(), esPrintingDisabled))
        return;
    // An enabled custom report shown in a browser prints through the browser; any other report
    // prints from its rich view.
    if (FCustomScoreReportLink && FCustomScoreReportLink->Enabled() && FScoreReportFrame->CurrentWebBrowser()) {
        QPointer<TScoreReportBrowser> browser = FScoreReportFrame->CurrentWebBrowser();
        PrintWithDialog([this, browser](std::unique_ptr<QPrinter>& printer, const TPrintProgress&) {
            // The browser may be gone by the time the dialog closes; then nothing prints.
            if (!browser)
                return;
            printer->setDocName(ScoreReportPrintTitle(FQorFileProperties->ExamNumber()));
            // Printing ends later; the callback reports a failure only while the window still
            // exists.
            browser->Print(std::move(printer), [form = QPointer<TExamForm>(this)](bool ok) {
                if (ok || !form)
                    return;
                qCWarning(lcQorPrinting) << "the web view could not print the report";
                ShowError(form, Text("PRINTER_NOT_FOUND"));
            });
        });
        return;
    }
    PrintWithDialog([this](std::unique_ptr<QPrinter>& printer, const TPrintProgress& progress) {
        PrintRichDocument(FScoreReportFrame->ScoreReportRichView()->Document(), FScoreReportFrame->ScoreReportStyle(),
            *printer, ScoreReportPrintTitle(FQorFileProperties->ExamNumber()), progress);
    });
}

void TExamForm::SaveStyleFontSizes()
{
    FSaveStylesFontSize.clear();
    for (const TFontInfo& style : FStyleMain.TextStyles)
        FSaveStylesFontSize.push_back(style.Size);
}

void TExamForm::FontSizeTrackBarChange()
{
    const int position = FontSizeTrackBar->value();
    // Nothing changes when the slider stands at the position already applied.
    if (position == FLastFontSizePosition)
        return;
    const size_t count = std::min(FSaveStylesFontSize.size(), FStyleMain.TextStyles.size());
    // Sizes are scaled from the saved base, not the current size, so repeated moves never
    // compound.
    for (size_t i = 0; i < count; ++i)
        FStyleMain.TextStyles[i].Size = ScaledFontSize(FSaveStylesFontSize[i], position);
    FLastFontSizePosition = position;
    PlaceFontSizeControls();
    // Case-study pages hold formatted text of their own and are reformatted whatever the view
    // state.
    if (FQorFileType == qftCaseStudy) {
        if (FRVCaseStudyOverview)
            FRVCaseStudyOverview->Format();
        if (FCaseStudyFrame)
            FCaseStudyFrame->ReformatPages();
    }
    switch (FViewState) {
    case vsDescription:
        FRVDescription->Format();
        break;
    case vsScoreReport:
        FScoreReportFrame->ScoreReportRichView()->Format();
        break;
    default:
        ReshowCurrentItem();
        break;
    }
}

void TExamForm::ReshowCurrentItem()
{
    if (!FCurrentQuestionCollection || FCurrentQuestionIndex < 0)
        return;
    // In a snapshot review the current position is taken from the snapshot entry shown.
    if (FSnapshotReviewFlag && FSnapshotItemIndex >= 0 && size_t(FSnapshotItemIndex) < FSnapshotItems.size())
        FCurrentQuestionIndex = FSnapshotItems[size_t(FSnapshotItemIndex)];
    // The item is reloaded in place, keeping its answer, and the view state reapplied with panel
    // updates held off.
    const TQuestionTableItem& item = PresentCurrentItem([this] { ReloadQuestionToFrame(false); });
    RunRedrawLocked([this, &item] { SetViewState(item.ViewState()); });
}

void TExamForm::RestoreStyleFontSizes()
{
    // The percent text is refreshed too; styles beyond the saved count keep their sizes.
    ScalePercentStaticText->setText(ScalePercentText(FontSizeTrackBar->value()));
    const size_t count = std::min(FSaveStylesFontSize.size(), FStyleMain.TextStyles.size());
    for (size_t i = 0; i < count; ++i)
        FStyleMain.TextStyles[i].Size = FSaveStylesFontSize[i];
}
