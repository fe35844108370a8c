#pragma once

#include "foundation/QorType.h"
#include "platform/RegistryStore.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>

class QLabel;
class QPushButton;
class QStyle;
class QStyleOptionButton;
class QWidget;

// "1 hr 2 min 5 sec", or as a clock " 1:02:05".
QString FormatDuration(int seconds, bool clock);
// A whole percentage as the candidate's language writes numbers (LocalizedLocale).
QString FormatPercent(int percent);
// A percentage given in tenths, likewise: 755 is "75.5%" in English and
// "75,5%" in German, 750 "75%", 5 "0.5%".
QString FormatTenthsPercent(int tenths);
// The localised name of a question type code; the empty text for an unknown code.
QString QuestionTypeTitle(int questionType);
// Halves go up: 2.5 gives 3.
int RoundHalfUp(double value);
// ANumerator × AScale / ADenominator rounded to the nearest whole number,
// exact halves to the even one, in integers so that no binary fraction tips
// a half either way. ADenominator must be positive (ERangeError otherwise);
// the result saturates to the int32 range.
int32_t RoundRatioHalfEven(int64_t ANumerator, int64_t ADenominator, int64_t AScale);
// Mode 0 a percent of the 0..1000 score, mode 1 "score/1000", else empty.
QString FormatScore(int score, int mode);

// Draws a whole number from 0 to bound - 1.
using TRandomDraw = std::function<int(int bound)>;
// A draw from the process's generator, seeded at start-up.
int RandomDraw(int bound);
// Replaces the content by a random permutation of it: each next element is
// drawn from what remains.
void ShuffleIntArray(TIntArray& values, const TRandomDraw& draw = RandomDraw);
void DeleteIntArrayItem(TIntArray& values, int index);

// Bit numbers count modulo 32.
bool BitIsSet(uint32_t word, int bit);
uint32_t SetBit(uint32_t word, int bit);

QString RemoveAmpersands(const QString& text);
QString EncodeSpaces(const QString& text);
// Pixels the text needs in the window's font; "&" marks an accelerator.
int GetTextWidthInWindow(const QString& text, const QWidget* window);
// The width a push button needs to show caption whole in its own font ("&"
// marking an accelerator): no less than the style's size hint for it (which
// holds the style's own least width for a button), nor than the caption with
// the style's margin and frame on either side and 15 pixels of padding in all.
int StyleButtonWidth(const QPushButton* button, const QString& caption);
// The same measure for a button that style draws from option (its font
// metrics, state and features), with or without a widget behind it, as a
// picture of a button needs.
int StyleButtonWidth(
    const QStyle& style, const QStyleOptionButton& option, const QString& caption, const QWidget* widget = nullptr);
// StyleButtonWidth of the button's own caption, never less than minimumWidth,
// the width it was designed with.
int ButtonWidthForCaption(const QPushButton* button, int minimumWidth);
// A push button and every caption it shows in turn; without any, its own.
struct TButtonCaptions
{
    QPushButton* Button;
    QStringList Captions;
};
// One width for buttons designed alike: designWidth, or the widest that any
// caption of any of them needs.
int SharedButtonWidth(std::initializer_list<TButtonCaptions> buttons, int designWidth);
// Gives every button SharedButtonWidth; lefts, tops and heights stay.
void FitSharedButtonWidth(std::initializer_list<TButtonCaptions> buttons, int designWidth);
// A push button and the left edge and width it was designed with.
struct TButtonPlace
{
    QPushButton* Button;
    int DesignLeft;
    int DesignWidth;
};
// Fits a row of buttons anchored at the right edge of its last one, given
// left to right: each as wide as ButtonWidthForCaption asks, the row growing
// leftwards with its gaps kept; tops and heights stay.
void FitRightAlignedButtonRow(std::initializer_list<TButtonPlace> row);

// Where a column of field captions and the fields to their right go once the
// widest caption needs neededWidth: the column widens to it (never below its
// design width) and the fields move right by as much, keeping their right
// edge, but grow no narrower than minimumFieldWidth (nor than they were
// drawn); what they cannot give up widens the dialog by DialogGrowth.
struct TCaptionColumn
{
    int CaptionWidth;
    int FieldLeft;
    int FieldWidth;
    int DialogGrowth;
};
TCaptionColumn CaptionColumnFor(
    int neededWidth, int designCaptionWidth, int designFieldLeft, int designFieldWidth, int minimumFieldWidth);
// A field caption and the field it names, on one row.
struct TCaptionedField
{
    QLabel* Caption;
    QWidget* Field;
};
// Lays out rows drawn with captions designCaptionWidth wide and fields at
// designFieldLeft, designFieldWidth wide, as CaptionColumnFor says for the
// widest caption in its own font; tops and heights stay. Returns how much
// wider the dialog must grow to keep the fields usable.
int FitCaptionColumn(
    std::initializer_list<TCaptionedField> rows, int designCaptionWidth, int designFieldLeft, int designFieldWidth);

int RectWidth(const QRect& rect);
int RectHeight(const QRect& rect);
double PointDistance(const QPoint& a, const QPoint& b);

void FocusIfPossible(QWidget* control);

// Where a form of formSize goes centred over the active window, kept at least
// 10 pixels inside the available area of the screen.
QPoint CenterOverActiveWindowPosition(const QRect& activeWindow, const QSize& formSize, const QRect& availableArea);
void CenterOverActiveWindow(QWidget* form);
// Restores, raises and activates the window; whether it ended up active.
bool ForceForegroundWindow(QWidget* window);
// Whether a Windows version is 95, 98, ME, NT 4 or older, 2000 or XP.
bool IsOldWindows(bool ntPlatform, int majorVersion, int minorVersion);
bool IsOldWindows();

// Applies "client_startup_y", "_x", "_width" and "_height" of the registry
// key "Software\Qor Testing System", each a decimal number in a string;
// missing or malformed values keep the form's own. The result is kept on the
// screen it lands on.
void LoadMainFormBounds(QWidget* form, const TRegistryStore& registry = TRegistryStore());
// The bounds moved (and, when larger, shrunk) into the available area.
QRect KeepInsideArea(const QRect& bounds, const QRect& availableArea);

// Starts the restart helper "qor-applauncher" of the program's folder. It
// waits for this process to end, then starts parameters (the program's path,
// spaces written as %20). Raises EQorException when the helper is missing or
// does not start.
void RunAppLauncher(const QString& parameters, const QString& programFolder = {});
