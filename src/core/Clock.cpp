#include "Clock.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <utility>

#ifdef _WIN32
#include "Win32Toolbox.h"
#endif

namespace quorvel {

namespace {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1899-12-30 in the proleptic Gregorian calendar, or 0 for an invalid date.
int DayNumber(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return 0;
    }
    // Counting from March puts the leap day at the end of the counted year.
    int m = month > 2 ? month - 3 : month + 9;
    int y = month > 2 ? year : year - 1;
    return (146097 * (y / 100)) / 4 + (1461 * (y % 100)) / 4 + (153 * m + 2) / 5 + day - 693900;
}

// Fraction of a day, or 0 for an invalid time.
double TimeFraction(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
        millisecond < 0 || millisecond >= 1000) {
        return 0.0;
    }
    std::int64_t ms = hour * 3600000LL + minute * 60000LL + second * 1000LL + millisecond;
    return static_cast<double>(ms) / 86400000.0;
}

} // namespace

DateTime EncodeDateTime(const LocalTime& t) {
    int n = DayNumber(t.year, t.month, t.day);
    double fraction = TimeFraction(t.hour, t.minute, t.second, t.millisecond);
    return n >= 0 ? n + fraction : n - fraction;
}

Clock::Clock(Source source)
    : source_(std::move(source)) {}

#ifdef _WIN32

namespace {

constexpr std::int64_t kSecond = 10'000'000; // in 100 ns units
constexpr std::int64_t kMinute = 60 * kSecond;

std::int64_t FileTimeUnits(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

bool AskWindowsForZoneOffset(long long& minutes) {
    FILETIME system;
    GetSystemTimeAsFileTime(&system);
    SYSTEMTIME localNow;
    GetLocalTime(&localNow);
    FILETIME local;
    if (!SystemTimeToFileTime(&localNow, &local))
        return false;
    // Both readings lie within a few milliseconds; zones differ from UTC by whole minutes.
    const std::int64_t difference = FileTimeUnits(local) - FileTimeUnits(system);
    minutes = (difference >= 0 ? difference + kMinute / 2 : difference - kMinute / 2) / kMinute;
    return true;
}

} // namespace

Clock::Clock(ZoneOffsetQuery query)
    : zoneOffsetQuery_(std::move(query)) {}

void Clock::ClockChanged() {
    zoneOffsetFresh_ = false;
}

LocalTime Clock::CurrentLocalTime() {
    // The local time is the system's (UTC) time plus the zone's offset. The offset is kept between
    // readings: asking Windows looks the zone up, which under Wine costs calls to the file system, too
    // costly for every one of a tick's readings. It is taken afresh when half a second of UTC has
    // passed since, so once a tick, or at once when the system announced a change.
    FILETIME system;
    GetSystemTimeAsFileTime(&system);
    const std::int64_t utc = FileTimeUnits(system);
    if (!zoneOffsetFresh_ || utc - zoneOffsetTakenAt_ >= kSecond / 2 || utc < zoneOffsetTakenAt_) {
        long long minutes = 0;
        if (zoneOffsetQuery_ ? zoneOffsetQuery_(minutes) : AskWindowsForZoneOffset(minutes)) {
            zoneOffset_ = minutes * kMinute;
            zoneOffsetTakenAt_ = utc;
            zoneOffsetFresh_ = true;
        }
    }
    const std::int64_t localUnits = utc + zoneOffset_;
    FILETIME localTime{static_cast<DWORD>(static_cast<std::uint64_t>(localUnits)),
                       static_cast<DWORD>(static_cast<std::uint64_t>(localUnits) >> 32)};
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(&localTime, &st))
        GetLocalTime(&st);
    LocalTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.millisecond = st.wMilliseconds;
    return t;
}

#else

void Clock::ClockChanged() {
    zoneChecked_ = {};
}

LocalTime Clock::CurrentLocalTime() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto whole = floor<seconds>(now);
    const std::time_t seconds = system_clock::to_time_t(whole);
    std::tm tm{};
    // localtime_r need not look at the time zone again; tzset makes a changed zone count, within a
    // second. It checks the zone file on every call, too costly for every one of a tick's readings.
    if (const auto checkedAt = steady_clock::now();
        checkedAt - zoneChecked_ >= 1s || zoneChecked_ == steady_clock::time_point()) {
        tzset();
        zoneChecked_ = checkedAt;
    }
    localtime_r(&seconds, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    // A leap second (zones with leap-second data) would otherwise read as an invalid time, i.e. 0:00.
    t.second = tm.tm_sec < 60 ? tm.tm_sec : 59;
    t.millisecond = static_cast<int>(duration_cast<milliseconds>(now - whole).count());
    return t;
}

#endif

DateTime Clock::ReadClock() {
    if (source_) {
        return source_();
    }
    return EncodeDateTime(CurrentLocalTime());
}

} // namespace quorvel
