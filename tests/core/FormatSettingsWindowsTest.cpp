// The user's separators on Windows, from the system's locale settings.
#ifdef _WIN32

#include "FormatSettings.h"

#include "QuotedText.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>

namespace quorvel {
namespace {

std::string Separators(const TFormatSettings& s) {
    return {s.ThousandSeparator, s.DecimalSeparator, s.TimeSeparator};
}

struct NamedLocaleCase {
    const char* name;
    const char* locale;
    const char* expected;
};

void PrintTo(const NamedLocaleCase& c, std::ostream* os) {
    *os << test_text::Quoted(c.locale);
}

const NamedLocaleCase kNamedLocaleCases[] = {
    {"English", "en-US", ",.:"},  {"German", "de-DE", ".,:"},
    {"Finnish", "fi-FI", ",,."}, // a no-break space as thousands separator keeps the default
    {"Japanese", "ja-JP", ",.:"}, {"Unknown", "xx-YY", ",.:"},
    {"NotUtf8", "\xff", ",.:"},
};

class FormatSettingsWindowsTestNamedLocale : public testing::TestWithParam<NamedLocaleCase> {};

TEST_P(FormatSettingsWindowsTestNamedLocale, GivesItsSeparators) {
    EXPECT_EQ(Separators(RegionalSettingsOf(GetParam().locale)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatSettingsWindowsTestNamedLocale, testing::ValuesIn(kNamedLocaleCases),
                         quorvel::test_rows::RowName());

// Run by CTest under several values of LC_ALL, from which Wine takes the user's default locale of each
// process.
TEST(FormatSettingsWindowsTest, LoadRegionalSettingsFollowsTheUserLocale) {
    const char* locale = std::getenv("LC_ALL");
    if (locale == nullptr)
        GTEST_SKIP() << "LC_ALL is not set";
    const std::map<std::string, std::string> expected = {
        {"C.UTF-8", ",.:"}, {"de_DE.UTF-8", ".,:"}, {"fi_FI.UTF-8", ",,."}};
    ASSERT_TRUE(expected.contains(locale)) << locale;
    EXPECT_EQ(Separators(LoadRegionalSettings()), expected.at(locale));
    EXPECT_EQ(Separators(RegionalSettingsOf("")), expected.at(locale));
}

} // namespace
} // namespace quorvel

#endif
