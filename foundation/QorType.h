/*
 * Declares the enumerations shared across records and views, TEnumSet, which keeps a set of
 * enumeration values as one 32-bit word, and the array and callback aliases used alongside them.
 * The print options are the one enumeration given a set type here.
 */
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

// Shared enumerations; the ordinal of each value is its code in records.

enum TAddToGroup : uint8_t { DontAddToGroup, AddToNewGroup, AddToExistingGroup };

enum TCaseViewMode : uint8_t { cvmCase, cvmExhibit };

enum TScoreReportMode : uint8_t { srmScore, srmPercent };

// Codes follow declaration order, so a new value belongs at the end; inserting one earlier shifts
// the code of every value after it.
enum TViewState : uint8_t {
    vsNotDefined,
    vsEmply,
    vsDescription,
    vsQuestion,
    vsReview,
    vsCaseStudyOverview,
    vsCaseStudy,
    vsCaseStudyQuestion,
    vsCaseStudyReview,
    vsScoreReport,
};

enum TCaseStudyQuestionViewState : uint8_t { cvsInstruction, cvsCaseStudy, cvsQuestion, cvsExhibit };

enum TQuestionSetType : uint8_t { qstQuestionSet, qstTestlet };

enum TQorFileType : uint8_t { qftStandard, qftCaseStudy };

enum TDragDropType : uint8_t { dtSingleInstance, dtMultiplyInstance };

enum TQorPrintOption : uint8_t {
    qpoExamFileProperties,
    qpoDescription,
    qpoSectionList,
    qpoCaseStudyOverview,
    qpoCaseStudy,
    qpoItemCaseStudy,
    qpoQuestion,
    qpoExhibits,
    qpoQuestionSection,
    qpoCorrectAnswer,
    qpoUserResponse,
    qpoExplanation,
};

enum TExamMode : uint8_t {
    emSelectedExam,
    emSelectedSection,
    emNumberOfQuestions,
    emQuestionRange,
    emSelectedQuestions,
    emIncorrectOnly,
};

// A set of enumeration values, one bit per ordinal.
template <typename E>
class TEnumSet
{
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> values)
    {
        for (E value : values)
            Include(value);
    }

    constexpr bool Contains(E value) const { return FBits & Bit(value); }
    constexpr void Include(E value) { FBits |= Bit(value); }
    constexpr void Exclude(E value) { FBits &= ~Bit(value); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr uint32_t Bits() const { return FBits; }

    // Two sets are equal when their words are, so the order and repetition of the listed values do
    // not matter.
    friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

private:
    // Ordinal n maps to bit n, so an enumeration needs ordinals below 32; {qpoDescription,
    // qpoQuestion} gives 2 + 64, and Bits() returns 0x42.
    static constexpr uint32_t Bit(E value) { return uint32_t(1) << static_cast<unsigned>(value); }
    uint32_t FBits = 0;
};

using TQorPrintOptions = TEnumSet<TQorPrintOption>;

using TIntArray = std::vector<int32_t>;
using TBoolArray = std::vector<bool>;

using TOnSplitterMovedEvent = std::function<void(QObject* ASender, int ASplitterPos)>;
using TOnStreamProcessingEvent = std::function<void(int64_t ASize, int64_t APosition)>;
