#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

// The error dialog's text for an error message: the message with a full stop, then
// "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.".
std::string ErrorText(std::string_view message);

// The program's title, shown on the error dialog: the executable's file name without its folder and
// extension ("/opt/q/quorvel" and "C:\\q\\quorvel.exe" give "quorvel").
std::string ProgramTitle(std::string_view executablePath);

// The user's answer to the error dialog.
enum class ErrorAnswer { Ok, Cancel };
// Shows the dialog (plain text, the error icon, OK and Cancel, OK the default) and waits for the
// answer; closing the box counts as Cancel.
using ErrorDialogFunction = std::function<ErrorAnswer(const std::string& title, const std::string& text)>;

// The error dialog of a run, and whether it is open: the dialog runs a message loop of its own, in
// which another handler may fail.
class ErrorReporting {
public:
    // The dialog's title is the program's (ProgramTitle of the executable's path), found once, here.
    explicit ErrorReporting(ErrorDialogFunction dialog);
    ErrorReporting(ErrorDialogFunction dialog, std::string title)
        : dialog_(std::move(dialog))
        , title_(std::move(title)) {}
    ErrorReporting(const ErrorReporting&) = delete;
    ErrorReporting& operator=(const ErrorReporting&) = delete;

    // Reports an error that escaped a handler: returns after OK. Cancel, and a further error while the
    // dialog is still open, end the process at once with exit status 0, saving nothing.
    void ReportError(std::string_view message);

private:
    ErrorDialogFunction dialog_;
    std::string title_;
    bool open_ = false;
};

} // namespace quorvel
