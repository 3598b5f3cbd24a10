#pragma once

#include <exception>
#include <new>
#include <string_view>
#include <utility>

namespace quorvel {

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

// Creates a window into its global reference, passing the arguments on to its constructor. The
// reference names the window from before its construction starts, so that handlers running during
// construction can use it.
template <class TForm, class... Arguments> void CreateForm(TForm*& reference, Arguments&&... arguments) {
    void* storage = ::operator new(sizeof(TForm));
    reference = static_cast<TForm*>(storage);
    try {
        new (storage) TForm(std::forward<Arguments>(arguments)...);
    } catch (...) {
        reference = nullptr;
        ::operator delete(storage);
        throw;
    }
}

} // namespace quorvel
