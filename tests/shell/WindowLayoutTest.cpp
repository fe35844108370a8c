/*
 * Checks the layout of every client window in every built-in language. The test sets the fixture
 * store's current language, then runs each row of kWindowRows through a fresh TWindowRun. A row
 * builds one or more windows, drives them through their states, and passes each shown window to
 * one shared TLayoutInspector. The inspector walks the window's shown descendants and checks four
 * things: captions of buttons, labels, check boxes, group boxes and tabs fit; controls lie inside
 * the window; no two leaf controls overlap; and no sibling covers a label's text. Every failure is
 * a non-fatal gtest failure naming the window, the language, the object and its text.
 */
#include "examwindow/ExamFormUnit.h"
#include "foundation/CustomLanguageFormUnit.h"
#include "foundation/LocalizationUtils.h"
#include "foundation/QorComponents.h"
#include "foundation/QorListView.h"
#include "foundation/QorRoutine.h"
#include "foundation/QorStream.h"
#include "netclient/ConnectionStatusFormUnit.h"
#include "platform/SQLiteDatabase.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFWriter.h"
#include "shell/AboutFormUnit.h"
#include "shell/AdministratorPasswordFormUnit.h"
#include "shell/CandidateSelectFormUnit.h"
#include "shell/ChangePasswordFormUnit.h"
#include "shell/ConnectionFormUnit.h"
#include "shell/MainFormUnit.h"
#include "shell/NewCandidateFormUnit.h"
#include "shell/QorClientSettings.h"
#include "tests/shell/MakeDialog.h"
#include "tests/support/ButtonCaptions.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/LaunchDataBuilder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RVFFixtures.h"
#include "tools/testserver/TestServer.h"
#include "update/CheckForUpdateFormUnit.h"
#include "foundation/TreeViewEx.h"
#include "views/DropAndConnectViewFrameUnit.h"
#include "views/MultipleChoiceViewFrameUnit.h"
#include "views/QorManagerFrameCollection.h"
#include "views/SelectAndPlaceViewFrameUnit.h"
#include "views/ViewFrameUnit.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// What one window in one language is called in a failure.
struct TShownWindow
{
    // Name of the window and its state as the row gives it; InspectAtEveryWidth appends the width
    // in pixels.
    std::string Window;
    // The language title from BuiltInLanguageTitles the window was made in.
    std::string Language;
};

// Formats a failure prefix as window [language] objectName "text". The text comes from the dynamic
// "text" property, so a widget without one shows an empty quoted string.
std::string Describe(const TShownWindow& shown, const QWidget& widget)
{
    return shown.Window + " [" + shown.Language + "] " + widget.objectName().toStdString() + " \""
        + widget.property("text").toString().toStdString() + "\"";
}

// Where a label lays out its text: inside its frame and margin.
QRect LabelTextArea(const QLabel& label)
{
    // The margin is taken off all four sides of the contents rectangle, which already excludes the
    // frame.
    const int margin = label.margin();
    return label.contentsRect().adjusted(margin, margin, -margin, -margin);
}

// The size the label's text takes when laid out in area: wrapped to its
// width when the label wraps, on its own lines otherwise.
QSize LabelTextSize(const QLabel& label, const QRect& area)
{
    // Decides rich text the way an AutoText label does: through Qt::mightBeRichText on its text.
    const bool rich = label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (rich) {
        QTextDocument document;
        // A zero document margin makes the measured size that of the text alone.
        document.setDocumentMargin(0);
        document.setDefaultFont(label.font());
        document.setHtml(label.text());
        // Without wrapping the document has no text width, so each paragraph stays on one line and
        // idealWidth is the widest of them.
        if (label.wordWrap())
            document.setTextWidth(area.width());
        // Both measures can be fractional; rounding up keeps a text that overflows by less than a
        // pixel from passing.
        return QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
    }
    // The alignment and mnemonic flags make the measure match what the label draws, so an
    // accelerator marker takes no width.
    const int flags = int(label.alignment()) | Qt::TextShowMnemonic | (label.wordWrap() ? Qt::TextWordWrap : 0);
    // 1 << 20 pixels stands for no limit: the height is never bounded, so every line counts, and
    // the width is bounded only when the label wraps.
    const QRect bounds(0, 0, label.wordWrap() ? area.width() : 1 << 20, 1 << 20);
    return label.fontMetrics().boundingRect(bounds, flags, label.text()).size();
}

// The width a push button needs for its caption and the margins the style
// draws around it: what the style sizes it from its contents, and at least
// the style's margin and frame on either side of the caption, which some
// styles count only once. The option carries no text: that leaves out the
// least width the style gives any captioned button, which is a matter of
// looks, not of the caption.
int ButtonNeededWidth(const QPushButton& button)
{
    // The option starts from the button's state. The default flags are set because a style may add
    // room around a default button.
    QStyleOptionButton option;
    option.initFrom(&button);
    if (button.isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    // The caption measured as drawn, with the accelerator marker hidden.
    QSize contents = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    if (!button.icon().isNull())
        contents.rwidth() += button.iconSize().width() + 4;
    // The style's own answer for a button holding these contents.
    const int sized = button.style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, &button).width();
    // The larger measure wins, so a style that counts its margin only once cannot let a clipped
    // caption pass.
    return std::max(sized, CaptionWidthWithMargins(button) + contents.width() - CaptionWidth(button));
}

// A check or radio box no wider than its indicator, whose caption only
// carries the accelerator and is shown by a text of its own beside it.
bool BareIndicator(const QWidget& box)
{
    // Radio buttons use the exclusive indicator metric and check boxes the plain one.
    const QStyle::PixelMetric indicator
        = qobject_cast<const QRadioButton*>(&box) ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth;
    // A box no wider than its indicator has no room for a caption; InspectCheckable skips it.
    return box.width() <= box.style()->pixelMetric(indicator, nullptr, &box);
}

// A control whose frame is drawn along its edges.
bool FramedControl(const QWidget& widget)
{
    // These are the control types InspectCover widens the text for by one pixel, so text touching
    // their frame counts as meeting them.
    return qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QComboBox*>(&widget)
        || qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QPushButton*>(&widget);
}

// Inside a scrolled view a control's place is the view's to show.
bool InsideScrolledContent(const QWidget& widget, const QWidget& window)
{
    // Walks up from the widget itself and stops below the window. The widget is scrolled content
    // if it, or any ancestor on the way, is the viewport of its parent scroll area.
    for (const QWidget* at = &widget; at && at != &window; at = at->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(at->parentWidget()))
            if (at == area->viewport())
                return true;
    // Scroll areas at or above the window are never looked at.
    return false;
}

// A shown control with no shown control inside it.
bool ShownLeaf(const QWidget& widget, const QWidget& window)
{
    // Hidden widgets and separate top-level windows are never leaves.
    if (!widget.isVisibleTo(&window) || widget.isWindow())
        return false;
    // Only shown, non-window children disqualify, so a container whose children are all hidden
    // counts as a leaf.
    for (const QObject* child : widget.children())
        if (const auto* inner = qobject_cast<const QWidget*>(child);
            inner && !inner->isWindow() && inner->isVisibleTo(&window))
            return false;
    return true;
}

// What the user operates or reads: a control that takes the focus, a
// button, a slider or bar that shows a value, a label with text or a
// picture. Bevels, borders and header pictures are the window's ground.
bool UserControl(const QWidget& widget)
{
    // A label counts only when it shows something: text, a pixmap or a movie. Empty labels are
    // ground.
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return !label->text().isEmpty() || !label->pixmap().isNull() || label->movie();
    // Any focusable widget counts, as do buttons, sliders and progress bars even when they take no
    // focus.
    return widget.focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(&widget)
        || qobject_cast<const QAbstractSlider*>(&widget) || qobject_cast<const QProgressBar*>(&widget);
}

// Where the control shows in the window: its rectangle cut to every
// ancestor's, which clip it.
QRect ShownPlace(const QWidget& widget, const QWidget& window)
{
    // Starts from the widget's full rectangle in window coordinates.
    QRect place(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    // Each ancestor below the window clips it. The window itself does not, so a part outside the
    // window still counts here; InspectPlace reports that separately.
    for (const QWidget* at = widget.parentWidget(); at && at != &window; at = at->parentWidget())
        place &= QRect(at->mapTo(&window, QPoint(0, 0)), at->size());
    // Empty when an ancestor hides the widget entirely; InspectOverlaps then skips it.
    return place;
}

// Holds no state. One instance serves every language and row, and Inspect is its only entry
// besides the static overlap check.
class TLayoutInspector
{
public:
    // Checks every caption the window shows; the window must be shown.
    void Inspect(const QWidget& window, const TShownWindow& shown)
    {
        // Lets pending layout and resize events run first, so the geometries read below are
        // current.
        QCoreApplication::processEvents();
        InspectOverlaps(window, shown);
        // Every descendant is visited, not only direct children. Each is checked under the first
        // type it matches; widgets of other types get no caption check.
        for (const QWidget* widget : window.findChildren<QWidget*>()) {
            // A child that is a window of its own is left to be inspected as its own window.
            if (!widget->isVisibleTo(&window) || widget->isWindow())
                continue;
            if (const auto* button = qobject_cast<const QPushButton*>(widget))
                InspectButton(*button, window, shown);
            else if (const auto* label = qobject_cast<const QLabel*>(widget))
                InspectLabel(*label, window, shown);
            else if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget))
                InspectCheckable(*widget, window, shown);
            else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
                InspectGroupBox(*box, window, shown);
            else if (const auto* bar = qobject_cast<const QTabBar*>(widget))
                InspectTabBar(*bar, window, shown);
        }
    }

    // No two shown controls of the window lie on each other. What a scrolled
    // view shows is the view's to arrange, and a control always lies on its
    // own ancestors, which are no leaves.
    static void InspectOverlaps(const QWidget& window, const TShownWindow& shown)
    {
        // Controls accepted so far. Each new control is compared with all of them, so each
        // overlapping pair is reported once, at the later widget in findChildren order.
        std::vector<std::pair<const QWidget*, QRect>> controls;
        for (const QWidget* widget : window.findChildren<QWidget*>()) {
            if (!ShownLeaf(*widget, window) || InsideScrolledContent(*widget, window))
                continue;
            if (!UserControl(*widget)) {
                // Setting QOR_DUMP_GROUND prints each shown leaf classed as ground, to show what
                // the check ignores.
                if (qEnvironmentVariableIsSet("QOR_DUMP_GROUND"))
                    std::printf("ground: %s %s %s\n", shown.Window.c_str(), widget->metaObject()->className(),
                        qPrintable(widget->objectName()));
                continue;
            }
            const QRect place = ShownPlace(*widget, window);
            if (place.isEmpty())
                continue;
            // QRect::intersects needs a shared pixel, so controls that only abut do not fail.
            for (const auto& [other, otherPlace] : controls)
                if (place.intersects(otherPlace))
                    ADD_FAILURE() << Describe(shown, *widget) << " at " << place.x() << "," << place.y() << " "
                                  << place.width() << "x" << place.height() << " lies on "
                                  << other->objectName().toStdString() << " (" << other->metaObject()->className()
                                  << ") at " << otherPlace.x() << "," << otherPlace.y() << " " << otherPlace.width()
                                  << "x" << otherPlace.height() << " in a window " << window.width() << " wide";
            controls.emplace_back(widget, place);
        }
    }

private:
    void InspectButton(const QPushButton& button, const QWidget& window, const TShownWindow& shown)
    {
        // Buttons without a caption, such as icon-only ones, are skipped.
        if (button.text().isEmpty())
            return;
        const int needed = ButtonNeededWidth(button);
        EXPECT_GE(button.width(), needed) << Describe(shown, button) << ": caption and margins need " << needed
                                          << " px, the button is " << button.width();
        InspectPlace(button, window, shown);
    }

    void InspectLabel(const QLabel& label, const QWidget& window, const TShownWindow& shown)
    {
        // Labels without text, such as picture labels, are skipped.
        if (label.text().isEmpty())
            return;
        const QRect area = LabelTextArea(label);
        const QSize text = LabelTextSize(label, area);
        // Width is checked for any text: a wrapped label measures its wrapped width, and an
        // unwrapped one its longest line.
        EXPECT_LE(text.width(), area.width())
            << Describe(shown, label) << ": the text is " << text.width() << " px wide, the label shows " << area.width();
        // A line may lose the bottom of its descent; lines of a longer text must all show.
        const bool oneLine = text.height() < 2 * label.fontMetrics().lineSpacing();
        const int neededHeight = oneLine ? label.fontMetrics().ascent() : text.height();
        EXPECT_LE(neededHeight, area.height()) << Describe(shown, label) << ": the text needs " << neededHeight
                                               << " px of height, the label shows " << area.height();
        InspectPlace(label, window, shown);
        // The text size is capped to the area and placed in it as the label aligns it. label.pos()
        // then moves it into parent coordinates, where InspectCover compares it with sibling
        // geometries.
        InspectCover(label, QStyle::alignedRect(label.layoutDirection(), label.alignment(), text.boundedTo(area.size()),
                                area).translated(label.pos()),
            shown);
    }

    void InspectCheckable(const QWidget& box, const QWidget& window, const TShownWindow& shown)
    {
        // Empty captions and bare indicators are skipped, the latter because another text shows
        // their caption.
        if (box.property("text").toString().isEmpty() || BareIndicator(box))
            return;
        // The size hint covers the indicator, its spacing and the caption together.
        const int needed = box.sizeHint().width();
        EXPECT_GE(box.width(), needed) << Describe(shown, box) << ": the caption needs " << needed
                                       << " px, the box is " << box.width();
        InspectPlace(box, window, shown);
    }

    void InspectGroupBox(const QGroupBox& box, const QWidget& window, const TShownWindow& shown)
    {
        if (box.title().isEmpty())
            return;
        // The option is filled as the box itself would fill it, so the style computes the title
        // rectangle it really uses.
        QStyleOptionGroupBox option;
        option.initFrom(&box);
        option.text = box.title();
        option.textAlignment = box.alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (box.isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (box.isFlat())
            option.features |= QStyleOptionFrame::Flat;
        const QRect title = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
        // The title as drawn, with the accelerator marker taking no width.
        const int needed = box.fontMetrics().size(Qt::TextShowMnemonic, box.title()).width();
        EXPECT_GE(title.width(), needed) << shown.Window << " [" << shown.Language << "] "
                                         << box.objectName().toStdString() << " title: needs " << needed
                                         << " px, has " << title.width();
        // The title rectangle is in the box's own coordinates, so it must also end within the
        // box's width.
        EXPECT_TRUE(box.rect().contains(title)) << shown.Window << " [" << shown.Language << "] "
                                                << box.objectName().toStdString() << " title ends at "
                                                << title.right() + 1 << ", the box at " << box.width();
        InspectPlace(box, window, shown);
    }

    void InspectTabBar(const QTabBar& bar, const QWidget& window, const TShownWindow& shown)
    {
        for (int tab = 0; tab < bar.count(); ++tab) {
            // Each tab's option is built from its text, rectangle and icon, so the style places
            // the text as it would draw it.
            QStyleOptionTab option;
            option.initFrom(&bar);
            option.shape = bar.shape();
            option.text = bar.tabText(tab);
            option.rect = bar.tabRect(tab);
            option.icon = bar.tabIcon(tab);
            option.iconSize = bar.iconSize();
            const QRect text = bar.style()->subElementRect(QStyle::SE_TabBarTabText, &option, &bar);
            const int needed = bar.fontMetrics().size(Qt::TextShowMnemonic, option.text).width();
            const std::string name = shown.Window + " [" + shown.Language + "] tab \"" + option.text.toStdString() + "\"";
            EXPECT_GE(text.width(), needed) << name << ": the caption needs " << needed << " px, the tab shows "
                                            << text.width();
            // A tab pushed past the end of its bar, as when the bar scrolls its tabs, fails here.
            EXPECT_TRUE(bar.rect().contains(option.rect))
                << name << ": the tab ends at " << option.rect.right() + 1 << ", its bar at " << bar.width();
        }
        InspectPlace(bar, window, shown);
    }

    static void InspectPlace(const QWidget& widget, const QWidget& window, const TShownWindow& shown)
    {
        // Scrolled content may lie anywhere in its view, so it is exempt.
        if (InsideScrolledContent(widget, window))
            return;
        // Unlike ShownPlace, the rectangle is not clipped by ancestors, so the whole widget must
        // lie within the window.
        const QRect place(widget.mapTo(&window, QPoint(0, 0)), widget.size());
        EXPECT_TRUE(window.rect().contains(place))
            << Describe(shown, widget) << ": lies at " << place.x() << "," << place.y() << " " << place.width() << "x"
            << place.height() << ", outside its window of " << window.width() << "x" << window.height();
    }

    // A sibling painted over the text hides it; one painted under it hides
    // it as well unless it is the ground the text stands on. Text with no
    // free pixel between it and the frame of a field or button touches it.
    static void InspectCover(const QLabel& label, const QRect& drawn, const TShownWindow& shown)
    {
        // Never null here: Inspect passes no windows, so every inspected label has a parent.
        const QWidget* parent = label.parentWidget();
        // children() is painting order, later above earlier. above turns true once the label
        // itself is passed.
        bool above = false;
        for (const QObject* child : parent->children()) {
            const auto* sibling = qobject_cast<const QWidget*>(child);
            if (sibling == &label) {
                above = true;
                continue;
            }
            // Hidden siblings and separate windows cover nothing.
            if (!sibling || sibling->isWindow() || !sibling->isVisibleTo(parent))
                continue;
            const QRect other = sibling->geometry();
            // Around framed controls the text is widened by one pixel, so text with no free pixel
            // before their frame is reported.
            const QRect text = FramedControl(*sibling) ? drawn.adjusted(-1, -1, 1, 1) : drawn;
            // A sibling painted below that holds the whole text is its ground and passes. A
            // sibling below that meets only part of the text fails, and so does any sibling
            // painted above that meets it.
            if (!other.intersects(text) || (!above && other.contains(drawn)))
                continue;
            ADD_FAILURE() << Describe(shown, label) << ": its text at " << drawn.x() << "," << drawn.y() << " "
                          << drawn.width() << "x" << drawn.height() << " meets " << sibling->objectName().toStdString()
                          << " at " << other.x() << "," << other.y() << " " << other.width() << "x" << other.height();
        }
    }
};

// Serializes a one-paragraph rich-text document with WriteRVF, in the form question texts, choices
// and descriptions take.
QByteArray Doc(const QString& text)
{
    TRVDocument document;
    document.AddNL(text, 0, 0);
    return WriteRVF(document);
}

// A mask with only bit n set; the rows combine these with | into exam settings.
constexpr int32_t Bit(int n)
{
    return int32_t(1) << n;
}

// The windows a run of the program shows, made in one language.
class TWindowRun
{
public:
    // The store and inspector belong to the test and outlive the run. Each row gets a fresh run,
    // and with it a fresh message-box recorder.
    TWindowRun(TClientStoreFixture& store, TLayoutInspector& inspector, const QString& language)
        : Store(store)
        , Inspector(inspector)
        , Language(language)
    {
    }

    void Inspect(const QWidget& window, const std::string& name)
    {
        Inspector.Inspect(window, { name, Language.toStdString() });
    }

    // Inspects a window the user may size at its least width, at its
    // default one and wider, and leaves it at the width it had.
    void InspectAtEveryWidth(QWidget& window, const std::string& name)
    {
        // The size is saved so the window can be put back after the sweep.
        const QSize size = window.size();
        // Widths are tried in this order. A repeated value, such as a default width of 800, is
        // simply inspected twice.
        for (const int width : { window.minimumWidth(), 800, size.width(), 1366, 1920 }) {
            // Widths under the minimum are raised to it and the height is kept. For example, with
            // a minimum of 900 the 800 step runs at 900, and the name records the real width.
            window.resize(std::max(width, window.minimumWidth()), size.height());
            QCoreApplication::processEvents();
            Inspector.Inspect(window, { name + ", " + std::to_string(window.width()) + " px", Language.toStdString() });
        }
        // Restores the saved width and height for the row's next steps.
        window.resize(size);
        QCoreApplication::processEvents();
    }

    // Runs open, which shows a window of its own, modal or not, and
    // inspects that window once it is up; then closes it.
    void InspectWindowOpenedBy(const std::function<void()>& open, const std::string& name)
    {
        // Windows already shown before open runs are not the new one.
        std::set<const QWidget*> before;
        for (const QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                before.insert(window);
        bool seen = false;
        const auto newWindow = [&before]() -> QWidget* {
            // An active modal window that was not there before wins. Otherwise the first newly
            // visible top-level window is taken.
            if (QWidget* modal = QApplication::activeModalWidget(); modal && !before.count(modal))
                return modal;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && !before.count(window))
                    return window;
            return nullptr;
        };
        const auto inspectAndClose = [&] {
            QWidget* window = newWindow();
            // seen makes the window get inspected and closed at most once, whether the timer or
            // the loop below finds it first.
            if (!window || seen)
                return;
            seen = true;
            Inspect(*window, name);
            // A dialog is rejected so a modal exec inside open returns. Other windows are closed.
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->reject();
            else
                window->close();
        };
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, inspectAndClose);
        // A modal window opened by open runs its own event loop, and this timer fires inside that
        // loop to inspect and close it while open is still blocked.
        poll.start(5);
        open();
        // A modeless window is looked for by up to 100 rounds of event processing after open
        // returns.
        for (int round = 0; round < 100 && !seen; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            inspectAndClose();
        }
        // Reports a window that never appeared in either way.
        EXPECT_TRUE(seen) << name << " [" << Language.toStdString() << "] never showed";
    }

    TClientStoreFixture& Store;
    TLayoutInspector& Inspector;
    QString Language;
    // Rows fill its Answers with IDYES before triggering acEnd, which asks a question through a
    // message box.
    TMessageBoxRecorder Boxes;
};

// Maps by position: the title at index i of BuiltInLanguageTitles gives the i-th language here.
QLocale::Language SystemLanguageOf(const QString& title)
{
    const QLocale::Language languages[] = { QLocale::English, QLocale::German, QLocale::French, QLocale::Russian };
    return languages[BuiltInLanguageTitles().indexOf(title)];
}

template <typename T> void InspectDialog(TWindowRun& run, const std::string& name)
{
    // The dialog is owned here and destroyed once the inspection returns.
    const std::unique_ptr<QWidget> dialog = MakeDialog<T>();
    dialog->show();
    run.Inspect(*dialog, name);
}

// The exam window at its default size with the exam data loaded.
std::unique_ptr<TExamForm> ExamWindow(const QByteArray& data)
{
    auto form = CreateQorForm<TExamForm>();
    // A fixed clock and a draw that always returns bound - 1 make the window look the same on
    // every run.
    form->SetClock([] { return TDateTime(45000.5); });
    form->SetRandomDraw([](int bound) { return bound - 1; });
    TMemoryStream stream(data);
    // A failed load is reported, but the window is still shown and inspected.
    EXPECT_TRUE(form->LoadExamFromStream(stream, false));
    form->show();
    return form;
}

TExamEntryBuilder Standard(int32_t settings)
{
    TExamEntryBuilder entry;
    // Questions built with Section(1) belong to the section made here.
    entry.Title(QStringLiteral("Geography")).Settings(settings).TimeLimit(30).Section(1, QStringLiteral("Capitals"), 3);
    return entry;
}

TQuestionBuilder Choice(const QString& correct = QStringLiteral("B"))
{
    // More than one correct letter selects the several-answer type. For example, "AC" gives the
    // several-answer type and the default "B" the single-answer one.
    return TQuestionBuilder(correct.size() > 1 ? qtMultipleChoiceMultiple : qtMultipleChoiceSingle)
        .Section(1)
        .Text(Doc(QStringLiteral("Pick")))
        .Choices({ Doc(QStringLiteral("one")), Doc(QStringLiteral("two")), Doc(QStringLiteral("three")) }, correct);
}

TQuestionBuilder Blank()
{
    return TQuestionBuilder(qtFillInTheBlank)
        .Section(1)
        .Text(Doc(QStringLiteral("Capital of France?")))
        .Answers({ QStringLiteral("Paris") });
}

// A picture question's picture: a GIF of the given size.
TQuestionBuilder Pictured(TQuestionType type, QSize size = QSize(200, 120))
{
    TQuestionBuilder builder(type);
    // The picture is a GIF of the given size, 200 by 120 unless asked otherwise.
    builder.Section(1).Text(Doc(QStringLiteral("Look at the picture."))).Picture(1, PictureBytes(TPictureFormat::Gif, size));
    return builder;
}

TQuestionBuilder PlacingQuestion(QSize size = QSize(200, 120))
{
    return Pictured(qtSelectAndPlace, size)
        .Object(0, { 10, 10, 40, 40 })
        .Object(0, { 50, 10, 80, 40 })
        .Place(0, { 10, 45, 40, 75 }, 0)
        .Place(0, { 50, 45, 80, 75 }, 1);
}

TQuestionBuilder ShootingQuestion(QSize size = QSize(200, 120))
{
    return Pictured(qtPointAndShoot, size).AnswerRect({ 50, 40, 100, 80 });
}

TQuestionBuilder HotAreaQuestion()
{
    return Pictured(qtHotArea).HotArea({ 10, 10, 60, 60 }, true).HotArea({ 70, 10, 120, 60 }, false);
}

TQuestionBuilder TreeQuestion()
{
    return TQuestionBuilder(qtCreateTree)
        .Section(1)
        .Titles(QStringLiteral("Food"), QStringLiteral("Shelves"))
        .Node(QStringLiteral("Fruit"), -1, true, 6)
        .Node(QStringLiteral("Citrus"), 0, true, 99)
        .Item(QStringLiteral("Apple"), 0)
        .Item(QStringLiteral("Lemon"), 1);
}

TQuestionBuilder ListQuestion()
{
    return TQuestionBuilder(qtBuildListAndReorder)
        .Section(1)
        .Titles(QStringLiteral("Numbers"), QStringLiteral("Ordered"))
        .Item(QStringLiteral("One"))
        .Item(QStringLiteral("Two"))
        .Order({ 0, 1 });
}

TQuestionBuilder ConnectQuestion()
{
    return TQuestionBuilder(qtDropAndConnect)
        .Section(1)
        .ConnectorWindowCaption(LocalizedString(QStringLiteral("CONNECTORS")))
        .Connector(QStringLiteral("feeds"))
        .Box(QStringLiteral("Pump"), { 10, 10 })
        .Box(QStringLiteral("Valve"), { 200, 10 })
        .Relationship(0, 1, 0, true, { 100, 20 });
}

// One item of each kind, each with an exhibit, on an exam that shows the
// answer buttons.
struct TItemKind
{
    // Appended to "exam window, " in failure names.
    const char* Name;
    TQuestionBuilder Question;
};

std::vector<TItemKind> ItemKinds()
{
    // Every kind gets a 60 by 40 exhibit. The first kind also gets a second exhibit, "Wiring".
    const auto withExhibit = [](TQuestionBuilder question) {
        return question.Exhibit(QStringLiteral("Plan"), kExhibitGif, PictureBytes(TPictureFormat::Gif, QSize(60, 40)));
    };
    return {
        { "multiple choice, one answer",
            withExhibit(Choice()).Exhibit(
                QStringLiteral("Wiring"), kExhibitGif, PictureBytes(TPictureFormat::Gif, QSize(80, 40))) },
        { "multiple choice, several answers", withExhibit(Choice(QStringLiteral("AC"))) },
        { "multiple choice, counted answers", withExhibit(Choice(QStringLiteral("AC")).LimitRightChoiceCount()) },
        { "select and place", withExhibit(PlacingQuestion()) },
        { "point and shoot", withExhibit(ShootingQuestion()) },
        { "create a tree", withExhibit(TreeQuestion()) },
        { "build list and reorder", withExhibit(ListQuestion()) },
        { "drop and connect", withExhibit(ConnectQuestion()) },
        { "fill in the blank", withExhibit(Blank()) },
        { "hot area", withExhibit(HotAreaQuestion()) },
    };
}

// The connectors window a drop-and-connect item opens on its canvas: in
// sight within the canvas's view, its caption whole in the strip it draws
// it in, and every connector's caption whole within the list.
void InspectConnectorsWindow(TWindowRun& run, TDropAndConnectViewFrame& view, const std::string& name)
{
    // ASSERT returns from this function, so no further checks run on a missing or hidden window.
    TDropAndConnectConnectorsForm* window = view.Engine()->ConnectForm();
    ASSERT_NE(window, nullptr) << name;
    ASSERT_TRUE(window->isVisibleTo(&view)) << name;
    const std::string where = name + " [" + run.Language.toStdString() + "]";
    const QWidget* viewport = view.DragArea->viewport();
    // The window's rectangle in viewport coordinates must lie fully within the visible viewport.
    const QRect shown(window->mapTo(viewport, QPoint(0, 0)), window->size());
    EXPECT_TRUE(viewport->rect().contains(shown)) << where << ": lies at " << shown.x() << "," << shown.y() << " "
                                                  << shown.width() << "x" << shown.height()
                                                  << ", outside the view of " << viewport->width() << "x"
                                                  << viewport->height();
    run.Inspect(*window, name);
    // The width is measured in the window's font made bold, the font the caption is measured with
    // here.
    QFont captionFont = window->font();
    captionFont.setBold(true);
    const int captionWidth = QFontMetrics(captionFont).horizontalAdvance(window->windowTitle());
    // The caption is drawn 3 pixels in from either end of its strip.
    EXPECT_LE(captionWidth, window->CaptionRect().width() - 6)
        << where << ": the caption \"" << window->windowTitle().toStdString() << "\" needs " << captionWidth
        << " px";
    const TTreeViewEx& list = *window->ConnectionsTree;
    EXPECT_FALSE(list.VisibleNodes().empty()) << where << ": no connector";
    // Each visible connector's text rectangle must be wide enough for its caption and must end
    // within the list's viewport.
    for (PVirtualNode node : list.VisibleNodes()) {
        const QRect text = list.TextRect(node);
        const int needed = list.fontMetrics().horizontalAdvance(node->Data.Caption);
        EXPECT_GE(text.width(), needed) << where << ": \"" << node->Data.Caption.toStdString() << "\"";
        EXPECT_LE(text.right(), list.viewport()->width() - 1)
            << where << ": \"" << node->Data.Caption.toStdString() << "\" ends past the list";
    }
}

// The item's own windows, opened from the buttons of its page.
void InspectItemWindows(TWindowRun& run, TExamForm& form, const std::string& name)
{
    // The page shown now; its buttons are found by object name anywhere under it.
    TViewFrame* view = form.FrameCollection()->VisibleFrame();
    ASSERT_NE(view, nullptr) << name;
    if (auto* exhibit = view->findChild<QPushButton*>(QStringLiteral("ExhibitButton")))
        run.InspectWindowOpenedBy([exhibit] { exhibit->click(); }, name + ", exhibit window");
    // Instructions are opened only on a question page and only while the action is enabled.
    if (form.ViewState() == vsQuestion && form.acInstructions->isEnabled())
        run.InspectWindowOpenedBy([&form] { form.acInstructions->trigger(); }, name + ", instructions window");
    if (auto* caseStudy = view->findChild<QPushButton*>(QStringLiteral("CaseStudyButton")))
        run.InspectWindowOpenedBy([caseStudy] { caseStudy->click(); }, name + ", case study window");
    if (auto* placing = qobject_cast<TPlacingViewFrame*>(view))
        run.InspectWindowOpenedBy([placing] { placing->OpenButton()->click(); }, name + ", picture window");
    if (auto* connecting = qobject_cast<TDropAndConnectViewFrame*>(view))
        InspectConnectorsWindow(run, *connecting, name + ", connectors window");
}

// A testlet titled as given, with an overview text built from the title.
TTestletBuilder Testlet(const QString& title)
{
    TTestletBuilder testlet;
    testlet.Title(title).Overview(Doc(title + QStringLiteral(" overview")));
    return testlet;
}

struct TWindowRow
{
    const char* Name;
    // Builds and inspects the row's windows with the run's language and store.
    std::function<void(TWindowRun&)> Inspect;
};

const TWindowRow kWindowRows[] = {
    { "main window, connected",
        [](TWindowRun& run) {
            {
            // The block ensures the server, database and window are destroyed before the global
            // store pointer is put back below. Listen(0) picks a free port, and the settings file
            // points the client at it.
            TTestServer server;
            FillDemoData(server);
            ASSERT_TRUE(server.Listen(0));
            QTemporaryDir folder;
            TSQLiteDatabase database(folder.filePath(QStringLiteral("qorserver.db")));
            TClientSettings settings;
            settings.SetServerHostName(QStringLiteral("127.0.0.1"));
            settings.SetServerPort(server.Port());
            settings.SaveToFile(folder.filePath(QStringLiteral("client.ini")));
            TClientMainFormSetup setup;
            setup.SettingsFileName = folder.filePath(QStringLiteral("client.ini"));
            setup.Registry = TRegistryStore(folder.filePath(QStringLiteral("registry.ini")));
            setup.Database = &database;
            // The window keeps a store of its own, which follows the system's language.
            const QLocale::Language language = SystemLanguageOf(run.Language);
            // The window's own store follows the run's language, through the language mapped from
            // its title.
            setup.SystemLanguage = [language] { return language; };
            setup.ProgramFolder = folder.path();
            // Restarting is a no-op so the test process keeps running.
            setup.RestartProgram = [] {};
            const auto form = CreateQorForm<TQorClientMainForm>(std::move(setup));
            form->show();
            // Delivers queued meta-calls posted to the form, so the list is filled before it is
            // checked.
            QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
            // The demo data must fill the list with two exams before the layout is judged.
            EXPECT_EQ(form->ExamListView->topLevelItemCount(), 2);
            run.Inspect(*form, "main window, connected");
        }
        // The window's store was the process's while it lived.
        ClientLocalizationStore = &run.Store.Store();
    } },
    { "about box", [](TWindowRun& run) { InspectDialog<TAboutForm>(run, "about box"); } },
    { "connection dialog", [](TWindowRun& run) { InspectDialog<TConnectionForm>(run, "connection dialog"); } },
    { "teacher dialog", [](TWindowRun& run) { InspectDialog<TAdministratorPasswordForm>(run, "teacher dialog"); } },
    { "change password", [](TWindowRun& run) { InspectDialog<TChangePasswordForm>(run, "change password"); } },
    { "candidate dialog", [](TWindowRun& run) { InspectDialog<TCandidateSelectForm>(run, "candidate dialog"); } },
    { "new student dialog",
        [](TWindowRun& run) {
            const auto form = std::make_unique<TNewCandidateForm>();
            form->show();
            run.Inspect(*form, "new student dialog");
            // The advanced part is opened and the dialog inspected again with it shown.
            form->bAdvanced->click();
            run.Inspect(*form, "new student dialog, advanced");
        } },
    { "language dialog",
        [](TWindowRun& run) {
            const auto form = CreateQorForm<TCustomLanguageForm>(nullptr, run.Store.Store());
            form->show();
            run.Inspect(*form, "language dialog");
        } },
    { "status window, connecting",
        [](TWindowRun& run) {
            const auto form = CreateQorForm<TConnectionStatusForm>();
            // A long server name makes the connecting message as wide as a real one can get.
            const QString server = QStringLiteral("examination-server-07.north-campus.example.org");
            // Queued before ShowMyModal, so it runs from the event loop the modal showing enters.
            // It inspects the window, then closes it so ShowMyModal returns.
            QTimer::singleShot(0, form.get(), [&run, &form] {
                run.Inspect(*form, "status window, connecting");
                form->CloseWithResult(true);
            });
            form->ShowMyModal(Format(LocalizedString(QStringLiteral("CONNECTING_MESSAGE")), { server }));
        } },
    { "update dialog",
        [](TWindowRun& run) {
            const auto form = CreateQorForm<TCheckForUpdateForm>();
            form->show();
            run.Inspect(*form, "update dialog, checking");
            // One form is switched through each of its states in turn, and each state is
            // inspected.
            form->ShowNoUpdateAvaibleForm();
            run.Inspect(*form, "update dialog, no update");
            form->ShowAskToUpdateForm(QStringLiteral("3.3.0"), QStringLiteral("3.2.1"));
            run.Inspect(*form, "update dialog, asking");
            form->ShowErrorForm(QStringLiteral("EHTTPProtocolError: HTTP/1.1 404 Not Found"));
            run.Inspect(*form, "update dialog, error");
            form->ShowDownloadUpdaterForm();
            run.Inspect(*form, "update dialog, downloading");
            form->ShowDownloadingErrorForm();
            run.Inspect(*form, "update dialog, download failed");
        } },
    { "exam window, description",
        [](TWindowRun& run) {
            const auto form = ExamWindow(TLaunchDataBuilder(Standard(Bit(2) | Bit(3) | Bit(7) | Bit(9)))
                                             .Description(Doc(QStringLiteral("This exam has two items.")))
                                             .List()
                                             .Question(Choice())
                                             .Question(Blank())
                                             .Bytes());
            run.InspectAtEveryWidth(*form, "exam window, description");
        } },
    { "exam window, each kind of item",
        [](TWindowRun& run) {
            // Each kind gets a fresh window. The blank second question follows the kind under
            // test.
            for (const TItemKind& kind : ItemKinds()) {
                const std::string name = std::string("exam window, ") + kind.Name;
                const auto form = ExamWindow(TLaunchDataBuilder(Standard(Bit(2) | Bit(3) | Bit(5) | Bit(9)))
                                                 .List()
                                                 .Question(kind.Question)
                                                 .Question(Blank())
                                                 .Bytes());
                run.InspectAtEveryWidth(*form, name);
                InspectItemWindows(run, *form, name);
            }
        } },
    { "exam window, each kind of item after the finish",
        [](TWindowRun& run) {
            for (const TItemKind& kind : ItemKinds()) {
                const std::string name = std::string("exam window, ") + kind.Name + " after the finish";
                const auto form = ExamWindow(TLaunchDataBuilder(Standard(Bit(2) | Bit(3) | Bit(6) | Bit(8) | Bit(9)))
                                                 .List()
                                                 .Question(kind.Question)
                                                 .Question(Blank())
                                                 .Bytes());
                // Answers yes when ending asks for confirmation. Viewing the answers then returns
                // to the first item's page.
                run.Boxes.Answers = { IDYES };
                form->acEnd->trigger();
                form->acViewAnswers->trigger();
                EXPECT_EQ(form->ViewState(), vsQuestion) << name;
                run.InspectAtEveryWidth(*form, name);
            }
        } },
    { "select-and-place window, small picture",
        [](TWindowRun& run) {
            // A 120 by 80 picture checks the picture windows of the placing and shooting items
            // when the picture is small; only those windows are inspected.
            for (const TQuestionBuilder& question : { PlacingQuestion(QSize(120, 80)), ShootingQuestion(QSize(120, 80)) }) {
                const auto form = ExamWindow(TLaunchDataBuilder(Standard(0)).List().Question(question).Bytes());
                InspectItemWindows(run, *form, "small picture");
            }
        } },
    { "exam window, review and finish",
        [](TWindowRun& run) {
            const auto form = ExamWindow(TLaunchDataBuilder(Standard(Bit(3) | Bit(6) | Bit(8) | Bit(9)))
                                             .List()
                                             .Question(Choice())
                                             .Question(Blank())
                                             .Bytes());
            // Walks review, finish, an answer, review of the answers and the score report. Each
            // step's view state is checked before its inspection.
            form->acReview->trigger();
            EXPECT_EQ(form->ViewState(), vsReview);
            run.InspectAtEveryWidth(*form, "exam window, review");
            run.Boxes.Answers = { IDYES };
            form->acEnd->trigger();
            EXPECT_EQ(form->ViewState(), vsScoreReport);
            run.InspectAtEveryWidth(*form, "exam window, finished with answers viewable");
            form->acViewAnswers->trigger();
            EXPECT_EQ(form->ViewState(), vsQuestion);
            run.InspectAtEveryWidth(*form, "exam window, an item's answer");
            form->acReview->trigger();
            EXPECT_EQ(form->ViewState(), vsReview);
            run.InspectAtEveryWidth(*form, "exam window, review of the answers");
            form->acScoreReport->trigger();
            EXPECT_EQ(form->ViewState(), vsScoreReport);
            run.InspectAtEveryWidth(*form, "exam window, score report");
        } },
    { "exam window, results sent",
        [](TWindowRun& run) {
            const auto form = ExamWindow(TLaunchDataBuilder(Standard(Bit(9))).List().Question(Choice()).Bytes());
            run.Boxes.Answers = { IDYES };
            form->acEnd->trigger();
            run.InspectAtEveryWidth(*form, "exam window, results sent");
        } },
    { "exam window, case study",
        [](TWindowRun& run) {
            // A case study with one testlet, a choice question carrying a case study, and eleven
            // blank items: twelve items in all.
            TLaunchDataBuilder data(
                TExamEntryBuilder().CaseStudy().Title(QStringLiteral("Plant")).Settings(Bit(2) | Bit(3) | Bit(9)));
            data.Testlet(Testlet(QStringLiteral("Pump station"))
                             .Exhibit(QStringLiteral("Plan"), kExhibitGif, PictureBytes(TPictureFormat::Gif)),
                20);
            data.Question(Choice().CaseStudy(QStringLiteral("Two offices"), Doc(QStringLiteral("A company runs two offices."))));
            for (int item = 0; item < 11; ++item)
                data.Question(Blank());
            const auto form = ExamWindow(data.Bytes());
            EXPECT_EQ(form->ViewState(), vsCaseStudyOverview);
            run.InspectAtEveryWidth(*form, "exam window, case study overview");
            form->acNextItem->trigger();
            EXPECT_EQ(form->ViewState(), vsCaseStudy);
            run.InspectAtEveryWidth(*form, "exam window, case study");
            form->acExhibits->trigger();
            run.InspectAtEveryWidth(*form, "exam window, case study exhibits");
            form->acNextItem->trigger();
            EXPECT_EQ(form->ViewState(), vsCaseStudyQuestion);
            run.InspectAtEveryWidth(*form, "exam window, case study first item");
            InspectItemWindows(run, *form, "exam window, case study first item");
            form->acInstructions->trigger();
            run.InspectAtEveryWidth(*form, "exam window, case study instructions");
            form->acCaseStudy->trigger();
            EXPECT_EQ(form->CaseStudyQuestionViewState(), cvsCaseStudy);
            run.InspectAtEveryWidth(*form, "exam window, case study beside its item");
            form->acExhibits->trigger();
            EXPECT_EQ(form->CaseStudyQuestionViewState(), cvsExhibit);
            run.InspectAtEveryWidth(*form, "exam window, exhibits beside an item");
            form->acQuestion->trigger();
            form->acReview->trigger();
            EXPECT_EQ(form->ViewState(), vsCaseStudyReview);
            run.InspectAtEveryWidth(*form, "exam window, case study review");
            form->acReview->trigger();
            // Eleven steps from the first of the twelve items reach the last.
            for (int item = 0; item < 11; ++item)
                form->acNextItem->trigger();
            run.InspectAtEveryWidth(*form, "exam window, case study last item");
            run.Boxes.Answers = { IDYES };
            form->acEnd->trigger();
            run.InspectAtEveryWidth(*form, "exam window, case study finished");
        } },
};

TEST(ClientWindows, EveryCaptionShowsWholeInEveryLanguage)
{
    TClientStoreFixture store;
    TLayoutInspector inspector;
    // Languages form the outer loop, so every row is run under each one.
    for (const QString& language : BuiltInLanguageTitles()) {
        store.Store().SetCurrentLanguage(language);
        for (const TWindowRow& row : kWindowRows) {
            // Tags every failure inside with the row and language.
            SCOPED_TRACE(std::string(row.Name) + " [" + language.toStdString() + "]");
            TWindowRun run(store, inspector, language);
            row.Inspect(run);
        }
    }
}

} // namespace

