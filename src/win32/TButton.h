#pragma once

#include "TControl.h"

#include <string_view>

// A push button. The windows have no default button: Return presses the focused one.
class TButton : public TControl {
public:
    void Create(const ControlParent& parent, int id, std::string_view caption, DesignRect rect);
};
