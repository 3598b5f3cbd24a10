// The running executable's path on Windows, told in UTF-16 and kept in UTF-8.
#include "Executable.h"

#include "Win32Toolbox.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quorvel {
namespace detail {
namespace {

// The executable's path as far as the query tells it, and whether it told all of it. Windows paths
// are at most 32767 UTF-16 units long.
std::pair<std::wstring, bool> ModulePath(const ModuleFileNameQuery& query) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = query(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return {buffer.substr(0, length), true};
        if (buffer.size() >= 32768) {
            buffer.resize(std::min(buffer.find(L'\0'), buffer.size()));
            return {buffer, false};
        }
        buffer.resize(std::min<std::size_t>(buffer.size() * 2, 32768));
    }
}

} // namespace

Executable ExecutableOf(const ModuleFileNameQuery& query) {
    const auto [path, complete] = ModulePath(query);
    if (!complete)
        return {{}, Utf8(path)};
    return {Utf8(path), {}};
}

} // namespace detail

Executable RunningExecutable() {
    return detail::ExecutableOf(
        [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
}

std::string ExecutablePath() {
    return RunningExecutable().path;
}

} // namespace quorvel
