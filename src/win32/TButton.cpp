#include "TButton.h"

#include <oleacc.h>

void TButton::Create(const ControlParent& parent, int id, std::string_view caption, DesignRect rect) {
    CreateHandle(parent, id, L"BUTTON", Wide(caption), BS_PUSHBUTTON | WS_TABSTOP, 0, rect,
                 ROLE_SYSTEM_PUSHBUTTON);
    ShowFocusRing();
}
