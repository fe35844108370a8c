/*
 * Builds the exam window's style sheet from small helpers that fill in a text, paragraph or
 * list-level record with defaults. ExamStyleSheet lists the named styles in a fixed order, patches
 * individual entries by index, and then appends reserved entries so that both tables reach 17. The
 * position of each style in its table is its style number, so the order of the initializer lists
 * and of the appended entries must stay as it is.
 */
#include "ExamStyleSheet.h"

#include <QPainter>

namespace {

const QString kSans = QStringLiteral("Liberation Sans");
const QString kMono = QStringLiteral("Liberation Mono");

// Every text style starts in the sans family. Callers change only the fields that differ from
// that.
TFontInfo Text(const QString& name)
{
    TFontInfo style;
    style.StyleName = name;
    style.FontName = kSans;
    return style;
}

// Both spacings default to 0, so most paragraph styles pass only a name.
TParaInfo Para(const QString& name, int spaceBefore = 0, int spaceAfter = 0)
{
    TParaInfo style;
    style.StyleName = name;
    style.SpaceBefore = spaceBefore;
    style.SpaceAfter = spaceAfter;
    return style;
}

// The marker indent defaults to 0. The format string is left empty for levels that take no
// numbering text.
TRVListLevel Level(TRVListType type, const QString& format, int leftIndent, int markerIndent = 0)
{
    TRVListLevel level;
    level.ListType = type;
    level.FormatString = format;
    level.LeftIndent = leftIndent;
    level.MarkerIndent = markerIndent;
    return level;
}

// An image level has no format string, and its marker is the bullet dot. Each call draws a fresh
// copy of the picture.
TRVListLevel ImageListLevel(int leftIndent, int markerIndent = 0)
{
    TRVListLevel level = Level(TRVListType::rvlstImageList, {}, leftIndent, markerIndent);
    level.Picture = BulletPicture();
    return level;
}

TRVListInfo List(const QString& name, std::vector<TRVListLevel> levels)
{
    TRVListInfo list;
    list.StyleName = name;
    list.Levels = std::move(levels);
    return list;
}

} // namespace

// The transparent, premultiplied image means only the dot shows. The 5 x 5 circle at x 2 leaves 2
// pixels on each side of the 9-pixel width, and it spans y 0.5 to 5.5 of the 6-pixel height.
QImage BulletPicture()
{
    QImage picture(9, 6, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(2, 0.5, 5, 5));
    return picture;
}

TRVStyle ExamStyleSheet()
{
    TRVStyle sheet;
    sheet.TextStyles = { Text(QStringLiteral("Main Text")), Text(QStringLiteral("Main Text Bold")),
        Text(QStringLiteral("Monowidth Font")), Text(QStringLiteral("Main Text Hightlight")),
        Text(QStringLiteral("Monowidth Bold")), Text(QStringLiteral("Print Title")),
        Text(QStringLiteral("Underline")) };
    // These indices follow the initializer list above: 1 is the bold style, 2 and 4 the monospaced
    // ones, 5 the title, 6 the underline. Reordering the list would silently move every patch.
    sheet.TextStyles[1].Bold = true;
    sheet.TextStyles[2].FontName = kMono;
    sheet.TextStyles[3].Color = clHighlightText;
    sheet.TextStyles[4].FontName = kMono;
    sheet.TextStyles[4].Bold = true;
    sheet.TextStyles[5].Size = 12;
    sheet.TextStyles[5].Bold = true;
    sheet.TextStyles[6].Underline = true;
    // The reserved entries are appended after the named ones, so names 0–6 keep their numbers and
    // the table holds 7 + 10 = 17 styles.
    for (int reserved = 1; reserved <= 10; ++reserved)
        sheet.TextStyles.push_back(Text(QStringLiteral("Reserved %1").arg(reserved)));

    sheet.ParaStyles = { Para(QStringLiteral("Normal Text")), Para(QStringLiteral("Item Number")),
        Para(QStringLiteral("NoBreak")), Para(QStringLiteral("ProtectedData")),
        Para(QStringLiteral("Case Study Header"), 12, 8),
        Para(QStringLiteral("Case Study Header With Subitem"), 12, 2),
        Para(QStringLiteral("Case Study SubHeader"), 6, 6), Para(QStringLiteral("Explanation"), 0, 3),
        Para(QStringLiteral("InteractiveButton")), Para(QStringLiteral("No Return")),
        Para(QStringLiteral("ExplanationPara")), Para(QStringLiteral("Print Title")) };
    // Options are given by name as strings. Item Number (1) only stops wrapping, while NoBreak (2)
    // also becomes read-only and style-protected.
    sheet.ParaStyles[1].Options = { QStringLiteral("rvpaoNoWrap") };
    sheet.ParaStyles[2].Options
        = { QStringLiteral("rvpaoNoWrap"), QStringLiteral("rvpaoReadOnly"), QStringLiteral("rvpaoStyleProtect") };
    sheet.ParaStyles[3].Options = { QStringLiteral("rvpaoReadOnly"), QStringLiteral("rvpaoStyleProtect") };
    // Index 8 is InteractiveButton, 10 is ExplanationPara and 11 is Print Title: 12 named
    // paragraph styles in all.
    sheet.ParaStyles[8].Alignment = TRVAlignment::rvaCenter;
    sheet.ParaStyles[8].Options = { QStringLiteral("rvpaoReadOnly") };
    sheet.ParaStyles[9].Options = { QStringLiteral("rvpaoDoNotWantReturns") };
    sheet.ParaStyles[10].LeftIndent = 30;
    sheet.ParaStyles[11].Alignment = TRVAlignment::rvaCenter;
    // Five reserved entries bring the paragraph table to 12 + 5 = 17.
    for (int reserved = 1; reserved <= 5; ++reserved)
        sheet.ParaStyles.push_back(Para(QStringLiteral("Reserved %1").arg(reserved)));

    // The case-study picture marker shows as a bullet.
    sheet.ListStyles = {
        List(QStringLiteral("Numbering"), { Level(TRVListType::rvlstDecimal, QStringLiteral("%0:s."), 20) }),
        List(QStringLiteral("Bullets"), { ImageListLevel(20) }),
        List(QStringLiteral("CaseStudySubHeader"), { Level(TRVListType::rvlstBullet, {}, 25, 10) }),
        List(QStringLiteral("Choices"), { Level(TRVListType::rvlstUpperAlpha, QStringLiteral("%0:s."), 20) }),
        List(QStringLiteral("Instructions"),
            { Level(TRVListType::rvlstDecimal, QStringLiteral("%0:s."), 40, 20),
                ImageListLevel(60, 40) }),
    };
    // Instructions has two levels: decimal numbers, then the image bullet indented 20 pixels
    // further for both indents.
    return sheet;
}
