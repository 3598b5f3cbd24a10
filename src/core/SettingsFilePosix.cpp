// The settings file on POSIX systems.
//
// The folder beside the executable may be one that other users can write too, such as a folder with
// mode 1777, and so may the folders above it. So the file's folder is opened once, one folder at a
// time from the root, and kept; the file is reached through that open folder, hop by hop where
// symbolic links lead, and only through links that no other user could have planted; nothing is ever
// opened that might block or that is not a regular file; and the folder's entries are only replaced
// by rename, never written through their names.
#include "SettingsFile.h"
#include "SettingsFileSystem.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace fs = std::filesystem;

namespace quorvel {
namespace detail {
namespace {

constexpr off_t kLargestFile = off_t(kLargestSettingsFile);

// As the kernel's limit on links followed in one path.
constexpr int kMostLinks = 40;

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

// Nothing opened, and why.
Opened<Descriptor> Refused(int error) {
    return {Descriptor(), error};
}

// The folder names of a path, in order, without the empty ones and ".".
std::vector<std::string> FolderNames(std::string_view path) {
    std::vector<std::string> names;
    while (!path.empty()) {
        const std::size_t end = std::min(path.find('/'), path.size());
        if (const std::string_view name = path.substr(0, end); !name.empty() && name != ".")
            names.emplace_back(name);
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return names;
}

// Opens the folder at the path, relative to the folder `from` unless the path is absolute, one folder
// at a time, so that every link on the way is seen and followed only where MayFollow allows it.
// `links` counts the links followed, against kMostLinks. ENOENT or ENOTDIR tell that a folder on the
// way is missing.
Opened<Descriptor> OpenFolder(int from, std::string_view path, int& links) {
    Descriptor current(::openat(from, !path.empty() && path.front() == '/' ? "/" : ".", kFolderFlags));
    if (!current)
        return Refused(errno);
    // The names still to go, the next one last.
    std::vector<std::string> rest = FolderNames(path);
    std::reverse(rest.begin(), rest.end());
    while (!rest.empty()) {
        const std::string name = std::move(rest.back());
        rest.pop_back();
        struct stat folder {};
        struct stat entry {};
        if (::fstat(current.get(), &folder) != 0 ||
            ::fstatat(current.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return Refused(errno);
        if (S_ISLNK(entry.st_mode)) {
            const std::optional<std::string> link = FollowableLink(current.get(), name, folder);
            if (!link)
                return Refused(EACCES);
            if (++links > kMostLinks)
                return Refused(ELOOP);
            if (!link->empty() && link->front() == '/') {
                current = Descriptor(::open("/", kFolderFlags));
                if (!current)
                    return Refused(errno);
            }
            std::vector<std::string> names = FolderNames(*link);
            rest.insert(rest.end(), names.rbegin(), names.rend());
            continue;
        }
        if (!S_ISDIR(entry.st_mode))
            return Refused(ENOTDIR);
        // Swapped for a link meanwhile, it is not opened.
        current = Descriptor(::openat(current.get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
        if (!current)
            return Refused(errno);
    }
    return {std::move(current), 0};
}

bool IsMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// Where a read or a write lands: an open folder and a name in it.
struct Location {
    Descriptor folder;
    struct stat folderStatus {};
    std::string name;
    bool exists = false;
    struct stat status {}; // of what lies at the name, not followed
};

// Follows the links at the name in the folder to what they lead to. Nothing when a folder a link
// leads through is missing. A link that may not be followed, more than kMostLinks links or a folder
// that cannot be opened fails with the message.
std::optional<Location> Locate(int folder, const std::string& name, const std::string& failure) {
    Location at;
    at.folder = Descriptor(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    at.name = name;
    for (int links = 0;;) {
        if (!at.folder || ::fstat(at.folder.get(), &at.folderStatus) != 0)
            Fail(failure);
        if (::fstatat(at.folder.get(), at.name.c_str(), &at.status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                Fail(failure);
            at.exists = false;
            return at;
        }
        at.exists = true;
        if (!S_ISLNK(at.status.st_mode))
            return at;
        const std::optional<std::string> link = FollowableLink(at.folder.get(), at.name, at.folderStatus);
        if (!link || ++links > kMostLinks)
            Fail(failure);
        const std::size_t slash = link->rfind('/');
        const std::string_view folderPart =
            slash == std::string::npos ? std::string_view() : std::string_view(*link).substr(0, slash + 1);
        Opened<Descriptor> next = OpenFolder(at.folder.get(), folderPart, links);
        if (!next) {
            if (IsMissing(next.error))
                return std::nullopt;
            Fail(failure);
        }
        at.folder = std::move(next.owner);
        // A link that ends in "/" names a folder.
        std::string name = slash == std::string::npos ? *link : link->substr(slash + 1);
        at.name = name.empty() ? std::string(".") : std::move(name);
    }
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

// Makes the disk hold room for the first `length` bytes of the file without changing what it reads.
// False only when the room cannot be had; where room cannot be reserved (a file system without it, an
// error that says nothing about the room), the file is written as it comes.
bool Reserve(int fd, off_t length) {
#ifdef __linux__
    if (length == 0)
        return true;
    for (;;) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) == 0)
            return true;
        if (errno != EINTR)
            return errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
    }
#else
    (void)fd;
    (void)length;
    return true;
#endif
}

bool Flush(int fd) {
#ifdef __linux__
    return ::fdatasync(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

// Whether a failed flush says that the disk did not take what was written, rather than that the file
// system cannot flush a folder at all.
bool IsLost(int error) {
    return error == EIO || error == ENOSPC || error == EDQUOT;
}

// Makes the folder's entries as lasting as the files in it: the rename that put the new file in place
// survives a power cut once this returns. The held folder is opened only to work in, which cannot be
// flushed, so it is opened again for reading; where the user may not list it, the whole file system
// that holds the file `inside` is flushed instead. False when the disk did not take it.
bool FlushFolder(int folder, int inside) {
    const Descriptor listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
#ifdef __linux__
    const int flushed = listing ? ::fsync(listing.get()) : ::syncfs(inside);
#else
    (void)inside;
    if (!listing)
        return true;
    const int flushed = ::fsync(listing.get());
#endif
    return flushed == 0 || !IsLost(errno);
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool StillNamed(int folder, const char* name, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(opened, named);
}

// A temporary file is created for the user alone, and gets its final mode once it is written.
constexpr mode_t kTemporaryMode = 0600;

// A writer holds a lock on its temporary file until the file has been renamed, so an unlocked one was
// left by a writer that was killed. Another writer's clean-up may remove a new temporary file before
// it is locked; then another is taken.
Opened<Descriptor> CreateLockedTemporary(int folder, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = NewTemporaryName();
        Descriptor fd(
            ::openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | kFileFlags, kTemporaryMode));
        if (!fd) {
            if (errno == EEXIST)
                continue;
            return Refused(errno);
        }
        if (::flock(fd.get(), LOCK_EX) != 0 || StillNamed(folder, temporary.c_str(), fd.get()))
            return {std::move(fd), 0};
    }
    return Refused(EEXIST);
}

// The new file's mode, and whether it keeps the old one's group.
struct TakenOver {
    mode_t mode;
    bool groupKept;
};

// The new file takes the old one's group and mode, and, when root writes, its owner, as far as that
// gives nobody a file they could not have had before: a file given to its old owner in a folder that
// others may write, and that is not theirs, could be swapped by them for a link between two rewrites.
// A group that cannot be kept gets no access rather than passing it to the user's own group.
TakenOver TakeOver(int fd, const struct stat* old, const struct stat& folder) {
    if (old == nullptr)
        return {mode_t(0666 & ~CurrentUmask()), true};
    const mode_t mode = old->st_mode & 0777;
    struct stat fresh {};
    if (::fstat(fd, &fresh) != 0)
        return {mode_t(mode & ~S_IRWXG), false};
    const bool handOver = ::geteuid() == 0 && old->st_uid != fresh.st_uid &&
                          (old->st_uid == folder.st_uid || !OthersMayWrite(folder));
    const uid_t owner = handOver ? old->st_uid : static_cast<uid_t>(-1);
    if ((handOver || old->st_gid != fresh.st_gid) && ::fchown(fd, owner, old->st_gid) != 0)
        return {mode_t(mode & ~S_IRWXG), false};
    return {mode, true};
}

// Gives the new file its mode. A file system that cannot take or keep a mode (a FAT or exFAT stick,
// which shows every file with the mode of its mount options) fails the change with ENOSYS or ENOTSUP,
// or with EPERM where it shows the new file with another mode than the one it was created with; there
// the file is kept as it is when that gives nobody more than the old file did: a new settings file, or
// one that already shows the mode the old one showed.
bool SetMode(int fd, mode_t mode, bool replacesAFile) {
    if (::fchmod(fd, mode) == 0)
        return true;
    const int error = errno;
    struct stat shown {};
    if (::fstat(fd, &shown) != 0)
        return false;
    const bool ignored = error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
                         (error == EPERM && (shown.st_mode & 07777) != (kTemporaryMode & ~CurrentUmask()));
    return ignored && (!replacesAFile || (shown.st_mode & 07777) == mode);
}

// The extended attributes that belong to the file's content and rights: its access list and the
// user's own attributes. Others (a security label, trusted attributes) are the system's to give.
struct Attributes {
    std::vector<std::pair<std::string, std::string>> carried;
    bool hasAccessList = false;
};

#ifdef __linux__
constexpr std::string_view kAccessList = "system.posix_acl_access";

bool IsCarried(std::string_view name) {
    return name == kAccessList || name.starts_with("user.");
}

// Nothing when they cannot all be read.
std::optional<Attributes> AttributesOf(int fd) {
    Attributes attributes;
    std::string names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional(attributes) : std::nullopt;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t listed = ::flistxattr(fd, names.data(), names.size());
        if (listed >= 0) {
            names.resize(static_cast<std::size_t>(listed));
            break;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (!IsCarried(name))
            continue;
        std::string value;
        for (;;) {
            const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
            if (size < 0)
                return std::nullopt;
            value.resize(static_cast<std::size_t>(size));
            const ssize_t read = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
            if (read >= 0) {
                value.resize(static_cast<std::size_t>(read));
                break;
            }
            if (errno != ERANGE)
                return std::nullopt;
        }
        attributes.hasAccessList = attributes.hasAccessList || name == kAccessList;
        attributes.carried.emplace_back(name, std::move(value));
    }
    return attributes;
}

// Gives the new file exactly the old one's carried attributes: an access list that the folder's
// default list gave the new file goes when the old file had none.
bool Carry(int fd, const Attributes& attributes) {
    for (const auto& [name, value] : attributes.carried)
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    return attributes.hasAccessList || ::fremovexattr(fd, kAccessList.data()) == 0 || errno == ENODATA ||
           errno == ENOTSUP;
}
#else
std::optional<Attributes> AttributesOf(int) {
    return Attributes();
}

bool Carry(int, const Attributes&) {
    return true;
}
#endif

// The way to write a file that may be written but not replaced. The new content goes over the old
// before the file is cut to its length, so that it never holds less than the shorter version; a
// reader takes the first section and key of a name, so an old tail behind the new content is harmless.
// Each step is on the disk before the next begins, so that a power cut leaves what a kill would: a
// file that grows first takes its new length, as zeros (which a reader takes for nothing) after the
// old content; then the new content goes over it; a file that shrinks is cut only after that. A kill
// or a power cut so leaves each line old or new as long as the new content reaches the file and the
// disk in one piece, that is for a file of up to one page (4 KiB) on a disk that writes a block whole;
// a larger file may keep one line cut where a page ends. Writing the zeros also takes the room for the
// new content first, where the file system cannot reserve it (Reserve), so that a full disk stops the
// rewrite before a byte of the old content changes.
void RewriteInPlace(Descriptor file, std::string_view bytes) {
    struct stat status {};
    const off_t length = off_t(bytes.size());
    if (::fstat(file.get(), &status) != 0 || !Reserve(file.get(), length))
        Fail("Stream write error");
    if (length > status.st_size &&
        (!WriteAllAt(file.get(), std::string(std::size_t(length - status.st_size), '\0'), status.st_size) ||
         !Flush(file.get()))) {
        // The room is given back.
        if (::ftruncate(file.get(), status.st_size) == 0)
            Flush(file.get());
        Fail("Stream write error");
    }
    bool written = WriteAllAt(file.get(), bytes, 0) && Flush(file.get());
    if (written && length < status.st_size)
        written = ::ftruncate(file.get(), length) == 0 && Flush(file.get());
    written = file.Close() && written;
    if (!written)
        Fail("Stream write error");
}

// Removes the temporary file at the name when it is the user's own regular file that no writer holds.
// Whether it was the user's own file, and so worth more than a look at the name.
bool RemoveIfAbandoned(int folder, const char* name) {
    const uid_t user = ::geteuid();
    const auto isOwnFile = [user](const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == user; };
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !isOwnFile(named))
        return false;
    const Descriptor fd(::openat(folder, name, O_RDONLY | kFileFlags));
    struct stat opened {};
    if (!fd || ::fstat(fd.get(), &opened) != 0 || !isOwnFile(opened) || !SameFile(opened, named))
        return true;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && StillNamed(folder, name, fd.get()))
        ::unlinkat(folder, name, 0);
    return true;
}

// A pass over the folder's names reads no more entries than this at one write, which takes a few
// dozen milliseconds; a larger folder is gone through over the next writes.
constexpr unsigned long kCleanUpListedPerPass = 1ul << 18;
// The temporary names that one pass keeps to be tried, a random choice among those it saw.
constexpr std::size_t kCleanUpKeptPerPass = 1024;

// Removes the temporary files that writers killed before their rename left behind. At a run's first
// write, one pass over the folder's names collects those of the temporary pattern; each write then
// tries kCleanUpEntriesPerWrite of them that are the user's own files, after a look at each name.
// What one pass keeps is a random choice among all it saw, so that in a folder of many temporary
// files that may not be removed (another user's, another copy's being written) the removable ones
// are reached within a few runs. Once what a pass kept has been tried, the next write's pass goes on:
// through the rest of a folder larger than one pass, or once more through the whole folder where the
// last pass saw more temporary names than it kept.
class CleanUp {
public:
    CleanUp() = default;
    CleanUp(const CleanUp&) = delete;
    CleanUp& operator=(const CleanUp&) = delete;
    ~CleanUp() { Close(); }

    void Step(int folder, const struct stat& folderStatus) {
        if (started_ && !SameFile(folderStatus, folder_)) {
            // A link now leads elsewhere: that folder's turn.
            Close();
            kept_.clear();
            started_ = false;
        }
        if (!started_) {
            started_ = true;
            folder_ = folderStatus;
            const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            listing_ = fd < 0 ? nullptr : ::fdopendir(fd);
            if (fd >= 0 && listing_ == nullptr)
                ::close(fd);
        }
        if (kept_.empty() && listing_ != nullptr)
            Pass();
        // Names that are not the user's own files cost a look each and are not counted.
        for (int tried = 0; !kept_.empty() && tried < kCleanUpEntriesPerWrite;) {
            tried += RemoveIfAbandoned(folder, kept_.back().c_str());
            kept_.pop_back();
        }
    }

private:
    // Reads up to kCleanUpListedPerPass names and keeps up to kCleanUpKeptPerPass of the temporary
    // ones, each as likely as any other (reservoir sampling), in random order.
    void Pass() {
        std::minstd_rand random(std::random_device{}());
        std::size_t seen = 0;
        const dirent* entry = nullptr;
        for (unsigned long listed = 0; listed < kCleanUpListedPerPass && (entry = ::readdir(listing_));
             ++listed) {
            if ((entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) || !IsTemporaryName(entry->d_name))
                continue;
            if (kept_.size() < kCleanUpKeptPerPass)
                kept_.emplace_back(entry->d_name);
            else if (const std::size_t at = random() % (seen + 1); at < kCleanUpKeptPerPass)
                kept_[at] = entry->d_name;
            ++seen;
        }
        std::shuffle(kept_.begin(), kept_.end(), random);
        // At the end: once more from the start where this pass saw more than it kept.
        if (entry != nullptr)
            return;
        if (seen > kept_.size())
            ::rewinddir(listing_);
        else
            Close();
    }

    void Close() {
        if (listing_ != nullptr)
            ::closedir(std::exchange(listing_, nullptr));
    }

    bool started_ = false;
    struct stat folder_ {};
    // The folder's listing, until the pass has read all of it.
    DIR* listing_ = nullptr;
    // The temporary names still to be tried, the next one last.
    std::vector<std::string> kept_;
};

// The file that a write replaces, opened for writing: opening it so is the test of the user's own
// "read-only", which renaming in a writable folder would ignore; it is also the file rewritten in place
// if it comes to that. No descriptor when there is no file yet.
struct OldFile {
    Descriptor fd;
    struct stat status {};
    // Nothing when they cannot all be read.
    std::optional<Attributes> attributes = Attributes();
    // Whether its other names, if it has any, may be the user's: a file with other names may be written
    // in place only when it is the user's own and the names are theirs. In a folder that others may
    // write, another user may have linked any of the user's files there; someone else's file under
    // another name could lie anywhere.
    bool ownLinks = false;

    bool MayRewriteInPlace() const { return fd && (status.st_nlink == 1 || ownLinks); }
    // The user's own file with other names, which stay its names, and a file whose attributes could not
    // be read, which a new file could not take over, are always rewritten in place.
    bool KeptInPlace() const { return (fd && status.st_nlink > 1 && ownLinks) || !attributes; }
};

OldFile OpenOldFile(const Location& at, const std::string& failure) {
    OldFile old;
    if (!at.exists)
        return old;
    if (!S_ISREG(at.status.st_mode))
        Fail(failure);
    old.fd = Descriptor(::openat(at.folder.get(), at.name.c_str(), O_WRONLY | kFileFlags));
    // A file that nobody may write is read-only for root too, who could open it all the same.
    if (!old.fd || ::fstat(old.fd.get(), &old.status) != 0 || !S_ISREG(old.status.st_mode) ||
        (old.status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        Fail(failure);
    old.attributes = AttributesOf(old.fd.get());
    old.ownLinks = old.status.st_uid == ::geteuid() && !OthersMayWrite(at.folderStatus);
    return old;
}

void RewriteInPlaceOrFail(OldFile old, std::string_view bytes, const std::string& failure) {
    if (!old.MayRewriteInPlace())
        Fail(failure);
    RewriteInPlace(std::move(old.fd), bytes);
}

// The old file's owner, group, mode and attributes, given to the new file as far as TakeOver allows:
// the mode it gets once written, or nothing when the old file's rights could not all be carried over.
std::optional<mode_t> TakeOverRights(int fd, const OldFile& old, const struct stat& folder) {
    const TakenOver taken = TakeOver(fd, old.fd ? &old.status : nullptr, folder);
    // The access list holds the group's rights; without the group it would not say the same.
    if (old.fd && ((old.attributes->hasAccessList && !taken.groupKept) || !Carry(fd, *old.attributes)))
        return std::nullopt;
    return taken.mode;
}

// Whether the file was replaced, or may not be replaced here and so is to be rewritten in place.
enum class Replaced { Yes, NotHere };

// The new content goes to a locked temporary file beside the old one, which takes over the old one's
// rights, goes to the disk and is renamed over it, the rename flushed. NotHere, with the temporary file
// removed, where no new file may be made, the rights cannot be carried over or the rename is refused.
Replaced ReplaceThroughTemporary(const Location& at, const OldFile& old, std::string_view bytes,
                                 const std::string& failure) {
    const int folder = at.folder.get();
    std::string temporary;
    const auto [fd, createError] = CreateLockedTemporary(folder, temporary);
    if (!fd) {
        // No new file may be made here, or none with a name this long.
        if (createError == EACCES || createError == EPERM || createError == ENAMETOOLONG)
            return Replaced::NotHere;
        Fail(failure);
    }
    const auto discard = [&] { ::unlinkat(folder, temporary.c_str(), 0); };
    const std::optional<mode_t> mode = TakeOverRights(fd.get(), old, at.folderStatus);
    if (!mode) {
        discard();
        return Replaced::NotHere;
    }
    if (!WriteAllAt(fd.get(), bytes, 0) || !SetMode(fd.get(), *mode, static_cast<bool>(old.fd)) ||
        !Flush(fd.get())) {
        discard();
        Fail("Stream write error");
    }
    // Renaming replaces the folder's entry, whatever another user may have put there meanwhile.
    if (::renameat(folder, temporary.c_str(), folder, at.name.c_str()) != 0) {
        const int error = errno;
        discard();
        // The folder's sticky bit lets only the owner replace a file that others may write; a file
        // mounted on its own (a bind mount) cannot be replaced at all.
        if (error == EACCES || error == EPERM || error == EBUSY || error == EXDEV)
            return Replaced::NotHere;
        Fail(failure);
    }
    // Until the folder is flushed, a power cut may bring back the old file.
    if (!FlushFolder(folder, fd.get()))
        Fail("Stream write error");
    // The temporary file stays open until here: an unlocked one counts as abandoned.
    return Replaced::Yes;
}

class PosixFile final : public SystemFile {
public:
    explicit PosixFile(const std::string& path)
        : path_(path) {
        const fs::path native = NativePath(path);
        name_ = native.filename().empty() ? "." : native.filename().string();
        int links = 0;
        folder_ = OpenFolder(AT_FDCWD, native.parent_path().string(), links);
    }

    std::optional<std::string> Read() const override {
        const std::string failure = Quoted("Unable to open file", path_);
        if (!folder_) {
            if (IsMissing(folder_.error))
                return std::nullopt;
            Fail(failure);
        }
        const std::optional<Location> at = Locate(folder_.get(), name_, failure);
        if (!at || !at->exists || S_ISDIR(at->status.st_mode))
            return std::nullopt;
        if (!S_ISREG(at->status.st_mode))
            Fail(failure);
        const Descriptor fd(::openat(at->folder.get(), at->name.c_str(), O_RDONLY | kFileFlags));
        struct stat status {};
        if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_size > kLargestFile)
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

    // Replaces the file by a new one beside it where the folder and the file allow it, and rewrites
    // it in place where they do not (SettingsFile::Write).
    void Replace(std::string_view bytes) override {
        const std::string failure = Quoted("Unable to create file", path_);
        const Location at = LocateForWriting(failure);
        OldFile old = OpenOldFile(at, failure);
        if (old.KeptInPlace())
            return RewriteInPlaceOrFail(std::move(old), bytes, failure);
        cleanUp_.Step(at.folder.get(), at.folderStatus);
        if (ReplaceThroughTemporary(at, old, bytes, failure) == Replaced::NotHere)
            RewriteInPlaceOrFail(std::move(old), bytes, failure);
    }

private:
    std::string path_;
    std::string name_;
    // The file's folder, or why it could not be opened.
    Opened<Descriptor> folder_;
    CleanUp cleanUp_;

    // Where the file is written. A folder that is gone is not made again.
    Location LocateForWriting(const std::string& failure) const {
        if (!folder_)
            Fail(failure);
        std::optional<Location> at = Locate(folder_.get(), name_, failure);
        if (!at)
            Fail(failure);
        return std::move(*at);
    }
};

} // namespace

std::unique_ptr<SystemFile> OpenSystemFile(const std::string& path) {
    return std::make_unique<PosixFile>(path);
}

} // namespace detail
} // namespace quorvel
