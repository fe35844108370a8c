#pragma once

#include "platform/Stream.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// One node of a testlet's tree of case-study pages: a page either has child
// pages or, when it has none, a text of its own (one RVF document).
//
// Page record: scrambled string caption, int32 child count n, then for n = 0
// a scrambled sized block with the text, else the n child records. Trees
// come from exam files and the network, so a count is held against the
// bytes that remain and a tree deeper than kMaxPageDepth is a format error.
class TCaseStudyPageData
{
public:
    // Ample for tabs and nested options; it keeps a hostile record from
    // taking the reader's recursion as deep as the record is long.
    static constexpr int kMaxPageDepth = 32;
    // Caption, child count and text block, all empty.
    static constexpr int64_t kMinRecordSize = 12;

    TCaseStudyPageData();
    ~TCaseStudyPageData();
    TCaseStudyPageData(const TCaseStudyPageData&) = delete;
    TCaseStudyPageData& operator=(const TCaseStudyPageData&) = delete;

    // One record with its subtree; the children are appended to this page.
    void ReadFromStream(TStream& ASourceStream);
    // Leaves the text streams of the tree positioned at their ends.
    void WriteToStream(TStream& ADestStream);
    // Passes over one record with its subtree, ending where ReadFromStream
    // would, under the same checks.
    static void PastCaseItem(TStream& AStream);
    // A count of page records, held against the bytes that remain.
    static int32_t ReadPageCount(TStream& AStream);

    // Whether the text occurs in the page's document or, for a page with
    // children, in one of theirs.
    bool FindText(const QString& ATextToFind, bool AMatchCase, bool AWholeWord) const;

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value) { FCaption = value; }
    TMemoryStream& PageTextStream() { return FPageTextStream; }
    const TMemoryStream& PageTextStream() const { return FPageTextStream; }
    int PageCount() const { return int(FPages.size()); }
    // Raises ERangeError for an index outside the list.
    TCaseStudyPageData& GetPage(int AIndex) const;
    void AddItem(std::unique_ptr<TCaseStudyPageData> ACaseStudyPageData);
    int32_t SelectedPageIndex() const { return FSelectedPageIndex; }
    void SetSelectedPageIndex(int32_t value) { FSelectedPageIndex = value; }

private:
    void ReadRecord(TStream& ASourceStream, int ADepth);
    static void PassRecord(TStream& AStream, int ADepth);

    QString FCaption;
    TMemoryStream FPageTextStream;
    std::vector<std::unique_ptr<TCaseStudyPageData>> FPages;
    int32_t FSelectedPageIndex = 0;
};
