/*
 * Settles which path the settings live at and hands reads and writes to the SystemFile opened for
 * it. A SettingsFile either holds such a file, has none because its path is empty, or is marked
 * unknown because the executable's path could not be used; Read and Write tell these apart through
 * file_ and unknown_. The helpers in detail also serve the POSIX code, for its messages and
 * temporary names.
 */
#include "SettingsFile.h"

#include "Executable.h"
#include "SettingsFileSystem.h"

#include <random>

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
    // The bytes are taken as UTF-8; a plain char string would be read in the system's code page.
    return fs::path(std::u8string(path.begin(), path.end()));
#else
    return fs::path(path);
#endif
}

namespace {

constexpr std::string_view kTemporaryAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

} // namespace

std::string NewTemporaryName() {
    std::random_device random;
    // Both bounds are inclusive, hence the size less one.
    std::uniform_int_distribution<std::size_t> pick(0, kTemporaryAlphabet.size() - 1);
    std::string name(kTemporaryPrefix);
    for (std::size_t i = 0; i < kTemporaryRandomLength; ++i)
        name += kTemporaryAlphabet[pick(random)];
    return name;
}

bool IsTemporaryName(std::string_view name) {
    // Clean-up deletes files on the strength of this match, so it must accept no more than
    // NewTemporaryName can produce.
    if (name.size() != kTemporaryPrefix.size() + kTemporaryRandomLength ||
        !name.starts_with(kTemporaryPrefix))
        return false;
    name.remove_prefix(kTemporaryPrefix.size());
    return name.find_first_not_of(kTemporaryAlphabet) == std::string_view::npos;
}

} // namespace detail

SettingsFile::SettingsFile() = default;
SettingsFile::~SettingsFile() = default;
SettingsFile::SettingsFile(const SettingsFile&) = default;
SettingsFile& SettingsFile::operator=(const SettingsFile&) = default;

SettingsFile SettingsFile::At(const std::string& path) {
    SettingsFile file;
    file.path_ = path;
    file.shown_ = path;
    if (!path.empty())
        file.file_ = detail::OpenSystemFile(path);
    return file;
}

SettingsFile SettingsFile::BesideExecutable() {
    return BesideExecutable(RunningExecutable());
}

SettingsFile SettingsFile::BesideExecutable(const Executable& executable) {
    // A relative path would depend on the current folder, so it counts as unknown too.
    if (executable.path.empty() || !detail::NativePath(executable.path).is_absolute()) {
        SettingsFile unknown;
        unknown.shown_ = executable.shown;
        unknown.unknown_ = true;
        return unknown;
    }
    return At(SettingsPathFor(executable.path));
}

std::optional<std::string> SettingsFile::Read() const {
    // Tested before file_, which is null here as well and would pass for a missing file.
    if (unknown_)
        detail::Fail(detail::Quoted("Unable to open file", shown_));
    if (!file_)
        return std::nullopt;
    return file_->Read();
}

void SettingsFile::Write(std::string_view bytes) const {
    if (!file_ || bytes.size() > kLargestSettingsFile)
        detail::Fail(detail::Quoted("Unable to create file", shown_));
    file_->Replace(bytes);
}

std::string SettingsPathFor(std::string_view executablePath) {
    std::string path(executablePath);
    // The last separator or dot decides: "/opt/app.v2/tool" ends at a slash and becomes
    // "/opt/app.v2/tool.ini", while "/opt/tool.exe" becomes "/opt/tool.ini".
    const auto last = path.find_last_of("\\/:.");
    if (last != std::string::npos && last > 0 && path[last] == '.' && path[last - 1] != '\\' &&
        path[last - 1] != '/')
        path.resize(last);
    return path + ".ini";
}

const SettingsFile& RunSettingsFile::File() {
    if (!file_)
        file_ = path_ ? SettingsFile::At(*path_) : SettingsFile::BesideExecutable();
    return *file_;
}

} // namespace quorvel
