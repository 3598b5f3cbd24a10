#include "NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace quorvel {

namespace {

// A reading looks at no text of this length or more.
constexpr std::size_t kTextLimit = 256;

constexpr int kSignificantDigits = 15;

unsigned DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    return 99;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Compares three letters without regard to their case.
bool IsWord(std::string_view text, const char* lowerWord) {
    for (std::size_t i = 0; i < 3; ++i) {
        if ((text[i] | 0x20) != lowerWord[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string IntegerText(std::int32_t value) {
    std::array<char, 16> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::int32_t IntegerFromText(std::string_view text, std::int32_t fallback) {
    const std::size_t n = text.size();
    if (n == 0 || n >= kTextLimit) {
        return fallback;
    }
    std::size_t i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < n) {
        switch (text[i]) {
        case '$':
        case 'x':
        case 'X':
            base = 16;
            ++i;
            break;
        case '%':
            base = 2;
            ++i;
            break;
        case '&':
            base = 8;
            ++i;
            break;
        case '0':
            if (i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
                base = 16;
                i += 2;
            }
            break;
        default:
            break;
        }
    }
    while (i + 1 < n && text[i] == '0') {
        ++i;
    }
    if (i == n) {
        return fallback;
    }
    std::uint64_t number = 0;
    for (; i < n; ++i) {
        const unsigned digit = DigitValue(text[i]);
        if (digit >= base) {
            return fallback;
        }
        number = number * base + digit;
        // Nothing beyond 32 bits is accepted in any base, so there is no need to count further.
        if (number > 0xFFFF'FFFFu) {
            return fallback;
        }
    }
    if (negative) {
        if (number > 0x8000'0000u) {
            return fallback;
        }
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(number));
    }
    if (base == 10 && number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return fallback;
    }
    // Other bases name the bit pattern: "$FFFFFFFF" is -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
}

std::string DecimalText(DateTime value, const TFormatSettings& settings) {
    if (std::isnan(value)) {
        return "Nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }

    // 17 significant digits, correctly rounded from the exact binary value ("d.dddddddddddddddde+XX"),
    // then rounded once more to 15 by the 16th digit. The two stages are the stored format: a single
    // rounding to 15 digits differs for values such as 45432.767067905049771.
    std::array<char, 32> scientific;
    const auto printed = std::to_chars(scientific.data(), scientific.data() + scientific.size(),
                                       std::fabs(value), std::chars_format::scientific, 16);
    std::array<char, kSignificantDigits> digits;
    digits[0] = scientific[0];
    for (int k = 1; k < kSignificantDigits; ++k) {
        digits[k] = scientific[k + 1];
    }
    int exponent = 0;
    const char* e = scientific.data() + 18; // after "d.dddddddddddddddd"
    const bool exponentNegative = e[1] == '-';
    for (const char* p = e + 2; p < printed.ptr; ++p) {
        exponent = exponent * 10 + (*p - '0');
    }
    if (exponentNegative) {
        exponent = -exponent;
    }
    if (scientific[16] >= '5') { // the 16th digit
        int k = kSignificantDigits - 1;
        while (k >= 0 && digits[k] == '9') {
            digits[k] = '0';
            --k;
        }
        if (k >= 0) {
            ++digits[k];
        } else {
            digits[0] = '1';
            ++exponent;
        }
    }

    int last = kSignificantDigits - 1;
    while (last >= 0 && digits[last] == '0') {
        --last;
    }
    if (last < 0) {
        return "0";
    }

    std::array<char, 32> out;
    char* o = out.data();
    if (value < 0) {
        *o++ = '-';
    }
    const char separator = settings.DecimalSeparator;
    if (exponent >= -5 && exponent <= 14) {
        if (exponent >= 0) {
            for (int k = 0; k <= exponent; ++k) {
                *o++ = digits[k];
            }
            if (last > exponent) {
                *o++ = separator;
                for (int k = exponent + 1; k <= last; ++k) {
                    *o++ = digits[k];
                }
            }
        } else {
            *o++ = '0';
            *o++ = separator;
            for (int k = 0; k < -exponent - 1; ++k) {
                *o++ = '0';
            }
            for (int k = 0; k <= last; ++k) {
                *o++ = digits[k];
            }
        }
    } else {
        *o++ = digits[0];
        if (last > 0) {
            *o++ = separator;
            for (int k = 1; k <= last; ++k) {
                *o++ = digits[k];
            }
        }
        *o++ = 'E';
        if (exponent < 0) {
            *o++ = '-';
        }
        o = std::to_chars(o, out.data() + out.size(), exponent < 0 ? -exponent : exponent).ptr;
    }
    return std::string(out.data(), o);
}

DateTime DecimalFromText(std::string_view text, DateTime fallback, const TFormatSettings& settings) {
    const std::size_t n = text.size();
    if (n == 0 || n >= kTextLimit) {
        return fallback;
    }
    const char separator = settings.DecimalSeparator;
    const char thousands = settings.ThousandSeparator;
    if (thousands != separator && text.find(thousands) != text.npos) {
        return fallback;
    }
    // Read a copy in which the first decimal separator, whatever character it is, has become the
    // point; a second one stays as it is. A "." of its own is refused under another separator.
    std::array<char, kTextLimit> copy;
    if (separator != '.') {
        bool pointSeen = false;
        for (std::size_t k = 0; k < n; ++k) {
            char c = text[k];
            if (c == '.') {
                return fallback;
            }
            if (c == separator && !pointSeen) {
                c = '.';
                pointSeen = true;
            }
            copy[k] = c;
        }
        text = std::string_view(copy.data(), n);
    }

    std::size_t i = 0;
    while (i < n && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (n - i == 3) {
        if (IsWord(text.substr(i), "inf")) {
            return negative ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
        }
        if (IsWord(text.substr(i), "nan")) {
            return std::numeric_limits<double>::quiet_NaN();
        }
    }

    // From its first character on, a number is what std::from_chars reads: digits with at most one
    // point and at least one digit, then "E" or "e", an optional sign and digits; an exponent
    // without digits is left unread. So the text is accepted when that reading reaches its end.
    if (i == n || (text[i] != '.' && !IsDigit(text[i]))) {
        return fallback;
    }
    const char* begin = text.data() + i;
    const char* end = text.data() + n;
    double value = 0;
    const auto parsed = std::from_chars(begin, end, value);
    if (parsed.ptr != end) {
        return fallback;
    }
    if (parsed.ec == std::errc::result_out_of_range) {
        // A text this short cannot reach past the range through its digits alone: 308 integer
        // digits or 324 leading zeros would be needed. So the exponent's sign tells overflow from
        // underflow.
        const bool exponentNegative = std::find(begin, end, '-') != end;
        value = exponentNegative ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (parsed.ec != std::errc()) {
        return fallback;
    }
    return negative ? -value : value;
}

} // namespace quorvel
