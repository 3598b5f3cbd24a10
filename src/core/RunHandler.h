#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace quorvel {

struct RunContext;

// Runs an event handler of the program. An error that escapes it goes to `report` (the error
// dialog), so that no exception ever unwinds through the window system's code. Returns whether the
// handler ran to its end.
template <class Handler, class Report> bool RunHandler(Handler&& handler, Report&& report) noexcept {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        report(std::string_view(error.what()));
    } catch (...) {
        report(std::string_view("Unknown error"));
    }
    return false;
}

// The one road from a handler's error to the user, the same in both programs: the run's error dialog
// (ErrorReporting::ReportError), which returns after OK. Cancel, and a second error while the dialog is
// open, end the process at once with exit status 0. Where not even the report can be made (out of
// memory), the program goes on as after OK.
void ReportHandlerError(RunContext& run, std::string_view message) noexcept;

// Runs a handler of the program in its run: what escapes it goes to ReportHandlerError. Every handler
// that a window system's callback runs goes through here.
template <class Handler> bool RunHandler(RunContext& run, Handler&& handler) noexcept {
    return RunHandler(std::forward<Handler>(handler),
                      [&run](std::string_view message) { ReportHandlerError(run, message); });
}

} // namespace quorvel
