/*
 * Converts text between the program's UTF-8 and the system's UTF-16, and puts errors in a message
 * box whose title and text take the same conversion.
 */
#include "Application.h"

#include "ErrorDialog.h"

std::wstring Wide(std::string_view utf8) {
    // The system call treats a length of zero as an error, so empty text returns before it.
    if (utf8.empty())
        return {};
    // This first call only measures; with the length given, no terminator is needed or counted, so
    // the two bytes of "é" give 1.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty())
        return {};
    // The size is in bytes here: the single unit of "€" gives 3.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

void ShowException(std::string_view message) noexcept {
    try {
        quorvel::ReportError(message, [](const std::string& title, const std::string& text) {
            // Modal for the whole program, as the ticks go on behind it.
            const int answer =
                MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(),
                            MB_ICONERROR | MB_OKCANCEL | MB_DEFBUTTON1 | MB_TASKMODAL | MB_SETFOREGROUND);
            // MessageBoxW returns 0 when it cannot show the box, which counts as Cancel.
            return answer == IDOK ? quorvel::ErrorAnswer::Ok : quorvel::ErrorAnswer::Cancel;
        });
    } catch (...) {
        // Not even the report could be made (out of memory): go on, as after OK.
    }
}
