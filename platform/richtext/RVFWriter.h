#pragma once

#include "platform/richtext/RVDocument.h"

#include <QByteArray>

// Writes a document as RVF: text mode (readable lines, hex for binary data
// and Unicode text) or binary mode (raw blocks). Pictures carry their bodies;
// embedded controls are written as placeholders that readers skip.
//
// The output starts with the version record "-8 1 3 1": names and tags are
// UTF-8. ASCII text goes out as 8-bit text, any other as Unicode: readers
// take 8-bit text in the code page of its text style's character set. A
// picture's Data is written as it is; a picture that has only an Image is
// written as PNG. Width and height extras are written when the shown size
// differs from the picture's own; otherwise a size the document stated is
// written back as it was read. Checkpoints keep their tags and flags. A
// control is a record with its name and class but no body: it keeps its
// place in the paragraph structure, and the control itself is not saved. Table cells hold their documents in binary
// mode: the table stream is binary data already.
enum class TRVFMode { Text, Binary };

QByteArray WriteRVF(const TRVDocument& document, TRVFMode mode = TRVFMode::Binary);
