#include "NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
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

bool WithinReadingLimit(std::string_view text) {
    return !text.empty() && text.size() < kTextLimit;
}

// The text after the characters at its start that `skipped` accepts.
template <typename Skipped> std::string_view WithoutLeading(std::string_view text, Skipped skipped) {
    while (!text.empty() && skipped(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// Takes one optional "+" or "-" off the text; whether it was "-".
bool TakeSign(std::string_view& text) {
    if (text.empty() || (text.front() != '-' && text.front() != '+')) {
        return false;
    }
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

// Takes one optional base prefix off the text: "$", "x", "X", "0x" or "0X" for hexadecimal, "%" for
// binary, "&" for octal. The base, ten without a prefix.
unsigned TakeBasePrefix(std::string_view& text) {
    if (text.empty()) {
        return 10;
    }
    switch (text.front()) {
    case '$':
    case 'x':
    case 'X':
        text.remove_prefix(1);
        return 16;
    case '%':
        text.remove_prefix(1);
        return 2;
    case '&':
        text.remove_prefix(1);
        return 8;
    case '0':
        if (text.size() > 1 && (text[1] == 'x' || text[1] == 'X')) {
            text.remove_prefix(2);
            return 16;
        }
        return 10;
    default:
        return 10;
    }
}

// Leading zeros, the last character kept.
std::string_view WithoutLeadingZeros(std::string_view text) {
    while (text.size() > 1 && text.front() == '0') {
        text.remove_prefix(1);
    }
    return text;
}

// The number that digits of the base denote, or nothing when a character is not one of them or the
// number needs more than 32 bits: nothing beyond is accepted in any base, so there is no need to count
// further.
std::optional<std::uint32_t> AccumulatedDigits(std::string_view digits, unsigned base) {
    std::uint64_t number = 0;
    for (const char c : digits) {
        const unsigned digit = DigitValue(c);
        if (digit >= base) {
            return std::nullopt;
        }
        number = number * base + digit;
        if (number > 0xFFFF'FFFFu) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(number);
}

// The signed 32-bit value of a magnitude, or nothing outside the range. Other bases than ten name the
// bit pattern: "$FFFFFFFF" is -1.
std::optional<std::int32_t> SignedValue(std::uint32_t number, bool negative, unsigned base) {
    if (negative) {
        if (number > 0x8000'0000u) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(number));
    }
    if (base == 10 && number > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
}

// A magnitude's first 15 significant digits and the power of ten of the first.
struct SignificantDigits {
    std::array<char, kSignificantDigits> digits;
    int exponent = 0;

    // The place of the last digit that is not zero; -1 for zero.
    int Last() const {
        int last = kSignificantDigits - 1;
        while (last >= 0 && digits[last] == '0') {
            --last;
        }
        return last;
    }
};

// Adds one to the last digit, carrying into a new leading digit when all are nines.
void RoundUp(SignificantDigits& number) {
    int k = kSignificantDigits - 1;
    while (k >= 0 && number.digits[k] == '9') {
        number.digits[k] = '0';
        --k;
    }
    if (k >= 0) {
        ++number.digits[k];
    } else {
        number.digits[0] = '1';
        ++number.exponent;
    }
}

// 17 significant digits, correctly rounded from the exact binary value ("d.dddddddddddddddde+XX"),
// then rounded once more to 15 by the 16th digit. The two stages are the stored format: a single
// rounding to 15 digits differs for values such as 45432.767067905049771.
SignificantDigits RoundedDigits(double magnitude) {
    std::array<char, 32> scientific;
    const auto printed = std::to_chars(scientific.data(), scientific.data() + scientific.size(), magnitude,
                                       std::chars_format::scientific, 16);
    SignificantDigits number;
    number.digits[0] = scientific[0];
    for (int k = 1; k < kSignificantDigits; ++k) {
        number.digits[k] = scientific[k + 1];
    }
    const char* e = scientific.data() + 18; // after "d.dddddddddddddddd"
    for (const char* p = e + 2; p < printed.ptr; ++p) {
        number.exponent = number.exponent * 10 + (*p - '0');
    }
    if (e[1] == '-') {
        number.exponent = -number.exponent;
    }
    if (scientific[16] >= '5') { // the 16th digit
        RoundUp(number);
    }
    return number;
}

char* CopyDigits(const SignificantDigits& number, int from, int to, char* out) {
    return std::copy(number.digits.begin() + from, number.digits.begin() + to, out);
}

// The digits up to the last one that is not zero, the separator after the units' digit, with leading
// zeros for a magnitude below one.
char* WriteFixed(const SignificantDigits& number, int last, char separator, char* out) {
    if (number.exponent < 0) {
        *out++ = '0';
        *out++ = separator;
        out = std::fill_n(out, -number.exponent - 1, '0');
        return CopyDigits(number, 0, last + 1, out);
    }
    out = CopyDigits(number, 0, number.exponent + 1, out);
    if (last > number.exponent) {
        *out++ = separator;
        out = CopyDigits(number, number.exponent + 1, last + 1, out);
    }
    return out;
}

// One digit, the separator and the others up to the last one that is not zero, then "E" and the
// exponent, signed only when negative.
char* WriteExponent(const SignificantDigits& number, int last, char separator, char* out, char* end) {
    *out++ = number.digits[0];
    if (last > 0) {
        *out++ = separator;
        out = CopyDigits(number, 1, last + 1, out);
    }
    *out++ = 'E';
    if (number.exponent < 0) {
        *out++ = '-';
    }
    return std::to_chars(out, end, number.exponent < 0 ? -number.exponent : number.exponent).ptr;
}

// The text as the number reading sees it, or nothing when the regional settings refuse it: it holds the
// thousands separator, or a "." under another decimal separator. Otherwise its first decimal separator,
// whatever character it is, has become the point in `copy`; a second one stays as it is.
std::optional<std::string_view> WithDecimalPoint(std::string_view text, const TFormatSettings& settings,
                                                 std::array<char, kTextLimit>& copy) {
    const char separator = settings.DecimalSeparator;
    const char thousands = settings.ThousandSeparator;
    if (thousands != separator && text.find(thousands) != text.npos) {
        return std::nullopt;
    }
    if (separator == '.') {
        return text;
    }
    bool pointSeen = false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        char c = text[k];
        if (c == '.') {
            return std::nullopt;
        }
        if (c == separator && !pointSeen) {
            c = '.';
            pointSeen = true;
        }
        copy[k] = c;
    }
    return std::string_view(copy.data(), text.size());
}

// "inf" or "nan" in any case, as the whole rest of the text.
std::optional<double> NamedValue(std::string_view text, bool negative) {
    if (text.size() != 3) {
        return std::nullopt;
    }
    if (IsWord(text, "inf")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (IsWord(text, "nan")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::nullopt;
}

// The magnitude that the rest of the text denotes, rounded to the nearest double, or nothing when it is
// not a number. From its first character on, a number is what std::from_chars reads: digits with at
// most one point and at least one digit, then "E" or "e", an optional sign and digits; an exponent
// without digits is left unread. So the text is accepted when that reading reaches its end.
std::optional<double> NumberValue(std::string_view text) {
    if (text.empty() || (text.front() != '.' && !IsDigit(text.front()))) {
        return std::nullopt;
    }
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    double value = 0;
    const auto parsed = std::from_chars(begin, end, value);
    if (parsed.ptr != end) {
        return std::nullopt;
    }
    if (parsed.ec == std::errc::result_out_of_range) {
        // A text this short cannot reach past the range through its digits alone: 308 integer
        // digits or 324 leading zeros would be needed. So the exponent's sign tells overflow from
        // underflow.
        const bool exponentNegative = std::find(begin, end, '-') != end;
        return exponentNegative ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (parsed.ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string IntegerText(std::int32_t value) {
    std::array<char, 16> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::int32_t IntegerFromText(std::string_view text, std::int32_t fallback) {
    if (!WithinReadingLimit(text)) {
        return fallback;
    }
    text = WithoutLeading(text, [](char c) { return c == ' ' || c == '\t'; });
    const bool negative = TakeSign(text);
    const unsigned base = TakeBasePrefix(text);
    text = WithoutLeadingZeros(text);
    if (text.empty()) {
        return fallback;
    }
    const std::optional<std::uint32_t> number = AccumulatedDigits(text, base);
    if (!number) {
        return fallback;
    }
    return SignedValue(*number, negative, base).value_or(fallback);
}

std::string DecimalText(DateTime value, const TFormatSettings& settings) {
    if (std::isnan(value)) {
        return "Nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    const SignificantDigits number = RoundedDigits(std::fabs(value));
    const int last = number.Last();
    if (last < 0) {
        return "0";
    }
    std::array<char, 32> out;
    char* o = out.data();
    if (value < 0) {
        *o++ = '-';
    }
    if (number.exponent >= -5 && number.exponent <= 14) {
        o = WriteFixed(number, last, settings.DecimalSeparator, o);
    } else {
        o = WriteExponent(number, last, settings.DecimalSeparator, o, out.data() + out.size());
    }
    return std::string(out.data(), o);
}

DateTime DecimalFromText(std::string_view text, DateTime fallback, const TFormatSettings& settings) {
    if (!WithinReadingLimit(text)) {
        return fallback;
    }
    std::array<char, kTextLimit> copy;
    const std::optional<std::string_view> regional = WithDecimalPoint(text, settings, copy);
    if (!regional) {
        return fallback;
    }
    text = WithoutLeading(*regional, [](char c) { return c == ' '; });
    const bool negative = TakeSign(text);
    if (const std::optional<double> named = NamedValue(text, negative)) {
        return *named;
    }
    const std::optional<double> magnitude = NumberValue(text);
    if (!magnitude) {
        return fallback;
    }
    return negative ? -*magnitude : *magnitude;
}

} // namespace quorvel
