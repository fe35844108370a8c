#pragma once

#include "foundation/QorType.h"
#include "platform/Stream.h"

#include <cstdint>

// One block of a case-study exam: a plain set of questions with its own time
// limit. The set record is the set type byte and the header; the block's
// question records follow it.
class TQorQuestionSet
{
public:
    static constexpr int32_t kDefaultTimeLimit = 20;

    TQorQuestionSet();
    virtual ~TQorQuestionSet();
    TQorQuestionSet(const TQorQuestionSet&) = delete;
    TQorQuestionSet& operator=(const TQorQuestionSet&) = delete;

    virtual TQuestionSetType GetQuestionSetType() const;
    virtual void ReadHeaderFromStream(TStream& ASourceStream);
    virtual void WriteHeaderToStream(TStream& ADestStream);
    // Passes over a header, ending where ReadHeaderFromStream would.
    virtual void PassHeaderReading(TStream& ASourceStream);

    // The header; the caller has read the set type byte and chosen the class by it.
    void ReadFromStream(TStream& ASourceStream);
    // The set type byte, then the header.
    void WriteToStream(TStream& ADestStream);

    // Minutes.
    int32_t TimeLimit() const { return FTimeLimit; }
    void SetTimeLimit(int32_t value) { FTimeLimit = value; }

private:
    int32_t FTimeLimit = kDefaultTimeLimit;
};
