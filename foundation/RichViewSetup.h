#pragma once

#include "platform/Stream.h"
#include "platform/richtext/RichView.h"

#include <QString>

#include <memory>

// The viewer's tag, a dynamic property: -2 marks the program's read-only
// document viewers.
inline constexpr char kRichViewTagProperty[] = "Tag";
constexpr int kReadOnlyViewerTag = -2;

// The presets of every read-only document viewer: tag, clWindow background,
// no frame, margins 10 left and right, 8 on top (when top) else 0, 0 at the
// bottom, unknown style numbers of loaded documents read as 0.
void SetupRichView(TRichView& viewer, bool top);

// Mode 0: black text on white; mode 1: white text on black; other modes
// change nothing. Text styles 0 to 3 and 17 onwards take the text colour,
// 4 to 16 keep theirs. Viewers sharing the sheet see it when they format.
void SetViewColors(TRichView& viewer, int mode);

// Inline false: a 1×2 question-preset table, the document in cell 1 (cell 0,
// 21 wide, is left for the caller), returned for the caller to add; also
// when the stream is empty. Inline true: appends to the viewer's document a
// heading (number > 0: "QUESTION n", 0: "Explanation/Reference:", < 0: none)
// and the document, and returns nullptr; an empty stream adds nothing.
std::unique_ptr<TRVTable> AddQuestionBlock(TRichView& viewer, TMemoryStream& stream, bool isInline, int number);

// A plain-preset table holding the stream's document: one cell when single,
// else two marker cells for the caller to fill and the document in column 2.
// Unless color is clWindowText the document is recoloured (RecolorCell).
// The table is not added to any document.
std::unique_ptr<TRVTable> CreateChoiceTable(TRichView& viewer, TMemoryStream& stream, bool single, TColor color);

// Puts the cell's text, that of nested tables included, in the given colour,
// blue text and hyperlinks keeping theirs; styles the viewer's sheet lacks
// are added to it. Every item stays as it was but for its text style.
void RecolorCell(TRichView& viewer, TRVTableCell& cell, TColor color);

// Whether the stream's document holds the text. The viewer is used to load
// it and is left empty, also when loading fails.
bool RVFContainsText(TRichView& viewer, const QString& text, TMemoryStream& stream, bool matchCase, bool wholeWord);
