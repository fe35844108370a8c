/*
 * Reads and writes the record of a plain question set, which is the set type byte followed by a
 * header holding only the int32 time limit. ReadFromStream reads only the header, because the
 * caller has already used the type byte to choose the class.
 */
#include "QorQuestionSet.h"

#include "RecordChecks.h"
#include "foundation/QorStream.h"

TQorQuestionSet::TQorQuestionSet() = default;
TQorQuestionSet::~TQorQuestionSet() = default;

TQuestionSetType TQorQuestionSet::GetQuestionSetType() const
{
    return qstQuestionSet;
}

void TQorQuestionSet::ReadHeaderFromStream(TStream& ASourceStream)
{
    FTimeLimit = ReadInteger(ASourceStream);
}

void TQorQuestionSet::WriteHeaderToStream(TStream& ADestStream)
{
    WriteInteger(FTimeLimit, ADestStream);
}

void TQorQuestionSet::PassHeaderReading(TStream& ASourceStream)
{
    // The header is a single int32, so passing four bytes ends where ReadHeaderFromStream would.
    SkipChecked(ASourceStream, 4);
}

void TQorQuestionSet::ReadFromStream(TStream& ASourceStream)
{
    ReadHeaderFromStream(ASourceStream);
}

void TQorQuestionSet::WriteToStream(TStream& ADestStream)
{
    WriteByte(GetQuestionSetType(), ADestStream);
    WriteHeaderToStream(ADestStream);
}
