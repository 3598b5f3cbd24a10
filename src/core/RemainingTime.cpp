/*
 * Turns a difference of moments, counted in days, into five characters of hours and minutes,
 * dropping whole days and the sign.
 */
#include "RemainingTime.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quorvel {

std::string RemainingTimeText(DateTime difference, const TFormatSettings& settings) {
    constexpr std::int64_t msPerDay = 86400000;
    constexpr std::int64_t msPerHour = 3600000;
    constexpr std::int64_t msPerMinute = 60000;

    double ms = difference * 86400000.0;
    // The cast below truncates toward zero, so half a millisecond is added away from zero first.
    ms = ms >= 0.0 ? ms + 0.5 : ms - 0.5;
    // The millisecond count must fit a signed 64-bit integer with its magnitude; NaN fails the test too.
    if (!(std::fabs(ms) < 0x1p63)) {
        throw EInvalidOp();
    }
    // A difference of -1.25 gives 108000000 ms, leaving 21600000 after the whole day, hence
    // "06:00". Leftover seconds are cut, not rounded up.
    const std::int64_t r = std::llabs(static_cast<std::int64_t>(ms)) % msPerDay;
    const int hours = static_cast<int>(r / msPerHour);
    const int minutes = static_cast<int>(r % msPerHour / msPerMinute);

    // Filled with separators, of which the one at index 2 stays.
    std::string text(5, settings.TimeSeparator);
    text[0] = static_cast<char>('0' + hours / 10);
    text[1] = static_cast<char>('0' + hours % 10);
    text[3] = static_cast<char>('0' + minutes / 10);
    text[4] = static_cast<char>('0' + minutes % 10);
    return text;
}

} // namespace quorvel
