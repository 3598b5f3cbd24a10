#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvel::reference {

// What the settings file keeps of x, worked out apart from the program's own code: the exact value
// rounded to 17 significant digits by printf (ties to even), then to 15 by the 16th digit, read as
// the nearest double. A result beyond the largest double reads as infinity.
inline double RoundedTo15Digits(double x) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.16e", std::fabs(x));
    // "d.dddddddddddddddde+XX": d1 at 0, d2..d17 at 2..17.
    std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 14);
    int exponent = std::atoi(buffer + 19);
    if (buffer[16] >= '5') {
        int k = 14;
        while (k >= 0 && digits[k] == '9')
            digits[k--] = '0';
        if (k >= 0) {
            ++digits[k];
        } else {
            digits[0] = '1';
            ++exponent;
        }
    }
    const std::string text = digits + "e" + std::to_string(exponent - 14);
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range)
        value = HUGE_VAL;
    return x < 0 ? -value : value;
}

} // namespace quorvel::reference
