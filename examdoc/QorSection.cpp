/*
 * Reads and writes one section-table entry as an int32 id followed by an encoded title.
 */
#include "QorSection.h"

#include "RecordChecks.h"
#include "foundation/QorStream.h"

void TQorSection::ReadFromStream(TStream& AStream)
{
    FSectionID = ReadInteger(AStream);
    ReadStringEncoded(AStream, FSectionTitle);
}

void TQorSection::WriteToStream(TStream& AStream) const
{
    WriteInteger(FSectionID, AStream);
    WriteStringEncoded(FSectionTitle, AStream);
}

void TQorSection::PassDataReading(TStream& AStream)
{
    // Skips the 4-byte id and the title block without decoding the title.
    SkipChecked(AStream, 4);
    SkipBlockChecked(AStream);
}
