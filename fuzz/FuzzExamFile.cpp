// Whole exam files: scanned, then every question and testlet read through
// the index. A file carries a CRC that random bytes almost never match, so
// each input is also scanned with its trailer made right for it; that way
// mutations inside the records reach the record readers. Anything may fail
// with the program's own errors; nothing may crash, and what reads must
// agree with the index and write back to the same bytes.

#include "examdoc/QorReader.h"
#include "foundation/CRC32Fast.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The four bytes that make the CRC-32 of prefix and themselves equal to
// themselves: the CRC is affine in them, so they solve a linear system
// over GF(2).
uint32_t SelfCheckingCRC32(const QByteArray& prefix)
{
    const uint32_t prefixRegister
        = UpdateCRC32(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(prefix.constData()), prefix.size());
    const auto crcWith = [prefixRegister](uint32_t value) {
        const uint8_t bytes[4] = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
        return CompleteCRC32(UpdateCRC32(prefixRegister, bytes, 4));
    };
    const uint32_t constant = crcWith(0);
    uint32_t pivotValue[32] = {};
    uint32_t pivotCombination[32] = {};
    const auto reduce = [&](uint32_t& value, uint32_t& combination) {
        for (int bit = 31; bit >= 0; --bit)
            if ((value >> bit & 1) && pivotValue[bit]) {
                value ^= pivotValue[bit];
                combination ^= pivotCombination[bit];
            }
    };
    for (int i = 0; i < 32; ++i) {
        uint32_t value = crcWith(uint32_t(1) << i) ^ constant ^ (uint32_t(1) << i);
        uint32_t combination = uint32_t(1) << i;
        reduce(value, combination);
        if (!value)
            continue;
        int top = 31;
        while (!(value >> top & 1))
            --top;
        pivotValue[top] = value;
        pivotCombination[top] = combination;
    }
    uint32_t value = constant;
    uint32_t combination = 0;
    reduce(value, combination);
    return combination;
}

// The input with its last bytes replaced by the trailer its version wants.
std::optional<QByteArray> Resealed(const QByteArray& input)
{
    if (input.size() < 16 || uint8_t(input[0]) != 0x85 || uint8_t(input[1]) != 0xA8)
        return std::nullopt;
    TMemoryStream sealed;
    const int version = uint8_t(input[2]) * 10 + uint8_t(input[3]);
    if (version == 11) {
        sealed.WriteBuffer(input.constData(), input.size() - 4);
        WriteInteger(int32_t(input.size() - 4), sealed);
    } else if (version == 21) {
        sealed.WriteBuffer(input.constData(), input.size() - 8);
        WriteInteger(int32_t(input.size()), sealed);
        WriteCardinal(SelfCheckingCRC32(sealed.Bytes()), sealed);
    } else {
        return std::nullopt;
    }
    return sealed.Bytes();
}

void ReadQuestion(TQorReader& reader, const TQuestionRef& ref, int64_t size)
{
    Check(ref.StreamPos() >= 0 && ref.StreamPos() < size);
    try {
        const std::unique_ptr<TQuestion> question = reader.GetQuestion(ref);
        Check(question->SectionID() == ref.SectionID());
        Check(question->QuestionType() == ref.QuestionType());
    } catch (const Exception&) {
    }
}

void CheckTestlet(TQorTestlet& testlet)
{
    TMemoryStream written;
    testlet.WriteToStream(written);
    TMemoryStream again(written.Bytes());
    SkipByte(again);
    TQorTestlet copy;
    copy.ReadFromStream(again);
    Check(again.Position() == written.Size());
    TMemoryStream skipped(written.Bytes());
    SkipByte(skipped);
    TQorTestlet().PassHeaderReading(skipped);
    Check(skipped.Position() == written.Size());
    TMemoryStream rewritten;
    copy.WriteToStream(rewritten);
    Check(rewritten.Bytes() == written.Bytes());
    copy.GetExhibits();
}

void Exercise(const QByteArray& input, TRVStyle* style)
{
    TQorReader reader(std::make_unique<TMemoryStream>(input));
    reader.SetStyle(style);
    try {
        reader.Scan(true);
        reader.Scan();
    } catch (const Exception&) {
        return;
    }
    int total = 0;
    for (int e = 0; e < reader.GetExamCount(); ++e) {
        TExamRef& exam = reader.GetExamRef(e);
        Check(uint8_t(input[qsizetype(exam.StreamPos())]) <= 1);
        total += exam.QuestionCount();
        for (int q = 0; q < exam.QuestionCount() && !reader.GetCaseStudyExamRef(e); ++q)
            ReadQuestion(reader, exam.GetQuestionRef(q), input.size());
        for (int s = 0; s < reader.GetQuestionSetCount(e); ++s) {
            TQuestionSetRef& set = reader.GetCaseStudyExamRef(e)->GetQuestionSetRef(s);
            Check(uint8_t(input[qsizetype(set.StreamPos())]) == set.QuestionSetType());
            for (int q = 0; q < set.QuestionCount(); ++q)
                ReadQuestion(reader, set.GetQuestionRef(q), input.size());
            std::unique_ptr<TQorTestlet> testlet;
            try {
                testlet = reader.GetTestlet(e, s);
            } catch (const Exception&) {
                continue;
            }
            Check((testlet != nullptr) == (set.QuestionSetType() == qstTestlet));
            if (testlet)
                CheckTestlet(*testlet);
        }
    }
    Check(total == reader.GetTotalQuestionCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    Exercise(input, nullptr);
    if (const std::optional<QByteArray> sealed = Resealed(input)) {
        TRVStyle style;
        Exercise(*sealed, &style);
    }
    return 0;
}
