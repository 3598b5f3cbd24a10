#pragma once

#include <string_view>

namespace quorvel {

// The user's regional separators: one byte each, 7-bit ASCII.
struct TFormatSettings {
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    char TimeSeparator = ':';

    friend bool operator==(const TFormatSettings&, const TFormatSettings&) = default;
};

// The user's regional settings, from the user's locale: what the program's TFormatSettings is filled
// with at start-up. Never fails: a separator that cannot be read, or whose first character is not 7-bit
// ASCII, keeps its default.
TFormatSettings LoadRegionalSettings();

// The separators of a named locale (POSIX: LC_NUMERIC and LC_TIME of that name, "" the user's locale
// from the environment; Windows: a locale name such as "de-DE" without the user's overrides, "" the
// user's default locale). A locale that is not available gives the defaults.
TFormatSettings RegionalSettingsOf(const char* localeName);

// The rule applied to each separator: the first character when it is 7-bit ASCII, else the default.
char FirstAsciiOr(std::string_view value, char fallback);

// The separator between the hours and the minutes of a strftime time format ("%H:%M:%S" gives ':'):
// the first character of the literal text after the first hour conversion (%H %I %k %l, with flags,
// width or E/O modifier; %T %R %r count as their expansions). The fallback when the format has no
// hour conversion, another conversion follows it directly, or that character is not 7-bit ASCII.
char TimeSeparatorOfFormat(std::string_view timeFormat, char fallback);

} // namespace quorvel
