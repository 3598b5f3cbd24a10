#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

// A settings file that cannot be read or written. what() is the text shown to the user.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest settings file that is read, and so also the largest that is written: a file that the
// program would refuse to read again is never written. Far beyond any real settings file; reading
// more would only fill the memory.
inline constexpr std::uint64_t kLargestSettingsFile = std::uint64_t(64) << 20;

// The settings file of an executable: its path with the extension, if the file name has one, replaced
// by ".ini". "\\", "/" and ":" end a folder; a name that begins with "." has no extension.
std::string SettingsPathFor(std::string_view executablePath);

// The running executable (Executable.h).
struct Executable;

namespace detail {
class SystemFile;
}

// The settings file at one path, with its folder opened once, when the object is made: every read and
// rewrite through the object works in that folder, whatever is later renamed, deleted or swapped for
// a link along the path. On Windows the open folder cannot be renamed or deleted meanwhile; where the
// system still lets a folder above it be renamed (Wine), a read or write whose path no longer leads to
// it fails instead. A folder that is missing is never created: reading finds no file and writing
// fails. Copies share the open folder.
//
// Links: through a symbolic link, in the folders of the path or at the file's own name, only a link
// that no other user could have planted is followed: in a folder that others may write, only a link
// of the user or of the folder's owner (the kernel's protected_symlinks rule, whatever the machine's
// setting). Otherwise the read fails with `Unable to open file "<path>"` and the write with
// `Unable to create file "<path>"`. Through the file's own link the link's final target is replaced.
class SettingsFile {
public:
    // No file: reading finds nothing, writing fails with `Unable to create file ""`.
    SettingsFile();
    ~SettingsFile();
    SettingsFile(const SettingsFile&);
    SettingsFile& operator=(const SettingsFile&);

    // The file at the path; its folder is opened now.
    static SettingsFile At(const std::string& path);
    // The file beside the running executable (SettingsPathFor(ExecutablePath())), worked out now. When
    // the system cannot tell the executable's path, every read and write fails, naming what the
    // system was asked ("/proc/self/exe") or, on Windows, the path as far as it told it: nothing is
    // read or written anywhere else.
    static SettingsFile BesideExecutable();
    // The same beside an executable as the system told of it.
    static SettingsFile BesideExecutable(const Executable& executable);

    // The settings file's path; "" when it is not known.
    const std::string& Path() const { return path_; }

    // The whole content of the file; nothing when no file or a folder is there. Throws SettingsError
    // `Unable to open file "<path>"` when a file is there but cannot be read, when it is not a regular
    // file (a FIFO, a device, a socket: refused at once, never waited on), when it is larger than
    // kLargestSettingsFile, or when a link on the way may not be followed.
    std::optional<std::string> Read() const;

    // Replaces the file's content. The new content goes to a temporary file beside the file, which is
    // flushed to the disk and renamed over it, the rename written through (the folder flushed on
    // POSIX), so that the file holds the old or the new content at every moment, and the new one once
    // this returns, a power cut included; temporary files of the program's own that an interrupted
    // write left behind are removed, a few dozen at each write. Only a regular file is replaced, and
    // the new one keeps the old one's permissions (where the file system keeps modes at all) and, on
    // POSIX, its access list and user attributes. A file that nobody may write is never written, by
    // any user. The file is rewritten in place instead (a longer one first lengthened with zeros, then
    // the new content over the old, then a shorter one cut to length, each step flushed) when it may
    // be written but not replaced: no file may be created beside it, the folder's sticky bit or a
    // mount forbids the rename, its attributes cannot be carried over, or it is the user's own file
    // with other names (hard links), which stay its names. Throws SettingsError: `Unable to create
    // file "<path>"` (nothing changed; also for content larger than kLargestSettingsFile) or `Stream
    // write error` (not all bytes written, no room for them, or the disk did not take them; the old
    // content is kept unless the file was being rewritten in place, which takes the room it needs
    // first).
    void Write(std::string_view bytes) const;

private:
    std::string path_;
    // What the path is shown as in messages: the path, or what the system was asked for it.
    std::string shown_;
    // The executable's path could not be told: every use fails.
    bool unknown_ = false;
    std::shared_ptr<detail::SystemFile> file_;
};

// The settings file of one run of the program: SettingsFile::BesideExecutable(), worked out at its
// first use, which is the main window's creation at start-up, and kept for the rest of the run, so
// that an executable replaced or moved while the program runs changes nothing; or the file at a path
// of the caller's (tests), opened at its first use.
class RunSettingsFile {
public:
    RunSettingsFile() = default;
    explicit RunSettingsFile(std::string path)
        : path_(std::move(path)) {}

    const SettingsFile& File();
    const std::string& Path() { return File().Path(); }

private:
    std::optional<std::string> path_;
    std::optional<SettingsFile> file_;
};

} // namespace quorvel
