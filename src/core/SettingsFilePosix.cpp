// The settings file on POSIX systems.
//
// The folder beside the executable may be one that other users can write too, such as a folder with
// mode 1777. So the file is reached through an open folder, hop by hop where symbolic links lead, and
// only through links that no other user could have planted; nothing is ever opened that might block
// or that is not a regular file; and the folder's entries are only replaced by rename, never written
// through their names.
#include "SettingsFile.h"
#include "SettingsFileSystem.h"

#include <array>
#include <cerrno>
#include <optional>
#include <random>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace fs = std::filesystem;

namespace quorvel {
namespace detail {
namespace {

// Far beyond any settings file; reading more would only fill the memory.
constexpr off_t kLargestFile = off_t(64) << 20;

// Opens a folder only to work inside it: no permission to list it is needed.
#if defined(O_PATH)
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int kFolderFlags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Never waits for a writer (FIFO) or a lease, never follows a link, never becomes a terminal.
constexpr int kFileFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now, reporting whether the system took everything written.
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

bool OthersMayWrite(const struct stat& folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The kernel's rule for links in sticky world-writable folders (fs.protected_symlinks), applied
// whatever the machine's setting, and to every folder that others may write: there only a link of
// the user or of the folder's owner is followed. Anyone else's link there may have been planted to
// make the program write where that user may not.
bool MayFollow(const struct stat& link, const struct stat& folder) {
    return !OthersMayWrite(folder) || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

std::optional<std::string> ReadLinkText(int at, const char* name) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(at, name, text.data(), text.size());
        if (length < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// The text of the link at the name, if it may be followed.
std::optional<std::string> FollowableLink(int folder, const std::string& name,
                                          const struct stat& folderStatus) {
    struct stat link {};
#ifdef __linux__
    // The link itself, held open, so that the owner checked and the text read are of the same link.
    const Descriptor held(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!held || ::fstat(held.get(), &link) != 0 || !S_ISLNK(link.st_mode) || !MayFollow(link, folderStatus))
        return std::nullopt;
    return ReadLinkText(held.get(), "");
#else
    struct stat again {};
    if (::fstatat(folder, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode) ||
        !MayFollow(link, folderStatus))
        return std::nullopt;
    std::optional<std::string> text = ReadLinkText(folder, name.c_str());
    if (::fstatat(folder, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(link, again))
        return std::nullopt;
    return text;
#endif
}

// Where a read or a write through the path lands: an open folder and a name in it.
struct Location {
    Descriptor folder;
    struct stat folderStatus {};
    std::string name;
    std::string target; // the path of the folder and the name, for the clean-up
    bool exists = false;
    struct stat status {}; // of what lies at the name, not followed
};

// Nothing when a folder on the way does not exist. A link that may not be followed, a chain of more
// than 40 links or a folder that cannot be opened fails with the message.
std::optional<Location> Locate(const std::string& path, const std::string& failure) {
    fs::path current = NativePath(path);
    for (int hops = 0; hops <= 40; ++hops) {
        Location at;
        const fs::path folder = current.parent_path().empty() ? fs::path(".") : current.parent_path();
        at.name = current.filename().empty() ? "." : current.filename().string();
        at.target = FromNative(current);
        at.folder = Descriptor(::open(folder.c_str(), kFolderFlags));
        if (!at.folder) {
            if (errno == ENOENT || errno == ENOTDIR)
                return std::nullopt;
            Fail(failure);
        }
        if (::fstat(at.folder.get(), &at.folderStatus) != 0)
            Fail(failure);
        if (::fstatat(at.folder.get(), at.name.c_str(), &at.status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                Fail(failure);
            return at;
        }
        at.exists = true;
        if (!S_ISLNK(at.status.st_mode))
            return at;
        const std::optional<std::string> link = FollowableLink(at.folder.get(), at.name, at.folderStatus);
        if (!link)
            Fail(failure);
        const fs::path next(*link);
        current = next.is_absolute() ? next : folder / next;
    }
    Fail(failure);
}

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

bool Flush(int fd) {
#ifdef __linux__
    return ::fdatasync(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool StillNamed(int folder, const std::string& name, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(opened, named);
}

std::string TemporaryName(const std::string& name) {
    static const char letters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string temporary = TemporaryPrefix(name);
    for (int i = 0; i < 6; ++i)
        temporary += letters[pick(random)];
    return temporary;
}

// A writer holds a lock on its temporary file until the file has been renamed, so an unlocked one was
// left by a writer that was killed. Another writer's clean-up may remove a new temporary file before
// it is locked; then another is taken.
Descriptor CreateLockedTemporary(int folder, const std::string& name, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryName(name);
        Descriptor fd(::openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | kFileFlags, 0600));
        if (!fd) {
            if (errno == EEXIST)
                continue;
            return fd;
        }
        if (::flock(fd.get(), LOCK_EX) != 0 || StillNamed(folder, temporary, fd.get()))
            return fd;
    }
    errno = EEXIST;
    return Descriptor();
}

// The new file takes the old one's group and mode, and, when root writes, its owner, as far as that
// gives nobody a file they could not have had before: a file given to its old owner in a folder that
// others may write, and that is not theirs, could be swapped by them for a link between two rewrites.
// A group that cannot be kept gets no access rather than passing it to the user's own group.
mode_t TakeOver(int fd, const struct stat* old, const struct stat& folder) {
    if (old == nullptr)
        return 0666 & ~CurrentUmask();
    mode_t mode = old->st_mode & 0777;
    struct stat fresh {};
    if (::fstat(fd, &fresh) != 0)
        return mode & ~S_IRWXG;
    const bool handOver = ::geteuid() == 0 && old->st_uid != fresh.st_uid &&
                          (old->st_uid == folder.st_uid || !OthersMayWrite(folder));
    const uid_t owner = handOver ? old->st_uid : static_cast<uid_t>(-1);
    if ((handOver || old->st_gid != fresh.st_gid) && ::fchown(fd, owner, old->st_gid) != 0)
        mode &= ~S_IRWXG;
    return mode;
}

// The way to write a file in a folder where no new file may be created. The new content goes over the
// old before the file is cut to its length, so that it never holds less than the shorter version; a
// reader takes the first section and key of a name, so an old tail behind the new content is harmless.
// A kill leaves each line old or new only as long as the kernel copies the write in one piece, that is
// for a file of up to one page; a system crash may leave any mix, as nothing orders the disk's blocks.
void RewriteInPlace(Descriptor file, const struct stat& status, std::string_view bytes,
                    const std::string& failure) {
    // The same file under another name could lie anywhere, and be anyone's.
    if (status.st_nlink != 1)
        Fail(failure);
    bool written = WriteAllAt(file.get(), bytes, 0) && ::ftruncate(file.get(), off_t(bytes.size())) == 0 &&
                   Flush(file.get());
    written = file.Close() && written;
    if (!written)
        Fail("Stream write error");
}

} // namespace

void RemoveAbandonedTemporaries(const std::string& target) {
    const int listed = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* const listing = ::fdopendir(listed);
    if (listing == nullptr) {
        ::close(listed);
        return;
    }
    const int folder = ::dirfd(listing);
    const uid_t user = ::geteuid();
    const auto isOwnFile = [user](const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == user; };
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryOf(fs::path(entry->d_name), target))
            continue;
        struct stat named {};
        if (::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !isOwnFile(named))
            continue;
        const Descriptor fd(::openat(folder, entry->d_name, O_RDONLY | kFileFlags));
        struct stat opened {};
        if (!fd || ::fstat(fd.get(), &opened) != 0 || !isOwnFile(opened) || !SameFile(opened, named))
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && StillNamed(folder, entry->d_name, fd.get()))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(listing);
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::string failure = Quoted("Unable to create file", path);
    std::optional<Location> at = Locate(path, failure);
    if (!at)
        Fail(failure);
    const int folder = at->folder.get();

    // Opening the old file for writing is the test of the user's own "read-only", which renaming in a
    // writable folder would ignore; it is also the file rewritten in place if it comes to that.
    Descriptor old;
    struct stat oldStatus {};
    if (at->exists) {
        if (!S_ISREG(at->status.st_mode))
            Fail(failure);
        old = Descriptor(::openat(folder, at->name.c_str(), O_WRONLY | kFileFlags));
        if (!old || ::fstat(old.get(), &oldStatus) != 0 || !S_ISREG(oldStatus.st_mode))
            Fail(failure);
    }

    RemoveAbandonedTemporariesOnce(at->target);
    std::string temporary;
    const Descriptor fd = CreateLockedTemporary(folder, at->name, temporary);
    if (!fd) {
        if ((errno == EACCES || errno == EPERM) && old)
            return RewriteInPlace(std::move(old), oldStatus, bytes, failure);
        Fail(failure);
    }
    const mode_t mode = TakeOver(fd.get(), old ? &oldStatus : nullptr, at->folderStatus);
    if (!WriteAllAt(fd.get(), bytes, 0) || ::fchmod(fd.get(), mode) != 0 || !Flush(fd.get())) {
        ::unlinkat(folder, temporary.c_str(), 0);
        Fail("Stream write error");
    }
    // Renaming replaces the folder's entry, whatever another user may have put there meanwhile.
    if (::renameat(folder, temporary.c_str(), folder, at->name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        // A folder with the sticky bit lets only the owner replace a file that others may write.
        if ((error == EACCES || error == EPERM) && old)
            return RewriteInPlace(std::move(old), oldStatus, bytes, failure);
        Fail(failure);
    }
    // The temporary file stays open until here: an unlocked one counts as abandoned.
}

std::optional<std::string> ReadFile(const std::string& path) {
    const std::string failure = Quoted("Unable to open file", path);
    const std::optional<Location> at = Locate(path, failure);
    if (!at || !at->exists || S_ISDIR(at->status.st_mode))
        return std::nullopt;
    if (!S_ISREG(at->status.st_mode))
        Fail(failure);
    const Descriptor fd(::openat(at->folder.get(), at->name.c_str(), O_RDONLY | kFileFlags));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kLargestFile)
        Fail(failure);
    std::string bytes;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || off_t(bytes.size()) + n > kLargestFile)
            Fail(failure);
        if (n == 0)
            return bytes;
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

} // namespace detail

std::string ExecutablePath() {
#if defined(__APPLE__)
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return {};
    buffer.resize(buffer.find('\0'));
    return buffer;
#else
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
#endif
}

} // namespace quorvel
