#pragma once

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFWriter.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QSize>
#include <QString>

// Documents for tests of the rich-text pieces.

// One line per item, cells and nested documents indented below their table:
// type, paragraph placement, styles, text, tag and the fields of the item's
// kind. Equal dumps mean equal documents (controls compare by class only).
QString DumpDocument(const TRVDocument& document);

// A document with a bit of everything: paragraphs and continued text in
// several text styles, a line break, a page break, a hyperlink (text style
// kSampleJumpStyle, tag with quotes and a line end), a checkpoint, a tab, a
// list paragraph, a 4×3 PNG picture shown at 8×6, a horizontal line, a 2×2
// table (second row merged) whose cell (0, 1) holds a nested 1×1 table, and
// text that no 8-bit code page holds.
TRVDocument SampleDocument();
constexpr int kSampleJumpStyle = 3;
// SampleDocument() as RVF, written by WriteRVF.
QByteArray SampleRVF(TRVFMode mode);

// A hand-written text-mode document: every line ended by CR LF.
//   TextRVF({ "-8 1 3", "0 1 0 0 0 0", "Hello" })
QByteArray TextRVF(const QByteArrayList& lines);

enum class TPictureFormat { Png, Jpeg, Gif, Bmp, PlaceableWmf, Emf, Ico };

// The file bytes of a picture of that size: raster formats hold a red and
// blue pattern that decodes to that size; the metafiles announce the size
// (at 96 pixels per inch) and draw nothing; the icon's directory gives it.
QByteArray PictureBytes(TPictureFormat format, QSize size = QSize(4, 3));
// A JPEG of any size, made quickly: rows of shades, in colour or in grey
// (which decodes to one byte a pixel).
QByteArray ShadedJpegBytes(QSize size, bool colour = true);
