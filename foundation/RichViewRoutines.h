#pragma once

#include "platform/Stream.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"

#include <QImage>
#include <QRect>

// Style numbers below this are the sheet's own; loaded styles follow them.
constexpr int kRVOwnStyleCount = 17;

// Style data from the stream's start: int32 n, n text-style property blocks,
// int32 m, m paragraph-style blocks, appended to the sheet after cutting it to
// its own styles. Each style is added before its block is read, so on a fault
// the sheet keeps the styles read so far and the one that failed, holding
// what was assigned before the fault; the error passes on.
void LoadRVStyles(TRVStyle& style, TMemoryStream& stream);
// Cuts the sheet to at most kRVOwnStyleCount text and paragraph styles.
void TrimRVStyles(TRVStyle& style);

// One property block from the stream's position into the item; the stream is
// left right after the block's end marker (where the fault was, on a fault).
void ReadComponentProperties(TFontInfo& item, TStream& stream);
void ReadComponentProperties(TParaInfo& item, TStream& stream);

// The number of a text style the same as textStyle (baseStyleNo tried
// first); none: a copy, Unicode and not standard, is added and its number given.
int FindOrAddTextStyle(TRVStyle& style, int baseStyleNo, const TFontInfo& textStyle);

void SetQuestionTableStyle(TRVTable& table);
void SetPlainTableStyle(TRVTable& table);
void SetInfoTableStyle(TRVTable& table);

// One answer choice of a multiple-choice question.
class TChoice
{
public:
    // One sized block: the choice's RVF document.
    void ReadFromStream(TStream& stream);

    TMemoryStream FChoiceData;
    // Set by the owner from the correct-answer data.
    bool FCorrect = false;
};

// The point-and-shoot mark: a red cross-hair and circle, 25 pixels square,
// drawn with its top-left at rect's top-left, clipped to the size of bound
// (and of bitmap).
void DrawTargetMark(QImage& bitmap, const QImage& bound, const QRect& rect);
