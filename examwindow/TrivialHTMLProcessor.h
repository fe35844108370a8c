#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

class TRichView;

// Renders the small tag subset of the instruction texts into a rich-text
// view, line by line: "<b>" bold (text style 1), "<m>" monowidth (text
// style 2), any other one- or two-letter tag text style 0, "<li>" a list
// item, "<ol>" and "<ul>" numbered and bulleted levels of list style 4
// (outside any list an item is a bullet of list style 1). Style numbers
// index the view's style sheet. A closing tag with nothing open is ignored:
// users can import language tables of their own.
class TTrivialHTMLProcessor
{
public:
    explicit TTrivialHTMLProcessor(TRichView* ARichView);

    // Splits the text at CR, LF or CR LF and renders the lines.
    void AddHTMLFromString(const QString& AText);
    // Replaces the view's content by the lines and formats the view.
    void AddHTML(const QStringList& AStringList);

private:
    void AddHTMLLine(const QString& line);
    // Makes the paragraph of the item a list paragraph.
    void MakeListItem(int itemNo);

    TRichView* FRichView;
    QRegularExpression FRegExpr;
    std::vector<int> FStyleNoStack { 0 };
    std::vector<int> FListStyleNoStack;
};
