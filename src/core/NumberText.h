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
// or the default when the text is not accepted. A number outside the signed 32-bit range is not
// accepted, except that an unsigned hexadecimal, binary or octal number of up to 32 bits is read as
// the bit pattern ("$FFFFFFFF" is -1).
std::int32_t IntegerFromText(std::string_view text, std::int32_t fallback);

// 15 significant digits (the exact value rounded to 17 digits, those to 15) in fixed or exponent form
// with the regional decimal separator; "Nan", "+Inf" and "-Inf" for the non-finite values.
std::string DecimalText(DateTime value, const TFormatSettings& settings);

// The value a decimal text denotes, rounded to the nearest double (beyond the range: signed infinity
// or zero), or the default when the text is not accepted. Only the regional decimal separator is a
// decimal point, and a text containing the thousands separator is refused. "Inf" and "Nan" are read
// in any case.
DateTime DecimalFromText(std::string_view text, DateTime fallback, const TFormatSettings& settings);

} // namespace quorvel
