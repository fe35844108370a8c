/*
 * Reads, writes, passes over and searches a tree of case-study pages. ReadRecord and PassRecord
 * recurse with a depth counter that starts at 1, and both check the depth and the child count
 * before they descend. A leaf (count 0) carries its RVF text block; inner pages carry only
 * children. WriteToStream writes the same layout back, and FindText parses leaf documents when it
 * is called.
 */
#include "QorCaseStudyPageDataUnit.h"

#include "RecordChecks.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"
#include "platform/richtext/RVFReader.h"

#include <algorithm>
#include <climits>

namespace {

// A child count; the children, each at least a leaf record, must fit.
int32_t ReadChildCount(TStream& stream)
{
    return ReadCount(stream, TCaseStudyPageData::kMinRecordSize);
}

// The root is depth 1, so a tree may have at most kMaxPageDepth levels, and the check comes before
// anything of the record is read.
void CheckDepth(int depth)
{
    if (depth > TCaseStudyPageData::kMaxPageDepth)
        RaiseIncorrectFileFormat();
}

} // namespace

TCaseStudyPageData::TCaseStudyPageData() = default;
TCaseStudyPageData::~TCaseStudyPageData() = default;

void TCaseStudyPageData::ReadFromStream(TStream& ASourceStream)
{
    ReadRecord(ASourceStream, 1);
}

// Children are appended to FPages; existing pages and text are not cleared first.
void TCaseStudyPageData::ReadRecord(TStream& ASourceStream, int ADepth)
{
    CheckDepth(ADepth);
    ReadStringEncoded(ASourceStream, FCaption);
    const int32_t childCount = ReadChildCount(ASourceStream);
    if (childCount == 0) {
        ReadStreamEncoded(ASourceStream, FPageTextStream);
        return;
    }
    for (int32_t i = 0; i < childCount; ++i) {
        auto child = std::make_unique<TCaseStudyPageData>();
        child->ReadRecord(ASourceStream, ADepth + 1);
        AddItem(std::move(child));
    }
}

void TCaseStudyPageData::WriteToStream(TStream& ADestStream)
{
    // The count is written as int32, so a larger list is refused before anything is written.
    if (FPages.size() > size_t(INT32_MAX))
        throw ERangeError();
    WriteStringEncoded(FCaption, ADestStream);
    // A leaf writes count 0, which makes the reader expect the text block that follows.
    WriteInteger(int32_t(FPages.size()), ADestStream);
    if (FPages.empty()) {
        WriteStreamEncoded(FPageTextStream, ADestStream);
        return;
    }
    for (const auto& page : FPages)
        page->WriteToStream(ADestStream);
}

void TCaseStudyPageData::PastCaseItem(TStream& AStream)
{
    PassRecord(AStream, 1);
}

void TCaseStudyPageData::PassRecord(TStream& AStream, int ADepth)
{
    CheckDepth(ADepth);
    // The caption is passed as a sized block, the same bytes that ReadStringEncoded consumes.
    SkipBlockChecked(AStream);
    const int32_t childCount = ReadChildCount(AStream);
    if (childCount == 0) {
        SkipBlockChecked(AStream);
        return;
    }
    for (int32_t i = 0; i < childCount; ++i)
        PassRecord(AStream, ADepth + 1);
}

int32_t TCaseStudyPageData::ReadPageCount(TStream& AStream)
{
    return ReadCount(AStream, kMinRecordSize);
}

bool TCaseStudyPageData::FindText(const QString& ATextToFind, bool AMatchCase, bool AWholeWord) const
{
    if (!FPages.empty())
        return std::any_of(FPages.begin(), FPages.end(), [&](const auto& page) {
            return page->FindText(ATextToFind, AMatchCase, AWholeWord);
        });
    // The search reads the document itself: no viewer and no formatting.
    TRVDocument document;
    // The document is parsed again on every search; nothing is cached.
    ReadRVF(FPageTextStream.Bytes(), document);
    return document.ContainsText(ATextToFind, AMatchCase, AWholeWord);
}

TCaseStudyPageData& TCaseStudyPageData::GetPage(int AIndex) const
{
    if (AIndex < 0 || size_t(AIndex) >= FPages.size())
        throw ERangeError();
    return *FPages[size_t(AIndex)];
}

void TCaseStudyPageData::AddItem(std::unique_ptr<TCaseStudyPageData> ACaseStudyPageData)
{
    FPages.push_back(std::move(ACaseStudyPageData));
}
