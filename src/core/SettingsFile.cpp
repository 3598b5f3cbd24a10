#include "SettingsFile.h"

#include "SettingsFileSystem.h"

#include <set>

namespace fs = std::filesystem;

namespace quorvel {
namespace detail {

[[noreturn]] void Fail(std::string message) {
    throw SettingsError(message);
}

std::string Quoted(std::string_view what, std::string_view path) {
    return std::string(what) + " \"" + std::string(path) + '"';
}

fs::path NativePath(const std::string& path) {
#ifdef _WIN32
    return fs::path(std::u8string(path.begin(), path.end()));
#else
    return fs::path(path);
#endif
}

std::string FromNative(const fs::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

std::string TemporaryPrefix(const std::string& target) {
    return target + ".tmp-";
}

bool IsTemporaryOf(const fs::path& candidate, const std::string& target) {
    const std::string name = FromNative(candidate.filename());
    const std::string prefix = FromNative(NativePath(target).filename()) + ".tmp-";
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

fs::path FolderOf(const std::string& target) {
    const fs::path folder = NativePath(target).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Only a writer that was killed leaves a temporary file behind, so one look per run is enough; the
// folder beside the executable may be large.
void RemoveAbandonedTemporariesOnce(const std::string& target) {
    static std::set<std::string> cleaned;
    if (cleaned.insert(target).second)
        RemoveAbandonedTemporaries(target);
}

} // namespace detail

namespace {

std::optional<std::string>& PathOverride() {
    static std::optional<std::string> path;
    return path;
}

// Everything up to and including the last folder separator. On POSIX "\\" and ":" may be part of a
// file name, so only "/" counts there.
std::string FolderPart(const std::string& path) {
#ifdef _WIN32
    const auto end = path.find_last_of("\\/:");
#else
    const auto end = path.find_last_of('/');
#endif
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

} // namespace

std::string SettingsPathFor(std::string_view executablePath) {
    std::string path(executablePath);
    const auto last = path.find_last_of("\\/:.");
    if (last != std::string::npos && last > 0 && path[last] == '.' && path[last - 1] != '\\' &&
        path[last - 1] != '/')
        path.resize(last);
    return path + ".ini";
}

std::string SettingsFilePath() {
    if (PathOverride())
        return *PathOverride();
    return SettingsPathFor(ExecutablePath());
}

void SetSettingsFilePathForTesting(std::optional<std::string> path) {
    PathOverride() = std::move(path);
}

std::optional<std::string> ReadSettingsFile(const std::string& path) {
    return detail::ReadFile(path);
}

void WriteSettingsFile(const std::string& path, std::string_view bytes) {
    if (path.empty())
        detail::Fail(detail::Quoted("Unable to create file", path));
    const std::string folder = FolderPart(path);
    if (!folder.empty()) {
        std::error_code error;
        fs::create_directories(detail::NativePath(folder), error);
        if (error)
            detail::Fail(detail::Quoted("Could not create directory", folder));
    }
    detail::ReplaceFile(path, bytes);
}

} // namespace quorvel
