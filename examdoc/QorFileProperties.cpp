/*
 * Reads, writes and skips the exam header, converting its four dates between local TDateTime
 * values and Unix seconds by the process's time zone. ReadFromStream, WriteToStream and
 * PassDataReading walk the same field order, so a change to one must be made in all three. Only
 * layouts 11 and 21 are handled. On reading, the Unix form of each date is always recomputed from
 * the TDateTime form, so the two stay in step whichever layout came in.
 */
#include "QorFileProperties.h"

#include "RecordChecks.h"
#include "foundation/QorStream.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// TDateTime counts days from 1899-12-30, which puts 1970-01-01 at day 25569.
constexpr double kUnixEpochDays = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
// 0001-01-01 and the day after 9999-12-31.
constexpr TDateTime kFirstDay = -693593.0;
constexpr TDateTime kDayAfterLast = 2958466.0;

// Ignores tm_isdst, tm_wday and tm_yday, so it tells only whether mktime kept the wanted fields or
// normalised them into another time.
bool SameWallClock(const std::tm& a, const std::tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour
        && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

} // namespace

TDateTime LocalDateTimeFromUnix(int64_t unixSeconds)
{
    // localtime_r need not reread TZ itself, so tzset is called first for a changed zone to take
    // effect.
    tzset();
    const auto moment = static_cast<std::time_t>(unixSeconds);
    std::tm local {};
    // A failed conversion or a year outside 1 to 9999 falls back to the plain UTC count: 86400
    // seconds, for example, gives day 25570.
    if (!localtime_r(&moment, &local) || local.tm_year < 1 - 1900 || local.tm_year > 9999 - 1900)
        return kUnixEpochDays + double(unixSeconds) / kSecondsPerDay;
    const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second (tm_sec 60) is held at 59, since QTime has no second 60.
    const QTime time(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
    // UTC only keeps Qt from applying a zone again; the local fields pass through unchanged.
    return DateTimeFromQDateTime(QDateTime(date, time, Qt::UTC));
}

int64_t UnixFromLocalDateTime(TDateTime value)
{
    if (!std::isfinite(value) || value < kFirstDay || value >= kDayAfterLast)
        return 0;
    // UTC here only keeps Qt from moving a wall-clock time that the local
    // zone skips; the fields are taken as they stand.
    const QDateTime wallClock = QDateTimeFromDateTime(value, Qt::UTC);
    std::tm wanted {};
    wanted.tm_year = wallClock.date().year() - 1900;
    wanted.tm_mon = wallClock.date().month() - 1;
    wanted.tm_mday = wallClock.date().day();
    wanted.tm_hour = wallClock.time().hour();
    wanted.tm_min = wallClock.time().minute();
    wanted.tm_sec = wallClock.time().second();

    // Ask for the moment once as standard and once as daylight saving time
    // and keep what really shows that wall-clock time: none in the skipped
    // hour, two in the repeated one, of which standard time wins.
    bool found = false;
    std::time_t moment = 0;
    for (const int isDst : { 1, 0 }) {
        std::tm probe = wanted;
        probe.tm_isdst = isDst;
        const std::time_t candidate = std::mktime(&probe);
        std::tm shown {};
        if (!localtime_r(&candidate, &shown) || !SameWallClock(shown, wanted))
            continue;
        // The first match is kept unless a later one shows standard time, which then replaces it.
        if (!found || shown.tm_isdst == 0) {
            moment = candidate;
            found = true;
        }
    }
    if (!found)
        return 0;
    // The milliseconds are added before the division so that the result truncates towards zero: a
    // moment of -1 with 500 ms gives -500, then 0.
    const int64_t milliseconds = int64_t(moment) * 1000 + wallClock.time().msec();
    return milliseconds / 1000;
}

TQorFileProperties::TQorFileProperties() = default;

void TQorFileProperties::ReadFromStream(TStream& AStream, int AVersion)
{
    if (AVersion != kLocalDatesLayout && AVersion != kUnixDatesLayout)
        return;
    FFileType = TQorFileType(ReadByte(AStream));
    ReadStringEncoded(AStream, FExamNumber);
    ReadStringEncoded(AStream, FExamTitle);
    FPassingScore = ReadInteger(AStream);
    FTimeLimit = ReadInteger(AStream);
    ReadStringEncoded(AStream, FFileVersion);

    TDateTime* const dates[] = { &FCreatedDate, &FCreatedTime, &FModifiedDate, &FModifiedTime };
    int64_t* const unixValues[] = { &FCreatedDateUnix, &FCreatedTimeUnix, &FModifiedDateUnix, &FModifiedTimeUnix };
    for (int i = 0; i < 4; ++i) {
        // Layout 21's seconds become local time. For both layouts the Unix fields are then derived
        // from that, so a date in a skipped hour reads back as 0.
        if (AVersion == kLocalDatesLayout)
            *dates[i] = ReadDateTime(AStream);
        else
            *dates[i] = LocalDateTimeFromUnix(ReadInt64(AStream));
        *unixValues[i] = UnixFromLocalDateTime(*dates[i]);
    }

    FShowDescription = ReadBoolean(AStream);
    FUsePassword = ReadBoolean(AStream);
    // The password block exists only when the flag is set; WriteToStream writes it under the same
    // condition.
    if (FUsePassword) {
        TMemoryStream block;
        ReadStreamEncoded(AStream, block);
        // A block without the string record holds no password.
        if (block.Size() == 0)
            FPassword.clear();
        else
            ParseBlockContent(block, [this](TStream& stream) { ReadStringEncoded(stream, FPassword); });
    }
    FReservedBlockStream.Clear();
    ReadStream(AStream, FReservedBlockStream);
}

void TQorFileProperties::WriteToStream(TStream& AStream, int AVersion)
{
    if (AVersion != kLocalDatesLayout && AVersion != kUnixDatesLayout)
        return;
    WriteByte(FFileType, AStream);
    WriteStringEncoded(FExamNumber, AStream);
    WriteStringEncoded(FExamTitle, AStream);
    WriteInteger(FPassingScore, AStream);
    WriteInteger(FTimeLimit, AStream);
    WriteStringEncoded(FFileVersion, AStream);
    // Layout 21 writes the stored Unix fields, not the TDateTime ones, so setting one form does
    // not update the other.
    if (AVersion == kLocalDatesLayout) {
        for (const TDateTime value : { FCreatedDate, FCreatedTime, FModifiedDate, FModifiedTime })
            WriteDateTime(value, AStream);
    } else {
        for (const int64_t value : { FCreatedDateUnix, FCreatedTimeUnix, FModifiedDateUnix, FModifiedTimeUnix })
            WriteInt64(value, AStream);
    }
    WriteBoolean(FShowDescription, AStream);
    WriteBoolean(FUsePassword, AStream);
    if (FUsePassword) {
        TMemoryStream block;
        WriteStringEncoded(FPassword, block);
        WriteStreamEncoded(block, AStream);
    }
    WriteStream(FReservedBlockStream, AStream);
}

void TQorFileProperties::PassDataReading(TStream& AStream)
{
    // In ReadFromStream's order: the type byte, exam number, title, the two 4-byte integers and
    // the file version.
    SkipChecked(AStream, 1);
    SkipBlockChecked(AStream);
    SkipBlockChecked(AStream);
    SkipChecked(AStream, 2 * 4);
    SkipBlockChecked(AStream);
    // Four 8-byte dates, the same width in both layouts, then the ShowDescription byte; the
    // UsePassword flag is read because it decides whether a password block follows.
    SkipChecked(AStream, 4 * 8 + 1);
    if (ReadBoolean(AStream))
        SkipBlockChecked(AStream);
    SkipBlockChecked(AStream);
}
