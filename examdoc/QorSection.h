#pragma once

#include "platform/Stream.h"

#include <QString>

#include <cstdint>

// One entry of an exam file's section table: int32 id, then the title as a
// scrambled string. Questions name their section by the id; -1 is none.
class TQorSection
{
public:
    static constexpr int32_t kNoSection = -1;
    static constexpr int64_t kMinRecordSize = 4 + 4;

    TQorSection() = default;

    void ReadFromStream(TStream& AStream);
    void WriteToStream(TStream& AStream) const;
    static void PassDataReading(TStream& AStream);

    int32_t SectionID() const { return FSectionID; }
    void SetSectionID(int32_t value) { FSectionID = value; }
    const QString& SectionTitle() const { return FSectionTitle; }
    void SetSectionTitle(const QString& value) { FSectionTitle = value; }
    // The entry's position in its table.
    int32_t Index() const { return FIndex; }
    void SetIndex(int32_t value) { FIndex = value; }
    // Set by callers that count the questions of the section.
    int32_t QuestionCount() const { return FQuestionCount; }
    void SetQuestionCount(int32_t value) { FQuestionCount = value; }

private:
    int32_t FSectionID = 0;
    QString FSectionTitle;
    int32_t FIndex = 0;
    int32_t FQuestionCount = 0;
};
