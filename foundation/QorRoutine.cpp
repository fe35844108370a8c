/*
 * Shared helpers for the client's forms: localized formatting of durations, percentages, scores
 * and question types, rounding helpers, a shuffle driven by a draw function, and bit tests. The
 * layout aids widen buttons or caption columns when translated captions outgrow the designed
 * sizes. Window helpers centre a form over the active window, keep restored bounds on a screen and
 * raise a window, while RunAppLauncher starts a separate launcher program and passes it this
 * process's id.
 */
#include "QorRoutine.h"

#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorExceptions.h"
#include "platform/Exceptions.h"
#include "platform/Random.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace {

const QString kRegistryKey = QStringLiteral("Software\\Qor Testing System");

QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QRect AvailableAreaAt(const QPoint& point)
{
    // Falls back to the primary screen when the point lies on no screen, and to an empty rectangle
    // when there is no screen at all; KeepInsideArea treats an empty area as no limit.
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

QString FormatDuration(int seconds, bool clock)
{
    const int h = seconds / 3600;
    const int m = seconds % 3600 / 60;
    const int s = seconds % 60;
    if (!clock)
        return QStringLiteral("%1 hr %2 min %3 sec").arg(h).arg(m).arg(s);
    const QString hours = h < 10 ? QStringLiteral(" %1").arg(h) : QString::number(h);
    return hours + u':' + TwoDigits(m) + u':' + TwoDigits(s);
}

QString FormatPercent(int percent)
{
    return LocalizedLocale().toString(percent) + u'%';
}

QString FormatTenthsPercent(int tenths)
{
    const QLocale locale = LocalizedLocale();
    // Works on the magnitude so that the tenths digit never carries a sign: -25 gives "2" and "5",
    // shown as "-2.5%" with the locale's decimal point and minus sign, and 30 gives "3%" with no
    // decimal part.
    const int64_t magnitude = std::abs(int64_t(tenths));
    QString text = locale.toString(qlonglong(magnitude / 10));
    if (magnitude % 10 != 0)
        text += locale.decimalPoint() + locale.toString(int(magnitude % 10));
    return (tenths < 0 ? locale.negativeSign() : QString()) + text + u'%';
}

QString QuestionTypeTitle(int questionType)
{
    switch (questionType) {
    case 0:
    case 1: return LocalizedString(QStringLiteral("MULTIPLE_CHOICE"));
    case 2: return LocalizedString(QStringLiteral("SELECT_AND_PLACE"));
    case 3: return LocalizedString(QStringLiteral("POINT_AND_SHOT"));
    case 4: return LocalizedString(QStringLiteral("CREATE_A_TREE"));
    case 5: return LocalizedString(QStringLiteral("BUILD_LIST_AND_REORDER"));
    case 7: return LocalizedString(QStringLiteral("DROP_AND_CONNECT"));
    case 8: return LocalizedString(QStringLiteral("FILL_IN_THE_BLANK"));
    case 9: return LocalizedString(QStringLiteral("HOT_AREA"));
    default: return {};
    }
}

int RoundHalfUp(double value)
{
    const double whole = std::trunc(value);
    return int(value - whole >= 0.5 ? whole + 1 : whole);
}

int32_t RoundRatioHalfEven(int64_t ANumerator, int64_t ADenominator, int64_t AScale)
{
    // Wide enough for any 64-bit numerator times the scale.
    __extension__ typedef __int128 TWide;
    if (ADenominator <= 0)
        throw ERangeError();
    const TWide numerator = TWide(ANumerator) * AScale;
    TWide quotient = numerator / ADenominator;
    TWide remainder = numerator % ADenominator;
    // C++ division truncates toward zero, so a negative remainder is moved into the range 0 to
    // denominator-1 and the quotient is lowered to match, which makes the quotient a floor.
    if (remainder < 0) {
        remainder += ADenominator;
        --quotient;
    }
    const TWide twice = remainder * 2;
    // Ties go to the even quotient: 5/2 gives 2 and 7/2 gives 4, while -5/2 floors to -3 with
    // remainder 1 and rounds to -2.
    if (twice > ADenominator || (twice == ADenominator && (quotient & 1) != 0))
        ++quotient;
    if (quotient > INT32_MAX)
        return INT32_MAX;
    if (quotient < INT32_MIN)
        return INT32_MIN;
    return int32_t(quotient);
}

QString FormatScore(int score, int mode)
{
    switch (mode) {
    // Mode 0 reads the score as tenths of a percent, so 875 gives 87.5, rounded to "88%". Mode 1
    // shows "875/1000", and any other mode gives an empty string.
    case 0: return FormatPercent(RoundHalfUp(score / 10.0));
    case 1: return QString::number(score) + QStringLiteral("/1000");
    default: return {};
    }
}

int RandomDraw(int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(RandomGenerator());
}

void ShuffleIntArray(TIntArray& values, const TRandomDraw& draw)
{
    // Works on a copy and assigns only at the end, so a draw that throws or returns a value out of
    // range leaves values unchanged.
    TIntArray remaining = values;
    TIntArray shuffled;
    shuffled.reserve(values.size());
    for (int k = int(remaining.size()); k >= 1; --k) {
        // Each step picks one of the k remaining items. For {10, 20, 30}, the draws 1, 1, 0 take
        // 20, then 30, then 10, giving {20, 30, 10}.
        const int r = draw(k);
        if (r < 0 || r >= k)
            throw ERangeError();
        shuffled.push_back(remaining[size_t(r)]);
        DeleteIntArrayItem(remaining, r);
    }
    values = std::move(shuffled);
}

void DeleteIntArrayItem(TIntArray& values, int index)
{
    values.erase(values.begin() + index);
}

bool BitIsSet(uint32_t word, int bit)
{
    // Only the low five bits of bit are used, so bit 33 tests bit 1, the same as in SetBit.
    return (word >> (bit & 31)) & 1;
}

uint32_t SetBit(uint32_t word, int bit)
{
    return word | uint32_t(1) << (bit & 31);
}

QString RemoveAmpersands(const QString& text)
{
    QString result = text;
    return result.remove(u'&');
}

QString EncodeSpaces(const QString& text)
{
    QString result = text;
    return result.replace(u' ', QStringLiteral("%20"));
}

int GetTextWidthInWindow(const QString& text, const QWidget* window)
{
    return QFontMetrics(window->font()).boundingRect(QRect(), Qt::TextShowMnemonic | Qt::TextExpandTabs, text).width();
}

int StyleButtonWidth(
    const QStyle& style, const QStyleOptionButton& buttonOption, const QString& caption, const QWidget* widget)
{
    QStyleOptionButton option = buttonOption;
    option.text = caption;
    const QSize text = option.fontMetrics.size(Qt::TextShowMnemonic, caption);
    option.rect.setSize(text);
    const int hint = style.sizeFromContents(QStyle::CT_PushButton, &option, text, widget).width();
    // Some styles count their margin once for both sides; the caption keeps
    // it on either side all the same.
    const int side = style.pixelMetric(QStyle::PM_ButtonMargin, &option, widget)
        + style.pixelMetric(QStyle::PM_DefaultFrameWidth, &option, widget);
    // The dialogs' own widening has always padded a caption by 15 pixels.
    constexpr int kDesignPadding = 15;
    // For text 60 pixels wide and a side of 4, the padding is max(8, 15) = 15, which gives 75
    // unless the style's own hint is wider.
    return std::max(hint, text.width() + std::max(2 * side, kDesignPadding));
}

int StyleButtonWidth(const QPushButton* button, const QString& caption)
{
    QStyleOptionButton option;
    option.initFrom(button);
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    return StyleButtonWidth(*button->style(), option, caption, button);
}

int ButtonWidthForCaption(const QPushButton* button, int minimumWidth)
{
    return std::max(minimumWidth, StyleButtonWidth(button, button->text()));
}

int SharedButtonWidth(std::initializer_list<TButtonCaptions> buttons, int designWidth)
{
    int width = designWidth;
    for (const TButtonCaptions& entry : buttons) {
        // An entry without captions is measured by its current text; otherwise each listed caption
        // is measured, so a button can be sized for texts it will show later. The result never
        // falls below designWidth.
        if (entry.Captions.isEmpty())
            width = ButtonWidthForCaption(entry.Button, width);
        for (const QString& caption : entry.Captions)
            width = std::max(width, StyleButtonWidth(entry.Button, caption));
    }
    return width;
}

void FitSharedButtonWidth(std::initializer_list<TButtonCaptions> buttons, int designWidth)
{
    const int width = SharedButtonWidth(buttons, designWidth);
    for (const TButtonCaptions& entry : buttons)
        entry.Button->resize(width, entry.Button->height());
}

void FitRightAlignedButtonRow(std::initializer_list<TButtonPlace> row)
{
    int growth = 0;
    // Walks from the last entry, moving each button left by the growth of the buttons after it.
    // With buttons at 100 and 185, both 75 wide, where the last one needs 90, that button goes to
    // 170–260 and the first to 85–160, so the gap stays at 10 pixels.
    for (auto place = std::rbegin(row); place != std::rend(row); ++place) {
        QPushButton* button = place->Button;
        const int width = ButtonWidthForCaption(button, place->DesignWidth);
        const int right = place->DesignLeft + place->DesignWidth - growth;
        button->setGeometry(right - width, button->y(), width, button->height());
        growth += width - place->DesignWidth;
    }
}

TCaptionColumn CaptionColumnFor(
    int neededWidth, int designCaptionWidth, int designFieldLeft, int designFieldWidth, int minimumFieldWidth)
{
    // A needed width of 110 against a caption of 80 widens the caption by 30 and shifts the field
    // 30 to the right; a 200-wide field then shrinks to 170. A needed width of 200 gives a growth
    // of 120, the field stops at the 120 minimum instead of 80, and DialogGrowth is 40.
    const int growth = std::max(0, neededWidth - designCaptionWidth);
    // A field designed narrower than the minimum keeps its design width.
    const int fieldWidth = std::max(designFieldWidth - growth, std::min(designFieldWidth, minimumFieldWidth));
    return { designCaptionWidth + growth, designFieldLeft + growth, fieldWidth,
        fieldWidth - (designFieldWidth - growth) };
}

int FitCaptionColumn(
    std::initializer_list<TCaptionedField> rows, int designCaptionWidth, int designFieldLeft, int designFieldWidth)
{
    // Narrower than this a field shows too little of a name or a password.
    constexpr int kMinimumFieldWidth = 120;
    int needed = 0;
    for (const TCaptionedField& row : rows)
        needed = std::max(needed, row.Caption->sizeHint().width());
    const TCaptionColumn column
        = CaptionColumnFor(needed, designCaptionWidth, designFieldLeft, designFieldWidth, kMinimumFieldWidth);
    for (const TCaptionedField& row : rows) {
        row.Caption->resize(column.CaptionWidth, row.Caption->height());
        row.Field->setGeometry(column.FieldLeft, row.Field->y(), column.FieldWidth, row.Field->height());
    }
    return column.DialogGrowth;
}

int RectWidth(const QRect& rect)
{
    return rect.width();
}

int RectHeight(const QRect& rect)
{
    return rect.height();
}

double PointDistance(const QPoint& a, const QPoint& b)
{
    return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
}

void FocusIfPossible(QWidget* control)
{
    if (control && !control->hasFocus() && control->isEnabled() && control->isVisible()
        && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
}

QPoint CenterOverActiveWindowPosition(const QRect& activeWindow, const QSize& formSize, const QRect& availableArea)
{
    const auto place = [](int activeEnd, int activeExtent, int formExtent, int areaStart, int areaExtent) {
        // An active window at x 100, 400 wide, and a 200-wide form give 500 − 200 − 100 = 200. The
        // position is then held 10 pixels inside the area, and the left or top margin wins when
        // the form is larger than the area.
        int position = activeEnd - activeExtent / 2 - formExtent / 2;
        position = std::min(position, areaStart + areaExtent - formExtent - 10);
        return std::max(position, areaStart + 10);
    };
    return { place(activeWindow.x() + activeWindow.width(), activeWindow.width(), formSize.width(), availableArea.x(),
                   availableArea.width()),
             place(activeWindow.y() + activeWindow.height(), activeWindow.height(), formSize.height(),
                   availableArea.y(), availableArea.height()) };
}

void CenterOverActiveWindow(QWidget* form)
{
    const QWidget* active = QApplication::activeWindow();
    if (!active || active == form)
        return;
    const QRect activeGeometry = active->frameGeometry();
    // Frame geometry is used so that the title bar counts; the area is that of the screen under
    // the active window's centre.
    form->move(CenterOverActiveWindowPosition(activeGeometry, form->frameGeometry().size(),
                                              AvailableAreaAt(activeGeometry.center())));
}

bool ForceForegroundWindow(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (window->isActiveWindow())
        return true;
    window->raise();
    window->activateWindow();
    return window->isActiveWindow();
}

bool IsOldWindows(bool ntPlatform, int majorVersion, int minorVersion)
{
    if (!ntPlatform)
        return majorVersion == 4 && (minorVersion == 0 || minorVersion == 10 || minorVersion == 90);
    return majorVersion <= 4 || (majorVersion == 5 && minorVersion <= 1);
}

bool IsOldWindows()
{
    const QOperatingSystemVersion system = QOperatingSystemVersion::current();
    return system.type() == QOperatingSystemVersion::Windows
        && IsOldWindows(true, system.majorVersion(), system.minorVersion());
}

QRect KeepInsideArea(const QRect& bounds, const QRect& availableArea)
{
    if (availableArea.isEmpty())
        return bounds;
    const QSize size = bounds.size().boundedTo(availableArea.size());
    // The size is cut to the area first, so the clamp range can never be inverted. Bounds at x
    // 1800, 400 wide, in a 1920-wide area starting at 0 move to x 1520.
    const int x = std::clamp(bounds.x(), availableArea.x(), availableArea.x() + availableArea.width() - size.width());
    const int y = std::clamp(bounds.y(), availableArea.y(), availableArea.y() + availableArea.height() - size.height());
    return { QPoint(x, y), size };
}

void LoadMainFormBounds(QWidget* form, const TRegistryStore& registry)
{
    QRect bounds = form->geometry();
    const auto apply = [&](const char* name, const std::function<void(int)>& set) {
        // Each value is applied only when it is present and parses as a base-10 integer; anything
        // else keeps the form's current value.
        const std::optional<QString> text = registry.ReadString(kRegistryKey, QLatin1String(name));
        bool ok = false;
        const int value = text ? text->toInt(&ok, 10) : 0;
        if (ok)
            set(value);
    };
    // Moves come before resizes, and moveTop and moveLeft keep the size, so the stored width and
    // height are applied from the stored position.
    apply("client_startup_y", [&](int v) { bounds.moveTop(v); });
    apply("client_startup_x", [&](int v) { bounds.moveLeft(v); });
    apply("client_startup_width", [&](int v) { bounds.setWidth(v); });
    apply("client_startup_height", [&](int v) { bounds.setHeight(v); });
    form->setGeometry(KeepInsideArea(bounds, AvailableAreaAt(bounds.center())));
}

void RunAppLauncher(const QString& parameters, const QString& programFolder)
{
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    const QString launcher = QDir(folder).filePath(QStringLiteral("qor-applauncher"));
    const bool started = QFileInfo(launcher).isExecutable()
        && QProcess::startDetached(launcher, { QString::number(QCoreApplication::applicationPid()), EncodeSpaces(parameters) });
    if (!started)
        throw EQorException(Format(LocalizedString(QStringLiteral("UNABLE_TO_RESTART")), { launcher }));
}
