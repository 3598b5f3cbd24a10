// DecimalFromText on arbitrary bytes under three regional settings: no crash, the same acceptance and
// value as a plain grammar with the C library's reading, and every accepted value written by
// DecimalText reads back as the value rounded to 15 significant digits, whose text is a fixed point.
#include "NumberText.h"
#include "StoredDecimal.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

using namespace quorvel;

namespace {

constexpr TFormatSettings kDot{',', '.', ':'};
constexpr TFormatSettings kComma{'.', ',', ':'};
constexpr TFormatSettings kCommaBoth{',', ',', ':'};

// NaNs with payloads that no reading produces, so that a refusal is told from any value.
const double kFirstDefault = std::bit_cast<double>(std::uint64_t{0x7FF4'5EED'0000'0001});
const double kSecondDefault = std::bit_cast<double>(std::uint64_t{0xFFF4'5EED'0000'0002});

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

[[noreturn]] void Fail(const char* what, std::string_view text, const TFormatSettings& settings, double got,
                       double expected) {
    std::fprintf(stderr,
                 "decimal_from_text: %s: \"%.*s\" (decimal '%c', thousands '%c') gave %a, expected %a\n",
                 what, static_cast<int>(text.size()), text.data(), settings.DecimalSeparator,
                 settings.ThousandSeparator, got, expected);
    std::abort();
}

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool EqualsFolded(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((text[i] >= 'A' && text[i] <= 'Z' ? text[i] - 'A' + 'a' : text[i]) != lowerWord[i])
            return false;
    return true;
}

// The value of an accepted text, or nothing for a refused one: the regional checks, then blanks, a
// sign and "inf", "nan" or digits with at most one point, then an exponent with at least one digit.
// The number is read by strtod in the C locale from a copy with "." as its point.
std::optional<double> Reference(std::string_view text, const TFormatSettings& settings) {
    if (text.empty() || text.size() > 255)
        return std::nullopt;
    const char point = settings.DecimalSeparator;
    if (settings.ThousandSeparator != point && text.find(settings.ThousandSeparator) != text.npos)
        return std::nullopt;
    if (point != '.' && text.find('.') != text.npos)
        return std::nullopt;
    std::string plain(text);
    if (const auto at = plain.find(point); at != plain.npos)
        plain[at] = '.';

    std::string_view rest = plain;
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (EqualsFolded(rest, "inf"))
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (EqualsFolded(rest, "nan"))
        return std::nan("");

    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < rest.size() && IsDigit(rest[i]))
        ++i, ++digits;
    if (i < rest.size() && rest[i] == '.')
        ++i;
    while (i < rest.size() && IsDigit(rest[i]))
        ++i, ++digits;
    if (digits == 0)
        return std::nullopt;
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        ++i;
        if (i < rest.size() && (rest[i] == '+' || rest[i] == '-'))
            ++i;
        const std::size_t exponentStart = i;
        while (i < rest.size() && IsDigit(rest[i]))
            ++i;
        if (i == exponentStart)
            return std::nullopt;
    }
    if (i != rest.size())
        return std::nullopt;
    const std::string number(rest);
    const double magnitude = strtod_l(number.c_str(), nullptr, CLocale());
    return negative ? -magnitude : magnitude;
}

using reference::RoundedTo15Digits;

void CheckWrittenText(double value, const TFormatSettings& settings) {
    const std::string text = DecimalText(value, settings);
    const double read = DecimalFromText(text, kFirstDefault, settings);
    if (std::isnan(value)) {
        if (!std::isnan(read) || SameBits(read, kFirstDefault))
            Fail("the text of NaN did not read back", text, settings, read, value);
        return;
    }
    if (std::isinf(value)) {
        if (!SameBits(read, value))
            Fail("the text of an infinity did not read back", text, settings, read, value);
        return;
    }
    const double expected = RoundedTo15Digits(value);
    // Negative zero is written "0", so == and not the bits.
    if (!(read == expected))
        Fail("the text did not read back as the value rounded to 15 digits", text, settings, read, expected);
    // Near the largest double the 15 digits can lie beyond it ("1.79769313486232E308"), and the value
    // read is then an infinity, with a text of its own.
    if (std::isinf(read))
        return;
    const std::string again = DecimalText(read, settings);
    if (again != text)
        Fail(("the text of the read value differs: \"" + again + "\"").c_str(), text, settings, read, value);
}

void CheckReading(std::string_view text, const TFormatSettings& settings) {
    const double first = DecimalFromText(text, kFirstDefault, settings);
    const double second = DecimalFromText(text, kSecondDefault, settings);
    const bool accepted = !SameBits(first, kFirstDefault);
    if (accepted ? !SameBits(first, second) : !SameBits(second, kSecondDefault))
        Fail("result depends on the default", text, settings, first, second);

    const std::optional<double> expected = Reference(text, settings);
    if (accepted != expected.has_value())
        Fail(accepted ? "accepted a text the reference refuses" : "refused a text the reference accepts",
             text, settings, first, expected.value_or(kFirstDefault));
    if (!accepted)
        return;
    if (std::isnan(*expected) ? !std::isnan(first) : !SameBits(first, *expected))
        Fail("value differs from strtod", text, settings, first, *expected);
    CheckWrittenText(first, settings);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const TFormatSettings* settings : {&kDot, &kComma, &kCommaBoth})
        CheckReading(text, *settings);

    // The first eight bytes as any double, so that DecimalText sees every exponent and NaN payload.
    if (size >= 8) {
        double value;
        std::memcpy(&value, data, sizeof value);
        CheckWrittenText(value, kDot);
        CheckWrittenText(value, kComma);
    }
    return 0;
}
