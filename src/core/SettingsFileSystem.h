#pragma once

// The operating system's side of the settings file. SettingsFile.cpp holds what every system shares;
// SettingsFilePosix.cpp and SettingsFileWindows.cpp each hold one system's reading, replacing and
// executable path.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::detail {

[[noreturn]] void Fail(std::string message);
// `What "path"`, the form of every message about a file.
std::string Quoted(std::string_view what, std::string_view path);

// Paths are byte strings; on Windows they are UTF-8.
std::filesystem::path NativePath(const std::string& path);
std::string FromNative(const std::filesystem::path& path);

// Temporary files beside a target are named "<name>.tmp-XXXXXX".
std::string TemporaryPrefix(const std::string& target);
bool IsTemporaryOf(const std::filesystem::path& candidate, const std::string& target);
std::filesystem::path FolderOf(const std::string& target);

// Removes what earlier writers that were killed left behind, once per run and target.
void RemoveAbandonedTemporariesOnce(const std::string& target);

// Each system's own.
void RemoveAbandonedTemporaries(const std::string& target);
std::optional<std::string> ReadFile(const std::string& path);
void ReplaceFile(const std::string& path, std::string_view bytes);

} // namespace quorvel::detail
