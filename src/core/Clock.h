#pragma once

#include <chrono>
#include <cstdint>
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

// The local clock of a run: the system's, or a source of the caller's own (tests).
class Clock {
public:
    using Source = std::function<DateTime()>;
#ifdef _WIN32
    // How the zone's offset from UTC is asked: true and the offset in minutes (local time minus UTC),
    // or false when it cannot tell.
    using ZoneOffsetQuery = std::function<bool(long long& minutes)>;
#endif

    // The system's clock.
    Clock() = default;
    // Reads what the source gives, at every reading; an empty source is the system's clock.
    explicit Clock(Source source);
#ifdef _WIN32
    // The system's clock, with the zone's offset asked of the query instead of Windows.
    explicit Clock(ZoneOffsetQuery query);
#endif

    // The present local moment, read afresh on every call.
    DateTime ReadClock();

    // The operating system's local wall-clock time, to the millisecond (whatever the source).
    LocalTime CurrentLocalTime();

    // The system announced a change of its clock or time zone: the next reading takes the zone afresh.
    // Without the announcement a changed zone counts within a second.
    void ClockChanged();

private:
    Source source_;
#ifdef _WIN32
    ZoneOffsetQuery zoneOffsetQuery_;
    // The zone's offset in 100 ns units, kept between readings, and the UTC time it was taken at.
    std::int64_t zoneOffset_ = 0;
    std::int64_t zoneOffsetTakenAt_ = 0;
    bool zoneOffsetFresh_ = false;
#else
    // When tzset last looked at the zone; never, at first.
    std::chrono::steady_clock::time_point zoneChecked_{};
#endif
};

} // namespace quorvel
