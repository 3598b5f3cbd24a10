/*
 * Checks how the number and time separators are found, from the single character up to the
 * program-wide settings. Two pure helpers are tested with tables: one accepts a first character
 * only if it is 7-bit, the other finds the separator in a time format. Where POSIX locales exist,
 * the tests then read whole locales by name and through the environment variables. These need
 * generated locales, and the fixture restores both the environment and the shared settings.
 */
#include "FormatSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#ifndef _WIN32
#include <locale.h>
#endif

namespace quorvel {
namespace {

TFormatSettings Settings(char thousands, char decimal, char time) {
    TFormatSettings s;
    s.ThousandSeparator = thousands;
    s.DecimalSeparator = decimal;
    s.TimeSeparator = time;
    return s;
}

TEST(FormatSettings, DefaultsAreCommaPointColon) {
    EXPECT_EQ(TFormatSettings{}, Settings(',', '.', ':'));
}

// The fallback '#' occurs in none of the values, so a returned '#' can only be the fallback. In
// UTF-8 both no-break spaces start with a byte above 0x7F (0xC2 and 0xE2), and a single char
// cannot hold such a character, so they give the fallback.
TEST(FirstAsciiOr, TakesOnlyA7BitFirstCharacter) {
    const struct {
        const char* name;
        std::string_view value;
        char expected;
    } cases[] = {
        {"empty", "", '#'},
        {"one character", ",", ','},
        {"several characters", ".,", '.'},
        {"highest 7-bit", "\x7f", '\x7f'},
        {"no-break space", "\xc2\xa0", '#'},
        {"narrow no-break space", "\xe2\x80\xaf", '#'},
        {"apostrophe", "'", '\''},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstAsciiOr(c.value, '#'), c.expected) << c.name;
    }
}

// What counts is the character directly after the hour field. In "kl. %H.%M %z" the first point is
// passed over because no hour has come yet, and the one after %H is taken. Flags, a width and the
// O modifier belong to the field, so %-H, %_2I and %OH are hours too. %T, %R and %r contain the
// hour themselves and give ':'. A non-ASCII character after the hour gives the fallback.
TEST(TimeSeparatorOfFormat, TakesTheTextAfterTheHour) {
    const struct {
        const char* format;
        char expected;
    } cases[] = {
        {"%H:%M:%S", ':'},
        {"%T", ':'},
        {"%R", ':'},
        {"%r", ':'},
        {"%H.%M.%S", '.'},
        {"%I:%M:%S %p", ':'},
        {"%l:%M:%S %p", ':'},
        {"%k.%M", '.'},
        {"%OH:%OM:%OS", ':'},
        {"%-H.%M", '.'},
        {"%_2I:%M", ':'},
        {"%Z %I.%M.%S %p", '.'},
        {"kl. %H.%M %z", '.'},
        {"%p%I.%M.%S %Z", '.'},
        {"%H\xe6\x99\x82%M\xe5\x88\x86%S\xe7\xa7\x92", '#'}, // %H時%M分%S秒
        {"", '#'},
        {"%M:%S", '#'},  // no hour
        {"%%H.%M", '#'}, // a literal percent sign, not an hour
        {"%H%M", '#'},   // nothing between hours and minutes
        {"%H", '#'},
        {"%", '#'},
        {"%O", '#'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeSeparatorOfFormat(c.format, '#'), c.expected) << '"' << c.format << '"';
    }
}

#ifndef _WIN32

// newlocale gives a null object for a locale that is not installed. The object is freed at once,
// since only its existence matters, and the process's own locale is not touched.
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

// mustExist is false for a row that tests the fallback: there the locale has to be absent, or the
// expected defaults would prove nothing.
struct LocaleCase {
    const char* name;
    const char* locale;
    bool mustExist;
    TFormatSettings expected;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.locale;
}

// glibc: de_DE has T_FMT "%T"; fi_FI has "%H.%M.%S" and U+202F as thousands separator.
const LocaleCase kLocaleCases[] = {
    {"German", "de_DE.UTF-8", true, Settings('.', ',', ':')},
    {"Finnish", "fi_FI.UTF-8", true, Settings(',', ',', '.')},
    {"C", "C", true, Settings(',', '.', ':')},
    {"CUtf8", "C.UTF-8", true, Settings(',', '.', ':')},
    {"NotGenerated", "xx_YY.UTF-8", false, Settings(',', '.', ':')},
};

class RegionalSettingsOfLocale : public testing::TestWithParam<LocaleCase> {};

// The Finnish row shows the 7-bit rule at work: its thousands separator cannot be held in a char,
// so the default comma stays and equals the decimal comma.
TEST_P(RegionalSettingsOfLocale, ReadsTheSeparators) {
    const LocaleCase& c = GetParam();
    if (c.mustExist) {
        REQUIRE_LOCALE(c.locale);
    } else {
        ASSERT_FALSE(LocaleAvailable(c.locale));
    }
    EXPECT_EQ(RegionalSettingsOf(c.locale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RegionalSettingsOfLocale, testing::ValuesIn(kLocaleCases),
                         [](const testing::TestParamInfo<LocaleCase>& info) { return info.param.name; });

// Runs LoadRegionalSettings under a chosen environment; puts the environment and the program-wide
// settings back afterwards so that no other test sees them.
class LoadRegionalSettingsTest : public testing::Test {
protected:
    // POSIX ranks them: LC_ALL overrides the single categories, and those override LANG. A value
    // left over from the tester's shell could therefore hide what a test sets.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"};

    // Each variable is saved and then removed, so a test sees only those it sets itself. The saved
    // value is a copy, as changing the environment may invalidate getenv's pointer.
    void SetUp() override {
        savedSettings_ = FormatSettings();
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (const char* value = std::getenv(kVariables[i])) {
                savedEnv_[i] = value;
            }
            unsetenv(kVariables[i]);
        }
    }

    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            // A variable that was not set is removed again rather than set to an empty text.
            if (savedEnv_[i]) {
                setenv(kVariables[i], savedEnv_[i]->c_str(), 1);
            } else {
                unsetenv(kVariables[i]);
            }
        }
        SetFormatSettings(savedSettings_);
    }

private:
    TFormatSettings savedSettings_;
    std::optional<std::string> savedEnv_[std::size(kVariables)];
};

// LANG names another locale with different results: Finnish would give ',' for thousands and '.'
// for time. The German values show that LC_ALL won.
TEST_F(LoadRegionalSettingsTest, FillsTheProgramWideSettingsFromLcAll) {
    REQUIRE_LOCALE("de_DE.UTF-8");
    setenv("LANG", "fi_FI.UTF-8", 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    LoadRegionalSettings();
    EXPECT_EQ(FormatSettings(), Settings('.', ',', ':'));
}

// Each source leaves its own trace: '.' and ',' for numbers are German, '.' for time is Finnish,
// and LANG's C locale would have given ',', '.' and ':'.
TEST_F(LoadRegionalSettingsTest, TakesNumbersAndTimeFromTheirOwnCategories) {
    REQUIRE_LOCALE("de_DE.UTF-8");
    REQUIRE_LOCALE("fi_FI.UTF-8");
    setenv("LANG", "C", 1);
    setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    setenv("LC_TIME", "fi_FI.UTF-8", 1);
    LoadRegionalSettings();
    EXPECT_EQ(FormatSettings(), Settings('.', ',', '.'));
}

// A category that cannot be loaded must not spoil the other: numbers fall back to ',' and '.',
// while the time separator still comes from the Finnish locale.
TEST_F(LoadRegionalSettingsTest, MissingLocaleOfOneCategoryKeepsOnlyItsDefaults) {
    REQUIRE_LOCALE("fi_FI.UTF-8");
    setenv("LC_NUMERIC", "xx_YY.UTF-8", 1);
    setenv("LC_TIME", "fi_FI.UTF-8", 1);
    LoadRegionalSettings();
    EXPECT_EQ(FormatSettings(), Settings(',', '.', '.'));
}

TEST_F(LoadRegionalSettingsTest, LocaleThatIsNotGeneratedGivesTheDefaults) {
    // Starts from values that no locale here gives, so the test fails if loading merely leaves the
    // old settings in place.
    SetFormatSettings(Settings(';', ';', ';'));
    setenv("LANG", "xx_YY.UTF-8", 1);
    LoadRegionalSettings();
    EXPECT_EQ(FormatSettings(), TFormatSettings{});
}

TEST_F(LoadRegionalSettingsTest, LeavesTheProcessLocaleAlone) {
    REQUIRE_LOCALE("de_DE.UTF-8");
    // With a null name setlocale only reports the current locale. The result is copied because
    // later calls may overwrite the library's buffer.
    const std::string before = setlocale(LC_ALL, nullptr);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    LoadRegionalSettings();
    EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
    // The loaded locale writes a decimal comma, yet the C library must keep its point, or
    // functions such as strtod and printf would change their behaviour throughout the process.
    EXPECT_EQ(localeconv()->decimal_point, std::string("."));
}

#endif

} // namespace
} // namespace quorvel
