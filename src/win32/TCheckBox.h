#pragma once

#include "TControl.h"

#include <functional>
#include <string_view>

// A check box whose change handler runs once for every change of its state: a click or the Space key
// (BN_CLICKED), or an assignment of the other state from code. Assigning the state it has runs nothing.
// Screen readers hear each change once, as a state change of its object: from the system's control
// where it sends one (real Windows), else from the program (Wine).
class TCheckBox : public TControl {
public:
    void Create(const ControlParent& parent, int id, std::string_view caption, DesignRect rect,
                std::function<void()> onChange);

    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    // BN_CLICKED: the user toggled the box.
    void Clicked();

private:
    bool checked_ = false;
    std::function<void()> onChange_;
};
