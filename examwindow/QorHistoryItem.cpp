/*
 * Writes one attempt's result record as a fixed sequence of fields and section rows, and then,
 * optionally, the full exam info block. The section rows are owned by the record and handed out by
 * reference.
 */
#include "QorHistoryItem.h"

#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

#include <QByteArray>

#include <climits>

TQorHistoryItem::TQorHistoryItem() = default;
TQorHistoryItem::~TQorHistoryItem() = default;

void TQorHistoryItem::WriteToStream(TStream& ADestStream, TStream* AFullExamInfoStream)
{
    // This is checked before anything is written, so a row count that is too large leaves the
    // stream untouched.
    if (FSectionHistoryItems.size() > size_t(INT32_MAX))
        throw ERangeError();
    WriteStringEncoded(FExamName, ADestStream);
    WriteStringEncoded(FExamNumber, ADestStream);
    WriteStringEncoded(FCandidateName, ADestStream);
    WriteDateTime(FExamDate, ADestStream);
    WriteDateTime(FExamTime, ADestStream);
    WriteInteger(FElapsedSec, ADestStream);
    WriteInteger(FPassingScore, ADestStream);
    WriteInteger(FCandidateScore, ADestStream);
    WriteStringEncoded(FComputerName, ADestStream);
    // The digest's bytes become hex text: for example, bytes 0x0a and 0xff give "0AFF".
    const QByteArray digest(reinterpret_cast<const char*>(FExamMD5.data()), qsizetype(FExamMD5.size()));
    WriteStringEncoded(QString::fromLatin1(digest.toHex().toUpper()), ADestStream);
    WriteBoolean(FGrade, ADestStream);
    WriteBoolean(FNotFinish, ADestStream);
    WriteInteger(int32_t(FSectionHistoryItems.size()), ADestStream);
    for (const auto& section : FSectionHistoryItems) {
        WriteStringEncoded(section->SectionTitle(), ADestStream);
        WriteInteger(section->QuestionCount(), ADestStream);
        WriteInteger(section->PercentCorrect(), ADestStream);
    }
    FFullExamInfoIsSaved = AFullExamInfoStream != nullptr;
    WriteBoolean(FFullExamInfoIsSaved, ADestStream);
    // Both fields are reset on each write, so they describe only the latest call.
    FFullExamInfoStartPosition = 0;
    if (AFullExamInfoStream) {
        // The position is taken after the flag, so it points at the block itself. A position past
        // 32 bits cannot be recorded, and the write then stops with the record already written.
        if (ADestStream.Position() > int64_t(UINT32_MAX))
            throw ERangeError();
        FFullExamInfoStartPosition = uint32_t(ADestStream.Position());
        WriteStreamEncoded(*AFullExamInfoStream, ADestStream);
    }
}

TSectionHistoryItem& TQorHistoryItem::NewSectionHistoryItem()
{
    FSectionHistoryItems.push_back(std::make_unique<TSectionHistoryItem>());
    return *FSectionHistoryItems.back();
}

TSectionHistoryItem& TQorHistoryItem::GetSectionHistoryItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= SectionHistoryItemCount())
        throw ERangeError();
    return *FSectionHistoryItems[size_t(AIndex)];
}
