#pragma once

#include "platform/richtext/RVDocument.h"

#include <QByteArray>
#include <QString>

// Reads RVF, text mode and binary mode, into a document. Documents come
// from exam files and the network: a document that does not parse keeps
// what was read before the fault, and no input crashes, hangs or makes the
// reader allocate more than the input could describe.

struct TRVFReadOptions
{
    // Style numbers that the style sheet lacks become 0; without a sheet
    // (nullptr) numbers are kept as they are.
    const TRVStyle* Style = nullptr;
    bool ConvertUnknownStylesToZero = true;
};

struct TRVFReadResult
{
    bool Ok = true;
    // Why reading stopped early, for the log.
    QString Error;
};

// Appends the document in data to document.
TRVFReadResult ReadRVF(const QByteArray& data, TRVDocument& document, const TRVFReadOptions& options = {});
