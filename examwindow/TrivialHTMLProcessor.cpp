/*
 * Turns each line's tags into runs of the rich-text document: text between tags is added in the
 * style on top of FStyleNoStack, and list tags push and pop FListStyleNoStack, which MakeListItem
 * reads to put a marker before the line's first item. Both stacks belong to the processor, so a
 * tag left open on one line still styles or lists the lines after it.
 */
#include "TrivialHTMLProcessor.h"

#include "platform/TextLines.h"
#include "platform/richtext/RichView.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

// List styles of the exam window's style sheet.
constexpr int kBulletsListNo = 1;
constexpr int kInstructionsListNo = 4;

// Any tag other than "b" and "m", such as "i", maps to plain style 0.
int TextStyleOfTag(const QString& tag)
{
    if (tag == QLatin1String("b"))
        return 1;
    if (tag == QLatin1String("m"))
        return 2;
    return 0;
}

// Every character at or below the space counts as blank, control characters included; an empty
// string is blank too.
bool IsBlank(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0x20; });
}

} // namespace

TTrivialHTMLProcessor::TTrivialHTMLProcessor(TRichView* ARichView)
    : FRichView(ARichView)
    , FRegExpr(QStringLiteral("<(/?)([a-z]{1,2})>"), QRegularExpression::CaseInsensitiveOption)
{
}

void TTrivialHTMLProcessor::AddHTMLFromString(const QString& AText)
{
    AddHTML(SplitTextLines(AText));
}

void TTrivialHTMLProcessor::AddHTML(const QStringList& AStringList)
{
    FRichView->Clear();
    // The guard formats the view on every exit from the loop, also when a line throws.
    const auto format = qScopeGuard([this] { FRichView->Format(); });
    for (const QString& line : AStringList)
        AddHTMLLine(line);
}

void TTrivialHTMLProcessor::AddHTMLLine(const QString& line)
{
    // A line such as "<ul>" has text but nothing left once its tags are removed; list tags on such
    // a line add no empty paragraph.
    const bool tagOnly = !IsBlank(line) && IsBlank(QString(line).remove(FRegExpr));
    TRVDocument& document = FRichView->Document();
    // The first text of a line starts a paragraph, the rest continues it.
    int paraNo = 0;
    // The first item the line adds, which MakeListItem turns into a list paragraph.
    int itemNo = -1;
    bool isItem = false;
    QString rest = line;
    for (;;) {
        const QRegularExpressionMatch tag = FRegExpr.match(rest);
        if (!tag.hasMatch()) {
            const int added = document.AddNL(rest, FStyleNoStack.back(), paraNo);
            if (itemNo == -1)
                itemNo = added;
            if (isItem)
                MakeListItem(itemNo);
            return;
        }
        const QString before = rest.left(tag.capturedStart());
        rest = rest.mid(tag.capturedEnd());
        const bool closing = !tag.captured(1).isEmpty();
        const QString name = tag.captured(2).toLower();
        if (name == QLatin1String("li")) {
            isItem = true;
            continue;
        }
        if (name == QLatin1String("ol") || name == QLatin1String("ul")) {
            if (!closing)
                FListStyleNoStack.push_back(name == QLatin1String("ol") ? 0 : 1);
            else if (!FListStyleNoStack.empty())
                FListStyleNoStack.pop_back();
            if (tagOnly)
                return;
            continue;
        }
        // For "<b>Note:</b> ok", "<b>" adds the empty text before it in style 0 as the paragraph
        // start and pushes 1, "</b>" adds "Note:" in style 1 and pops, and " ok" is added in style
        // 0 at the end.
        const int added = document.AddNL(before, FStyleNoStack.back(), paraNo);
        if (paraNo == 0) {
            itemNo = added;
            paraNo = -1;
        }
        // The bottom entry 0 is never popped, so back() always has a style.
        if (!closing)
            FStyleNoStack.push_back(TextStyleOfTag(name));
        else if (FStyleNoStack.size() > 1)
            FStyleNoStack.pop_back();
    }
}

void TTrivialHTMLProcessor::MakeListItem(int itemNo)
{
    TRVDocument& document = FRichView->Document();
    const int first = document.ParagraphStart(itemNo);
    if (first < 0)
        return;
    TRVItem marker;
    marker.Type = TRVItemType::ListMarker;
    // Outside any list the marker is a bullet of list 1 at level 0; inside one, it is list 4 at
    // the level the innermost "<ol>" (0) or "<ul>" (1) pushed.
    marker.ListNo = FListStyleNoStack.empty() ? kBulletsListNo : kInstructionsListNo;
    marker.ListLevel = FListStyleNoStack.empty() ? 0 : FListStyleNoStack.back();
    marker.StartFrom = 1;
    marker.UseStartFrom = false;
    marker.ParaNo = 0;
    marker.StartsParagraph = true;
    // The marker takes over the paragraph start, and the old first item continues the paragraph
    // behind it.
    document.Items[size_t(first)].StartsParagraph = false;
    document.Items.insert(document.Items.begin() + first, std::move(marker));
}
