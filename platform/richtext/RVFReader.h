#pragma once

#include "platform/richtext/RVDocument.h"

#include <QByteArray>
#include <QString>

// Reads RVF, text mode and binary mode, into a document. Documents come
// from exam files and the network: a document that does not parse keeps
// what was read before the fault, and no input crashes, hangs or makes the
// reader allocate more than the input could describe.
//
// What the reader makes of a document:
// - Text style 2147483647 (the paragraph's default style) becomes the
//   paragraph style's DefStyleNo when the sheet has that text style, else 0;
//   the model never holds kRVParagraphDefaultStyle after reading.
// - Embedded controls cannot be recreated from their stream: they are
//   skipped, but a control that starts a paragraph still starts it.
// - Checkpoints, with their tags and flags, become the Checkpoint of the
//   item that follows them.
// - Pictures keep their file bytes in Picture.Data. BMP, JPEG, GIF and PNG
//   are decoded; metafiles, icons, unknown data, pictures without a body,
//   pictures that do not decode and very large images become placeholders
//   of the stated width and height (else the size the data announces, else
//   a small default). Bullets and hotspots are placeholders too.
// - 8-bit text is in the code page of its text style's Charset (see
//   CharsetCodePage); without a sheet, in the process's ANSI code page.
// - A table whose stream does not parse is dropped with everything after it.
// - Limits follow the size of the input, so that what a read makes stays in
//   proportion to it: one item per kRVFBytesPerItem bytes of input and one
//   table cell per byte in all; a table's grid has no more cells than its
//   stream has bytes left after the row and column counts (a listed cell
//   takes eight or more, one covered by a span none). Tables nest at most
//   kRVFMaxTableDepth deep.

constexpr int kRVFMaxTableDepth = 8;
// An empty paragraph takes two bytes: the line end of its text line.
constexpr int kRVFBytesPerItem = 2;

struct TRVFReadOptions
{
    // Style numbers that the style sheet lacks become 0; without a sheet
    // (nullptr) numbers are kept as they are. The sheet's text styles also
    // tell the code page of 8-bit text.
    const TRVStyle* Style = nullptr;
    bool ConvertUnknownStylesToZero = true;
};

struct TRVFReadResult
{
    bool Ok = true;
    // Why reading stopped early, for the log.
    QString Error;
};

// Appends the document in data to document. Its first item always starts a
// paragraph.
TRVFReadResult ReadRVF(const QByteArray& data, TRVDocument& document, const TRVFReadOptions& options = {});

enum class TRVPictureFormat { Unknown, Bmp, Jpeg, Gif, Png, Wmf, Emf, Ico };

// The format of a picture's file bytes, judged by their first bytes (a WMF
// with or without the placeable header).
TRVPictureFormat DetectPictureFormat(const QByteArray& data);
