/*
 * Tests the diagram code: the geometry helpers that place boxes, anchors and relationship lines;
 * connector captions, types and stream output; relationship label updates and saving; and the
 * pictures that DrawDiagramBitmap and SetDiagramLinePixels produce. Tests that build TConnector
 * objects use the DragObjectTest fixture, which calls FillConnectorTypeNames before each test, and
 * the rows that expect a type name as a caption rely on it. Geometry tests check worked numbers
 * directly. Picture tests compare pixels with what a QPainter draws, or with fixed sizes and
 * colours.
 */
#include "examdoc/QorDragObject.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

namespace {

// Cycles through a to z, so Letters(28) ends in "ab". It gives captions of an exact length in
// UTF-16 units.
QString Letters(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

// Runs the writer on a fresh memory stream and returns exactly the bytes it wrote, so stream
// output can be compared with HexBytes.
QByteArray Written(const std::function<void(TStream&)>& write)
{
    TMemoryStream stream;
    write(stream);
    return stream.Bytes();
}

// Measures as DrawDiagramBitmap's pictures do.
QFontMetrics PictureMetrics()
{
    // The 1x1 image is the paint device, so widths follow an image's resolution rather than the
    // screen's.
    const QImage device(1, 1, QImage::Format_RGB32);
    return QFontMetrics(QFont(QStringLiteral("Liberation Sans"), 9), &device);
}

// The caption is set before the type, so a later SetConnectorType can still replace it with a type
// name.
std::unique_ptr<TConnector> MakeConnector(const QString& caption, TConnectorType connectorType)
{
    auto connector = std::make_unique<TConnector>();
    connector->SetCaption(caption);
    connector->SetConnectorType(connectorType);
    return connector;
}

class DragObjectTest : public testing::Test {
protected:
    // FillConnectorTypeNames runs before each fixture test, ahead of any connector that takes a
    // type's name.
    DragObjectTest() { FillConnectorTypeNames(); }

    TClientStoreFixture FStore;
};

} // namespace

TEST(DragObjectGeometry, DefaultBoxPositionFillsColumnsOfFour)
{
    // Index 5 lands in the second column and second row: 95 right and 75 down from index 0, the
    // box size plus a gap of 5.
    EXPECT_EQ(DefaultBoxPosition(0, 90, 70), QPoint(5, 5));
    EXPECT_EQ(DefaultBoxPosition(5, 90, 70), QPoint(100, 80));
}

TEST(DragObjectGeometry, AnchorsRoundHalvesToEvenAndTiesGoToTheLowerNumber)
{
    // 5 / 2 = 2.5 rounds down to 2, 7 / 2 = 3.5 up to 4.
    const std::array<QPoint, 8> anchors { QPoint(10, 20), QPoint(12, 20), QPoint(15, 20), QPoint(15, 24),
        QPoint(15, 27), QPoint(12, 27), QPoint(10, 27), QPoint(10, 24) };
    // The anchors go clockwise from the top-left corner. Corners use x + width and y + height (15
    // and 27), not QRect::right() and bottom(). Middles are 10 + 2.5 = 12.5, rounded to 12, and 20
    // + 3.5 = 23.5, rounded to 24.
    EXPECT_EQ(AnchorPoints(QRect(10, 20, 5, 7)), anchors);

    const struct {
        const char* name;
        QPoint point;
        int anchor;
    } rows[] = {
        { "nearest corner", { 120, 130 }, 4 },
        { "nearest middle", { 50, -30 }, 1 },
        { "between corner 0 and middle 1", { 25, -10 }, 0 },
        { "between middle 1 and corner 2", { 75, -10 }, 1 },
        { "between corner 6 and middle 7", { -10, 75 }, 6 },
    };
    // In the 100-square box, (25, -10) is equally far from corner 0 at (0, 0) and middle 1 at (50,
    // 0), and 0 wins. (-10, 75) is equally far from corner 6 at (0, 100) and middle 7 at (0, 50),
    // and 6 wins.
    for (const auto& row : rows)
        EXPECT_EQ(NearestAnchor(QRect(0, 0, 100, 100), row.point), row.anchor) << row.name;
}

TEST(DragObjectGeometry, BoxesWhoseAnchorsShareTheirXMakeBox1TheRightHandBox)
{
    const QRect box1(200, 0, 90, 70);
    const QRect box2(200, 200, 90, 70);
    // Box1's bottom-left anchor (200, 70) and box2's top-left anchor (200, 200) share x = 200.
    // That tie makes box1 the right-hand box and sets SwapDirection. The right line leaves the
    // label's right middle (90, 110) and the left line leaves its left middle (50, 110).
    const TRelationshipRoute route = RouteRelationship(box1, box2, QRect(50, 100, 40, 20));
    EXPECT_TRUE(route.SwapDirection);
    EXPECT_EQ(route.RightLine, QLine(90, 110, 200, 70));
    EXPECT_EQ(route.LeftLine, QLine(50, 110, 200, 200));
}

TEST(DragObjectGeometry, ALineSpansItsEndPointsTwoPixelsWider)
{
    TSimpleLine line;
    line.SetMyBoundsRect(QLine(10, 20, 50, 20));
    // The bounds grow the line by 2 on every side: x from 10 - 2 = 8, width 40 + 4 = 44, y 18,
    // height 0 + 4 = 4.
    EXPECT_EQ(line.BoundsRect(), QRect(8, 18, 44, 4));
    line.SetX1(60);
    line.SetY2(-5);
    EXPECT_EQ(line.MyBoundsRect(), QLine(60, 20, 50, -5));
    // Each setter recomputes the bounds from unordered ends: x from 50 - 2 = 48, width 10 + 4 =
    // 14; y from -5 - 2 = -7, height 25 + 4 = 29.
    EXPECT_EQ(line.BoundsRect(), QRect(48, -7, 14, 29));
}

TEST_F(DragObjectTest, ConnectorTypesTwoToFourTakeTheirNameAndAboveFourIsKeptAsItIs)
{
    const struct {
        const char* name;
        TConnectorType connectorType;
        const char* caption;
        bool hasDirection;
    } rows[] = {
        { "one to one", ctOneToOne, "One To One", false },
        { "one to many", ctOneToMany, "One To Many", true },
        { "many to many", ctManyToMany, "Many To Many", false },
        { "beyond the types", TConnectorType(7), "Owns", true },
    };
    for (const auto& row : rows) {
        // Each row starts from a directional connector captioned "Owns", so only the type change
        // explains the resulting caption and direction.
        const std::unique_ptr<TConnector> connector = MakeConnector(QStringLiteral("Owns"), ctDirectional);
        connector->SetConnectorType(row.connectorType);
        EXPECT_EQ(connector->Caption(), QLatin1String(row.caption)) << row.name;
        EXPECT_EQ(connector->HasDirection(), row.hasDirection) << row.name;
        EXPECT_EQ(connector->ConnectorType(), row.connectorType) << row.name;
    }
    const std::unique_ptr<TConnector> kept = MakeConnector(QStringLiteral("Owns"), TConnectorType(7));
    // The exact bytes pin the stored form of a connector whose type is outside the named ones, so
    // any change in WriteToStream's layout fails here.
    EXPECT_EQ(Written([&](TStream& s) { kept->WriteToStream(s); }), HexBytes("06 00 00 00 FF FF 4F 77 6E 73 07"));
}

TEST(DragObjectConnector, CaptionIsTrimmedAndCutToOneHundredUnits)
{
    // Four UTF-8 bytes make one character outside the basic plane, stored as two UTF-16 units.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        const char* name;
        QString caption;
        QString stored;
    } rows[] = {
        { "120 characters with outer blanks", QStringLiteral(" \t") + Letters(116) + QStringLiteral("  "),
            Letters(100) },
        { "a pair across the cut", Letters(99) + smile + Letters(5), Letters(99) },
        { "a pair before the cut", Letters(98) + smile + Letters(5), Letters(98) + smile },
    };
    // Blanks are trimmed before the cut, so " \t" plus 116 letters keeps 100 letters. 99 letters
    // plus the pair would reach 101 units, so the pair is dropped whole. 98 letters plus the pair
    // is exactly 100 units and is kept.
    for (const auto& row : rows) {
        TConnector connector;
        connector.SetCaption(row.caption);
        EXPECT_EQ(connector.Caption(), row.stored) << row.name;
    }
}

TEST_F(DragObjectTest, LabelFollowsWhichSideBox1LiesOn)
{
    const struct {
        const char* name;
        TConnectorType connectorType;
        bool direct;
        const char* before;
        const char* after;
    } rows[] = {
        { "directional", ctDirectional, true, ">> c >>", "<< c <<" },
        { "directional, reversed", ctDirectional, false, "<< c <<", ">> c >>" },
        { "one to many", ctOneToMany, true, "One To Many", "Many To One" },
        { "undirected", ctNotDirectional, true, "c", "c" },
    };
    // Box1 starts left of box2 and then moves to x = 500, right of it. The label must flip arrows,
    // or "One To Many" to "Many To One", while an undirected caption stays. Direct = false
    // reverses which form comes first.
    for (const auto& row : rows) {
        const std::unique_ptr<TConnector> connector = MakeConnector(QStringLiteral("c"), row.connectorType);
        TBoxControl box1;
        TBoxControl box2;
        box1.SetSize(90, 70);
        box2.SetSize(90, 70);
        box1.SetPosition({ 5, 5 });
        box2.SetPosition({ 300, 5 });
        TRelationship relationship;
        relationship.Box1 = &box1;
        relationship.Box2 = &box2;
        relationship.Connector = connector.get();
        relationship.Direct = row.direct;
        relationship.CaptionLabel.SetPosition({ 150, 30 });

        // Update rebuilds the caption, SwapDirection and both lines from the current box
        // positions. The label's own caption is never set here.
        relationship.Update();
        EXPECT_EQ(relationship.CaptionLabel.Caption(), QLatin1String(row.before)) << row.name;
        EXPECT_FALSE(relationship.SwapDirection) << row.name;
        // Box tops at y 5 with height 70 put the side middles at y 40. Line1 ends at box2's left
        // side (300), and Line2 at box1's right side (5 + 90 = 95).
        EXPECT_EQ(relationship.Line1.MyBottomRight(), QPoint(300, 40)) << row.name;
        EXPECT_EQ(relationship.Line2.MyBottomRight(), QPoint(95, 40)) << row.name;
        EXPECT_TRUE(relationship.Line1.Visible() && relationship.Line2.Visible()) << row.name;

        box1.SetPosition({ 500, 5 });
        relationship.Update();
        EXPECT_EQ(relationship.CaptionLabel.Caption(), QLatin1String(row.after)) << row.name;
        EXPECT_TRUE(relationship.SwapDirection) << row.name;
        // Once swapped, Line1 ends at box1's left side (500) and Line2 at box2's left side (300).
        EXPECT_EQ(relationship.Line1.MyBottomRight(), QPoint(500, 40)) << row.name;
        EXPECT_EQ(relationship.Line2.MyBottomRight(), QPoint(300, 40)) << row.name;
    }
}

TEST_F(DragObjectTest, LabelLinesLeaveTheMiddlesOfItsSides)
{
    const std::unique_ptr<TConnector> connector = MakeConnector(QStringLiteral("c"), ctDirectional);
    TBoxControl box1;
    TBoxControl box2;
    box1.SetSize(90, 70);
    box2.SetSize(90, 70);
    box2.SetPosition({ 300, 5 });
    TRelationship relationship;
    relationship.Box1 = &box1;
    relationship.Box2 = &box2;
    relationship.Connector = connector.get();
    relationship.CaptionLabel.SetCaption(QStringLiteral(">> c >>"));
    relationship.CaptionLabel.SetPosition({ 150, 30 });
    relationship.Update();

    // The label is measured in size 10, one point larger than PictureMetrics' font.
    const QFontMetrics metrics(QFont(QStringLiteral("Liberation Sans"), 10));
    const int right = 150 + metrics.horizontalAdvance(QStringLiteral(">> c >>"));
    const int height = metrics.height();
    // This is height / 2 with halves rounded to even. Height 15 gives 7.5, rounded to 8. Height 17
    // gives 8.5, also rounded to 8. Height 16 gives 8 exactly.
    const int middle = 30 + height / 2 + (height % 4 == 3 ? 1 : 0);
    // Box2 lies to the label's right, so Line1 leaves the right side's middle and Line2, toward
    // box1, leaves the left side's.
    EXPECT_EQ(relationship.Line1.MyTopLeft(), QPoint(right, middle));
    EXPECT_EQ(relationship.Line2.MyTopLeft(), QPoint(150, middle));
}

TEST(DragObjectRelationship, SavesIndexesDirectAndLabelPosition)
{
    TBoxControl box1;
    TBoxControl box2;
    TConnector connector;
    box1.Index = 2;
    box2.Index = 0;
    connector.Index = 1;
    TRelationship relationship;
    relationship.Box1 = &box1;
    relationship.Box2 = &box2;
    relationship.Connector = &connector;
    relationship.Direct = true;
    relationship.CaptionLabel.SetPosition({ 130, -4 });
    const char* indexes = "02 00 00 00 00 00 00 00 01 00 00 00 01";
    // Without the label position only the indexes and Direct are written. With it the same bytes
    // come first and the label's X and Y follow.
    EXPECT_EQ(Written([&](TStream& s) { relationship.SaveToStream(s, false); }), HexBytes(indexes));
    EXPECT_EQ(Written([&](TStream& s) { relationship.SaveToStream(s, true); }),
        HexBytes(indexes) + HexBytes("82 00 00 00 FC FF FF FF"));
}

TEST(DragObjectPicture, WithoutBoxesIsAFramedSquareOfTwenty)
{
    // With nothing to draw, the picture is a 20-square framed in clBtnShadow with a white inside.
    const QImage picture = DrawDiagramBitmap({}, {}, {});
    ASSERT_EQ(picture.size(), QSize(20, 20));
    const QRgb frame = ColorToQColor(clBtnShadow).rgb();
    EXPECT_EQ(picture.pixel(0, 0), frame);
    EXPECT_EQ(picture.pixel(19, 19), frame);
    EXPECT_EQ(picture.pixel(10, 10), qRgb(255, 255, 255));
}

// Whether the picture has other than white within a pixel of the point.
bool InkNear(const QImage& picture, int x, int y)
{
    // Looks at the 3x3 neighbourhood and skips pixels outside the picture, which gives the
    // one-pixel tolerance.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (picture.valid(x + dx, y + dy) && picture.pixel(x + dx, y + dy) != qRgb(255, 255, 255))
                return true;
    return false;
}

// A line set straight into a picture's pixels lies where a painter draws
// it two pixels wide with square ends, to within a pixel, and is as thick:
// lines at random, many of them partly outside the picture, and lines
// reaching far beyond it.
TEST(DragObjectPicture, LinePixelsLieWhereAPainterDrawsTheLine)
{
    // Draws the same line both ways on 120-square white pictures: set straight into pixels, and
    // painted with a 2-pixel flat-capped pen.
    const auto compare = [](const QLine& line) {
        QImage set(120, 120, QImage::Format_RGB32);
        set.fill(Qt::white);
        SetDiagramLinePixels(set, line, qRgb(0, 0, 0));
        QImage painted(set.size(), QImage::Format_RGB32);
        painted.fill(Qt::white);
        {
            QPainter painter(&painted);
            painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(line);
        }
        // The ends are cut square to the run rather than to the line; at
        // the picture's edge the painted neighbour may lie outside.
        const auto excused = [&](int x, int y) {
            // A pixel within 3 of either end, by the larger of its x and y distances, or on the
            // outermost row or column is not counted as a stray.
            return std::max(std::abs(x - line.x1()), std::abs(y - line.y1())) <= 3
                || std::max(std::abs(x - line.x2()), std::abs(y - line.y2())) <= 3 || x == 0 || y == 0
                || x == set.width() - 1 || y == set.height() - 1;
        };
        int setInk = 0;
        int paintedInk = 0;
        int strays = 0;
        for (int y = 0; y < set.height(); ++y)
            for (int x = 0; x < set.width(); ++x) {
                if (set.pixel(x, y) != qRgb(255, 255, 255)) {
                    ++setInk;
                    // A pixel counts as a stray when one picture has ink there and the other has
                    // none within a pixel.
                    strays += !InkNear(painted, x, y) && !excused(x, y);
                }
                if (painted.pixel(x, y) != qRgb(255, 255, 255)) {
                    ++paintedInk;
                    strays += !InkNear(set, x, y) && !excused(x, y);
                }
            }
        const std::string name = QStringLiteral("%1,%2 to %3,%4")
                                     .arg(line.x1())
                                     .arg(line.y1())
                                     .arg(line.x2())
                                     .arg(line.y2())
                                     .toStdString();
        EXPECT_EQ(strays, 0) << name;
        // Ink counts may differ by 4 plus a fifth of the painted count, so 100 painted pixels
        // allow 76 to 124 set ones.
        EXPECT_NEAR(setInk, paintedInk, 4 + paintedInk / 5) << name;
    };
    // Coordinates run from -40 to 159 against a 120-pixel picture, so many lines are partly off
    // it. Fixed seeds make any failure repeat.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto at = [&] { return int(random() % 200) - 40; };
        compare(QLine(at(), at(), at(), at()));
    }
    // These ends lie far off the picture. In the second line, INT_MAX - INT_MIN does not fit in an
    // int, so the ends' difference is outside int's range.
    compare(QLine(-2'000'000'000, 61, 2'000'000'000, 58));
    compare(QLine(30, INT_MIN, 90, INT_MAX));
}

// A line set in bands of rows, whatever their heights, is the line set
// whole: lines and bands at random.
TEST(DragObjectPicture, LinePixelsSetInBandsAreTheWholeLine)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto at = [&] { return int(random() % 200) - 40; };
        const QLine line(at(), at(), at(), at());
        QImage whole(120, 120, QImage::Format_RGB32);
        whole.fill(Qt::white);
        SetDiagramLinePixels(whole, line, qRgb(0, 0, 0));
        QImage banded(whole.size(), QImage::Format_RGB32);
        banded.fill(Qt::white);
        // The first band may start up to 4 rows above the picture. Each band is 1 to 40 rows tall
        // and starts where the last ended, so the bands tile every row with no gap.
        for (int top = -int(random() % 5); top < banded.height();) {
            const int bottom = top + 1 + int(random() % 40);
            SetDiagramLinePixels(banded, line, qRgb(0, 0, 0), top, bottom);
            top = bottom;
        }
        EXPECT_EQ(banded, whole);
    }
}

TEST(DragObjectPicture, ALoneBoxIsDrawnTenPixelsIn)
{
    // The box spans x 5 to 95 and y 5 to 75. A margin of 10 on each side gives 90 + 20 = 110 by 70
    // + 20 = 90, with the box drawn at (10, 10).
    const QImage picture = DrawDiagramBitmap({}, { { QStringLiteral("Pump"), 5, 5, 90, 70, 0 } }, {});
    ASSERT_EQ(picture.size(), QSize(110, 90));

    QImage expected(picture.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setPen(ColorToQColor(clBtnShadow));
        painter.drawRect(0, 0, 109, 89);
        DrawBox(painter, QStringLiteral("Pump"), QRect(10, 10, 90, 70));
    }
    EXPECT_EQ(picture, expected);
    // (12, 12) is inside the box's face. (9, 12) lies just left of the box and (100, 79) just past
    // its right edge at 10 + 90, so both stay white.
    EXPECT_EQ(picture.pixel(12, 12), ColorToQColor(clBtnFace).rgb());
    EXPECT_EQ(picture.pixel(9, 12), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(100, 79), qRgb(255, 255, 255));
}

TEST_F(DragObjectTest, LabelsWidenThePictureAndRelationshipsNamingNothingAreLeftOut)
{
    TConnectorList connectors;
    connectors.push_back(MakeConnector(QStringLiteral("feeds"), ctDirectional));
    const std::vector<TBoxInfo> boxes { { QStringLiteral("Pump"), 5, 5, 90, 70, 0 },
        { QStringLiteral("Tank"), 5, 100, 90, 70, 0 } };
    // The label starts at x 200, so its right edge is 200 plus the caption's width in the picture
    // font.
    const int labelRight = 200 + PictureMetrics().horizontalAdvance(QStringLiteral("<< feeds <<"));
    const auto relationship = [](int32_t box1, int32_t box2, int32_t connector) {
        TRelationshipInfo info;
        info.Box1Index = box1;
        info.Box2Index = box2;
        info.ConnectorIndex = connector;
        info.X = 200;
        info.Y = 80;
        return info;
    };
    const struct {
        const char* name;
        TRelationshipInfo relationship;
        int width;
    } rows[] = {
        { "label right of the boxes", relationship(0, 1, 0), labelRight - 5 + 20 },
        { "box index beyond the boxes", relationship(0, 2, 0), 110 },
        { "negative box index", relationship(-1, 1, 0), 110 },
        { "connector index beyond the connectors", relationship(0, 1, 1), 110 },
    };
    for (const auto& row : rows)
        EXPECT_EQ(DrawDiagramBitmap(connectors, boxes, { row.relationship }).size(), QSize(row.width, 185)) << row.name;
}

// A diagram beyond the largest picture is drawn scaled down to it, with
// the boxes where the diagram has them, not left out.
TEST(DragObjectPicture, ADiagramWiderThanAPictureIsDrawnScaled)
{
    const std::vector<TBoxInfo> boxes { { QStringLiteral("West"), 0, 0, 90, 70, 0 },
        { QStringLiteral("East"), 20000, 0, 90, 70, 0 } };
    const QImage picture = DrawDiagramBitmap({}, boxes, {});
    // 20110 x 90 at 8192 / 20110.
    ASSERT_EQ(picture.size(), QSize(8192, 36));
    const QRgb face = ColorToQColor(clBtnFace).rgb();
    const auto faceAt = [&](int diagramX) {
        // Above the captions.
        return picture.pixel(int(diagramX * 8192.0 / 20110), int(20 * 8192.0 / 20110)) == face;
    };
    EXPECT_TRUE(faceAt(10 + 20)) << "West";
    EXPECT_TRUE(faceAt(20010 + 20)) << "East";
    // Diagram x 10000 lies between the boxes, so it must not show a face.
    EXPECT_FALSE(faceAt(10000)) << "between";
}

TEST(DragObjectPicture, ADiagramTooLargeToDrawGivesNoPicture)
{
    const std::vector<TBoxInfo> boxes { { QStringLiteral("West"), -2000000000, 5, 90, 70, 0 },
        { QStringLiteral("East"), 2000000000, 5, 90, 70, 0 } };
    // Boxes 4,000,000,000 apart span more than an int holds, and the result is a null image rather
    // than a picture.
    EXPECT_TRUE(DrawDiagramBitmap({}, boxes, {}).isNull());
}

TEST_F(DragObjectTest, Screenshot)
{
    // Runs only when QOR_SCREENSHOT_DIR is set. It then writes diagram.png there and creates the
    // folder if needed.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    TConnectorList connectors;
    connectors.push_back(MakeConnector(QStringLiteral("feeds"), ctDirectional));
    connectors.push_back(MakeConnector(QString(), ctOneToMany));
    connectors.push_back(MakeConnector(QStringLiteral("shares a wall with"), ctNotDirectional));
    std::vector<TBoxInfo> boxes;
    const QStringList captions { QStringLiteral("Pump"), QStringLiteral("Storage tank"),
        QStringLiteral("Valve & gauge"), QStringLiteral("Cooling tower on the north roof") };
    for (int i = 0; i < captions.size(); ++i) {
        const QPoint position = DefaultBoxPosition(i * 4, 90, 70);
        // Passing i * 4 spreads the boxes over the positions DefaultBoxPosition gives indexes 0,
        // 4, 8 and 12. X is doubled, and odd boxes are lowered by 60.
        boxes.push_back({ captions[i], position.x() * 2, position.y() + 60 * (i % 2), 90, 70, 0 });
    }
    std::vector<TRelationshipInfo> relationships(3);
    const int32_t ends[3][3] = { { 0, 1, 0 }, { 2, 1, 1 }, { 2, 3, 2 } };
    for (size_t i = 0; i < relationships.size(); ++i) {
        relationships[i].Box1Index = ends[i][0];
        relationships[i].Box2Index = ends[i][1];
        relationships[i].ConnectorIndex = ends[i][2];
        relationships[i].Direct = true;
        // Each label sits 20 right of the midpoint of its two boxes' X, on its own row 40 below
        // the last.
        relationships[i].X = (boxes[size_t(ends[i][0])].X + boxes[size_t(ends[i][1])].X) / 2 + 20;
        relationships[i].Y = 150 + 40 * int(i);
    }
    const QDir folder(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    EXPECT_TRUE(
        DrawDiagramBitmap(connectors, boxes, relationships).save(folder.filePath(QStringLiteral("diagram.png"))));
}
