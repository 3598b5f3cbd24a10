#include "TCheckBox.h"

#include <oleacc.h>

#include <utility>

void TCheckBox::Create(const ControlParent& parent, int id, std::string_view caption, DesignRect rect,
                       std::function<void()> handler) {
    onChange_ = std::move(handler);
    CreateHandle(parent, id, L"BUTTON", Wide(caption), BS_AUTOCHECKBOX | WS_TABSTOP, 0, rect,
                 ROLE_SYSTEM_CHECKBUTTON);
    ShowFocusRing();
}

void TCheckBox::SetChecked(bool value) {
    if (value == checked_)
        return;
    checked_ = value;
    SendMessageW(handle_, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    onChange_();
}

void TCheckBox::Clicked() {
    const bool shown = SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (shown == checked_)
        return;
    checked_ = shown;
    onChange_();
}
