#pragma once

#include "platform/richtext/RVDocument.h"

#include <QByteArray>

// Writes a document as RVF: text mode (readable lines, hex for binary data
// and Unicode text) or binary mode (raw blocks). Pictures carry their bodies;
// embedded controls are written as placeholders that readers skip.
enum class TRVFMode { Text, Binary };

QByteArray WriteRVF(const TRVDocument& document, TRVFMode mode = TRVFMode::Binary);
