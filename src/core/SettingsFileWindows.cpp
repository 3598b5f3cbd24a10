// The settings file on Windows.
#include "SettingsFile.h"
#include "SettingsFileSystem.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace fs = std::filesystem;

namespace quorvel {
namespace detail {

std::wstring Wide(const std::string& text) {
    return NativePath(text).wstring();
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// A writer closes its temporary file just before renaming it, so only old ones count as abandoned.
void RemoveAbandonedTemporaries(const std::string& target) {
    const auto abandoned = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code error;
    for (fs::directory_iterator it(FolderOf(target), error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (IsTemporaryOf(it->path(), target) && fs::last_write_time(it->path(), ignored) < abandoned)
            DeleteFileW(it->path().c_str());
    }
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::string target = FinalTarget(path);
    const DWORD attributes = GetFileAttributesW(Wide(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        Fail(Quoted("Unable to create file", path));

    RemoveAbandonedTemporariesOnce(target);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned long long seed = GetTickCount64() * 1000003ull + GetCurrentProcessId();
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = TemporaryPrefix(target);
        for (int i = 0; i < 6; ++i, seed = seed * 6364136223846793005ull + 1442695040888963407ull)
            temporary += digits[(seed >> 33) % 36];
        file = CreateFileW(Wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    bool inPlace = false;
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_ACCESS_DENIED)
            Fail(Quoted("Unable to create file", path));
        // No new file may be created in the folder: the file itself is the only way.
        file = CreateFileW(Wide(target).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            Fail(Quoted("Unable to create file", path));
        inPlace = true;
    }
    const bool written = WriteAll(file, bytes) && SetEndOfFile(file) && FlushFileBuffers(file);
    CloseHandle(file);
    if (inPlace) {
        if (!written)
            Fail("Stream write error");
        return;
    }
    if (!written) {
        DeleteFileW(Wide(temporary).c_str());
        Fail("Stream write error");
    }
    if (!MoveFileExW(Wide(temporary).c_str(), Wide(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(Wide(temporary).c_str());
        Fail(Quoted("Unable to create file", path));
    }
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(NativePath(path), error);
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::directory)
        return std::nullopt;
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in)
        Fail(Quoted("Unable to open file", path));
    std::string bytes;
    std::array<char, 65536> buffer;
    do {
        in.read(buffer.data(), buffer.size());
        bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    } while (in);
    if (in.bad())
        Fail(Quoted("Unable to open file", path));
    return bytes;
}

} // namespace detail

std::string ExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return detail::FromNative(fs::path(buffer.substr(0, length)));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace quorvel
