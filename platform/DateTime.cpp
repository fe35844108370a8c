/*
 * Converts between QDateTime wall-clock fields and fractional day counts from 1899-12-30. Negative
 * values take special sign handling, so that their fraction still runs forward through the day.
 */
#include "DateTime.h"

#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr double kMsecPerDay = 86400000.0;

} // namespace

TDateTime DateTimeFromQDateTime(const QDateTime& dateTime)
{
    const double days = static_cast<double>(kEpoch.daysTo(dateTime.date()));
    const double time = dateTime.time().msecsSinceStartOfDay() / kMsecPerDay;
    // For negative days the fraction is subtracted: 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
    return days >= 0 ? days + time : days - time;
}

QDateTime QDateTimeFromDateTime(TDateTime value, Qt::TimeSpec spec)
{
    const double days = std::trunc(value);
    qint64 msecs = std::llround(std::fabs(value - days) * kMsecPerDay);
    qint64 wholeDays = static_cast<qint64>(days);
    // Rounding can reach a full day of milliseconds; for example, 0.9999999999 gives 86400000.
    // That rolls over to midnight of the next day, since QTime cannot hold it.
    if (msecs >= qint64(kMsecPerDay)) {
        msecs -= qint64(kMsecPerDay);
        ++wholeDays;
    }
    return QDateTime(kEpoch.addDays(wholeDays), QTime::fromMSecsSinceStartOfDay(int(msecs)), spec);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return DateTimeFromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec)));
}

TDateTime Now()
{
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}
