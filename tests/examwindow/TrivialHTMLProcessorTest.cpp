/*
 * Tests that TTrivialHTMLProcessor turns a small set of tags into rich-view paragraphs with the
 * right text styles and list markers. Each case renders into a fixture-owned TRichView using
 * InstructionsStyle. Paragraphs then flattens the view's items into one string per paragraph, so a
 * whole result can be compared as a QStringList. The last test renders twice into one view and
 * reads its formatted plain text.
 */
#include "examwindow/TrivialHTMLProcessor.h"
#include "platform/richtext/RichView.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

namespace {

// The list styles of the exam window's sheet that instructions use: 1
// "Bullets", and 4 "Instructions" with a numbered level 0 and a bulleted
// level 1. Picture bullets are drawn as bullet characters here.
TRVStyle InstructionsStyle()
{
    TRVStyle style;
    style.TextStyles.resize(3);
    style.TextStyles[1].Bold = true;
    style.TextStyles[2].FontName = QStringLiteral("Courier New");
    TRVListLevel bullet;
    bullet.LeftIndent = 20;
    TRVListLevel numbered;
    numbered.ListType = TRVListType::rvlstDecimal;
    numbered.FormatString = QStringLiteral("%s.");
    numbered.LeftIndent = 40;
    numbered.MarkerIndent = 20;
    TRVListLevel nestedBullet;
    nestedBullet.LeftIndent = 60;
    nestedBullet.MarkerIndent = 40;
    // Indexes 0, 2 and 3 are empty placeholders, so the two styles in use land on list numbers 1
    // and 4, the numbers the expected strings name.
    style.ListStyles = { {}, { QStringLiteral("Bullets"), { bullet } }, {}, {},
                         { QStringLiteral("Instructions"), { numbered, nestedBullet } } };
    return style;
}

// One entry per paragraph: its list marker as "list:level", then its
// non-empty texts as "style'text'".
QStringList Paragraphs(const TRVDocument& document)
{
    QStringList paragraphs;
    for (const TRVItem& item : document.Items) {
        // The first item opens an entry even when it carries no paragraph flag, so back() below
        // never meets an empty list.
        if (item.StartsParagraph || paragraphs.isEmpty())
            paragraphs << QString();
        QString& paragraph = paragraphs.back();
        QString part;
        if (item.Type == TRVItemType::ListMarker)
            part = QStringLiteral("%1:%2").arg(item.ListNo).arg(item.ListLevel);
        else if (item.Type == TRVItemType::Text && !item.Text.isEmpty())
            part = QStringLiteral("%1'%2'").arg(item.StyleNo).arg(item.Text);
        // Empty texts add nothing, so a blank line stays an empty string; parts are joined with
        // one space, e.g. "1'Bold' 0' and ' 2'mono'".
        if (!part.isEmpty())
            paragraph += (paragraph.isEmpty() ? QString() : QStringLiteral(" ")) + part;
    }
    return paragraphs;
}

class TrivialHTMLProcessorTest : public testing::Test
{
protected:
    // FStyle is declared before FView, so it is already built when this body hands its address to
    // the view, and it lives exactly as long as the view.
    TrivialHTMLProcessorTest() { FView.SetStyle(&FStyle); }

    QStringList Render(const QString& text)
    {
        // Each call makes a fresh processor on the same view, so a second call shows what happens
        // to the earlier content.
        TTrivialHTMLProcessor(&FView).AddHTMLFromString(text);
        return Paragraphs(FView.Document());
    }

    TRVStyle FStyle = InstructionsStyle();
    TRichView FView;
};

} // namespace

TEST_F(TrivialHTMLProcessorTest, InstructionLines)
{
    struct Row
    {
        const char* name;
        QString text;
        QStringList paragraphs;
    };
    // An <li> outside any list takes list 1 level 0; inside <ol> it takes list 4 level 0, and
    // inside <ul> list 4 level 1. After a closed or stray list tag it falls back to list 1, and a
    // line holding only a list tag adds no paragraph.
    const Row rows[] = {
        { "ItemOutsideAList", QStringLiteral("<li>Click the text"), { QStringLiteral("1:0 0'Click the text'") } },
        { "ItemInsideOl", QStringLiteral("<ol>\n<li>Click the text\n</ol>"), { QStringLiteral("4:0 0'Click the text'") } },
        { "ItemInsideUl", QStringLiteral("<ul>\n<li>Click the text\n</ul>"), { QStringLiteral("4:1 0'Click the text'") } },
        { "ListClosedAgain", QStringLiteral("<ul>\r\n</ul>\r\n<li>x"), { QStringLiteral("1:0 0'x'") } },
        { "NestedLists", QStringLiteral("<ol>\r<li>a\r<ul>\r<li>b\r</ul>\r<li>c\r</ol>"),
          { QStringLiteral("4:0 0'a'"), QStringLiteral("4:1 0'b'"), QStringLiteral("4:0 0'c'") } },
        { "StylesInOneParagraph", QStringLiteral("<b>Bold</b> and <m>mono</m>"),
          { QStringLiteral("1'Bold' 0' and ' 2'mono'") } },
        { "TagsInAnyCase", QStringLiteral("<B>Bold</B><M>mono</m>"), { QStringLiteral("1'Bold' 2'mono'") } },
        { "OtherTagsArePlainText", QStringLiteral("<i>x</i><abc>"), { QStringLiteral("0'x' 0'<abc>'") } },
        { "StyleCarriesOverLines", QStringLiteral("<b>one\ntwo</b>\nthree"),
          { QStringLiteral("1'one'"), QStringLiteral("1'two'"), QStringLiteral("0'three'") } },
        { "EmptyLine", QStringLiteral("one\n\nthree"),
          { QStringLiteral("0'one'"), QString(), QStringLiteral("0'three'") } },
        { "ListTagAloneAddsNothing", QStringLiteral("<ol>"), {} },
        { "ListTagWithBlanksAddsNothing", QStringLiteral("  <ol> "), {} },
        { "StrayCloseBold", QStringLiteral("</b>\n</b></b>plain\n<b>bold"),
          { QString(), QStringLiteral("0'plain'"), QStringLiteral("1'bold'") } },
        { "StrayCloseList", QStringLiteral("</ol>\n</ul>\n<li>item"), { QStringLiteral("1:0 0'item'") } },
    };
    for (const Row& row : rows)
        EXPECT_EQ(Render(row.text), row.paragraphs) << row.name;
}

TEST_F(TrivialHTMLProcessorTest, ReplacesTheContentAndFormatsWithContinuedNumbering)
{
    // The second render replaces this text, and the nested bullet does not restart the outer
    // numbering, so Second is numbered 2.
    Render(QStringLiteral("old text"));
    Render(QStringLiteral("<ol>\n<li>First\n<ul>\n<li>Inner\n</ul>\n<li>Second\n</ol>"));
    EXPECT_EQ(FView.TextDocument().toPlainText(), QStringLiteral("1.\tFirst\n\u2022\tInner\n2.\tSecond"));
}
