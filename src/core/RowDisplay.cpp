#include "RowDisplay.h"

#include "RemainingTime.h"

namespace quorvel {

RowDisplay ShowRow(DateTime target, Clock& clock, const TFormatSettings& settings) {
    const RowColor color = clock.ReadClock() < target ? RowColor::Blue : RowColor::Red;
    try {
        return {color, RemainingTimeText(target - clock.ReadClock(), settings)};
    } catch (const EInvalidOp&) {
        // Only a hand-edited file gives such a target; the row says so instead of stopping the tick.
        return {RowColor::Red, std::string(kNoTimeCaption)};
    }
}

} // namespace quorvel
