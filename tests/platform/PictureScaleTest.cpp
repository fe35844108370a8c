/*
 * Checks TPictureScale, which maps pixels between a picture and the smaller area it is shown in.
 * ToPicture takes a shown point to picture pixels, and ToShown takes picture points and rectangles
 * back. A table of fixed cases pins exact results at the corners, in the middle, and for an
 * unscaled or default scale. A randomised run checks that shown points survive the trip out and
 * back, and that picture rectangles which meet still meet once shown.
 */
#include "platform/PictureSize.h"

#include <gtest/gtest.h>

#include <random>

TEST(PictureScale, MapsPointsAndRectanglesBetweenShownAndPicturePixels)
{
    // The shown area is smaller in both directions, and the rows expect shown 7873 to land on
    // picture 8999, so each far edge maps onto the other's far edge.
    const TPictureScale over(QSize(9000, 9000), QSize(7874, 7874));
    const TPictureScale tall(QSize(200, 20000), QSize(163, 16384));
    const TPictureScale same(QSize(640, 480), QSize(640, 480));
    const struct {
        const char* name;
        TPictureScale scale;
        QPoint shown;
        QPoint picture;
    } points[] = {
        { "the picture's first pixel", over, { 0, 0 }, { 0, 0 } },
        { "a shown pixel near the far corner", over, { 7842, 7849 }, { 8963, 8971 } },
        { "the last shown pixel", over, { 7873, 7873 }, { 8999, 8999 } },
        { "a tall picture's middle", tall, { 81, 8192 }, { 100, 10000 } },
        { "a picture shown as it is", same, { 123, 456 }, { 123, 456 } },
        { "left of and above a picture shown as it is", same, { -5, -7 }, { -5, -7 } },
        { "without sizes nothing maps", TPictureScale(), { 31, 17 }, { 31, 17 } },
    };
    // Each point row is checked in both directions, so a mapping that is right only one way fails.
    for (const auto& row : points) {
        EXPECT_EQ(row.scale.ToPicture(row.shown), row.picture) << row.name;
        EXPECT_EQ(row.scale.ToShown(row.picture), row.shown) << row.name;
    }
    const struct {
        const char* name;
        TPictureScale scale;
        QRect picture;
        QRect shown;
    } rects[] = {
        { "an answer rectangle near the far corner", over, QRect(QPoint(8900, 8900), QPoint(8999, 8999)),
            QRect(QPoint(7787, 7787), QPoint(7873, 7873)) },
        { "the whole picture", tall, QRect(0, 0, 200, 20000), QRect(0, 0, 163, 16384) },
        { "a place shown as it is", same, QRect(10, 60, 30, 30), QRect(10, 60, 30, 30) },
        { "an empty rectangle stays empty", over, QRect(), QRect() },
    };
    // Only ToShown is checked for rectangles here; the random test covers the trip through
    // ToPicture and back.
    for (const auto& row : rects)
        EXPECT_EQ(row.scale.ToShown(row.picture), row.shown) << row.name;
}

// Whatever the candidate aims at or drops on comes back to the same shown
// pixel, and rectangles that meet in the picture still meet on screen.
TEST(PictureScale, WhatTheCandidateSawComesBackFromPicturePixels)
{
    // A fresh seed is drawn each run and traced below, so a failing round reports the seed that
    // repeats it.
    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    for (int round = 0; round < 2000; ++round) {
        const QSize picture(
            std::uniform_int_distribution(1, 40000)(random), std::uniform_int_distribution(1, 40000)(random));
        // The shown size never exceeds the picture size, so the scale only ever shrinks.
        const QSize shown(std::uniform_int_distribution(1, picture.width())(random),
            std::uniform_int_distribution(1, picture.height())(random));
        const TPictureScale scale(picture, shown);
        // Points may lie up to 100 pixels outside the shown area, and the round trip must hold
        // there too.
        const QPoint point(std::uniform_int_distribution(-100, shown.width() + 100)(random),
            std::uniform_int_distribution(-100, shown.height() + 100)(random));
        ASSERT_EQ(scale.ToShown(scale.ToPicture(point)), point)
            << picture.width() << "x" << picture.height() << " at " << shown.width() << "x" << shown.height();
        const QRect rect(point, QSize(std::uniform_int_distribution(0, 60)(random), 25));
        ASSERT_EQ(scale.ToShown(scale.ToPicture(rect)), rect);
        // edge may be 0, which makes left a zero-width rectangle, or the picture's width; right
        // runs to picture.width(), one past the last pixel.
        const int edge = std::uniform_int_distribution(0, picture.width())(random);
        const QRect left(QPoint(0, 0), QPoint(edge - 1, 9));
        const QRect right(QPoint(edge, 0), QPoint(picture.width(), 9));
        // The two shown rectangles must meet with no gap and no overlap, just as their picture
        // rectangles meet at edge.
        ASSERT_EQ(scale.ToShown(left).right() + 1, scale.ToShown(right).left());
    }
}
