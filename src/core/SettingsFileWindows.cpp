// The settings file on Windows. Paths are UTF-8 in the core and UTF-16 for the system; nothing goes
// through the ANSI code page.
#include "SettingsFile.h"
#include "SettingsFileSystem.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include <windows.h>

#include <aclapi.h>

// <windows.h> renames it to ReplaceFileW; this file defines the core's own ReplaceFile.
#undef ReplaceFile

namespace quorvel {
namespace detail {
namespace {

std::wstring Wide(std::string_view text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (length == 0 ||
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length) != length)
        return {};
    return wide;
}

std::string Narrow(std::wstring_view text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    if (length == 0 ||
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr) != length)
        return {};
    return narrow;
}

class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE)
        : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }

    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void Close() {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    }

private:
    HANDLE handle_;
};

bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{};
    BY_HANDLE_FILE_INFORMATION y{};
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

// Opens the file at the path when it is a regular file on a disk; a folder, a device, a pipe, or a
// symbolic link or junction, whoever planted it, is not opened. Other reparse points (cloud
// placeholders, deduplicated or compressed files) hold the file's own data and are opened normally.
// ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION and ERROR_FILE_NOT_FOUND tell why nothing was opened.
Handle OpenRegularFile(const std::wstring& path, DWORD access, DWORD share) {
    Handle file(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr));
    if (!file)
        return file;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return Handle();
    }
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return file;
    if (IsReparseTagNameSurrogate(tag.ReparseTag)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return Handle();
    }
    Handle data(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr));
    if (data && !SameFile(file.get(), data.get())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return Handle();
    }
    return data;
}

// Another copy of the program may be reading the file, which keeps it from being written for a few
// milliseconds. Replacing a file that is open fails as access denied.
template <typename Attempt> bool RetryWhileShared(Attempt attempt, bool accessDeniedMeansShared = false) {
    for (int tries = 0;; ++tries) {
        if (attempt())
            return true;
        const DWORD error = GetLastError();
        const bool shared = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                            (accessDeniedMeansShared && error == ERROR_ACCESS_DENIED);
        if (!shared || tries == 100)
            return false;
        Sleep(10);
        SetLastError(error);
    }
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

bool DeleteOpenFile(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

std::wstring FileNameOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/:");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring FolderPrefixOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/:");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The user's own files: owned by the user, or by the group that an administrator's new files get.
bool OwnedByUser(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, decltype(&LocalFree)> release(descriptor, &LocalFree);
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const Handle tokenHandle(token);
    const auto matches = [&](TOKEN_INFORMATION_CLASS kind) {
        DWORD size = 0;
        GetTokenInformation(token, kind, nullptr, 0, &size);
        std::vector<std::byte> data(size);
        if (size == 0 || !GetTokenInformation(token, kind, data.data(), size, &size))
            return false;
        const PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(data.data())->User.Sid
                                           : reinterpret_cast<TOKEN_OWNER*>(data.data())->Owner;
        return EqualSid(owner, sid) != FALSE;
    };
    return matches(TokenUser) || matches(TokenOwner);
}

constexpr std::size_t kRandomLength = 6;

// A writer keeps its temporary file open, shared for deleting only, until the file has its final
// name; a temporary file that can be opened unshared was left by a writer that was killed. Only the
// user's own regular files are deleted, and a reparse point is never followed.
void RemoveAbandonedIn(const std::wstring& target) {
    const std::wstring folder = FolderPrefixOf(target);
    const std::wstring prefix = FileNameOf(target) + L".tmp-";
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW((folder + prefix + L"*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name.size() != prefix.size() + kRandomLength || name.compare(0, prefix.size(), prefix) != 0 ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            continue;
        const Handle file(CreateFileW((folder + name).c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (file && GetFileType(file.get()) == FILE_TYPE_DISK &&
            GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
            (tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            OwnedByUser(file.get()))
            DeleteOpenFile(file.get());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

Handle CreateTemporary(const std::wstring& target, DWORD attributes, std::wstring& path) {
    static const wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    static unsigned long long counter = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    unsigned long long seed = static_cast<unsigned long long>(now.QuadPart) * 1000003ull +
                              GetCurrentProcessId() * 7919ull + ++counter;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = target + L".tmp-";
        for (std::size_t i = 0; i < kRandomLength; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            name += digits[(seed >> 33) % 36];
        }
        // Shared for deleting only, so that it can be renamed while it is open.
        Handle file(CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                attributes, nullptr));
        if (file || GetLastError() != ERROR_FILE_EXISTS) {
            path = name;
            return file;
        }
    }
    return Handle();
}

// The way to write a file in a folder where no new file may be created. A file with other names (hard
// links) is someone else's too and is not written through this one.
void RewriteInPlace(const std::string& path, const std::wstring& target, std::string_view bytes) {
    Handle file;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!RetryWhileShared([&] { return bool(file = OpenRegularFile(target, GENERIC_WRITE, 0)); }) ||
        !GetFileInformationByHandle(file.get(), &info) || info.nNumberOfLinks != 1)
        Fail(Quoted("Unable to create file", path));
    FILE_END_OF_FILE_INFO end{};
    if (!SetFileInformationByHandle(file.get(), FileEndOfFileInfo, &end, sizeof end) ||
        !WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get()))
        Fail("Stream write error");
}

} // namespace

// Only for a path name that matches the target's own; the shared caller passes the target.
void RemoveAbandonedTemporaries(const std::string& target) {
    RemoveAbandonedIn(Wide(target));
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::wstring target = Wide(path);
    if (target.empty())
        Fail(Quoted("Unable to create file", path));

    // What is there now: nothing, or a regular file that the user may write. A read-only attribute or
    // an access list that forbids writing must hold, although a rename in the folder would succeed.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    const DWORD found = GetFileAttributesW(target.c_str());
    const bool exists = found != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
        Fail(Quoted("Unable to create file", path));
    if (exists) {
        if ((found & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
            Fail(Quoted("Unable to create file", path));
        Handle existing;
        if (!RetryWhileShared([&] {
                return bool(existing =
                                OpenRegularFile(target, GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
            }))
            Fail(Quoted("Unable to create file", path));
        constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if ((found & kept) != 0)
            attributes = found & kept;
    }

    RemoveAbandonedTemporariesOnce(path);
    std::wstring temporaryPath;
    Handle temporary = CreateTemporary(target, attributes, temporaryPath);
    if (!temporary) {
        if (exists && GetLastError() == ERROR_ACCESS_DENIED)
            return RewriteInPlace(path, target, bytes);
        Fail(Quoted("Unable to create file", path));
    }
    if (!WriteAll(temporary.get(), bytes) || !FlushFileBuffers(temporary.get())) {
        DeleteOpenFile(temporary.get());
        Fail("Stream write error");
    }
    if (!RetryWhileShared(
            [&] {
                return MoveFileExW(temporaryPath.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
            },
            true)) {
        DeleteOpenFile(temporary.get());
        Fail(Quoted("Unable to create file", path));
    }
    // Makes the new name as lasting as the content.
    FlushFileBuffers(temporary.get());
}

std::optional<std::string> ReadFile(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        Fail(Quoted("Unable to open file", path));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    // A writer in another copy of the program holds the file for a few milliseconds.
    Handle file;
    if (!RetryWhileShared([&] { return bool(file = OpenRegularFile(wide, GENERIC_READ, FILE_SHARE_READ)); }))
        Fail(Quoted("Unable to open file", path));
    std::string bytes;
    std::vector<char> buffer(65536);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            Fail(Quoted("Unable to open file", path));
        if (read == 0)
            return bytes;
        bytes.append(buffer.data(), read);
    }
}

namespace {

class WindowsFile final : public SystemFile {
public:
    explicit WindowsFile(const std::string& path)
        : path_(path) {}
    std::optional<std::string> Read() const override { return ReadFile(path_); }
    void Replace(std::string_view bytes) override { ReplaceFile(path_, bytes); }

private:
    std::string path_;
};

} // namespace

std::unique_ptr<SystemFile> OpenSystemFile(const std::string& path) {
    return std::make_unique<WindowsFile>(path);
}

} // namespace detail

std::string ExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return detail::Narrow(std::wstring_view(buffer.data(), length));
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace quorvel
