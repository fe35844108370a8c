/*
 * Builds the exam content the benchmarks load. AddItems alternates multiple-choice and
 * fill-in-the-blank questions. Every body comes from ItemBody as RVF bytes of six paragraphs, and
 * a picture from ItemPicture is added only when asked for and the item number is a multiple of
 * ten. Choice bodies reuse later item numbers with pictures turned off.
 */
#pragma once

// The items of the exams the exam-window and launch benchmarks load: many
// multiple-choice and fill-in-the-blank items with rich-text bodies, one
// question text in ten with a picture (the first among them).

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFWriter.h"
#include "tests/support/LaunchDataBuilder.h"

#include <QImage>
#include <QPainter>

namespace bench {

inline QImage ItemPicture(int item)
{
    QImage image(QSize(320, 200), QImage::Format_RGB32);
    QPainter painter(&image);
    // The hue follows the item number modulo 360, so pictures of neighbouring items differ in
    // colour; for example, item 370 gets hue 10, the same as item 10.
    painter.fillRect(image.rect(), QColor::fromHsv(item % 360, 120, 220));
    painter.fillRect(QRect(20, 20, 120, 80), Qt::darkBlue);
    return image;
}

inline QByteArray ItemBody(int item, bool withPicture = true)
{
    TRVDocument document;
    for (int paragraph = 0; paragraph < 6; ++paragraph)
        document.AddNL(QStringLiteral("Item %1, paragraph %2: a question body long enough to wrap over a line "
                                      "or two at the usual window width, in the main text style.")
                           .arg(item)
                           .arg(paragraph),
            paragraph == 0 ? 1 : 0, 0);
    if (withPicture && item % 10 == 0)
        document.AddPicture(QStringLiteral("Figure"), ItemPicture(item), 0);
    return WriteRVF(document);
}

inline void AddItems(TLaunchDataBuilder& data, int items)
{
    for (int item = 0; item < items; ++item) {
        // Even items become single-answer multiple choice, with four choice bodies made from items
        // item+1 to item+4 and "C" passed along. Odd items become fill-in-the-blank, given the one
        // answer "answer".
        if (item % 2 == 0)
            data.Question(TQuestionBuilder(qtMultipleChoiceSingle)
                              .Text(ItemBody(item))
                              .Choices({ ItemBody(item + 1, false), ItemBody(item + 2, false), ItemBody(item + 3, false),
                                           ItemBody(item + 4, false) },
                                  QStringLiteral("C")),
                0, item);
        else
            data.Question(TQuestionBuilder(qtFillInTheBlank).Text(ItemBody(item)).Answers({ QStringLiteral("answer") }),
                0, item);
    }
}

} // namespace bench
