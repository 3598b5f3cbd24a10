/*
 * Tests where the thousands, decimal and time separators come from, from single strings up to the
 * environment. The first tables check the helpers that pick one character out of a locale's text;
 * the tests outside Windows then read named locales and finally let LoadRegionalSettings choose by
 * environment variables. Those last tests share the process environment, so their fixture clears
 * it before each test and restores it afterwards.
 */
#include "FormatSettings.h"

#include "QuotedText.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#ifndef _WIN32
#include <locale.h>
#endif

namespace quorvel {
namespace {

// The arguments go thousands, decimal, time; the expected values below rely on that order, so
// Settings('.', ',', ':') is the German form.
TFormatSettings Settings(char thousands, char decimal, char time) {
    TFormatSettings s;
    s.ThousandSeparator = thousands;
    s.DecimalSeparator = decimal;
    s.TimeSeparator = time;
    return s;
}

TEST(FormatSettingsTest, DefaultsAreCommaPointColon) {
    EXPECT_EQ(TFormatSettings{}, Settings(',', '.', ':'));
}

struct FirstAsciiCase {
    const char* name;
    std::string_view value;
    char expected;
};

void PrintTo(const FirstAsciiCase& c, std::ostream* os) {
    *os << test_text::Quoted(c.value);
}

// A separator is a single char, so only a first byte up to 0x7F can be used. The UTF-8 no-break
// space begins with 0xC2 and therefore gives the fallback '#'.
const FirstAsciiCase kFirstAsciiCases[] = {
    {"Empty", "", '#'},
    {"OneCharacter", ",", ','},
    {"SeveralCharacters", ".,", '.'},
    {"Highest7Bit", "\x7f", '\x7f'},
    {"NoBreakSpace", "\xc2\xa0", '#'},
    {"NarrowNoBreakSpace", "\xe2\x80\xaf", '#'},
    {"Apostrophe", "'", '\''},
};

class FormatSettingsTestFirstAscii : public testing::TestWithParam<FirstAsciiCase> {};

TEST_P(FormatSettingsTestFirstAscii, TakesOnlyA7BitFirstCharacter) {
    // No row has '#' in its input, so getting it back proves that the fallback was taken.
    EXPECT_EQ(FirstAsciiOr(GetParam().value, '#'), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatSettingsTestFirstAscii, testing::ValuesIn(kFirstAsciiCases),
                         quorvel::test_rows::RowName());

struct TimeFormatCase {
    const char* name;
    const char* format;
    char expected;
};

void PrintTo(const TimeFormatCase& c, std::ostream* os) {
    *os << test_text::Quoted(c.format);
}

// The character directly behind the hour conversion decides, whatever stands before it: "kl. %H.%M
// %z" gives '.'. Flags, widths and the O modifier belong to the conversion, so "%_2I:%M" gives
// ':'. In "%%H.%M" the first two characters are a literal percent sign, which leaves a plain H and
// no hour.
const TimeFormatCase kTimeFormatCases[] = {
    {"HoursMinutesSeconds", "%H:%M:%S", ':'},
    {"TimeConversion", "%T", ':'},
    {"HoursAndMinutesConversion", "%R", ':'},
    {"TwelveHourConversion", "%r", ':'},
    {"PointSeparated", "%H.%M.%S", '.'},
    {"TwelveHourClock", "%I:%M:%S %p", ':'},
    {"SpacePaddedTwelveHourClock", "%l:%M:%S %p", ':'},
    {"SpacePaddedHours", "%k.%M", '.'},
    {"AlternativeDigits", "%OH:%OM:%OS", ':'},
    {"UnpaddedHours", "%-H.%M", '.'},
    {"PaddingAndWidth", "%_2I:%M", ':'},
    {"ZoneFirst", "%Z %I.%M.%S %p", '.'},
    {"TextFirst", "kl. %H.%M %z", '.'},
    {"AmPmFirst", "%p%I.%M.%S %Z", '.'},
    {"JapaneseUnits", "%H\xe6\x99\x82%M\xe5\x88\x86%S\xe7\xa7\x92", '#'}, // %H時%M分%S秒
    {"Empty", "", '#'},
    {"NoHour", "%M:%S", '#'},
    {"LiteralPercentSign", "%%H.%M", '#'}, // not an hour
    {"NothingBetweenHoursAndMinutes", "%H%M", '#'},
    {"HoursOnly", "%H", '#'},
    {"LonePercentSign", "%", '#'},
    {"LoneModifier", "%O", '#'},
};

class FormatSettingsTestTimeSeparator : public testing::TestWithParam<TimeFormatCase> {};

TEST_P(FormatSettingsTestTimeSeparator, TakesTheTextAfterTheHour) {
    EXPECT_EQ(TimeSeparatorOfFormat(GetParam().format, '#'), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatSettingsTestTimeSeparator, testing::ValuesIn(kTimeFormatCases),
                         quorvel::test_rows::RowName());

#ifndef _WIN32

// Asks the C library by building a locale object, which leaves the process locale as it is. A null
// result means the locale can't be loaded; any other has to be freed.
bool LocaleAvailable(const char* name) {
    locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) {
        return false;
    }
    freelocale(locale);
    return true;
}

// The test script generates these; without them the locale tests cannot tell anything.
#define REQUIRE_LOCALE(name)                                                                                 \
    ASSERT_TRUE(LocaleAvailable(name))                                                                       \
        << name << " is not generated: localedef -i " << std::string(name, 5) << " -f UTF-8 " << name

struct LocaleCase {
    const char* name;
    const char* locale;
    // False for the row that needs the locale to be absent; if someone generated it, the expected
    // defaults would prove nothing.
    bool mustExist;
    TFormatSettings expected;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << test_text::Quoted(c.locale);
}

// glibc: de_DE has T_FMT "%T"; fi_FI has "%H.%M.%S" and U+202F as thousands separator.
const LocaleCase kLocaleCases[] = {
    {"German", "de_DE.UTF-8", true, Settings('.', ',', ':')},
    {"Finnish", "fi_FI.UTF-8", true, Settings(',', ',', '.')},
    {"C", "C", true, Settings(',', '.', ':')},
    {"CUtf8", "C.UTF-8", true, Settings(',', '.', ':')},
    {"NotGenerated", "xx_YY.UTF-8", false, Settings(',', '.', ':')},
};

class FormatSettingsTestLocale : public testing::TestWithParam<LocaleCase> {};

TEST_P(FormatSettingsTestLocale, ReadsTheSeparators) {
    const LocaleCase& c = GetParam();
    if (c.mustExist) {
        // The macro is an ASSERT, which returns from the enclosing function, so it works only
        // directly in a test body or another void function.
        REQUIRE_LOCALE(c.locale);
    } else {
        ASSERT_FALSE(LocaleAvailable(c.locale));
    }
    EXPECT_EQ(RegionalSettingsOf(c.locale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatSettingsTestLocale, testing::ValuesIn(kLocaleCases),
                         quorvel::test_rows::RowName());

// Runs LoadRegionalSettings under a chosen environment; puts the environment back afterwards so that
// no other test sees it.
class FormatSettingsTestLoad : public testing::Test {
protected:
    // The variables that can decide the number and time categories: LC_ALL overrides the two
    // category variables, and LANG serves when none of those is set.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"};

    void SetUp() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (const char* value = std::getenv(kVariables[i])) {
                // Copied before unsetenv, because the pointer from getenv need not stay valid once
                // the environment changes.
                savedEnv_[i] = value;
            }
            unsetenv(kVariables[i]);
        }
    }

    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            // An empty optional means the variable was not set, which differs from being set to an
            // empty string.
            if (savedEnv_[i]) {
                setenv(kVariables[i], savedEnv_[i]->c_str(), 1);
            } else {
                unsetenv(kVariables[i]);
            }
        }
    }

private:
    std::optional<std::string> savedEnv_[std::size(kVariables)];
};

TEST_F(FormatSettingsTestLoad, TakesTheSettingsFromLcAll) {
    REQUIRE_LOCALE("de_DE.UTF-8");
    // Finnish would give ',', ',' and '.', so the German result shows that LC_ALL wins over LANG.
    setenv("LANG", "fi_FI.UTF-8", 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(LoadRegionalSettings(), Settings('.', ',', ':'));
}

TEST_F(FormatSettingsTestLoad, TakesNumbersAndTimeFromTheirOwnCategories) {
    REQUIRE_LOCALE("de_DE.UTF-8");
    REQUIRE_LOCALE("fi_FI.UTF-8");
    setenv("LANG", "C", 1);
    setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    setenv("LC_TIME", "fi_FI.UTF-8", 1);
    // Thousands and decimal are German, the time separator Finnish; with LANG alone the result
    // would be ',', '.' and ':'.
    EXPECT_EQ(LoadRegionalSettings(), Settings('.', ',', '.'));
}

TEST_F(FormatSettingsTestLoad, MissingLocaleOfOneCategoryKeepsOnlyItsDefaults) {
    REQUIRE_LOCALE("fi_FI.UTF-8");
    setenv("LC_NUMERIC", "xx_YY.UTF-8", 1);
    setenv("LC_TIME", "fi_FI.UTF-8", 1);
    // The unknown number locale falls back to ',' and '.', while the time separator '.' still
    // comes from Finnish instead of the default ':'.
    EXPECT_EQ(LoadRegionalSettings(), Settings(',', '.', '.'));
}

TEST_F(FormatSettingsTestLoad, LocaleThatIsNotGeneratedGivesTheDefaults) {
    setenv("LANG", "xx_YY.UTF-8", 1);
    EXPECT_EQ(LoadRegionalSettings(), TFormatSettings{});
}

TEST_F(FormatSettingsTestLoad, LeavesTheProcessLocaleAlone) {
    REQUIRE_LOCALE("de_DE.UTF-8");
    // Copied into a string, since a later setlocale call may overwrite the buffer it returns.
    const std::string before = setlocale(LC_ALL, nullptr);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    LoadRegionalSettings();
    EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
    EXPECT_EQ(localeconv()->decimal_point, std::string("."));
}

#endif

} // namespace
} // namespace quorvel
