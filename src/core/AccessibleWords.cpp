/*
 * Turns a row's caption and colour into words, then builds the names on them; CheckBoxDescription
 * also words the set button and label, so changing it changes all three.
 */
#include "AccessibleWords.h"

#include "NumberText.h"

namespace quorvel {

std::string RowDescription(const RowDisplay& shown) {
    if (shown.caption == kNoTimeCaption)
        return "no time";
    // Any colour but Blue counts as past the target: 00:10 in another colour gives "00:10 since
    // the target".
    return shown.caption + (shown.color == RowColor::Blue ? " left" : " since the target");
}

std::string SetButtonName(int row) {
    return "set " + IntegerText(row);
}

std::string TimerName(int row) {
    return "timer " + IntegerText(row);
}

std::string CheckBoxDescription(int row, std::string_view rowDescription) {
    return TimerName(row) + ", " + std::string(rowDescription);
}

std::string SetButtonDescription(int row, std::string_view rowDescription) {
    return CheckBoxDescription(row, rowDescription);
}

std::string LabelName(int row, std::string_view rowDescription) {
    return CheckBoxDescription(row, rowDescription);
}

} // namespace quorvel
