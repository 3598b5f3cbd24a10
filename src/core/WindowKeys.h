#pragma once

namespace quorvel {

// The keys that the program's windows handle themselves, beyond what their controls do with them.
enum class WindowKey { Return, Escape, Other };
enum class KeyAction { None, PressFocusedButton, HideDialog };

// Return (and the keypad's Enter, whatever the modifiers) presses the push button that has the focus,
// in either window, as in a dialog: a push button outside a dialog would leave the key to its window.
// Escape without a modifier hides the setting dialog, as its close box does: nothing is stored. Every
// other key is the controls'.
KeyAction ActionOfKey(WindowKey key, bool withModifier, bool settingDialog, bool focusOnPushButton);

} // namespace quorvel
