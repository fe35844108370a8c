#pragma once

#include "platform/richtext/RVDocument.h"

#include <QTextDocument>

#include <vector>

// A rich-text document rendered into a QTextDocument: what the viewer lays
// out and draws, and what printing and text search work on.

struct TRVTextDocumentOptions
{
    // Controls reserve their size; the viewer places the widgets over them.
    bool ReserveControls = true;
    // Text width available for layout; 0 leaves it to the caller.
    qreal TextWidth = 0;
};

struct TRVItemRange
{
    // QTextDocument positions covered by one top-level item.
    int First = 0;
    int Last = 0;
};

// Fills target (cleared first) and returns, for each top-level item, the
// positions it covers.
std::vector<TRVItemRange> BuildTextDocument(const TRVDocument& document, const TRVStyle& style, QTextDocument& target,
                                            const TRVTextDocumentOptions& options = {});
