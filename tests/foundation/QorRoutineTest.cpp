/*
 * Checks the foundation helpers by fixed inputs and expected outputs: duration, percent and score
 * text, question type titles, shuffling, bit and text helpers, form and caption placement, old
 * Windows detection, focus, the restart launcher, and half-even ratio rounding. Tests that read
 * localized text build a TClientStoreFixture first, and the language tests switch its current
 * language before each format call. The launcher tests run the built launcher as a separate
 * process against a short shell script and a sleeping process.
 */
#include "foundation/QorExceptions.h"
#include "foundation/QorRoutine.h"
#include "platform/Exceptions.h"
#include "tests/support/ClientStoreFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <climits>
#include <numeric>

#include <gtest/gtest.h>

namespace {

TEST(Formats, Duration)
{
    EXPECT_EQ(FormatDuration(3725, false), QStringLiteral("1 hr 2 min 5 sec"));
    EXPECT_EQ(FormatDuration(3725, true), QStringLiteral(" 1:02:05"));
    EXPECT_EQ(FormatDuration(36000, true), QStringLiteral("10:00:00"));
    EXPECT_EQ(FormatDuration(0, true), QStringLiteral(" 0:00:00"));
    EXPECT_EQ(FormatDuration(59, false), QStringLiteral("0 hr 0 min 59 sec"));
}

TEST(Formats, TenthsPercent)
{
    struct Row { int tenths; const char* expected; };
    // A zero tenth is dropped, so 750 gives "75%" and 1000 gives "100%", while 755 keeps its ".5".
    const Row rows[] = { { 755, "75.5%" }, { 750, "75%" }, { 5, "0.5%" }, { 0, "0%" }, { 1000, "100%" }, { 10, "1%" }, { 11, "1.1%" } };
    for (const Row& row : rows)
        EXPECT_EQ(FormatTenthsPercent(row.tenths), QLatin1String(row.expected)) << row.tenths;
}

TEST(Formats, PercentsInTheChosenLanguage)
{
    TClientStoreFixture store;
    struct Row {
        const char* language;
        int tenths;
        const char* expected;
    };
    // Deutsch uses a comma for the decimal and a dot for grouping, so INT_MIN tenths,
    // -214748364.8, read "-214.748.364,8%"; English groups with a comma.
    const Row rows[] = {
        { "English", 91, "9.1%" },
        { "Deutsch", 91, "9,1%" },
        { "Francais", 91, "9,1%" },
        { "Deutsch", -5, "-0,5%" },
        { "Deutsch", 1000, "100%" },
        { "English", 123456, "12,345.6%" },
        { "Deutsch", INT_MIN, "-214.748.364,8%" },
    };
    for (const Row& row : rows) {
        store.Store().SetCurrentLanguage(QLatin1String(row.language));
        EXPECT_EQ(FormatTenthsPercent(row.tenths), QString::fromUtf8(row.expected))
            << row.language << " " << row.tenths;
    }
    store.Store().SetCurrentLanguage(QStringLiteral("Deutsch"));
    EXPECT_EQ(FormatPercent(75), QStringLiteral("75%"));
    // Score 625 is 62.5 percent, which rounds half up to 63 even under the German settings.
    EXPECT_EQ(FormatScore(625, 0), QStringLiteral("63%"));
}

TEST(Formats, ScoreAndRounding)
{
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    EXPECT_EQ(RoundHalfUp(2.4999), 2);
    // Mode 0 divides by ten and rounds half up, so 755 gives 76 and 754 gives 75; mode 1 shows the
    // raw score out of 1000, and mode 2 gives empty text.
    EXPECT_EQ(FormatScore(755, 0), QStringLiteral("76%"));
    EXPECT_EQ(FormatScore(754, 0), QStringLiteral("75%"));
    EXPECT_EQ(FormatScore(755, 1), QStringLiteral("755/1000"));
    EXPECT_EQ(FormatScore(755, 2), QString());
}

TEST(Formats, QuestionTypeTitles)
{
    {
        TClientStoreFixture store;
        EXPECT_EQ(QuestionTypeTitle(0), QStringLiteral("Multiple Choice"));
        EXPECT_EQ(QuestionTypeTitle(3), QStringLiteral("Point and Shoot"));
        EXPECT_EQ(QuestionTypeTitle(7), QStringLiteral("Drop and Connect"));
    }
    // Without a store a text shows its key.
    EXPECT_EQ(QuestionTypeTitle(1), QStringLiteral("MULTIPLE_CHOICE"));
    // The key is compared exactly as the function returns it.
    EXPECT_EQ(QuestionTypeTitle(3), QStringLiteral("POINT_AND_SHOT"));
    EXPECT_EQ(QuestionTypeTitle(9), QStringLiteral("HOT_AREA"));
    // Types 6 and -1 have no title and give empty text.
    EXPECT_EQ(QuestionTypeTitle(6), QString());
    EXPECT_EQ(QuestionTypeTitle(-1), QString());
}

TEST(Shuffle, TakesEachDrawFromWhatRemains)
{
    TIntArray values { 10, 20, 30, 40 };
    std::vector<int> draws { 2, 0, 1, 0 };
    std::vector<int> bounds;
    // The generator is asked for an index below the count still undrawn.
    ShuffleIntArray(values, [&](int bound) {
        bounds.push_back(bound);
        return draws[bounds.size() - 1];
    });
    // Trace: index 2 of {10,20,30,40} takes 30, index 0 of {10,20,40} takes 10, index 1 of {20,40}
    // takes 40, and 20 is left, so bounds run 4, 3, 2, 1.
    EXPECT_EQ(values, (TIntArray { 30, 10, 40, 20 }));
    EXPECT_EQ(bounds, (std::vector<int> { 4, 3, 2, 1 }));
}

TEST(Shuffle, EdgeCasesAndTheProcessGenerator)
{
    TIntArray empty;
    ShuffleIntArray(empty);
    EXPECT_TRUE(empty.empty());
    TIntArray one { 7 };
    ShuffleIntArray(one);
    EXPECT_EQ(one, TIntArray { 7 });

    // With the process generator, the only check is that sorting restores 0 to 49, so the result
    // is a permutation.
    TIntArray many(50);
    std::iota(many.begin(), many.end(), 0);
    ShuffleIntArray(many);
    TIntArray sorted = many;
    std::sort(sorted.begin(), sorted.end());
    TIntArray expected(50);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(sorted, expected);

    TIntArray bad { 1, 2 };
    // A generator returning the bound itself is out of range; the throw leaves the array as it
    // was.
    EXPECT_THROW(ShuffleIntArray(bad, [](int bound) { return bound; }), ERangeError);
    EXPECT_EQ(bad, (TIntArray { 1, 2 }));
}

TEST(BitsAndText, Helpers)
{
    // The bit index is taken modulo 32: bit 33 tests bit 1 of 0b10, and SetBit(1, 35) sets bit 3,
    // giving 9.
    EXPECT_TRUE(BitIsSet(0b10, 33));
    EXPECT_FALSE(BitIsSet(0b10, 32));
    EXPECT_EQ(SetBit(0, 31), 0x80000000u);
    EXPECT_EQ(SetBit(1, 35), 9u);
    TIntArray values { 1, 2, 3 };
    DeleteIntArrayItem(values, 1);
    EXPECT_EQ(values, (TIntArray { 1, 3 }));
    // Every ampersand is removed, doubled ones included, so the two spaces around "&&" both stay.
    EXPECT_EQ(RemoveAmpersands(QStringLiteral("&Save && go")), QStringLiteral("Save  go"));
    EXPECT_EQ(EncodeSpaces(QStringLiteral("/opt/Qor Client/qor client")), QStringLiteral("/opt/Qor%20Client/qor%20client"));
    EXPECT_EQ(RectWidth(QRect(10, 10, 30, 20)), 30);
    EXPECT_EQ(RectHeight(QRect(10, 10, 30, 20)), 20);
    // The distance from (1,1) to (4,5) has legs 3 and 4, so it is 5.
    EXPECT_DOUBLE_EQ(PointDistance(QPoint(1, 1), QPoint(4, 5)), 5.0);
}

TEST(BitsAndText, TextWidthIgnoresTheAcceleratorMark)
{
    QWidget window;
    // The accelerator mark adds no width.
    EXPECT_EQ(GetTextWidthInWindow(QStringLiteral("&Open"), &window), GetTextWidthInWindow(QStringLiteral("Open"), &window));
    EXPECT_GT(GetTextWidthInWindow(QStringLiteral("Open file"), &window), GetTextWidthInWindow(QStringLiteral("Open"), &window));
}

TEST(Placement, CaptionColumnWidensAtTheFieldsExpenseThenTheDialogs)
{
    // A column drawn 66 wide with 305-wide fields at 80, fields kept at least 120 wide.
    const struct Row {
        const char* name;
        int needed;
        TCaptionColumn expected;
    } rows[] = {
        { "fits", 50, { 66, 80, 305, 0 } },
        { "exactly", 66, { 66, 80, 305, 0 } },
        { "wider", 103, { 103, 117, 268, 0 } },
        { "down to the minimum", 251, { 251, 265, 120, 0 } },
        { "beyond it", 261, { 261, 275, 120, 10 } },
    };
    for (const Row& row : rows) {
        const TCaptionColumn column = CaptionColumnFor(row.needed, 66, 80, 305, 120);
        EXPECT_EQ(column.CaptionWidth, row.expected.CaptionWidth) << row.name;
        EXPECT_EQ(column.FieldLeft, row.expected.FieldLeft) << row.name;
        EXPECT_EQ(column.FieldWidth, row.expected.FieldWidth) << row.name;
        EXPECT_EQ(column.DialogGrowth, row.expected.DialogGrowth) << row.name;
    }
    // A field drawn narrower than the minimum never shrinks.
    const TCaptionColumn narrow = CaptionColumnFor(80, 60, 70, 100, 120);
    EXPECT_EQ(narrow.FieldLeft, 90);
    EXPECT_EQ(narrow.FieldWidth, 100);
    EXPECT_EQ(narrow.DialogGrowth, 20);
}

TEST(Placement, CaptionColumnFollowsTheWidestCaption)
{
    QWidget dialog;
    QLabel shortCaption(QStringLiteral("&Name:"), &dialog);
    QLabel longCaption(QStringLiteral("A caption made longer:"), &dialog);
    QLineEdit nameEdit(&dialog);
    QLineEdit otherEdit(&dialog);
    shortCaption.setGeometry(10, 13, 40, 16);
    longCaption.setGeometry(10, 43, 40, 16);
    nameEdit.setGeometry(54, 10, 300, 21);
    otherEdit.setGeometry(54, 40, 300, 21);
    const int needed = longCaption.sizeHint().width();
    ASSERT_GT(needed, 40);
    // Both captions take the long caption's hint width, and both fields shift right and narrow by
    // the same amount; the return value 0 means the dialog needs no growth.
    EXPECT_EQ(FitCaptionColumn({ { &shortCaption, &nameEdit }, { &longCaption, &otherEdit } }, 40, 54, 300), 0);
    for (const QLabel* caption : { &shortCaption, &longCaption })
        EXPECT_EQ(caption->geometry(), QRect(10, caption->y(), needed, 16));
    EXPECT_EQ(nameEdit.geometry(), QRect(54 + needed - 40, 10, 300 - (needed - 40), 21));
    EXPECT_EQ(otherEdit.geometry(), QRect(54 + needed - 40, 40, 300 - (needed - 40), 21));
}

TEST(Placement, CenterOverActiveWindowStaysTenPixelsInside)
{
    const QRect area(0, 0, 1000, 800);
    struct Row { QRect active; QSize form; QPoint expected; };
    // The form is centred over the active window, then kept 10 pixels inside the area. In the
    // second row, centring gives x 750, whose right edge 1050 passes 990, so x becomes 1000 - 10 -
    // 300 = 690.
    const Row rows[] = {
        { QRect(100, 100, 400, 300), QSize(200, 100), QPoint(200, 200) },
        { QRect(800, 100, 200, 200), QSize(300, 100), QPoint(690, 150) },
        { QRect(0, 0, 100, 100), QSize(300, 300), QPoint(10, 10) },
        { QRect(101, 101, 3, 3), QSize(5, 5), QPoint(101, 101) },
    };
    for (const Row& row : rows)
        EXPECT_EQ(CenterOverActiveWindowPosition(row.active, row.form, area), row.expected) << row.active.x();
    // The margin is measured from the area's own edges: 1000 + 1000 - 10 - 300 = 1690.
    EXPECT_EQ(CenterOverActiveWindowPosition(QRect(1900, 0, 100, 100), QSize(300, 100), QRect(1000, 0, 1000, 800)),
              QPoint(1690, 10));
}

TEST(Placement, KeepInsideArea)
{
    const QRect area(0, 0, 1000, 800);
    EXPECT_EQ(KeepInsideArea(QRect(100, 100, 300, 200), area), QRect(100, 100, 300, 200));
    // A rect sticking out is moved back, not resized: bottom 900 beyond 800 gives y 600.
    EXPECT_EQ(KeepInsideArea(QRect(-50, 700, 300, 200), area), QRect(0, 600, 300, 200));
    // A rect wider than the area is cut to the area's width and then placed inside it.
    EXPECT_EQ(KeepInsideArea(QRect(5000, 5000, 2000, 100), area), QRect(0, 700, 1000, 100));
}

TEST(Placement, LoadMainFormBoundsSkipsValuesThatAreNoNumbers)
{
    QTemporaryDir dir;
    TRegistryStore registry(dir.filePath(QStringLiteral("registry.ini")));
    const QString key = QStringLiteral("Software\\Qor Testing System");
    registry.WriteString(key, QStringLiteral("client_startup_x"), QStringLiteral("abc"));
    registry.WriteString(key, QStringLiteral("client_startup_y"), QStringLiteral("120"));
    registry.WriteString(key, QStringLiteral("client_startup_width"), QStringLiteral("300"));
    registry.WriteInteger(key, QStringLiteral("client_startup_height"), 250);
    QWidget form;
    form.setGeometry(40, 50, 200, 150);
    // x is "abc", not a number, so the form keeps 40, while the y and width strings are applied.
    LoadMainFormBounds(&form, registry);
    EXPECT_EQ(form.geometry(), QRect(40, 120, 300, 150));
}

TEST(Windows, OldVersions)
{
    struct Row { bool nt; int major, minor; bool old; };
    // Versions before 5 count as old on the non-NT line; on NT, versions before 5.2 count as old.
    const Row rows[] = {
        { false, 4, 0, true }, { false, 4, 10, true }, { false, 4, 90, true }, { false, 5, 0, false },
        { true, 4, 0, true }, { true, 5, 0, true }, { true, 5, 1, true }, { true, 5, 2, false }, { true, 6, 0, false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsOldWindows(row.nt, row.major, row.minor), row.old) << row.nt << ' ' << row.major << '.' << row.minor;
    EXPECT_FALSE(IsOldWindows());
}

TEST(Windows, FocusIfPossible)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* disabled = new QLineEdit(&window);
    disabled->setEnabled(false);
    window.show();
    ForceForegroundWindow(&window);
    FocusIfPossible(disabled);
    EXPECT_NE(window.focusWidget(), disabled);
    FocusIfPossible(edit);
    EXPECT_EQ(window.focusWidget(), edit);
    // A null widget must be accepted without a crash.
    FocusIfPossible(nullptr);
}

TEST(Restart, MissingLauncherIsReported)
{
    TClientStoreFixture store;
    QTemporaryDir dir;
    try {
        RunAppLauncher(QStringLiteral("/opt/qor client"), dir.path());
        FAIL() << "no error";
    } catch (const EQorException& error) {
        // The message names the launcher file the call looked for in the given folder.
        EXPECT_TRUE(error.Message().contains(dir.filePath(QStringLiteral("qor-applauncher")))) << error.what();
    }
}

// The launcher starts the program only once the old process has ended.
TEST(Restart, LauncherWaitsForTheOldProcessThenStartsTheProgram)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("with space")));
    const QString marker = dir.filePath(QStringLiteral("started"));
    const QString script = dir.filePath(QStringLiteral("with space/run me.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes its first argument into the marker, so the marker proves that the launcher
    // started the program and passed its arguments on.
    file.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(marker).toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess oldProcess;
    oldProcess.start(QStringLiteral("sleep"), { QStringLiteral("1") });
    ASSERT_TRUE(oldProcess.waitForStarted());
    QProcess launcher;
    launcher.start(QStringLiteral(QOR_APPLAUNCHER_EXECUTABLE),
                   { QString::number(oldProcess.processId()), EncodeSpaces(script), QStringLiteral("again") });
    ASSERT_TRUE(launcher.waitForStarted());
    // The old process sleeps a whole second, so after 300 ms the program must not have started
    // yet.
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(marker));

    ASSERT_TRUE(oldProcess.waitForFinished(5000));
    ASSERT_TRUE(launcher.waitForFinished(5000));
    EXPECT_EQ(launcher.exitCode(), 0);
    const QDeadlineTimer deadline(5000);
    // The script may write the marker after the launcher exits, so the test polls for up to 5
    // seconds.
    while (!QFile::exists(marker) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), QByteArray("again"));
}

TEST(Restart, LauncherRefusesABadCommandLine)
{
    // An argument that is not a process id gives exit code 2.
    EXPECT_EQ(QProcess::execute(QStringLiteral(QOR_APPLAUNCHER_EXECUTABLE), { QStringLiteral("nopid") }), 2);
}

// One rounding case: the ratio Numerator/Denominator times Scale, and the expected int32 result.
struct TRoundRow {
    const char* Name;
    int64_t Numerator;
    int64_t Denominator;
    int64_t Scale;
    int32_t Expected;
};

class RoundRatioHalfEvenTest : public ::testing::TestWithParam<TRoundRow> { };

TEST_P(RoundRatioHalfEvenTest, RoundsExactHalvesToEven)
{
    const TRoundRow& row = GetParam();
    EXPECT_EQ(RoundRatioHalfEven(row.Numerator, row.Denominator, row.Scale), row.Expected);
}

// Rows where a double product lands beside the half are the point of the table.
const TRoundRow kRoundRows[] = {
    { "OneOfSixteenIsHalfDown", 1, 16, 1000, 62 },
    { "ThreeOfSixteenIsHalfUp", 3, 16, 1000, 188 },
    { "TwoOfThree", 2, 3, 1000, 667 },
    { "TwoHundredThreeOfFourHundred", 203, 400, 1000, 508 },
    { "FifteenOfTwentyFourPercent", 15, 24, 100, 62 },
    { "OneOfEightPercent", 1, 8, 100, 12 },
    { "ThreeOfEightPercent", 3, 8, 100, 38 },
    { "TwoOfThreePercent", 2, 3, 100, 67 },
    { "AllRight", 16, 16, 1000, 1000 },
    { "NegativeHalfToEven", -1, 16, 1000, -62 },
    { "SaturatesAtInt32", int64_t(INT32_MAX) * 4, 1, 1000, INT32_MAX },
};

// Each row's Name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Rows, RoundRatioHalfEvenTest, ::testing::ValuesIn(kRoundRows),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
