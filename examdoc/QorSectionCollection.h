#pragma once

#include "examdoc/QorSection.h"
#include "platform/Stream.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// The section table of an exam file: int32 count, then the section records.
class TQorSectionCollection
{
public:
    TQorSectionCollection();
    ~TQorSectionCollection();
    TQorSectionCollection(const TQorSectionCollection&) = delete;
    TQorSectionCollection& operator=(const TQorSectionCollection&) = delete;

    // Appends the sections read, each with its position as Index.
    void ReadFromStream(TStream& ASourceStream);
    void WriteToStream(TStream& ADestStream) const;
    static void PassDataReading(TStream& ASourceStream);

    int Count() const { return int(FSections.size()); }
    // Raises ERangeError for an index outside the table.
    TQorSection& GetSection(int AIndex) const;
    // The id is one more than the largest id in the table, and at least 1.
    TQorSection& AddNewSection(const QString& ASectionTitle);
    void Clear();

    // The entries below look a section up by id: nothing for kNoSection or
    // an id the table lacks.
    TQorSection* GetSectionByID(int32_t ASectionID) const;
    int GetSectionIndex(int32_t ASectionID) const;
    // The text of "NULL_SECTION_NAME" for kNoSection, else the title, empty
    // for an id the table lacks.
    QString GetSectionTitle(int32_t ASectionID) const;
    // The id of the first section with exactly this title, or kNoSection.
    int32_t GetSectionID(const QString& ASectionTitle) const;
    bool IsPresentSectionWithName(const QString& ASectionTitle) const;
    // The text of "NULL_SECTION_NAME", then every title in table order.
    void FillSectionList(QStringList& AStringList) const;

private:
    std::vector<std::unique_ptr<TQorSection>> FSections;
};
