#pragma once

#include <cstdint>

// The launch options the exam window keeps for an attempt. Nothing sets
// them, so a standard exam's items take exam 0.
class TQorExamLaunchOptions
{
public:
    int32_t ExamIndex() const { return FExamIndex; }
    void SetExamIndex(int32_t value) { FExamIndex = value; }
    void Clear() { FExamIndex = 0; }

private:
    int32_t FExamIndex = 0;
};
