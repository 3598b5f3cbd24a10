/*
 * Checks the conversion of 32-bit integers and doubles to text and back. Tables fix the exact
 * output, the accepted forms and the rejected ones, each read being given a default that the
 * accepted rows never expect, so that falling back to it can't pass for a successful read. Two
 * property tests at the end go beyond the tables: one writes many doubles and reads them back
 * under two decimal separators, the other compares the reading of random digit strings with the C
 * or C++ library. Both use fixed seeds and count their failures.
 */
#include "NumberText.h"
#include "RowName.h"
#include "StoredDecimal.h"

#include "QuotedText.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ios>
#include <limits>
#include <locale.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace quorvel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// About 4.94E-324, the smallest positive double; half of it is the border at which reading rounds
// to zero.
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();

// The members are thousands, decimal and time separator, in that order; the time separator is the
// same in all five settings.
const TFormatSettings kDot{',', '.', ':'};
const TFormatSettings kComma{'.', ',', ':'};
// The same character in both roles: the tests below require a comma to be read as the decimal
// separator here.
const TFormatSettings kCommaBoth{',', ',', ':'};
const TFormatSettings kSpaceThousands{' ', '.', ':'};
const TFormatSettings kCommaSpace{' ', ',', ':'};

std::string Name(const TFormatSettings& s) {
    // Starting from a std::string matters: a literal plus a char would be pointer arithmetic, not
    // concatenation.
    return std::string("decimal '") + s.DecimalSeparator + "' thousands '" + s.ThousandSeparator + "'";
}

// Equal values including the sign of zero; any NaN equals any NaN.
bool Same(double a, double b) {
    // NaN compares unequal even to itself, so it needs a branch of its own.
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    // 0.0 == -0.0 is true, so the sign bits are compared as well.
    return a == b && std::signbit(a) == std::signbit(b);
}

// --- IntegerText / IntegerFromText ---

struct IntegerTextCase {
    const char* name;
    std::int32_t value;
    const char* text;
};

void PrintTo(const IntegerTextCase& c, std::ostream* out) {
    *out << c.value;
}

// The smallest value is written as -2147483647 - 1 because 2147483648 does not fit in a 32-bit
// int, and the minus is applied only after the literal has its type.
const IntegerTextCase kIntegerTextCases[] = {
    {"Positive", 112, "112"},
    {"Negative", -68, "-68"},
    {"Zero", 0, "0"},
    {"OneDigitNegative", -8, "-8"},
    {"Largest", 2147483647, "2147483647"},
    {"Smallest", -2147483647 - 1, "-2147483648"},
};

class NumberTextTestIntegerText : public testing::TestWithParam<IntegerTextCase> {};

TEST_P(NumberTextTestIntegerText, WritesSignAndDigitsOnly) {
    const IntegerTextCase& c = GetParam();
    EXPECT_EQ(IntegerText(c.value), c.text);
    // Reads the text back as well; 4242 is in no row, so a rejected text would show up as a
    // mismatch.
    EXPECT_EQ(IntegerFromText(IntegerText(c.value), 4242), c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTextTestIntegerText, testing::ValuesIn(kIntegerTextCases),
                         quorvel::test_rows::RowName());

struct IntegerReadCase {
    const char* name;
    // A std::string because some rows build their text at run time, such as 32 binary ones or 254
    // zeros.
    std::string text;
    std::int32_t value;
};

void PrintTo(const IntegerReadCase& c, std::ostream* out) {
    *out << test_text::Quoted(c.text);
}

// A sign may precede the prefix: "$", "x" and "0x" mean hexadecimal, "%" binary and "&" octal.
// Prefixed digits may fill all 32 bits and are taken as a bit pattern, so "$FFFFFFFF" is -1.
// "-$80000000" negates 2147483648, which just fits as the smallest value. The last row has 254
// zeros and a 9, the longest text accepted.
const IntegerReadCase kIntegerReadCases[] = {
    {"Decimal", "112", 112},
    {"LeadingSpaceAndTabMinus", " \t-68", -68},
    {"Plus", "+7", 7},
    {"LeadingZeros", "007", 7},
    {"Zero", "0", 0},
    {"ZerosOnly", "000", 0},
    {"MinusZero", "-0", 0},
    {"DollarHex", "$7F", 127},
    {"LowerXHex", "x7F", 127},
    {"UpperXHex", "X7f", 127},
    {"ZeroLowerXHex", "0x7f", 127},
    {"ZeroUpperXHex", "0X7F", 127},
    {"ZerosAfterPrefix", "$0001", 1},
    {"Binary", "%101", 5},
    {"Octal", "&17", 15},
    {"SignedHex", "-$10", -16},
    {"Largest", "2147483647", 2147483647},
    {"Smallest", "-2147483648", -2147483647 - 1},
    {"HexBitPatternOfMinusOne", "$FFFFFFFF", -1},
    {"HexLargest", "$7FFFFFFF", 2147483647},
    {"HexBitPatternOfSmallest", "$80000000", -2147483647 - 1},
    {"OctalBitPattern", "&37777777777", -1},
    {"BinaryBitPattern", "%" + std::string(32, '1'), -1},
    {"NegatedHexOfSmallest", "-$80000000", -2147483647 - 1},
    {"255Characters", std::string(254, '0') + "9", 9},
};

class NumberTextTestIntegerFromText : public testing::TestWithParam<IntegerReadCase> {};

TEST_P(NumberTextTestIntegerFromText, ReadsEveryAcceptedForm) {
    EXPECT_EQ(IntegerFromText(GetParam().text, 4242), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTextTestIntegerFromText, testing::ValuesIn(kIntegerReadCases),
                         quorvel::test_rows::RowName());

struct RejectedIntegerCase {
    const char* name;
    std::string text;
};

void PrintTo(const RejectedIntegerCase& c, std::ostream* out) {
    *out << test_text::Quoted(c.text);
}

// The whole text must match, so "12 " gives the default and not 12. Unsigned patterns are allowed
// only behind a prefix: 4294967295 in decimal is out of range. "-$FFFFFFFF" would be -4294967295,
// below the smallest value, and is rejected although "$FFFFFFFF" is accepted. With 255 zeros and a
// 9 the last row is one character too long.
const RejectedIntegerCase kRejectedIntegerCases[] = {
    {"Empty", ""},
    {"SignOnly", "-"},
    {"PlusOnly", "+"},
    {"PrefixOnly", "$"},
    {"0xOnly", "0x"},
    {"SpacesOnly", "   "},
    {"TrailingSpace", "12 "},
    {"SpaceAfterSign", "- 5"},
    {"DecimalSeparator", "1.5"},
    {"Exponent", "1e3"},
    {"LetterInDecimal", "1A"},
    {"NonHexLetter", "$1G"},
    {"DigitBeyondBinary", "%102"},
    {"DigitBeyondOctal", "&18"},
    {"SecondSign", "+-5"},
    {"SignAfterPrefix", "$-5"},
    {"PrefixAfterZeros", "00x1"},
    {"NewlineIsNotSkipped", "\n5"},
    {"Above32BitSigned", "2147483648"},
    {"Below32BitSigned", "-2147483649"},
    {"32BitPatternInDecimal", "4294967295"},
    {"HexAbove32Bits", "$100000000"},
    {"NegatedHexBeyondRange", "-$FFFFFFFF"},
    {"Beyond64Bits", "99999999999999999999999"},
    {"256Characters", std::string(255, '0') + "9"},
};

class NumberTextTestRejectedInteger : public testing::TestWithParam<RejectedIntegerCase> {};

TEST_P(NumberTextTestRejectedInteger, GivesTheDefault) {
    EXPECT_EQ(IntegerFromText(GetParam().text, 4242), 4242);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTextTestRejectedInteger, testing::ValuesIn(kRejectedIntegerCases),
                         quorvel::test_rows::RowName());

// --- DecimalText ---

struct DecimalTextCase {
    const char* name;
    double value;
    TFormatSettings settings;
    const char* text;
};

// Hexadecimal notation shows the exact double, which a short decimal form could hide; defaultfloat
// then resets the stream for whatever is printed next.
void PrintTo(const DecimalTextCase& c, std::ostream* out) {
    *out << std::hexfloat << c.value << std::defaultfloat << " under " << Name(c.settings);
}

// The form is chosen after rounding to fifteen digits. 0.1 + 0.2 is slightly above 0.3 and loses
// the excess. 999999999999999.9 carries to a sixteen-digit integer and so becomes "1E15", while
// 123456789012345 still fits in fixed form. At the small end 0.00001 is the last fixed power of
// ten; 0.0000015 is written "1.5E-6". Minus zero loses its sign, and the decimal separator affects
// neither the choice of form nor the words for non-finite values.
const DecimalTextCase kDecimalTextCases[] = {
    {"AMomentToFifteenDigits", 45366.38368634259, kDot, "45366.3836863426"},
    {"HalfADay", 45000.5, kDot, "45000.5"},
    {"WholeDays", 45000, kDot, "45000"},
    {"Negative", -45000.5, kDot, "-45000.5"},
    {"Zero", 0.0, kDot, "0"},
    {"MinusZeroWithoutSign", -0.0, kDot, "0"},
    {"OneTenth", 0.1, kDot, "0.1"},
    {"SumRoundedToFifteenDigits", 0.1 + 0.2, kDot, "0.3"},
    {"SmallFixed", 0.0015, kDot, "0.0015"},
    {"FixedWithFourZeros", 0.0000123, kDot, "0.0000123"},
    {"SmallestFixedPower", 0.00001, kDot, "0.00001"},
    {"ExponentFormBelowTheSmallestFixedPower", 0.0000015, kDot, "1.5E-6"},
    {"NegativeExponentForm", -0.0000015, kDot, "-1.5E-6"},
    {"OneThird", 1.0 / 3, kDot, "0.333333333333333"},
    {"TwoThirdsRoundUp", 2.0 / 3, kDot, "0.666666666666667"},
    {"FifteenDigitInteger", 123456789012345, kDot, "123456789012345"},
    {"RoundsUpToFifteenDigits", 99999999999999.95, kDot, "100000000000000"},
    {"CarryIntoExponentForm", 999999999999999.9, kDot, "1E15"},
    {"SixteenDigitIntegerInExponentForm", 1234567890123456, kDot, "1.23456789012346E15"},
    {"Huge", 1E300, kDot, "1E300"},
    {"CarryIntoTheIntegerPart", 45123.999999999996, kDot, "45124"},
    // Rounded to 17 digits first (...0505), then to 15 by the 16th: a single rounding gives ...050.
    {"RoundedTo17DigitsFirst", 45432.76706790505, kDot, "45432.7670679051"},
    // The carry of the rounding moves the value from exponent to fixed form.
    {"CarryIntoFixedForm", 9.9999999999999995e-6, kDot, "0.00001"},
    {"CarryWithinExponentForm", 9.999999999999999e-7, kDot, "1E-6"},
    {"SmallestSubnormal", kMinSubnormal, kDot, "4.94065645841247E-324"},
    {"Largest", kMax, kDot, "1.79769313486232E308"},
    {"MostNegative", -kMax, kDot, "-1.79769313486232E308"},
    {"CommaDecimal", 45000.5, kComma, "45000,5"},
    {"CommaDecimalExponentForm", 1.5E-7, kComma, "1,5E-7"},
    {"CommaDecimalWholeDays", 45000, kComma, "45000"},
    {"NotANumber", kNaN, kDot, "Nan"},
    {"Infinity", kInf, kDot, "+Inf"},
    {"MinusInfinityWithComma", -kInf, kComma, "-Inf"},
};

class NumberTextTestDecimalText : public testing::TestWithParam<DecimalTextCase> {};

TEST_P(NumberTextTestDecimalText, WritesFifteenDigitsInFixedOrExponentForm) {
    EXPECT_EQ(DecimalText(GetParam().value, GetParam().settings), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTextTestDecimalText, testing::ValuesIn(kDecimalTextCases),
                         quorvel::test_rows::RowName());

// --- DecimalFromText ---

struct DecimalReadCase {
    const char* name;
    std::string text;
    TFormatSettings settings;
    double value;
};

void PrintTo(const DecimalReadCase& c, std::ostream* out) {
    *out << test_text::Quoted(c.text) << " under " << Name(c.settings);
}

// Out-of-range numbers are accepted: "1E400" reads as infinity and "-1E-400" as minus zero.
// Rounding is exact. 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the
// even one, ...992; 9007199254740995 goes up to ...996 by the same rule. A 1 placed 201 digits
// behind the first of these breaks the tie and gives ...994, so digits can't be dropped early. The
// words for infinity and NaN are read in any of the letter cases listed.
const DecimalReadCase kDecimalReadCases[] = {
    {"WrittenForm", "45366.3836863426", kDot, 45366.3836863426},
    {"Integer", "45366", kDot, 45366},
    {"Exponent", "4.5366E4", kDot, 45366},
    {"ExponentWithSign", "4.5366e+4", kDot, 45366},
    {"NegativeExponent", "15e-1", kDot, 1.5},
    {"NoIntegerDigits", ".5", kDot, 0.5},
    {"NoFractionDigits", "5.", kDot, 5},
    {"PointBeforeExponent", "5.e1", kDot, 50},
    {"Plus", "+7", kDot, 7},
    {"LeadingSpacesAndMinus", "  -2.5", kDot, -2.5},
    {"MinusZero", "-0", kDot, -0.0},
    {"Overflow", "1E400", kDot, kInf},
    {"NegativeOverflow", "-1E400", kDot, -kInf},
    {"Underflow", "1E-400", kDot, 0.0},
    {"NegativeUnderflow", "-1E-400", kDot, -0.0},
    {"HugeExponentOfZero", "0E99999999999999999999", kDot, 0.0},
    {"HugeExponent", "1E99999999999999999999", kDot, kInf},
    {"HugeNegativeExponent", "1E-99999999999999999999", kDot, 0.0},
    {"LargestFinite", "1.7976931348623158e308", kDot, kMax},
    {"JustAboveTheLargest", "1.7976931348623159e308", kDot, kInf},
    {"SmallestSubnormal", "4.9406564584124654E-324", kDot, kMinSubnormal},
    {"JustAboveHalfTheSmallestSubnormal", "2.4703282292062328E-324", kDot, kMinSubnormal},
    {"JustBelowHalfTheSmallestSubnormal", "2.4703282292062327E-324", kDot, 0.0},
    {"Subnormal", "1E-310", kDot, 1E-310},
    {"TieToEvenDown", "9007199254740993", kDot, 9007199254740992.0},
    {"TieToEvenUp", "9007199254740995", kDot, 9007199254740996.0},
    {"TieBrokenByAFarDigit", "9007199254740993" + std::string(200, '0') + "1E-201", kDot, 9007199254740994.0},
    {"255Characters", "1" + std::string(254, '0'), kDot, 1E254},
    {"InfUpperCase", "INF", kDot, kInf},
    {"InfLowerCaseWithMinus", "-inf", kDot, -kInf},
    {"WrittenInfinity", "+Inf", kDot, kInf},
    {"WrittenNegativeInfinity", "-Inf", kComma, -kInf},
    {"Nan", "NaN", kDot, kNaN},
    {"WrittenNan", "Nan", kComma, kNaN},
    {"NanWithASign", "-nan", kDot, kNaN},
    {"WordAfterSpaces", "  inf", kDot, kInf},
    {"CommaDecimal", "45366,5", kComma, 45366.5},
    {"CommaDecimalInteger", "45366", kComma, 45366},
    {"CommaDecimalExponent", "1,5E-7", kComma, 1.5E-7},
    {"CommaDecimalNoIntegerDigits", ",5", kComma, 0.5},
    {"CommaDecimalSpaceThousands", "-45366,25", kCommaSpace, -45366.25},
    {"CommaAsBothSeparators", "45366,5", kCommaBoth, 45366.5},
    {"SpaceThousandsNoSpace", "45366.5", kSpaceThousands, 45366.5},
};

class NumberTextTestDecimalFromText : public testing::TestWithParam<DecimalReadCase> {};

TEST_P(NumberTextTestDecimalFromText, ReadsAcceptedTexts) {
    const DecimalReadCase& c = GetParam();
    // The default has a fraction and equals none of the expected values, so a rejected text can't
    // pass.
    const double read = DecimalFromText(c.text, 4242.5, c.settings);
    EXPECT_TRUE(Same(read, c.value)) << "read " << read << ", expected " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTextTestDecimalFromText, testing::ValuesIn(kDecimalReadCases),
                         quorvel::test_rows::RowName());

struct RejectedDecimalCase {
    const char* name;
    std::string text;
    TFormatSettings settings;
};

void PrintTo(const RejectedDecimalCase& c, std::ostream* out) {
    *out << test_text::Quoted(c.text) << " under " << Name(c.settings);
}

// Thousands separators are not skipped, so "45,366.5" is rejected. The syntax is checked to the
// end even when the value has already overflowed: "1E999x" gives the default, not infinity. Unlike
// the integer reader, a leading tab is refused; leading spaces are refused only where the space is
// the thousands separator. The limit is again 255 characters, and "Infinity" is not one of the
// accepted words.
const RejectedDecimalCase kRejectedDecimalCases[] = {
    {"Empty", "", kDot},
    {"ThousandsSeparator", "45,366.5", kDot},
    {"OtherDecimalSeparator", "45366,5", kDot},
    {"TrailingSpace", "45366.5 ", kDot},
    {"InnerSpace", "1 000", kDot},
    {"Hex", "0x10", kDot},
    {"ExponentWithoutDigits", "1E", kDot},
    {"ExponentSignAtTheEnd", "1E+", kDot},
    {"ExponentMinusAtTheEnd", "1E-", kDot},
    {"NoDigitBeforeExponent", "E5", kDot},
    {"PointOnly", ".", kDot},
    {"MinusAndPoint", "-.", kDot},
    {"PointAndExponent", ".E1", kDot},
    {"SignOnly", "-", kDot},
    {"SpacesOnly", "  ", kDot},
    {"TabIsNotSkipped", "\t5", kDot},
    {"SecondPoint", "1.2.3", kDot},
    {"TwoSigns", "+-5", kDot},
    {"SpaceAfterSign", "- 5", kDot},
    {"PointInExponent", "1E5.5", kDot},
    {"SecondExponent", "1E2E3", kDot},
    {"LetterAfterAnOverflow", "1E999x", kDot},
    {"SpaceAfterAnOverflow", "1E400 ", kDot},
    {"LetterAfterAnUnderflow", "1E-999x", kDot},
    {"SecondSeparatorAfterAnOverflow", "1E999,5", kComma},
    {"SignAtTheEnd", "5-", kDot},
    {"LongerWord", "Infinity", kDot},
    {"WordAndSpace", "inf ", kDot},
    {"WordAndDigit", "nan1", kDot},
    {"DigitAndWord", "1inf", kDot},
    {"256Characters", "1" + std::string(255, '0'), kDot},
    {"PointUnderCommaDecimal", "45366.5", kComma},
    {"PointUnderCommaDecimalSpaceThousands", "45366.5", kCommaSpace},
    {"PointAndCommaSpaceThousands", "1,5.5", kCommaSpace},
    {"SecondComma", "1,2,3", kComma},
    {"PointAndCommaUnderCommaDecimal", "45.366,5", kComma},
    {"SpaceThousandsInnerSpace", "1 000", kSpaceThousands},
    {"SpaceThousandsLeadingSpace", " 5", kSpaceThousands},
    {"SpaceThousandsTrailingSpace", "5 ", kSpaceThousands},
};

class NumberTextTestRejectedDecimal : public testing::TestWithParam<RejectedDecimalCase> {};

TEST_P(NumberTextTestRejectedDecimal, GivesTheDefault) {
    // Compares with the unchanged default; a reader that stopped at the first bad character would
    // return 45366 for "45366,5" under kDot.
    EXPECT_TRUE(Same(DecimalFromText(GetParam().text, 4242.5, GetParam().settings), 4242.5));
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTextTestRejectedDecimal, testing::ValuesIn(kRejectedDecimalCases),
                         quorvel::test_rows::RowName());

struct NonFiniteCase {
    const char* name;
    double value;
    TFormatSettings settings;
};

void PrintTo(const NonFiniteCase& c, std::ostream* out) {
    *out << c.value << " under " << Name(c.settings);
}

const NonFiniteCase kNonFiniteCases[] = {
    {"NotANumber", kNaN, kDot},
    {"Infinity", kInf, kDot},
    {"MinusInfinity", -kInf, kDot},
    {"NotANumberUnderCommaDecimal", kNaN, kComma},
    {"InfinityUnderCommaDecimal", kInf, kComma},
    {"MinusInfinityUnderCommaDecimal", -kInf, kComma},
};

class NumberTextTestNonFinite : public testing::TestWithParam<NonFiniteCase> {};

TEST_P(NumberTextTestNonFinite, ReadsBack) {
    const NonFiniteCase& c = GetParam();
    // The default 0.0 is finite, so a word that DecimalText writes but DecimalFromText refuses
    // fails the comparison.
    EXPECT_TRUE(Same(DecimalFromText(DecimalText(c.value, c.settings), 0.0, c.settings), c.value))
        << DecimalText(c.value, c.settings);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTextTestNonFinite, testing::ValuesIn(kNonFiniteCases),
                         quorvel::test_rows::RowName());

// --- Properties over many values ---

using reference::RoundedTo15Digits;

// Each round adds five values, 200000 in all. The seed is fixed, so runs with the same standard
// library give the same values; the distributions themselves may differ between libraries.
std::vector<double> SampleValues() {
    std::mt19937_64 random(20240315);
    std::vector<double> values;
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::uniform_int_distribution<int> day(30000, 80000);
    for (int i = 0; i < 40000; ++i) {
        // Any finite bit pattern: every exponent, both signs.
        double any;
        // Random bits whose exponent field is all ones are infinities or NaNs and are drawn again.
        do {
            any = std::bit_cast<double>(random());
        } while (!std::isfinite(any));
        values.push_back(any);
        // Subnormals.
        const std::uint64_t bits = (random() & 0x800F'FFFF'FFFF'FFFFu);
        // The mask keeps the sign and the 52 fraction bits and clears the exponent, which leaves a
        // subnormal or a zero.
        values.push_back(std::bit_cast<double>(bits));
        // Present-day moments.
        values.push_back(day(random) + fraction(random));
        values.push_back(-(day(random) + fraction(random)));
        // Values whose shortest form has 16 digits ending in 5: the 17-digit stage decides these.
        char text[40];
        // The remainder is below 900000000000000, so adding 100000000000000 always gives exactly
        // fifteen digits; the "5" in the format then becomes the sixteenth.
        const long long mantissa = static_cast<long long>(random() % 900000000000000ull + 100000000000000ull);
        // The exponent runs from -315 to 284. With a sixteen-digit mantissa the value lies between
        // about 1E-300 and 1E300, so from_chars meets neither overflow nor underflow and its
        // result needs no check.
        std::snprintf(text, sizeof text, "%lld5e%d", mantissa, static_cast<int>(random() % 600) - 315);
        double tie = 0;
        std::from_chars(text, text + std::char_traits<char>::length(text), tie);
        values.push_back(tie);
    }
    return values;
}

TEST(NumberTextTest, ReadingTheDecimalTextGivesTheValueRoundedToFifteenDigits) {
    int failures = 0;
    for (double x : SampleValues()) {
        const double expected = RoundedTo15Digits(x);
        for (const auto* settings : {&kDot, &kComma}) {
            const std::string text = DecimalText(x, *settings);
            // NaN as the default makes a rejected text a failure, since NaN equals no expected
            // value.
            const double read = DecimalFromText(text, kNaN, *settings);
            // Negative zero is written "0".
            if (!(read == expected) && failures++ < 10) {
                // Only the first ten mismatches are printed; the counter in the condition goes on
                // rising, so the final check still sees the rest.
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
    // from_chars leaves value untouched here and does not say which end of the range was passed.
    // strtod only has to tell huge from tiny, so its inexact rounding doesn't matter.
    if (error == std::errc::result_out_of_range) {
        const bool large = std::abs(std::strtod(text.c_str(), nullptr)) > 1;
        value = large ? kInf : 0.0;
        // Puts the sign back, so that a negative underflow becomes -0.0, which Same tells apart
        // from 0.0.
        return text[0] == '-' ? -value : value;
    }
    return value;
}
#endif

// Exact rounding of arbitrary texts, checked against the C library's reading in the C locale.
TEST(NumberTextTest, DecimalFromTextRoundsLikeTheCLibraryForManyDigits) {
#ifndef _WIN32
    // A locale object of its own makes strtod_l expect a point whatever the process locale is; it
    // is freed after the loop.
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    ASSERT_NE(cLocale, static_cast<locale_t>(0));
#endif
    std::mt19937_64 random(7);
    int failures = 0;
    for (int i = 0; i < 20000; ++i) {
        // One text in ten has up to 200 digits, the others up to 25. With sign, point and exponent
        // the longest has 207 characters, within the reader's limit of 255.
        const int length = 1 + static_cast<int>(random() % (i % 10 == 0 ? 200 : 25));
        std::string digits;
        for (int k = 0; k < length; ++k) {
            digits += static_cast<char>('0' + random() % 10);
        }
        // The range includes both ends, so the point may stand before the first digit or after the
        // last one.
        const std::size_t pointAt = random() % (digits.size() + 1);
        // From -350 to 349, far enough to reach overflow and underflow as well as ordinary values.
        const int exponent = static_cast<int>(random() % 700) - 350;
        const std::string sign = random() % 2 ? "-" : "";
        const std::string mantissa = digits.substr(0, pointAt) + "." + digits.substr(pointAt);
        const std::string text = sign + mantissa + "e" + std::to_string(exponent);
#ifdef _WIN32
        const double expected = ExactRead(text);
#else
        const double expected = strtod_l(text.c_str(), nullptr, cLocale);
#endif
        // The same number with a comma; its value does not depend on the separator, so one
        // expected result serves both readings.
        const std::string commaText =
            sign + digits.substr(0, pointAt) + "," + digits.substr(pointAt) + "e" + std::to_string(exponent);
        const double readDot = DecimalFromText(text, kNaN, kDot);
        const double readComma = DecimalFromText(commaText, kNaN, kComma);
        // Same also compares the sign of zero, which matters for negative texts that underflow or
        // have only zero digits.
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
