#include "ErrorDialog.h"

#include "SettingsFile.h"

#include <cstdlib>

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
    name.remove_suffix(4);
    return std::string(name.substr(name.find_last_of("/\\") + 1));
}

namespace {

// The dialog runs a message loop of its own, in which another handler may fail.
bool dialogOpen = false;

} // namespace

void ReportError(std::string_view message, const ErrorDialogFunction& dialog) {
    if (dialogOpen)
        std::_Exit(0);
    dialogOpen = true;
    struct Closed {
        ~Closed() { dialogOpen = false; }
    } closed;
    if (dialog(ProgramTitle(ExecutablePath()), ErrorText(message)) != ErrorAnswer::Ok)
        std::_Exit(0);
}

} // namespace quorvel
