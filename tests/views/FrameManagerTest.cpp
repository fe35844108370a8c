/*
 * Checks TManagerFrameCollection, which puts one view frame per question family on a panel of a
 * form and hands out the frame for each question type. It switches the visible frame and passes
 * shared settings to every frame: style, calculator, splitter height, answer visibility and button
 * visibility. TTestManager appends two splitter frames after the manager's own, so the tests can
 * see the splitter height reach frames added later. MakeManager sets the style before
 * InitializeFrames and names frames for TShowHideLog. Other tests check that only the shown frame
 * keeps decoded pictures, and that one calculator process serves every item and ends with the
 * manager.
 */
#include "ViewFrameFixtures.h"

#include "foundation/QorExceptions.h"
#include "platform/layers/ScrollView32.h"
#include "tests/support/ExamDataBuilder.h"
#include "tests/support/RVFFixtures.h"
#include "views/MultipleChoiceViewFrameUnit.h"
#include "views/QorManagerFrameCollection.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// The manager with two splitter frames after its own, as the views with a
// splitter will add theirs.
class TTestManager : public TManagerFrameCollection
{
public:
    using TManagerFrameCollection::TManagerFrameCollection;

    void InitializeFrames() override
    {
        TManagerFrameCollection::InitializeFrames();
        // Added after the manager's own frames, so First and Second sit at indexes 7 and 8 of
        // Frames().
        First = AddFrame(CreateViewFrame<TTestSplitterFrame>(ParentControl()));
        Second = AddFrame(CreateViewFrame<TTestSplitterFrame>(ParentControl()));
    }

    TTestSplitterFrame* First = nullptr;
    TTestSplitterFrame* Second = nullptr;
};

// Records the frames' show and hide events in the order they come.
class TShowHideLog : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            Events << watched->objectName() + (event->type() == QEvent::Show ? u'+' : u'-');
        // Returning false lets the event still reach the frame; the filter only watches.
        return false;
    }

    QStringList Events;
};

std::unique_ptr<TQuestion> ChoiceQuestion()
{
    return TQuestionBuilder(qtMultipleChoiceSingle)
        .Text(Doc(QStringLiteral("Which?")), Doc(QStringLiteral("That one.")))
        .Choices({ Doc(QStringLiteral("this")), Doc(QStringLiteral("that")) }, QStringLiteral("B"))
        .Build();
}

class FrameManager : public testing::Test
{
protected:
    FrameManager()
    {
        // The panel starts 40 below the form's top, so a frame geometry equal to the panel's rect
        // shows the frames are placed in panel coordinates.
        FPanel = new QWidget(&FForm);
        FForm.resize(800, 600);
        FPanel->setGeometry(0, 40, 800, 560);
        FForm.show();
    }

    std::unique_ptr<TTestManager> MakeManager(std::unique_ptr<TDesktopCalculator> calculator = StandInCalculator())
    {
        auto manager = std::make_unique<TTestManager>(FPanel, std::move(calculator));
        manager->SetStyle(&FSheet);
        manager->InitializeFrames();
        manager->MultipleChoiceViewFrame()->setObjectName(QStringLiteral("choice"));
        manager->First->setObjectName(QStringLiteral("first"));
        manager->Second->setObjectName(QStringLiteral("second"));
        return manager;
    }

    TClientStoreFixture FStore;
    TRVStyle FSheet = ExamStyleSheet();
    QWidget FForm;
    QWidget* FPanel = nullptr;
};

TEST_F(FrameManager, FrameForEveryQuestionTypeCode)
{
    const auto manager = MakeManager();
    const std::map<int, TViewFrame*> served = {
        { qtMultipleChoiceSingle, manager->MultipleChoiceViewFrame() },
        { qtMultipleChoiceMultiple, manager->MultipleChoiceViewFrame() },
        { qtSelectAndPlace, manager->SelectAndPlaceViewFrame() },
        { qtPointAndShoot, manager->PointAndShootViewFrame() },
        { qtFillInTheBlank, manager->FillInTheBlankViewFrame() },
        { qtHotArea, manager->HotAreaViewFrame() },
        { qtDropAndConnect, manager->DropAndConnectViewFrame() },
        { qtCreateTree, manager->CreateATreeViewFrame() },
        { qtBuildListAndReorder, manager->CreateATreeViewFrame() },
    };
    // Every code from 0 to 255 is tried. The nine served codes map to seven frames, since both
    // multiple-choice codes share one frame and tree building shares one with list reordering. Any
    // other code throws EQorUnknownQuestionType.
    for (int code = 0; code <= 255; ++code) {
        const auto type = TQuestionType(code);
        if (const auto view = served.find(code); view != served.end()) {
            EXPECT_EQ(manager->GetFrameObjectByQuestionType(type), view->second) << code;
            continue;
        }
        try {
            manager->GetFrameObjectByQuestionType(type);
            ADD_FAILURE() << code;
        } catch (const EQorUnknownQuestionType& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Unknown question type.")) << code;
        }
    }
}

TEST_F(FrameManager, ParentControlMustSitOnAForm)
{
    QWidget alone;
    // Neither a null parent nor a parentless widget will do; both throw EInvalidCast.
    EXPECT_THROW(TManagerFrameCollection { nullptr }, EInvalidCast);
    EXPECT_THROW(TManagerFrameCollection { &alone }, EInvalidCast);
    const TManagerFrameCollection manager(FPanel);
    EXPECT_EQ(manager.ParentControl(), FPanel);
    EXPECT_EQ(manager.ParentForm(), &FForm);
    EXPECT_EQ(manager.VisibleFrame(), nullptr);
    // A fresh manager shows no frame, keeps a splitter height of 100 and hides the answer.
    EXPECT_EQ(manager.SplitterHeight(), 100);
    EXPECT_FALSE(manager.AnswerIsVisible());
}

TEST_F(FrameManager, FramesFillTheHiddenPanelWithTheExamsSheet)
{
    const auto manager = MakeManager();
    ASSERT_EQ(manager->Frames().size(), 9u);
    TViewFrame* frame = manager->Frames().front();
    EXPECT_EQ(frame, manager->MultipleChoiceViewFrame());
    EXPECT_EQ(manager->Frames()[1], manager->FillInTheBlankViewFrame());
    EXPECT_EQ(manager->Frames()[2], manager->SelectAndPlaceViewFrame());
    EXPECT_EQ(manager->Frames()[3], manager->PointAndShootViewFrame());
    EXPECT_EQ(manager->Frames()[4], manager->HotAreaViewFrame());
    EXPECT_EQ(manager->Frames()[5], manager->DropAndConnectViewFrame());
    EXPECT_EQ(manager->Frames()[6], manager->CreateATreeViewFrame());
    for (TViewFrame* each : manager->Frames()) {
        EXPECT_EQ(each->parentWidget(), FPanel);
        // The form is shown, yet no frame is visible to the panel, so frames are created hidden.
        EXPECT_FALSE(each->isVisibleTo(FPanel));
        EXPECT_EQ(each->Style(), &FSheet);
        EXPECT_EQ(each->Calculator(), manager->Calculator());
        EXPECT_EQ(each->geometry(), FPanel->rect());
    }
    // Frames keep following the panel's size after creation, not only when they are made.
    FPanel->resize(640, 300);
    EXPECT_EQ(frame->geometry(), QRect(0, 0, 640, 300));
}

TEST_F(FrameManager, NewFrameShowsBeforeTheOldOneHides)
{
    const auto manager = MakeManager();
    TShowHideLog log;
    for (TViewFrame* frame : manager->Frames())
        frame->installEventFilter(&log);

    manager->SetVisibleFrame(manager->MultipleChoiceViewFrame());
    EXPECT_EQ(log.Events, QStringList { "choice+" });
    // Showing the frame that is already shown sends no events. A switch shows the new frame before
    // hiding the old one, so the panel always has a visible frame, and nullptr hides the current
    // one.
    manager->SetVisibleFrame(manager->MultipleChoiceViewFrame());
    EXPECT_EQ(log.Events, QStringList { "choice+" });
    manager->SetVisibleFrame(manager->First);
    EXPECT_EQ(log.Events, (QStringList { "choice+", "first+", "choice-" }));
    EXPECT_EQ(manager->VisibleFrame(), manager->First);
    manager->SetVisibleFrame(nullptr);
    EXPECT_EQ(log.Events, (QStringList { "choice+", "first+", "choice-", "first-" }));
    EXPECT_EQ(manager->VisibleFrame(), nullptr);
}

// The pictures a document holds, those in table cells included.
std::vector<QImage> DocumentPictures(const TRVDocument& document)
{
    std::vector<QImage> pictures;
    for (const TRVItem& item : document.Items) {
        if (item.Type == TRVItemType::Picture && !item.Picture.Image.isNull())
            pictures.push_back(item.Picture.Image);
        if (item.Table)
            for (const TRVTableCell& cell : item.Table->Cells)
                for (const QImage& picture : DocumentPictures(cell.Document))
                    pictures.push_back(picture);
    }
    return pictures;
}

// The decoded pictures a picture view holds: its view's or window's, its
// places' and its review box's.
std::vector<QImage> HeldPictures(TViewFrame& frame)
{
    std::vector<QImage> held = DocumentPictures(frame.GetRichView()->Document());
    if (auto* hotArea = qobject_cast<THotAreaViewFrame*>(&frame)) {
        held.push_back(hotArea->ScrollView->Bitmap());
    } else if (auto* placing = qobject_cast<TPlacingViewFrame*>(&frame)) {
        const TSelectAndPlaceForm& form = *placing->SelectAndPlaceForm();
        held.push_back(form.ScrollView->Bitmap());
        for (int i = 0; i < form.PlaceCount(); ++i)
            held.push_back(form.GetObjectPlace(i)->ImageLayer->Bitmap());
    }
    // Null images are dropped, so an empty result means the frame keeps nothing decoded.
    std::erase_if(held, [](const QImage& picture) { return picture.isNull(); });
    return held;
}

// Only the shown view holds a picture: a view hidden when the next item
// shows lets go of its picture, and decodes it again when it shows again,
// with the response as it was.
TEST_F(FrameManager, HiddenPictureViewsHoldNoPicture)
{
    const QByteArray picture = PictureBytes(TPictureFormat::Gif, { 200, 120 });
    const std::unique_ptr<TQuestion> placing = TQuestionBuilder(qtSelectAndPlace)
                                                   .Text(Doc(QStringLiteral("Place it.")))
                                                   .Picture(1, picture)
                                                   .Object(0, { 10, 10, 40, 40 })
                                                   .Place(0, { 10, 60, 40, 90 }, 0)
                                                   .Build();
    const std::unique_ptr<TQuestion> shooting = TQuestionBuilder(qtPointAndShoot)
                                                    .Text(Doc(QStringLiteral("Aim.")))
                                                    .Picture(1, picture)
                                                    .AnswerRect({ 50, 40, 100, 80 })
                                                    .Build();
    const std::unique_ptr<TQuestion> hotArea = TQuestionBuilder(qtHotArea)
                                                   .Text(Doc(QStringLiteral("Mark it.")))
                                                   .Picture(1, picture)
                                                   .HotArea({ 10, 10, 40, 40 }, true)
                                                   .Build();
    // Runs once with the last LoadObject flag clear and once with it set; with it set, the placing
    // frame holds one more picture for its review box.
    for (const bool review : { false, true }) {
        SCOPED_TRACE(review ? "in the review" : "during the exam");
        const auto manager = MakeManager();
        const std::pair<TViewFrame*, TQuestion*> items[] = {
            { manager->SelectAndPlaceViewFrame(), placing.get() },
            { manager->PointAndShootViewFrame(), shooting.get() },
            { manager->HotAreaViewFrame(), hotArea.get() },
        };
        // As the exam window shows an item.
        const auto show = [&](TViewFrame& frame, TQuestion& question) {
            frame.hide();
            frame.LoadObject(&question, QStringLiteral("1"), QString(), nullptr, true, review);
            frame.show();
            // Switching through the manager is where the frame shown before must let go of its
            // pictures.
            manager->SetVisibleFrame(&frame);
        };
        for (const auto& [frame, question] : items) {
            show(*frame, *question);
            for (const auto& [other, unused] : items) {
                SCOPED_TRACE(other->objectName().toStdString());
                if (other == frame)
                    EXPECT_FALSE(HeldPictures(*other).empty());
                else
                    EXPECT_TRUE(HeldPictures(*other).empty());
            }
        }

        // Shown again without loading, as a case study's question is, the
        // placing window holds its picture again, shared by its places and
        // the review box, and the response it had.
        TPlacingViewFrame& placingFrame = *manager->SelectAndPlaceViewFrame();
        TSelectAndPlaceForm& form = *placingFrame.SelectAndPlaceForm();
        // SetVisibleFrame alone, without LoadObject, must decode the picture again.
        manager->SetVisibleFrame(&placingFrame);
        ASSERT_EQ(form.ScrollView->Bitmap().size(), QSize(200, 120));
        const std::vector<QImage> held = HeldPictures(placingFrame);
        EXPECT_EQ(held.size(), review ? 4u : 3u);
        for (const QImage& one : held)
            EXPECT_EQ(one.constBits(), form.ScrollView->Bitmap().constBits());
        // The builder's (10, 10, 40, 40) becomes a 30 x 30 part at (10, 10), as it was before the
        // frame was hidden.
        EXPECT_EQ(form.GetObjectPlace(0)->ImageLayer->BitmapPart(), QRect(10, 10, 30, 30));
        // The hot-area frame was loaded earlier but is not shown, so it stays empty.
        EXPECT_TRUE(HeldPictures(*manager->HotAreaViewFrame()).empty());
    }
}

TEST_F(FrameManager, DraggedSplitterSetsEverySplitterFrameToAtLeast30)
{
    const auto manager = MakeManager();
    manager->SetVisibleFrame(manager->First);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FForm));
    QSplitterHandle* handle = manager->First->HorizontalSplitter->handle(1);
    const QPoint grip = handle->rect().center();
    // Dragging the handle up by the height less 12 asks for 12, which is raised to the minimum of
    // 30. The new height reaches the manager and every splitter frame, hidden ones included.
    const QPoint to = grip - QPoint(0, manager->First->SplitterHeight() - 12);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, to);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    EXPECT_EQ(manager->SplitterHeight(), 30);
    EXPECT_EQ(manager->HotAreaViewFrame()->SplitterHeight(), 30);
    EXPECT_EQ(manager->DropAndConnectViewFrame()->SplitterHeight(), 30);
    EXPECT_EQ(manager->First->SplitterHeight(), 30);
    EXPECT_EQ(manager->Second->SplitterHeight(), 30);

    // Setting the height on the manager spreads it the same way, and the frame shown afterwards
    // lays its rich view out at that height.
    manager->SetSplitterHeight(220);
    EXPECT_EQ(manager->SplitterHeight(), 220);
    EXPECT_EQ(manager->HotAreaViewFrame()->SplitterHeight(), 220);
    EXPECT_EQ(manager->DropAndConnectViewFrame()->SplitterHeight(), 220);
    EXPECT_EQ(manager->First->SplitterHeight(), 220);
    EXPECT_EQ(manager->Second->SplitterHeight(), 220);
    manager->SetVisibleFrame(manager->Second);
    EXPECT_EQ(manager->Second->RichView->height(), 220);
}

TEST_F(FrameManager, ButtonSettingsActFromTheNextLoad)
{
    const auto manager = MakeManager();
    TMultipleChoiceViewFrame* frame = manager->MultipleChoiceViewFrame();
    const std::unique_ptr<TQuestion> question = ChoiceQuestion();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
    // These settings leave the loaded item as it is and act from the next LoadObject; the
    // calculator button is gone only once RunQueuedCalls has run.
    manager->SetShowAnswerButtonIsVisible(false);
    manager->SetCalcButtonIsVisible(false);
    EXPECT_NE(frame->ShowAnswerButton(), nullptr);
    EXPECT_NE(frame->findChild<QPushButton*>(QStringLiteral("CalculatorButton")), nullptr);
    frame->LoadObject(question.get(), QStringLiteral("2"), QString(), nullptr, false, false);
    EXPECT_EQ(frame->ShowAnswerButton(), nullptr);
    RunQueuedCalls();
    EXPECT_EQ(frame->findChild<QPushButton*>(QStringLiteral("CalculatorButton")), nullptr);
}

TEST_F(FrameManager, AnswerVisibilityAndClearReachEveryFrame)
{
    const auto manager = MakeManager();
    TMultipleChoiceViewFrame* frame = manager->MultipleChoiceViewFrame();
    const std::unique_ptr<TQuestion> question = ChoiceQuestion();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
    const int hidden = frame->GetRichView()->ItemCount();
    manager->SetAnswerIsVisible(true);
    EXPECT_TRUE(manager->AnswerIsVisible());
    for (TViewFrame* each : manager->Frames())
        EXPECT_TRUE(each->AnswerIsVisible());
    // Showing the answer adds three items to the loaded document; Clear then unloads the question
    // and empties the view.
    EXPECT_EQ(frame->GetRichView()->ItemCount(), hidden + 3);
    manager->Clear();
    EXPECT_FALSE(frame->QuestionIsLoaded());
    EXPECT_EQ(frame->GetRichView()->ItemCount(), 0);
}

TEST_F(FrameManager, CalculatorRunsOnceAcrossItemsAndEndsWithTheAttempt)
{
    QTemporaryDir dir;
    const QString started = dir.filePath(QStringLiteral("started"));
    // The shell appends one line per launch to this file, so its line count is the number of
    // processes started.
    const auto startedPids = [&] {
        QFile file(started);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    };
    const auto calculator = [&] {
        // exec replaces the shell with sleep, so the pid written is the process the calculator
        // must end, and its /proc entry tells whether it still runs.
        return std::make_unique<TDesktopCalculator>(QStringLiteral("/bin/sh"),
            QStringList { QStringLiteral("-c"), QStringLiteral("echo $$ >> '%1'; exec sleep 600").arg(started) });
    };

    auto manager = MakeManager(calculator());
    TMultipleChoiceViewFrame* frame = manager->MultipleChoiceViewFrame();
    const std::unique_ptr<TQuestion> question = ChoiceQuestion();
    frame->LoadObject(question.get(), QStringLiteral("1"), QString(), nullptr, false, false);
    manager->SetVisibleFrame(frame);
    auto* button = frame->findChild<QPushButton*>(QStringLiteral("CalculatorButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Calculator"));
    // Two clicks start a single process.
    button->click();
    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !startedPids().isEmpty(); }));

    // The next item: the frame shown so far closes its calculator, which stays.
    frame->CloseCalculator();
    // The frame closing its calculator and loading the next item leaves the process running, and a
    // later click reuses it rather than starting another.
    frame->LoadObject(question.get(), QStringLiteral("2"), QString(), nullptr, false, false);
    RunQueuedCalls();
    EXPECT_TRUE(manager->Calculator()->IsRunning());
    frame->findChild<QPushButton*>(QStringLiteral("CalculatorButton"))->click();
    EXPECT_EQ(startedPids().size(), 1);

    const QString proc = QStringLiteral("/proc/") + startedPids().front();
    EXPECT_TRUE(QFileInfo::exists(proc));
    // The manager's CloseCalculator ends the process; a second call, with nothing running, must do
    // nothing.
    manager->CloseCalculator();
    EXPECT_FALSE(manager->Calculator()->IsRunning());
    EXPECT_FALSE(QFileInfo::exists(proc));
    manager->CloseCalculator();

    // Closing the exam window ends it as well.
    frame->findChild<QPushButton*>(QStringLiteral("CalculatorButton"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return startedPids().size() == 2; }));
    const QString second = QStringLiteral("/proc/") + startedPids().back();
    // Destroying the manager ends a calculator that is running.
    manager.reset();
    EXPECT_FALSE(QFileInfo::exists(second));
    // The frames outlive the manager and forget the calculator.
    EXPECT_EQ(frame->Calculator(), nullptr);
}

} // namespace
