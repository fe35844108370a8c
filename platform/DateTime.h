#pragma once

#include <QDateTime>

// Days since 1899-12-30 00:00, the fraction being the time of day. For
// values below zero the integral part counts days back and the fraction
// still runs forward: -1.25 is 1899-12-29 06:00.
using TDateTime = double;

// The wall-clock fields of dateTime, whatever its time spec.
TDateTime DateTimeFromQDateTime(const QDateTime& dateTime);
// A QDateTime with the wall-clock fields of value, in the given time spec.
QDateTime QDateTimeFromDateTime(TDateTime value, Qt::TimeSpec spec = Qt::LocalTime);

TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);

// The current local time.
TDateTime Now();
