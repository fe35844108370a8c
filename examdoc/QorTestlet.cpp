/*
 * Reads, writes and passes over the testlet part of a set header after the base set header.
 * Exhibits stay as a raw block plus count that is checked on reading and decoded only on request.
 * Pages are owned and appended in stream order.
 */
#include "QorTestlet.h"

#include "RecordChecks.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

#include <climits>

namespace {

// Title, picture kind and picture block, all empty.
constexpr int64_t kMinExhibitSize = 4 + 1 + 4;

void CheckExhibitSpace(int32_t count, const TStream& stream)
{
    // Each exhibit needs at least 9 bytes, so 3 exhibits need 27 bytes left; the product is
    // computed in 64 bits.
    if (count * kMinExhibitSize > stream.Remaining())
        RaiseIncorrectFileFormat();
}

} // namespace

TQorTestlet::TQorTestlet()
    : FTitle(LocalizedString(QStringLiteral("DEFAULT_TESTLET_TITLE")))
{
}

TQorTestlet::~TQorTestlet() = default;

TQuestionSetType TQorTestlet::GetQuestionSetType() const
{
    return qstTestlet;
}

void TQorTestlet::ReadHeaderFromStream(TStream& ASourceStream)
{
    TQorQuestionSet::ReadHeaderFromStream(ASourceStream);
    ReadStringEncoded(ASourceStream, FTitle);
    FExhibitCount = ReadInteger(ASourceStream);
    ReadStreamEncoded(ASourceStream, FExhibitDataStream);
    // Runs before the overview is read, so a bad exhibit block stops reading at that point.
    CheckExhibits();
    ReadStreamEncoded(ASourceStream, FOverviewTextStream);
    const int32_t pageCount = TCaseStudyPageData::ReadPageCount(ASourceStream);
    for (int32_t i = 0; i < pageCount; ++i) {
        auto page = std::make_unique<TCaseStudyPageData>();
        page->ReadFromStream(ASourceStream);
        AddPageData(std::move(page));
    }
}

void TQorTestlet::WriteHeaderToStream(TStream& ADestStream)
{
    // Checked before anything is written, so an oversized page list leaves the destination
    // untouched.
    if (FPages.size() > size_t(INT32_MAX))
        throw ERangeError();
    TQorQuestionSet::WriteHeaderToStream(ADestStream);
    WriteStringEncoded(FTitle, ADestStream);
    WriteInteger(FExhibitCount, ADestStream);
    WriteStreamEncoded(FExhibitDataStream, ADestStream);
    WriteStreamEncoded(FOverviewTextStream, ADestStream);
    WriteInteger(int32_t(FPages.size()), ADestStream);
    for (const auto& page : FPages)
        page->WriteToStream(ADestStream);
}

void TQorTestlet::PassHeaderReading(TStream& ASourceStream)
{
    TQorQuestionSet::PassHeaderReading(ASourceStream);
    // Passes over the title block, the 4-byte exhibit count, the exhibit and overview blocks, and
    // the pages, in the same order as reading.
    SkipBlockChecked(ASourceStream);
    SkipChecked(ASourceStream, 4);
    SkipBlockChecked(ASourceStream);
    SkipBlockChecked(ASourceStream);
    const int32_t pageCount = TCaseStudyPageData::ReadPageCount(ASourceStream);
    for (int32_t i = 0; i < pageCount; ++i)
        TCaseStudyPageData::PastCaseItem(ASourceStream);
}

void TQorTestlet::LoadOnlyCaseStudy(TStream& ASourceStream)
{
    ReadFromStream(ASourceStream);
}

void TQorTestlet::CheckExhibits()
{
    // A negative count is refused even when the block is empty.
    if (FExhibitCount < 0)
        RaiseIncorrectFileFormat();
    // Nothing to check, so a nonzero count with an empty block is accepted here.
    if (FExhibitCount == 0 || FExhibitDataStream.Size() == 0)
        return;
    const int32_t count = FExhibitCount;
    ParseBlockContent(FExhibitDataStream, [count](TStream& stream) {
        CheckExhibitSpace(count, stream);
        // Each record is a title block, one picture-kind byte and a picture block, matching
        // kMinExhibitSize.
        for (int32_t i = 0; i < count; ++i) {
            SkipBlockChecked(stream);
            SkipChecked(stream, 1);
            SkipBlockChecked(stream);
        }
    });
    // Rewound so that GetExhibits later decodes from the block's start.
    FExhibitDataStream.SetPosition(0);
}

std::vector<TExhibitRecord> TQorTestlet::GetExhibits()
{
    return ReadExhibitBlock(FExhibitDataStream, FExhibitCount);
}

void TQorTestlet::SetExhibits(const std::vector<TExhibitRecord>& exhibits)
{
    WriteExhibitBlock(exhibits, FExhibitDataStream);
    // The count follows the records just written, keeping the two consistent.
    FExhibitCount = int32_t(exhibits.size());
}

TCaseStudyPageData& TQorTestlet::GetPageData(int AIndex) const
{
    if (AIndex < 0 || size_t(AIndex) >= FPages.size())
        throw ERangeError();
    return *FPages[size_t(AIndex)];
}

void TQorTestlet::AddPageData(std::unique_ptr<TCaseStudyPageData> ACaseStudyPageData)
{
    FPages.push_back(std::move(ACaseStudyPageData));
}

void TQorTestlet::ClearPages()
{
    // Reset with the list so the active index cannot point past an empty list.
    FActivePageIndex = 0;
    FPages.clear();
}

std::unique_ptr<TQorQuestionSet> CreateQuestionSet(uint8_t ASetType)
{
    switch (ASetType) {
    case qstQuestionSet:
        return std::make_unique<TQorQuestionSet>();
    case qstTestlet:
        return std::make_unique<TQorTestlet>();
    default:
        RaiseIncorrectFileFormat();
    }
}
