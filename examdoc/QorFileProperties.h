#pragma once

#include "foundation/QorType.h"
#include "platform/DateTime.h"
#include "platform/Stream.h"

#include <QString>

#include <cstdint>

// The local TDateTime of the moment unixSeconds after 1970-01-01 00:00 UTC,
// by the process's time-zone rules (TZ). A moment beyond the years 1 to
// 9999 is taken as UTC, without a zone.
TDateTime LocalDateTimeFromUnix(int64_t unixSeconds);
// The whole seconds (truncated towards zero) from 1970-01-01 00:00 UTC to
// the local time value. A local time that occurs twice counts as standard
// time; one that does not occur (skipped at the start of daylight saving
// time), or a value outside the years 1 to 9999, gives 0.
int64_t UnixFromLocalDateTime(TDateTime value);

// The exam's header facts. Layout 11 stores the dates as local TDateTime
// values, layout 21 as Unix seconds; the object keeps both forms.
class TQorFileProperties
{
public:
    static constexpr int kLocalDatesLayout = 11;
    static constexpr int kUnixDatesLayout = 21;

    TQorFileProperties();

    // Another AVersion than 11 or 21 reads nothing.
    void ReadFromStream(TStream& AStream, int AVersion);
    // Another AVersion than 11 or 21 writes nothing.
    void WriteToStream(TStream& AStream, int AVersion);
    // Passes over a block of either layout.
    static void PassDataReading(TStream& AStream);

    TQorFileType FileType() const { return FFileType; }
    void SetFileType(TQorFileType value) { FFileType = value; }
    const QString& ExamNumber() const { return FExamNumber; }
    void SetExamNumber(const QString& value) { FExamNumber = value; }
    const QString& ExamTitle() const { return FExamTitle; }
    void SetExamTitle(const QString& value) { FExamTitle = value; }
    int32_t PassingScore() const { return FPassingScore; }
    void SetPassingScore(int32_t value) { FPassingScore = value; }
    int32_t TimeLimit() const { return FTimeLimit; }
    void SetTimeLimit(int32_t value) { FTimeLimit = value; }
    const QString& FileVersion() const { return FFileVersion; }
    void SetFileVersion(const QString& value) { FFileVersion = value; }

    int64_t CreatedDateUnix() const { return FCreatedDateUnix; }
    void SetCreatedDateUnix(int64_t value) { FCreatedDateUnix = value; }
    int64_t CreatedTimeUnix() const { return FCreatedTimeUnix; }
    void SetCreatedTimeUnix(int64_t value) { FCreatedTimeUnix = value; }
    int64_t ModifiedDateUnix() const { return FModifiedDateUnix; }
    void SetModifiedDateUnix(int64_t value) { FModifiedDateUnix = value; }
    int64_t ModifiedTimeUnix() const { return FModifiedTimeUnix; }
    void SetModifiedTimeUnix(int64_t value) { FModifiedTimeUnix = value; }
    TDateTime CreatedDate() const { return FCreatedDate; }
    void SetCreatedDate(TDateTime value) { FCreatedDate = value; }
    TDateTime CreatedTime() const { return FCreatedTime; }
    void SetCreatedTime(TDateTime value) { FCreatedTime = value; }
    TDateTime ModifiedDate() const { return FModifiedDate; }
    void SetModifiedDate(TDateTime value) { FModifiedDate = value; }
    TDateTime ModifiedTime() const { return FModifiedTime; }
    void SetModifiedTime(TDateTime value) { FModifiedTime = value; }

    bool ShowDescription() const { return FShowDescription; }
    void SetShowDescription(bool value) { FShowDescription = value; }
    bool UsePassword() const { return FUsePassword; }
    void SetUsePassword(bool value) { FUsePassword = value; }
    const QString& Password() const { return FPassword; }
    void SetPassword(const QString& value) { FPassword = value; }
    TMemoryStream& ReservedBlockStream() { return FReservedBlockStream; }

private:
    TQorFileType FFileType = qftStandard;
    QString FExamNumber;
    QString FExamTitle;
    int32_t FPassingScore = 0;
    int32_t FTimeLimit = 0;
    QString FFileVersion;
    int64_t FCreatedDateUnix = 0;
    int64_t FCreatedTimeUnix = 0;
    int64_t FModifiedDateUnix = 0;
    int64_t FModifiedTimeUnix = 0;
    TDateTime FCreatedDate = 0;
    TDateTime FCreatedTime = 0;
    TDateTime FModifiedDate = 0;
    TDateTime FModifiedTime = 0;
    bool FShowDescription = false;
    bool FUsePassword = false;
    QString FPassword;
    TMemoryStream FReservedBlockStream;
};
