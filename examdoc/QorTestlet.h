#pragma once

#include "examdoc/QorCaseStudyPageDataUnit.h"
#include "examdoc/QorQuestion.h"
#include "examdoc/QorQuestionSet.h"

#include <QString>

#include <memory>
#include <vector>

// A block of a case-study exam that the candidate sees as a case study: a
// title, exhibit pictures, an overview document and a tree of pages beside
// the block's questions.
//
// Its header follows the time limit: scrambled string title, int32 exhibit
// count, scrambled block of exhibit records (always present, empty for no
// exhibits), scrambled block with the overview, int32 page count and the
// page records. Reading appends pages and leaves a stream alone whose block
// is empty, so each header is read into a new testlet.
class TQorTestlet : public TQorQuestionSet
{
public:
    TQorTestlet();
    ~TQorTestlet() override;

    TQuestionSetType GetQuestionSetType() const override;
    // Refuses exhibit records that do not match their count, as a question
    // does, so that the exhibits of a testlet that was read decode.
    void ReadHeaderFromStream(TStream& ASourceStream) override;
    // Leaves the overview, the exhibits and the page texts positioned at
    // their ends.
    void WriteHeaderToStream(TStream& ADestStream) override;
    void PassHeaderReading(TStream& ASourceStream) override;

    // The same as ReadFromStream.
    void LoadOnlyCaseStudy(TStream& ASourceStream);

    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& value) { FTitle = value; }
    TMemoryStream& OverviewTextStream() { return FOverviewTextStream; }
    int32_t ExhibitCount() const { return FExhibitCount; }
    void SetExhibitCount(int32_t value) { FExhibitCount = value; }
    TMemoryStream& ExhibitDataStream() { return FExhibitDataStream; }

    // The ExhibitCount records of ExhibitDataStream; none while it is empty.
    std::vector<TExhibitRecord> GetExhibits();
    // Replaces ExhibitDataStream and ExhibitCount.
    void SetExhibits(const std::vector<TExhibitRecord>& exhibits);

    int PageCount() const { return int(FPages.size()); }
    // Raises ERangeError for an index outside the list.
    TCaseStudyPageData& GetPageData(int AIndex) const;
    void AddPageData(std::unique_ptr<TCaseStudyPageData> ACaseStudyPageData);
    void ClearPages();
    int32_t ActivePageIndex() const { return FActivePageIndex; }
    void SetActivePageIndex(int32_t value) { FActivePageIndex = value; }

private:
    void CheckExhibits();

    QString FTitle;
    TMemoryStream FOverviewTextStream;
    int32_t FExhibitCount = 0;
    TMemoryStream FExhibitDataStream;
    std::vector<std::unique_ptr<TCaseStudyPageData>> FPages;
    int32_t FActivePageIndex = 0;
};

// The object for a set type byte: a plain set for 0, a testlet for 1; any
// other code is a format error.
std::unique_ptr<TQorQuestionSet> CreateQuestionSet(uint8_t ASetType);
