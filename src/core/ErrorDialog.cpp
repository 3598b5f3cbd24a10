/*
 * Words the error dialog and its title, and ends the process unless the user answers OK.
 */
#include "ErrorDialog.h"

#include "Executable.h"
#include "SettingsFile.h"

#include <cstdlib>
#include <utility>

namespace quorvel {

std::string ErrorText(std::string_view message) {
    std::string text(message);
    if (text.empty() || text.back() != '.')
        text += '.';
    return text + "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.";
}

std::string ProgramTitle(std::string_view executablePath) {
    // The settings file's name is the program's with ".ini" for its extension: one rule for both.
    const std::string settings = SettingsPathFor(executablePath);
    std::string_view name(settings);
    // Drops the four characters of ".ini", which the settings path must therefore end with.
    name.remove_suffix(4);
    // Without a folder separator the search gives npos, and adding 1 wraps to 0, keeping the whole
    // name.
    return std::string(name.substr(name.find_last_of("/\\") + 1));
}

ErrorReporting::ErrorReporting(ErrorDialogFunction dialog)
    : ErrorReporting(std::move(dialog), ProgramTitle(ExecutablePath())) {}

void ErrorReporting::ReportError(std::string_view message) {
    if (open_)
        std::_Exit(0);
    open_ = true;
    // The destructor clears the flag even when the dialog throws, so a later error can still be
    // shown.
    struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{open_};
    if (dialog_(title_, ErrorText(message)) != ErrorAnswer::Ok)
        std::_Exit(0);
}

} // namespace quorvel
