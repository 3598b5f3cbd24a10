#pragma once

#include "Clock.h"
#include "FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// Decimal digits of a 32-bit integer, with "-" for a negative one; no grouping, no "+".
std::string IntegerText(std::int32_t value);

// The 32-bit integer a text denotes (decimal, or "$"/"x"/"0x" hexadecimal, "%" binary, "&" octal),
// or the default when the text is not accepted.
std::int32_t IntegerFromText(std::string_view text, std::int32_t fallback);

// 15 significant digits in fixed or exponent form with the regional decimal separator;
// "Nan", "+Inf" and "-Inf" for the non-finite values.
std::string DecimalText(DateTime value, const TFormatSettings& settings = FormatSettings());

// The value a decimal text denotes, rounded to the nearest double, or the default when the text is
// not accepted.
DateTime DecimalFromText(std::string_view text, DateTime fallback,
                         const TFormatSettings& settings = FormatSettings());

} // namespace quorvel
