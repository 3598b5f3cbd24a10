#pragma once

#include "Clock.h"
#include "FormatSettings.h"

#include <stdexcept>
#include <string>

namespace quorvel {

// The floating-point invalid-operation error: raised for a value that has no meaningful result.
class EInvalidOp : public std::runtime_error {
public:
    EInvalidOp()
        : std::runtime_error("Invalid floating point operation") {}
};

// "hh:nn" of a difference of moments: the time of day of its magnitude, rounded to the millisecond,
// with the regional time separator. Throws EInvalidOp for NaN, the infinities and magnitudes of 2^63
// milliseconds or more.
std::string RemainingTimeText(DateTime difference, const TFormatSettings& settings);

} // namespace quorvel
