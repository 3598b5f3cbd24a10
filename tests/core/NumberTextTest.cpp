/*
 * Checks the conversion between numbers and their stored text in both directions. Tables fix the
 * exact wording and the accepted and rejected forms for integers and decimals, under several sets
 * of separators. Property tests then run many generated values: one writes a value and reads it
 * back, comparing with a reference rounding to 15 digits, the other reads random texts and
 * compares with the C library. Readers return a caller's default for a rejected text, so the tests
 * pass a default that the expected results do not contain.
 */
#include "NumberText.h"
#include "StoredDecimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

namespace quorvel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();

// The braces give the thousands, decimal and time separators in that order. The sets differ in how
// the first two relate, because a space or a comma as thousands separator changes what the reader
// accepts.
const TFormatSettings kDot{',', '.', ':'};
const TFormatSettings kComma{'.', ',', ':'};
// Both roles share one character here; the tables expect the comma to be read as the decimal
// separator.
const TFormatSettings kCommaBoth{',', ',', ':'};
const TFormatSettings kSpaceThousands{' ', '.', ':'};
const TFormatSettings kCommaSpace{' ', ',', ':'};

std::string Name(const TFormatSettings& s) {
    return std::string("decimal '") + s.DecimalSeparator + "' thousands '" + s.ThousandSeparator + "'";
}

// Equal values including the sign of zero; any NaN equals any NaN.
bool Same(double a, double b) {
    // NaN compares unequal even to itself, so it needs its own test before the ordinary
    // comparison.
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    // -0.0 == 0.0 is true, so the sign bit is compared as well. The reader is expected to keep the
    // sign of "-0" and of a negative underflow.
    return a == b && std::signbit(a) == std::signbit(b);
}

// --- IntegerText / IntegerFromText ---

TEST(IntegerTextTest, WritesSignAndDigitsOnly) {
    // The smallest value is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // a 32-bit int. Each text is also read back with the default 4242, which is not in the table,
    // so a rejection would show as a wrong value.
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {112, "112"},
        {-68, "-68"},
        {0, "0"},
        {-8, "-8"},
        {2147483647, "2147483647"},
        {-2147483647 - 1, "-2147483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntegerText(c.value), c.text);
        EXPECT_EQ(IntegerFromText(IntegerText(c.value), 4242), c.value) << c.text;
    }
}

// Prefixed digits may fill all 32 bits and are then taken as a bit pattern: $FFFFFFFF reads as -1
// and $80000000 as the smallest value. A minus applies to the number itself, so -$80000000 is
// -2147483648, which still fits. Leading zeros have no effect on the value but count towards the
// length, and 255 characters are still accepted.
TEST(IntegerFromTextTest, ReadsEveryAcceptedForm) {
    const struct {
        const char* what;
        std::string text;
        std::int32_t value;
    } cases[] = {
        {"decimal", "112", 112},
        {"leading space and tab, minus", " \t-68", -68},
        {"plus", "+7", 7},
        {"leading zeros", "007", 7},
        {"zero", "0", 0},
        {"zeros only", "000", 0},
        {"minus zero", "-0", 0},
        {"dollar hex", "$7F", 127},
        {"x hex", "x7F", 127},
        {"X hex", "X7f", 127},
        {"0x hex", "0x7f", 127},
        {"0X hex", "0X7F", 127},
        {"zeros after prefix", "$0001", 1},
        {"binary", "%101", 5},
        {"octal", "&17", 15},
        {"signed hex", "-$10", -16},
        {"largest", "2147483647", 2147483647},
        {"smallest", "-2147483648", -2147483647 - 1},
        {"hex bit pattern of -1", "$FFFFFFFF", -1},
        {"hex largest", "$7FFFFFFF", 2147483647},
        {"hex bit pattern of smallest", "$80000000", -2147483647 - 1},
        {"octal bit pattern", "&37777777777", -1},
        {"binary bit pattern", "%" + std::string(32, '1'), -1},
        {"negated hex of smallest", "-$80000000", -2147483647 - 1},
        {"255 characters", std::string(254, '0') + "9", 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntegerFromText(c.text, 4242), c.value) << c.what << ": \"" << c.text << '"';
    }
}

// These mark the borders of the accepted forms. The 32-bit pattern is allowed only with a prefix,
// so decimal 4294967295 is rejected although $FFFFFFFF is read. -$FFFFFFFF would be -4294967295,
// which is below the range. Spaces and tabs are skipped only at the front, not after the sign or
// at the end, and one character more than 255 rejects the text whatever its value.
TEST(IntegerFromTextTest, GivesTheDefaultForRejectedTexts) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"sign only", "-"},
        {"plus only", "+"},
        {"prefix only", "$"},
        {"0x only", "0x"},
        {"spaces only", "   "},
        {"trailing space", "12 "},
        {"space after sign", "- 5"},
        {"decimal separator", "1.5"},
        {"exponent", "1e3"},
        {"letter in decimal", "1A"},
        {"non-hex letter", "$1G"},
        {"digit beyond binary", "%102"},
        {"digit beyond octal", "&18"},
        {"second sign", "+-5"},
        {"sign after prefix", "$-5"},
        {"prefix after zeros", "00x1"},
        {"newline is not skipped", "\n5"},
        {"above 32-bit signed", "2147483648"},
        {"below 32-bit signed", "-2147483649"},
        {"32-bit pattern in decimal", "4294967295"},
        {"hex above 32 bits", "$100000000"},
        {"negated hex beyond range", "-$FFFFFFFF"},
        {"beyond 64 bits", "99999999999999999999999"},
        {"256 characters", std::string(255, '0') + "9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntegerFromText(c.text, 4242), 4242) << c.what << ": \"" << c.text << '"';
    }
}

// --- DecimalText ---

TEST(DecimalTextTest, WritesFifteenDigitsInFixedOrExponentForm) {
    // Fifteen significant digits are kept and trailing zeros dropped, so 0.1 + 0.2 is written
    // "0.3". The form is chosen after rounding: 99999999999999.95 becomes 100000000000000, whose
    // 15 digits still fit the fixed form, while 999999999999999.9 rounds up to a 16-digit number
    // and is written "1E15". At the small end 0.00001 is still fixed and 0.0000015 has an
    // exponent. Negative zero loses its sign, and the decimal separator follows the settings in
    // both forms.
    const struct {
        double value;
        const TFormatSettings& settings;
        const char* text;
    } cases[] = {
        {45366.38368634259, kDot, "45366.3836863426"},
        {45000.5, kDot, "45000.5"},
        {45000, kDot, "45000"},
        {-45000.5, kDot, "-45000.5"},
        {0.0, kDot, "0"},
        {-0.0, kDot, "0"},
        {0.1, kDot, "0.1"},
        {0.1 + 0.2, kDot, "0.3"},
        {0.0015, kDot, "0.0015"},
        {0.0000123, kDot, "0.0000123"},
        {0.00001, kDot, "0.00001"},
        {0.0000015, kDot, "1.5E-6"},
        {-0.0000015, kDot, "-1.5E-6"},
        {1.0 / 3, kDot, "0.333333333333333"},
        {2.0 / 3, kDot, "0.666666666666667"},
        {123456789012345, kDot, "123456789012345"},
        {99999999999999.95, kDot, "100000000000000"},
        {999999999999999.9, kDot, "1E15"},
        {1234567890123456, kDot, "1.23456789012346E15"},
        {1E300, kDot, "1E300"},
        {45123.999999999996, kDot, "45124"},
        // Rounded to 17 digits first (...0505), then to 15 by the 16th: a single rounding gives ...050.
        {45432.76706790505, kDot, "45432.7670679051"},
        // The carry of the rounding moves the value from exponent to fixed form.
        {9.9999999999999995e-6, kDot, "0.00001"},
        {9.999999999999999e-7, kDot, "1E-6"},
        {kMinSubnormal, kDot, "4.94065645841247E-324"},
        {kMax, kDot, "1.79769313486232E308"},
        {-kMax, kDot, "-1.79769313486232E308"},
        {45000.5, kComma, "45000,5"},
        {1.5E-7, kComma, "1,5E-7"},
        {45000, kComma, "45000"},
        {kNaN, kDot, "Nan"},
        {kInf, kDot, "+Inf"},
        {-kInf, kComma, "-Inf"},
    };
    for (const auto& c : cases) {
        // The hexfloat output shows the exact bits of the value, since two doubles that differ
        // only in the last bits can look the same in decimal.
        EXPECT_EQ(DecimalText(c.value, c.settings), c.text)
            << std::hexfloat << c.value << " under " << Name(c.settings);
    }
}

// --- DecimalFromText ---

TEST(DecimalFromTextTest, ReadsAcceptedTexts) {
    // Overflow and underflow are results here, not errors: 1E400 reads as infinity and 1E-400 as
    // zero, each with its sign. An exponent too long for an integer type must not wrap around, and
    // with a zero mantissa it still gives 0. Reading is correctly rounded: 9007199254740993 is
    // 2^53 + 1, halfway between two doubles, and goes to the even ...992, but a single non-zero
    // digit 200 places further on lifts it to ...994.
    const struct {
        const char* what;
        std::string text;
        const TFormatSettings& settings;
        double value;
    } cases[] = {
        {"written form", "45366.3836863426", kDot, 45366.3836863426},
        {"integer", "45366", kDot, 45366},
        {"exponent", "4.5366E4", kDot, 45366},
        {"exponent with sign", "4.5366e+4", kDot, 45366},
        {"negative exponent", "15e-1", kDot, 1.5},
        {"no integer digits", ".5", kDot, 0.5},
        {"no fraction digits", "5.", kDot, 5},
        {"point before exponent", "5.e1", kDot, 50},
        {"plus", "+7", kDot, 7},
        {"leading spaces and minus", "  -2.5", kDot, -2.5},
        {"minus zero", "-0", kDot, -0.0},
        {"overflow", "1E400", kDot, kInf},
        {"negative overflow", "-1E400", kDot, -kInf},
        {"underflow", "1E-400", kDot, 0.0},
        {"negative underflow", "-1E-400", kDot, -0.0},
        {"huge exponent of zero", "0E99999999999999999999", kDot, 0.0},
        {"huge exponent", "1E99999999999999999999", kDot, kInf},
        {"huge negative exponent", "1E-99999999999999999999", kDot, 0.0},
        {"largest finite", "1.7976931348623158e308", kDot, kMax},
        {"just above the largest", "1.7976931348623159e308", kDot, kInf},
        {"smallest subnormal", "4.9406564584124654E-324", kDot, kMinSubnormal},
        {"just above half the smallest subnormal", "2.4703282292062328E-324", kDot, kMinSubnormal},
        {"just below half the smallest subnormal", "2.4703282292062327E-324", kDot, 0.0},
        {"subnormal", "1E-310", kDot, 1E-310},
        {"tie to even, down", "9007199254740993", kDot, 9007199254740992.0},
        {"tie to even, up", "9007199254740995", kDot, 9007199254740996.0},
        {"tie broken by a far digit", "9007199254740993" + std::string(200, '0') + "1E-201", kDot,
         9007199254740994.0},
        {"255 characters", "1" + std::string(254, '0'), kDot, 1E254},
        {"inf upper case", "INF", kDot, kInf},
        {"inf lower case with minus", "-inf", kDot, -kInf},
        {"written infinity", "+Inf", kDot, kInf},
        {"written negative infinity", "-Inf", kComma, -kInf},
        {"nan", "NaN", kDot, kNaN},
        {"written nan", "Nan", kComma, kNaN},
        {"nan with a sign", "-nan", kDot, kNaN},
        {"word after spaces", "  inf", kDot, kInf},
        {"comma decimal", "45366,5", kComma, 45366.5},
        {"comma decimal, integer", "45366", kComma, 45366},
        {"comma decimal, exponent", "1,5E-7", kComma, 1.5E-7},
        {"comma decimal, no integer digits", ",5", kComma, 0.5},
        {"comma decimal, space thousands", "-45366,25", kCommaSpace, -45366.25},
        {"comma as both separators", "45366,5", kCommaBoth, 45366.5},
        {"space thousands, no space", "45366.5", kSpaceThousands, 45366.5},
    };
    for (const auto& c : cases) {
        // The default 4242.5 equals none of the expected values, so a text rejected by mistake
        // cannot pass.
        const double read = DecimalFromText(c.text, 4242.5, c.settings);
        EXPECT_TRUE(Same(read, c.value)) << c.what << ": \"" << c.text << "\" under " << Name(c.settings)
                                         << " read " << read << ", expected " << c.value;
    }
}

// A thousands separator is not accepted in input, so "45,366.5" is rejected rather than read
// without its comma. The whole text must be valid even when the value is already settled: "1E999x"
// gives the default and not infinity. Leading spaces are normally skipped, but where the space is
// the thousands separator even " 5" is rejected. Unlike the integer reader, this one does not skip
// a tab.
TEST(DecimalFromTextTest, GivesTheDefaultForRejectedTexts) {
    const struct {
        const char* what;
        std::string text;
        const TFormatSettings& settings;
    } cases[] = {
        {"empty", "", kDot},
        {"thousands separator", "45,366.5", kDot},
        {"other decimal separator", "45366,5", kDot},
        {"trailing space", "45366.5 ", kDot},
        {"inner space", "1 000", kDot},
        {"hex", "0x10", kDot},
        {"exponent without digits", "1E", kDot},
        {"exponent sign at the end", "1E+", kDot},
        {"exponent minus at the end", "1E-", kDot},
        {"no digit before exponent", "E5", kDot},
        {"point only", ".", kDot},
        {"minus and point", "-.", kDot},
        {"point and exponent", ".E1", kDot},
        {"sign only", "-", kDot},
        {"spaces only", "  ", kDot},
        {"tab is not skipped", "\t5", kDot},
        {"second point", "1.2.3", kDot},
        {"two signs", "+-5", kDot},
        {"space after sign", "- 5", kDot},
        {"point in exponent", "1E5.5", kDot},
        {"second exponent", "1E2E3", kDot},
        {"letter after an overflow", "1E999x", kDot},
        {"space after an overflow", "1E400 ", kDot},
        {"letter after an underflow", "1E-999x", kDot},
        {"second separator after an overflow", "1E999,5", kComma},
        {"sign at the end", "5-", kDot},
        {"longer word", "Infinity", kDot},
        {"word and space", "inf ", kDot},
        {"word and digit", "nan1", kDot},
        {"digit and word", "1inf", kDot},
        {"256 characters", "1" + std::string(255, '0'), kDot},
        {"point under comma decimal", "45366.5", kComma},
        {"point under comma decimal, space thousands", "45366.5", kCommaSpace},
        {"point and comma, space thousands", "1,5.5", kCommaSpace},
        {"second comma", "1,2,3", kComma},
        {"point and comma under comma decimal", "45.366,5", kComma},
        {"space thousands, inner space", "1 000", kSpaceThousands},
        {"space thousands, leading space", " 5", kSpaceThousands},
        {"space thousands, trailing space", "5 ", kSpaceThousands},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Same(DecimalFromText(c.text, 4242.5, c.settings), 4242.5))
            << c.what << ": \"" << c.text << "\" under " << Name(c.settings);
    }
}

// The writer's words for these values, "Nan", "+Inf" and "-Inf", must be among those the reader
// knows, under either decimal separator. The default 0.0 would show a word that was rejected.
TEST(DecimalFromTextTest, NonFiniteValuesReadBack) {
    for (const auto* settings : {&kDot, &kComma}) {
        for (double value : {kNaN, kInf, -kInf}) {
            EXPECT_TRUE(Same(DecimalFromText(DecimalText(value, *settings), 0.0, *settings), value))
                << DecimalText(value, *settings) << " under " << Name(*settings);
        }
    }
}

// --- Properties over many values ---

using reference::RoundedTo15Digits;

// Gives 200000 values, five from each round, chosen to reach the places where rounding is hard.
// The fixed seed repeats the same sequence on each run, so a failure can be reproduced; the
// distributions may still give other values with another standard library.
std::vector<double> SampleValues() {
    std::mt19937_64 random(20240315);
    std::vector<double> values;
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::uniform_int_distribution<int> day(30000, 80000);
    for (int i = 0; i < 40000; ++i) {
        // Any finite bit pattern: every exponent, both signs.
        double any;
        // A pattern whose exponent bits are all set is an infinity or a NaN. About one in 2048 is,
        // and it is drawn again.
        do {
            any = std::bit_cast<double>(random());
        } while (!std::isfinite(any));
        values.push_back(any);
        // Subnormals.
        const std::uint64_t bits = (random() & 0x800F'FFFF'FFFF'FFFFu);
        values.push_back(std::bit_cast<double>(bits));
        // Present-day moments.
        values.push_back(day(random) + fraction(random));
        values.push_back(-(day(random) + fraction(random)));
        // Values whose shortest form has 16 digits ending in 5: the 17-digit stage decides these.
        char text[40];
        // The sum lies between 100000000000000 and 999999999999999, so it has 15 digits, and the
        // format adds a 5 as the sixteenth: 123456789012345 becomes "1234567890123455e...". The
        // exponent runs from -315 to 284, which keeps the value finite and above the subnormals.
        const long long mantissa = static_cast<long long>(random() % 900000000000000ull + 100000000000000ull);
        std::snprintf(text, sizeof text, "%lld5e%d", mantissa, static_cast<int>(random() % 600) - 315);
        double tie = 0;
        // from_chars ignores the locale and rounds to the nearest double, so the value is the one
        // closest to the text just built.
        std::from_chars(text, text + std::char_traits<char>::length(text), tie);
        values.push_back(tie);
    }
    return values;
}

// The text holds only 15 digits, so reading it back cannot always restore the value; it has to
// give the double nearest to the rounded decimal. The expected value comes from a separate
// reference implementation and not from the code under test.
TEST(DecimalRoundTripTest, ReadingTheTextGivesTheValueRoundedToFifteenDigits) {
    int failures = 0;
    for (double x : SampleValues()) {
        const double expected = RoundedTo15Digits(x);
        for (const auto* settings : {&kDot, &kComma}) {
            const std::string text = DecimalText(x, *settings);
            // NaN as the default equals nothing, so a text that the reader rejects counts as a
            // failure without a separate check.
            const double read = DecimalFromText(text, kNaN, *settings);
            // Negative zero is written "0".
            if (!(read == expected) && failures++ < 10) {
                // Only the first ten failures are described, but the counter goes up for each one,
                // so the final check gives the full number without flooding the log.
                ADD_FAILURE() << std::hexfloat << x << " wrote \"" << text << "\" read " << read
                              << ", expected " << expected << " under " << Name(*settings);
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

#ifdef _WIN32
// The C library that mingw links does not round every long text exactly; from_chars does. It reports
// a result that rounds to zero or infinity as out of range instead.
double ExactRead(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value unchanged when it is out of range and does not say in which
        // direction. strtod's result is used only to tell the two apart: a magnitude above 1 means
        // overflow, otherwise it was underflow. Its last digits do not matter for that.
        const bool large = std::abs(std::strtod(text.c_str(), nullptr)) > 1;
        value = large ? kInf : 0.0;
        // The magnitude was set without a sign, so the sign is taken from the text. This also
        // gives -0.0 for a negative underflow, which Same tells apart from 0.0.
        return text[0] == '-' ? -value : value;
    }
    return value;
}
#endif

// Exact rounding of arbitrary texts, checked against the C library's reading in the C locale.
TEST(DecimalFromTextTest, RoundsLikeTheCLibraryForManyDigits) {
#ifndef _WIN32
    // Passing a locale object to strtod_l fixes the decimal point to '.' whatever locale the
    // process is in.
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    ASSERT_NE(cLocale, static_cast<locale_t>(0));
#endif
    std::mt19937_64 random(7);
    int failures = 0;
    for (int i = 0; i < 20000; ++i) {
        // Nine texts out of ten have 1 to 25 digits, around the precision of a double. Each tenth
        // may have up to 200, where digits far behind the point can still decide the rounding.
        // With sign, point and exponent the longest text has 207 characters, below the reader's
        // limit of 255.
        const int length = 1 + static_cast<int>(random() % (i % 10 == 0 ? 200 : 25));
        std::string digits;
        for (int k = 0; k < length; ++k) {
            digits += static_cast<char>('0' + random() % 10);
        }
        // The point may stand before the first digit or after the last, so forms such as ".5e3"
        // and "5.e3" occur too.
        const std::size_t pointAt = random() % (digits.size() + 1);
        // From -350 to 349, wider than the range of a double, so that results of infinity, zero
        // and subnormals are part of the comparison.
        const int exponent = static_cast<int>(random() % 700) - 350;
        const std::string sign = random() % 2 ? "-" : "";
        const std::string mantissa = digits.substr(0, pointAt) + "." + digits.substr(pointAt);
        const std::string text = sign + mantissa + "e" + std::to_string(exponent);
#ifdef _WIN32
        const double expected = ExactRead(text);
#else
        const double expected = strtod_l(text.c_str(), nullptr, cLocale);
#endif
        // The same number written with a comma. It must read to the same double under the comma
        // settings, which shows that the separator has no influence on the rounding.
        const std::string commaText =
            sign + digits.substr(0, pointAt) + "," + digits.substr(pointAt) + "e" + std::to_string(exponent);
        const double readDot = DecimalFromText(text, kNaN, kDot);
        const double readComma = DecimalFromText(commaText, kNaN, kComma);
        // The expected value is never NaN, so a rejected text, which reads as the NaN default,
        // fails here. Same also demands the right sign on a result that rounds to zero.
        if ((!Same(readDot, expected) || !Same(readComma, expected)) && failures++ < 10) {
            ADD_FAILURE() << text << ": read " << readDot << " and " << readComma << ", expected "
                          << expected;
        }
    }
#ifndef _WIN32
    freelocale(cLocale);
#endif
    EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace quorvel
