#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quorvel::test_text {

// A text as printable ASCII in double quotes, every other byte as \xNN, and a long one cut after its
// first 32 bytes: failure messages and the test names that CTest takes from them stay on one line.
inline std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 32;
    std::string out = "\"";
    for (const unsigned char c : text.substr(0, text.size() > 2 * kShown ? kShown : text.size())) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    out += '"';
    if (text.size() > 2 * kShown)
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

} // namespace quorvel::test_text
