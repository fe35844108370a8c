#pragma once

#include <QFontMetrics>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <string>

// The built-in languages, by the titles the localisation store gives them.
inline QStringList BuiltInLanguageTitles()
{
    return { QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Francais"),
        QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439") };
}

// The caption as the button draws it, accelerator marks taken out.
inline int CaptionWidth(const QPushButton& button)
{
    return button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width();
}

// The caption with the style's margin and frame on either side.
inline int CaptionWidthWithMargins(const QPushButton& button)
{
    const QStyle* style = button.style();
    return CaptionWidth(button)
        + 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button)
            + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button));
}

// The width of the part of the button that the style draws the caption in.
inline int CaptionAreaWidth(const QPushButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    if (button.isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

// The width the style's size hint gives a push button like this one, in its
// font and with its default-button features, showing caption.
inline int StyleHintWidth(const QPushButton& button, const QString& caption)
{
    QPushButton probe(caption);
    probe.setFont(button.font());
    probe.setFlat(button.isFlat());
    probe.setAutoDefault(button.autoDefault());
    probe.setDefault(button.isDefault());
    return probe.sizeHint().width();
}

// Checks that the button shows each of its captions whole: as wide as the
// style's size hint for it, and the caption with the style's margin and
// frame on either side inside the button.
inline void ExpectButtonFitsCaptions(const QPushButton& button, const QStringList& captions, const std::string& where)
{
    const QStyle* style = button.style();
    const int side = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button)
        + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    for (const QString& caption : captions) {
        const std::string named = where + " \"" + caption.toStdString() + "\"";
        EXPECT_FALSE(caption.isEmpty()) << named;
        EXPECT_GE(button.width(), StyleHintWidth(button, caption)) << named;
        EXPECT_GE(button.width(), button.fontMetrics().size(Qt::TextShowMnemonic, caption).width() + 2 * side) << named;
    }
}
