#pragma once

#include <functional>

namespace quorvel {

// A moment as days since 1899-12-30 00:00 local time; the fraction is the time of day.
using DateTime = double;

// A local wall-clock time broken down to the millisecond. Fields are plain ints so that out-of-range
// values can be represented (and are then treated as the rules below say).
struct LocalTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Day number plus time fraction of a broken-down local time. An invalid date counts as day 0, an
// invalid time as 0:00; before 1899-12-30 the fraction is subtracted from the negative day number.
DateTime EncodeDateTime(const LocalTime& t);

// The operating system's local wall-clock time, to the millisecond.
LocalTime CurrentLocalTime();

// The present local moment, read afresh on every call.
DateTime ReadClock();

// Replaces the clock that ReadClock consults (tests); an empty function restores the system clock.
void SetClockSource(std::function<DateTime()> source);

// The system announced a change of its clock or time zone: the next reading takes the zone afresh.
// Without the announcement a changed zone counts within a second.
void ClockChanged();

#ifdef _WIN32
// How the zone's offset from UTC is asked of Windows: true and the offset in minutes (local time minus
// UTC), or false when it cannot tell. Tests give other answers; nullptr asks the system again.
using ZoneOffsetQuery = bool (*)(long long& minutes);
void SetZoneOffsetQueryForTesting(ZoneOffsetQuery query);
#endif

} // namespace quorvel
