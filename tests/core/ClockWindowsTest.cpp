// The clock on Windows: the local time to the millisecond, and the time zone as the system gives it.
#ifdef _WIN32

#include "Clock.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>

namespace quorvel {
namespace {

constexpr double kMillisecond = 1.0 / 86400000.0;

// The system's UTC time, as a reading of the clock would give it in UTC.
double UtcNow() {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    return EncodeDateTime(
        {utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, utc.wMilliseconds});
}

TEST(ClockWindowsTest, ReadsTheLocalTimeToTheMillisecond) {
    // Another way to the local time: the system's UTC time through the time zone.
    const auto localFromUtc = [] {
        SYSTEMTIME utc;
        SYSTEMTIME local;
        GetSystemTime(&utc);
        SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
        return EncodeDateTime({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                               local.wSecond, local.wMilliseconds});
    };
    Clock clock;
    EXPECT_NEAR(clock.ReadClock(), localFromUtc(), 50 * kMillisecond);

    // Readings 250 ms apart differ by 250 ms: a clock cut to whole seconds would give 0 or 1000.
    LARGE_INTEGER frequency{};
    LARGE_INTEGER before{};
    LARGE_INTEGER after{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    const double first = clock.ReadClock();
    Sleep(250);
    const double second = clock.ReadClock();
    QueryPerformanceCounter(&after);
    const double elapsedMs = 1000.0 * static_cast<double>(after.QuadPart - before.QuadPart) /
                             static_cast<double>(frequency.QuadPart);
    EXPECT_NEAR((second - first) / kMillisecond, elapsedMs, 20);
}

// Run by CTest under several values of TZ, which Wine takes as the time zone.
TEST(ClockWindowsTest, FollowsTheTimeZone) {
    const char* tz = std::getenv("TZ");
    if (tz == nullptr)
        GTEST_SKIP() << "TZ is not set";
    const std::map<std::string, double> offsetHours = {
        {"UTC", 0}, {"Asia/Kathmandu", 5.75}, {"America/Caracas", -4}};
    ASSERT_TRUE(offsetHours.contains(tz)) << tz;
    Clock clock;
    const double utc = UtcNow();
    const double offset = clock.ReadClock() - utc;
    EXPECT_NEAR(offset * 24, offsetHours.at(tz), 0.01);
}

// The system's clock with the zone's offset as the test sets it, counting how often it is asked.
class ClockWindowsTestZoneChange : public testing::Test {
protected:
    // The clock's reading minus UTC, in minutes.
    double OffsetMinutes() {
        const double utc = UtcNow();
        return (clock_.ReadClock() - utc) * 24 * 60;
    }

    long long zoneMinutes_ = 0;
    int zoneQueries_ = 0;
    Clock clock_{Clock::ZoneOffsetQuery([this](long long& minutes) {
        ++zoneQueries_;
        minutes = zoneMinutes_;
        return true;
    })};
};

TEST_F(ClockWindowsTestZoneChange, AnnouncedChangeCountsAtTheNextReading) {
    zoneMinutes_ = 60;
    EXPECT_NEAR(OffsetMinutes(), 60, 0.01);
    // Other zones, announced by the system: the very next reading is in the new zone.
    zoneMinutes_ = 9 * 60;
    clock_.ClockChanged();
    EXPECT_NEAR(OffsetMinutes(), 9 * 60, 0.01);
    zoneMinutes_ = 5 * 60 + 45;
    clock_.ClockChanged();
    EXPECT_NEAR(OffsetMinutes(), 5 * 60 + 45, 0.01);
}

TEST_F(ClockWindowsTestZoneChange, ATickAsksForTheZoneOnceAndTheNextTickFollowsAChange) {
    zoneMinutes_ = -4 * 60;
    EXPECT_NEAR(OffsetMinutes(), -4 * 60, 0.01);
    // A tick's fourteen readings, at once: the zone is not asked again.
    zoneQueries_ = 0;
    zoneMinutes_ = 0;
    for (int reading = 0; reading < 14; ++reading)
        clock_.ReadClock();
    EXPECT_EQ(zoneQueries_, 0);
    // An unannounced change (Wine announces none) counts by the next tick, a second later.
    Sleep(1000);
    EXPECT_NEAR(OffsetMinutes(), 0, 0.01);
    EXPECT_EQ(zoneQueries_, 1);
}

} // namespace
} // namespace quorvel

#endif
