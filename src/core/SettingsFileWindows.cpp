// The settings file on Windows. Paths are UTF-8 in the core and UTF-16 for the system; nothing goes
// through the ANSI code page.
#include "SettingsFile.h"
#include "SettingsFileSystem.h"
#include "Win32Toolbox.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <aclapi.h>
#include <winternl.h>

namespace quorvel {
namespace detail {
namespace {

// Nothing opened, and why.
Opened<KernelHandle> Refused(DWORD error) {
    return {KernelHandle(), error};
}

// What a call that opens gave, taken over at once with the thread's last error when it gave nothing.
Opened<KernelHandle> Took(HANDLE handle) {
    KernelHandle owner(handle);
    const DWORD error = owner ? ERROR_SUCCESS : GetLastError();
    return {std::move(owner), error};
}

bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{};
    BY_HANDLE_FILE_INFORMATION y{};
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

// Where the handle really leads, links and junctions resolved: the name that the system keeps for what
// was opened, in its own form (the volume's device, no drive letter), or "" when it cannot tell.
// GetFinalPathNameByHandleW gives the same; Wine 8's cannot tell a name longer than MAX_PATH.
std::wstring FinalPathOf(HANDLE handle) {
    // A name is at most 32767 UTF-16 units.
    std::vector<ULONGLONG> buffer((sizeof(OBJECT_NAME_INFORMATION) + 65536) / sizeof(ULONGLONG) + 1);
    const ULONG size = static_cast<ULONG>(buffer.size() * sizeof(ULONGLONG));
    ULONG length = 0;
    if (!NT_SUCCESS(NtQueryObject(handle, ObjectNameInformation, buffer.data(), size, &length)))
        return {};
    const auto* name = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
    return std::wstring(name->Name.Buffer, name->Name.Length / sizeof(wchar_t));
}

// The place of a folder that names in it are appended to: its final path with one separator at the end.
std::wstring PlaceOf(HANDLE folder) {
    std::wstring place = FinalPathOf(folder);
    if (!place.empty() && place.back() != L'\\')
        place += L'\\';
    return place;
}

// Whether the handle leads to the name in the folder of that place, and not, through a link, elsewhere.
// Names are compared as the file system does, without regard to case.
bool IsAt(HANDLE file, const std::wstring& place, std::wstring_view name) {
    const std::wstring final = FinalPathOf(file);
    return !place.empty() && !name.empty() && final.size() == place.size() + name.size() &&
           CompareStringOrdinal(final.data(), static_cast<int>(place.size()), place.data(),
                                static_cast<int>(place.size()), TRUE) == CSTR_EQUAL &&
           CompareStringOrdinal(final.data() + place.size(), static_cast<int>(name.size()), name.data(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// Opens the file at the path when it is a regular file on a disk; a folder, a device, a pipe, or a
// symbolic link or junction, whoever planted it, is not opened. Other reparse points (cloud
// placeholders, deduplicated or compressed files) hold the file's own data and are opened normally.
// ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION and ERROR_FILE_NOT_FOUND tell why nothing was opened.
Opened<KernelHandle> OpenRegularFile(const std::wstring& path, DWORD access, DWORD share) {
    Opened<KernelHandle> file = Took(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        return file;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Refused(ERROR_ACCESS_DENIED);
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return file;
    if (IsReparseTagNameSurrogate(tag.ReparseTag))
        return Refused(ERROR_ACCESS_DENIED);
    Opened<KernelHandle> data =
        Took(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr));
    if (data && !SameFile(file.get(), data.get()))
        return Refused(ERROR_ACCESS_DENIED);
    return data;
}

bool IsSharingClash(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Another copy of the program may be reading the file, which keeps it from being written for a few
// milliseconds.
template <typename Open> Opened<KernelHandle> RetryWhileShared(Open open) {
    for (int tries = 0;; ++tries) {
        Opened<KernelHandle> file = open();
        if (file || !IsSharingClash(file.error) || tries == 100)
            return file;
        Sleep(10);
    }
}

// Writes the bytes at the file's current position, or at the offset when one is given.
bool WriteAll(HANDLE file, std::string_view bytes, std::optional<LONGLONG> offset = std::nullopt) {
    if (offset) {
        LARGE_INTEGER at{};
        at.QuadPart = *offset;
        if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
            return false;
    }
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
    const LocalMemory release(descriptor);
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const KernelHandle tokenHandle(token);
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

// A writer keeps its temporary file open, shared for deleting only, until the file has its final
// name; a temporary file that can be opened unshared was left by a writer that was killed. Only the
// user's own regular files with no other name are deleted, and only what the name itself holds: a link,
// of Windows or (under Wine) of Unix, that leads anywhere else is left alone, and so is what it leads
// to. place: the folder's final path (PlaceOf).
void RemoveIfAbandoned(const std::wstring& prefix, const std::wstring& place, const WIN32_FIND_DATAW& found) {
    if (!IsTemporaryName(Utf8(found.cFileName)) ||
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return;
    const KernelHandle file(CreateFileW((prefix + found.cFileName).c_str(),
                                        DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, 0, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FILE_ATTRIBUTE_TAG_INFO tag{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (file && GetFileType(file.get()) == FILE_TYPE_DISK &&
        GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        GetFileInformationByHandle(file.get(), &info) && info.nNumberOfLinks == 1 &&
        IsAt(file.get(), place, found.cFileName) && OwnedByUser(file.get()))
        DeleteOpenFile(file.get());
}

// Goes through the folder's temporary names once per settings file, kCleanUpEntriesPerWrite of them
// at each write, and removes what writers killed before their rename left behind.
class CleanUp {
public:
    CleanUp() = default;
    CleanUp(const CleanUp&) = delete;
    CleanUp& operator=(const CleanUp&) = delete;

    // prefix: the folder's path, up to and including its last separator, or ""; place: its final path.
    void Step(const std::wstring& prefix, const std::wstring& place) {
        if (!started_) {
            started_ = true;
            search_ =
                FindHandle(FindFirstFileExW((prefix + Wide(kTemporaryPrefix) + L"*").c_str(), FindExInfoBasic,
                                            &found_, FindExSearchNameMatch, nullptr, 0));
        }
        for (int seen = 0; search_ && seen < kCleanUpEntriesPerWrite; ++seen) {
            RemoveIfAbandoned(prefix, place, found_);
            if (!FindNextFileW(search_.get(), &found_))
                search_.Close();
        }
    }

private:
    bool started_ = false;
    FindHandle search_;
    // The entry to look at next.
    WIN32_FIND_DATAW found_{};
};

// A new temporary file in the folder and its path, or nothing and why nothing was created.
Opened<KernelHandle> CreateTemporary(const std::wstring& prefix, DWORD attributes, std::wstring& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = prefix + Wide(NewTemporaryName());
        // Shared for deleting only, so that it can be renamed while it is open.
        Opened<KernelHandle> file = Took(CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                                     nullptr, CREATE_NEW, attributes, nullptr));
        if (file.error != ERROR_FILE_EXISTS) {
            path = name;
            return file;
        }
    }
    return Refused(ERROR_FILE_EXISTS);
}

// Whether another program holds the file open without letting it be deleted. Renaming over a file
// that is open fails as access denied, just as where the user may not replace the file at all; only
// the first is worth waiting for.
bool HeldByAnother(const std::wstring& path) {
    const Opened<KernelHandle> probe =
        Took(CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return !probe && IsSharingClash(probe.error);
}

enum class Renamed { Done, Refused, Failed };

Renamed RenameOver(const std::wstring& from, const std::wstring& to) {
    bool refusedBefore = false;
    for (int tries = 0; tries <= 100; ++tries) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return Renamed::Done;
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && !IsSharingClash(error))
            return Renamed::Failed;
        if (HeldByAnother(to)) {
            refusedBefore = false;
            Sleep(10);
            continue;
        }
        // The holder may have let go between the two calls: one more try tells.
        if (refusedBefore)
            return error == ERROR_ACCESS_DENIED ? Renamed::Refused : Renamed::Failed;
        refusedBefore = true;
    }
    return Renamed::Failed;
}

// Renames the open file to the name in its own folder, over a file there that another program holds
// open but lets be deleted, which keeps the old file: Windows 10 and later; elsewhere (Wine 8) it fails.
bool RenameWithPosixSemantics(HANDLE file, const std::wstring& name) {
    const std::size_t size = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    std::vector<ULONGLONG> buffer(size / sizeof(ULONGLONG) + 1);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), rename->FileName);
    return SetFileInformationByHandle(file, static_cast<FILE_INFO_BY_HANDLE_CLASS>(kFileRenameInfoEx), rename,
                                      static_cast<DWORD>(size)) != FALSE;
}

// The folder itself where the path leads, through a junction or a link too: what is held is the folder
// that holds the file, and a link retargeted later leads to another folder.
Opened<KernelHandle> OpenFolder(const std::wstring& prefix, DWORD access, DWORD share) {
    return Took(CreateFileW(prefix.empty() ? L"." : prefix.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// What is at the settings file's path before a write.
struct OldFile {
    bool exists = false;
    // What the new file takes over from it.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
};

// A temporary file beside the settings file, open, and its path.
struct Temporary {
    KernelHandle file;
    std::wstring path;
};

// Whether the file was replaced, or may not be replaced here and so is to be rewritten in place.
enum class Replaced { Yes, NotHere };

// The settings file at one path. Its folder is opened once, when the object is made, and held without
// sharing it for deleting, so that it can be neither renamed nor removed, nor replaced by another
// folder or a link, while the object lives; the settings file of the run holds it for the run. Every
// read and write first checks that the path still leads to the held folder (Wine lets a folder above
// it be renamed and replaced) and refuses otherwise.
class WindowsFile final : public SystemFile {
public:
    explicit WindowsFile(const std::string& path)
        : path_(path)
        , target_(Wide(path))
        , prefix_(FolderPrefixOf(target_))
        , name_(target_.substr(prefix_.size())) {
        if (target_.empty())
            return;
        // Sharing decides only between handles that read, write or delete: the right to list or pass
        // through the folder makes this one count. A folder that allows neither is still checked by the
        // last one.
        for (const DWORD access : {DWORD(FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE),
                                   DWORD(FILE_TRAVERSE | SYNCHRONIZE), DWORD(FILE_READ_ATTRIBUTES)}) {
            folder_ = OpenFolder(prefix_, access, FILE_SHARE_READ | FILE_SHARE_WRITE);
            if (folder_)
                place_ = PlaceOf(folder_.get());
            if (folder_ || IsMissing(folder_.error))
                return;
        }
    }

    std::optional<std::string> Read() const override {
        const std::string failure = Quoted("Unable to open file", path_);
        if (!folder_ && IsMissing(folder_.error))
            return std::nullopt;
        CheckFolder(failure);
        const DWORD attributes = GetFileAttributesW(target_.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (IsMissing(GetLastError()))
                return std::nullopt;
            Fail(failure);
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return std::nullopt;
        // A writer in another copy of the program holds the file for a few milliseconds.
        const Opened<KernelHandle> file =
            RetryWhileShared([&] { return OpenHere(GENERIC_READ, FILE_SHARE_READ); });
        LARGE_INTEGER size{};
        if (!file || !GetFileSizeEx(file.get(), &size) ||
            static_cast<std::uint64_t>(size.QuadPart) > kLargestSettingsFile)
            Fail(failure);
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
        std::vector<char> buffer(65536);
        for (;;) {
            DWORD read = 0;
            if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) ||
                bytes.size() + read > kLargestSettingsFile)
                Fail(failure);
            if (read == 0)
                return bytes;
            bytes.append(buffer.data(), read);
        }
    }

    // Replaces the file by a new one beside it where the folder and the file allow it, and rewrites
    // it in place where they do not (SettingsFile::Write).
    void Replace(std::string_view bytes) override {
        const std::string failure = Quoted("Unable to create file", path_);
        // A folder that is gone is not made again.
        CheckFolder(failure);
        const OldFile old = CheckOldFile(failure);
        cleanUp_.Step(prefix_, place_);
        if (ReplaceThroughTemporary(bytes, old, failure) == Replaced::NotHere)
            RewriteInPlace(bytes);
    }

private:
    // The settings file, when it is a regular file (OpenRegularFile) and what was opened is the file of
    // that name in the held folder: a link, of Windows or (under Wine) of Unix, to anything else is not
    // opened, whoever planted it.
    Opened<KernelHandle> OpenHere(DWORD access, DWORD share) const {
        Opened<KernelHandle> file = OpenRegularFile(target_, access, share);
        if (file && !IsAt(file.get(), place_, name_))
            return Refused(ERROR_ACCESS_DENIED);
        return file;
    }

    // What is at the path now: nothing, or a regular file that the user may write. A read-only
    // attribute or an access list that forbids writing must hold, although a rename in the folder would
    // succeed.
    OldFile CheckOldFile(const std::string& failure) const {
        const DWORD found = GetFileAttributesW(target_.c_str());
        if (found == INVALID_FILE_ATTRIBUTES) {
            if (GetLastError() != ERROR_FILE_NOT_FOUND)
                Fail(failure);
            return {};
        }
        if ((found & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
            Fail(failure);
        const Opened<KernelHandle> existing = RetryWhileShared(
            [&] { return OpenHere(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE); });
        if (!existing)
            Fail(failure);
        constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        return {true, (found & kept) != 0 ? found & kept : DWORD(FILE_ATTRIBUTE_NORMAL)};
    }

    // The new content goes to a temporary file beside the settings file, which goes to the disk and is
    // renamed over it. NotHere, with the temporary file removed and closed, where an old file may be
    // written but not replaced: no file may be created in the folder, or not with a path that long, or
    // the rename is refused (no right to delete the old file, or it is held open by a program that lets
    // it be written too).
    Replaced ReplaceThroughTemporary(std::string_view bytes, const OldFile& old,
                                     const std::string& failure) const {
        std::optional<Temporary> temporary = CreateTemporaryHere(old, failure);
        if (!temporary)
            return Replaced::NotHere;
        if (!WriteAll(temporary->file.get(), bytes) || !FlushFileBuffers(temporary->file.get())) {
            DeleteOpenFile(temporary->file.get());
            Fail("Stream write error");
        }
        const Renamed renamed = RenameOverFile(*temporary, old);
        if (renamed == Renamed::Done)
            return Replaced::Yes;
        DeleteOpenFile(temporary->file.get());
        temporary->file.Close();
        if (renamed == Renamed::Refused && old.exists)
            return Replaced::NotHere;
        Fail(failure);
    }

    // A new temporary file in the held folder, with the old file's attributes; nothing where no file may
    // be created in the folder, or not with a path that long, and an old file may be rewritten instead.
    std::optional<Temporary> CreateTemporaryHere(const OldFile& old, const std::string& failure) const {
        Temporary temporary;
        auto [file, error] = CreateTemporary(prefix_, old.attributes, temporary.path);
        if (!file) {
            if (old.exists && (error == ERROR_ACCESS_DENIED || error == ERROR_FILENAME_EXCED_RANGE))
                return std::nullopt;
            Fail(failure);
        }
        // The path led elsewhere than the held folder when the file was made.
        if (!IsAt(file.get(), place_, temporary.path.substr(prefix_.size()))) {
            DeleteOpenFile(file.get());
            Fail(failure);
        }
        temporary.file = std::move(file);
        return temporary;
    }

    // Renames the written temporary file over the settings file, the rename written through: once it
    // returns, the new name is as lasting as the content. Refused as for a file that another program
    // holds open but lets be deleted, the system may replace it all the same, the holder keeping the
    // old file. That rename is not written through: a second flush makes the new name last.
    Renamed RenameOverFile(const Temporary& temporary, const OldFile& old) const {
        const Renamed renamed = RenameOver(temporary.path, target_);
        if (renamed != Renamed::Refused || !old.exists ||
            !RenameWithPosixSemantics(temporary.file.get(), name_))
            return renamed;
        if (!FlushFileBuffers(temporary.file.get()))
            Fail("Stream write error");
        return Renamed::Done;
    }

    // The way to write a file where no new file may be created beside it, or where it may not be
    // replaced. A file with other names (hard links) is someone else's too and is not written through
    // this one. It is shared for reading only with programs that let it be written meanwhile, never
    // another copy of this one, which so never reads a half-written file. The new content goes over the
    // old before the file is cut to its length, so that it never holds less than the shorter version; a
    // reader takes the first section and key of a name, so an old tail behind the new content is
    // harmless. Each step is flushed before the next, so that a power cut leaves what a kill would: a
    // text that grows first takes its new length, as zeros after the old text (which a reader takes
    // for nothing, and which take the room on the disk, so that a full disk fails before a byte of the
    // old text changes); then the new text goes over it; one that shrinks is cut only after that. A
    // kill or a power cut so leaves each line old or new as long as the system writes the new text in
    // one piece, that is for a file of up to one page (4 KiB).
    void RewriteInPlace(std::string_view bytes) const {
        const Opened<KernelHandle> file =
            RetryWhileShared([&] { return OpenHere(GENERIC_WRITE, FILE_SHARE_READ); });
        BY_HANDLE_FILE_INFORMATION info{};
        if (!file || !GetFileInformationByHandle(file.get(), &info) || info.nNumberOfLinks != 1)
            Fail(Quoted("Unable to create file", path_));
        LARGE_INTEGER old{};
        if (!GetFileSizeEx(file.get(), &old))
            Fail("Stream write error");
        const auto cutTo = [&](LONGLONG length) {
            FILE_END_OF_FILE_INFO end{};
            end.EndOfFile.QuadPart = length;
            return SetFileInformationByHandle(file.get(), FileEndOfFileInfo, &end, sizeof end) &&
                   FlushFileBuffers(file.get());
        };
        const auto length = static_cast<LONGLONG>(bytes.size());
        if (old.QuadPart < length &&
            (!WriteAll(file.get(), std::string(static_cast<std::size_t>(length - old.QuadPart), '\0'),
                       old.QuadPart) ||
             !FlushFileBuffers(file.get()))) {
            // The room is given back.
            cutTo(old.QuadPart);
            Fail("Stream write error");
        }
        if (!WriteAll(file.get(), bytes, 0) || !FlushFileBuffers(file.get()) ||
            (length < old.QuadPart && !cutTo(length)))
            Fail("Stream write error");
    }

    // Fails with the message unless the folder was opened and the path still leads to it.
    void CheckFolder(const std::string& failure) const {
        if (!folder_)
            Fail(failure);
        const Opened<KernelHandle> now =
            OpenFolder(prefix_, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        if (!now || !SameFile(now.get(), folder_.get()))
            Fail(failure);
    }

    std::string path_;
    std::wstring target_;
    // The folder's path, up to and including its last separator; "" for the current folder.
    std::wstring prefix_;
    // The file's name in its folder.
    std::wstring name_;
    // The held folder, or why it could not be opened.
    Opened<KernelHandle> folder_;
    // The held folder's final path (PlaceOf); "" when the system cannot tell it, and then no file in it
    // is opened.
    std::wstring place_;
    CleanUp cleanUp_;
};

} // namespace

std::unique_ptr<SystemFile> OpenSystemFile(const std::string& path) {
    return std::make_unique<WindowsFile>(path);
}

} // namespace detail
} // namespace quorvel
