#include "FormatSettings.h"

#ifdef _WIN32
#include "Win32Toolbox.h"

#include <string>
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace quorvel {

namespace {

bool IsHourConversion(char c) {
    return c == 'H' || c == 'I' || c == 'k' || c == 'l';
}

// Conversions whose expansion starts with the hour followed by ':' ("%H:%M:%S", "%H:%M", "%I:%M:%S %p").
bool IsHourColonConversion(char c) {
    return c == 'T' || c == 'R' || c == 'r';
}

#ifdef _WIN32

// GetLocaleInfoW for an LCID, GetLocaleInfoEx for a locale name: the first character of the value,
// if it is 7-bit ASCII.
template <typename Query> char LocaleChar(Query query, char fallback) {
    // The separators are at most a few characters, but a hand-edited user override may be longer.
    const int size = query(nullptr, 0);
    if (size <= 1) {
        return fallback;
    }
    std::wstring value(static_cast<std::size_t>(size), L'\0');
    if (query(value.data(), size) == 0 || value[0] >= 128) {
        return fallback;
    }
    return static_cast<char>(value[0]);
}

template <typename Query> TFormatSettings SettingsOf(Query query) {
    TFormatSettings s;
    const auto item = [&](LCTYPE type, char fallback) {
        return LocaleChar([&](wchar_t* data, int size) { return query(type, data, size); }, fallback);
    };
    s.ThousandSeparator = item(LOCALE_STHOUSAND, s.ThousandSeparator);
    s.DecimalSeparator = item(LOCALE_SDECIMAL, s.DecimalSeparator);
    s.TimeSeparator = item(LOCALE_STIME, s.TimeSeparator);
    return s;
}

TFormatSettings SettingsOfLocale(LCID locale) {
    return SettingsOf(
        [locale](LCTYPE type, wchar_t* data, int size) { return GetLocaleInfoW(locale, type, data, size); });
}

#else

// A locale of one category; the empty name takes it from the environment (LC_ALL, LC_xxx, LANG).
// Null when that locale is not available, e.g. not generated.
class CategoryLocale {
public:
    CategoryLocale(int mask, const char* name)
        : locale_(newlocale(mask, name, static_cast<locale_t>(0))) {}
    ~CategoryLocale() {
        if (locale_ != static_cast<locale_t>(0)) {
            freelocale(locale_);
        }
    }
    CategoryLocale(const CategoryLocale&) = delete;
    CategoryLocale& operator=(const CategoryLocale&) = delete;

    explicit operator bool() const { return locale_ != static_cast<locale_t>(0); }
    const char* Item(nl_item item) const { return nl_langinfo_l(item, locale_); }

private:
    locale_t locale_;
};

#endif

} // namespace

char FirstAsciiOr(std::string_view value, char fallback) {
    if (value.empty() || static_cast<unsigned char>(value.front()) >= 128) {
        return fallback;
    }
    return value.front();
}

char TimeSeparatorOfFormat(std::string_view timeFormat, char fallback) {
    for (std::size_t i = 0; i < timeFormat.size(); ++i) {
        if (timeFormat[i] != '%') {
            continue;
        }
        // A conversion: '%', glibc flags, a field width, an E or O modifier, the conversion character.
        std::size_t j = i + 1;
        while (j < timeFormat.size() &&
               std::string_view("_-0^#").find(timeFormat[j]) != std::string_view::npos) {
            ++j;
        }
        while (j < timeFormat.size() && timeFormat[j] >= '0' && timeFormat[j] <= '9') {
            ++j;
        }
        if (j < timeFormat.size() && (timeFormat[j] == 'E' || timeFormat[j] == 'O')) {
            ++j;
        }
        if (j >= timeFormat.size()) {
            return fallback;
        }
        const char conversion = timeFormat[j];
        if (IsHourColonConversion(conversion)) {
            return ':';
        }
        if (IsHourConversion(conversion)) {
            std::string_view rest = timeFormat.substr(j + 1);
            if (rest.starts_with("%%")) {
                return '%';
            }
            // Another conversion right after the hour leaves no separator.
            return rest.starts_with('%') ? fallback : FirstAsciiOr(rest, fallback);
        }
        i = j; // skips "%%" too
    }
    return fallback;
}

#ifdef _WIN32

TFormatSettings RegionalSettingsOf(const char* localeName) {
    if (localeName == nullptr || *localeName == '\0') {
        return SettingsOfLocale(GetUserDefaultLCID());
    }
    const std::wstring name = Wide(localeName);
    if (name.empty() || name.size() >= LOCALE_NAME_MAX_LENGTH || !IsValidLocaleName(name.c_str())) {
        return TFormatSettings{};
    }
    return SettingsOf([&name](LCTYPE type, wchar_t* data, int size) {
        return GetLocaleInfoEx(name.c_str(), type | LOCALE_NOUSEROVERRIDE, data, size);
    });
}

TFormatSettings LoadRegionalSettings() {
    SetThreadLocale(GetUserDefaultLCID());
    return SettingsOfLocale(GetThreadLocale());
}

#else

TFormatSettings RegionalSettingsOf(const char* localeName) {
    TFormatSettings s;
    if (localeName == nullptr) {
        localeName = "";
    }
    // Each category on its own: the user may set LC_NUMERIC and LC_TIME to different locales, and one
    // that is missing must not cost the other its values.
    if (CategoryLocale numeric(LC_NUMERIC_MASK, localeName); numeric) {
        s.ThousandSeparator = FirstAsciiOr(numeric.Item(THOUSEP), s.ThousandSeparator);
        s.DecimalSeparator = FirstAsciiOr(numeric.Item(RADIXCHAR), s.DecimalSeparator);
    }
    if (CategoryLocale timeLocale(LC_TIME_MASK, localeName); timeLocale) {
        s.TimeSeparator = TimeSeparatorOfFormat(timeLocale.Item(T_FMT), s.TimeSeparator);
    }
    return s;
}

TFormatSettings LoadRegionalSettings() {
    return RegionalSettingsOf("");
}

#endif

} // namespace quorvel
