#include "WindowKeys.h"

namespace quorvel {

KeyAction ActionOfKey(WindowKey key, bool withModifier, bool settingDialog, bool focusOnPushButton) {
    switch (key) {
    case WindowKey::Return:
        return focusOnPushButton ? KeyAction::PressFocusedButton : KeyAction::None;
    case WindowKey::Escape:
        return settingDialog && !withModifier ? KeyAction::HideDialog : KeyAction::None;
    case WindowKey::Other:
        break;
    }
    return KeyAction::None;
}

} // namespace quorvel
