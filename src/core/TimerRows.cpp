#include "TimerRows.h"

#include "NumberText.h"
#include "RemainingTime.h"

namespace quorvel {

RowDisplay ShowRow(DateTime target, const TFormatSettings& settings) {
    const RowColor color = ReadClock() < target ? RowColor::Blue : RowColor::Red;
    try {
        return {color, RemainingTimeText(target - ReadClock(), settings)};
    } catch (const EInvalidOp&) {
        // Only a hand-edited file gives such a target; the row says so instead of stopping the tick.
        return {RowColor::Red, std::string(NoTimeCaption)};
    }
}

int RowOfCaption(std::string_view caption) {
    for (int row = 1; row <= RowCount; ++row) {
        if (caption == IntegerText(row))
            return row;
    }
    return 0;
}

DateTime StartTarget(const std::function<int()>& hours, const std::function<int()>& minutes) {
    const int h = hours();
    const DateTime now = ReadClock();
    const int m = minutes();
    return (h / 24.0 + now) + m / 1440.0;
}

} // namespace quorvel
