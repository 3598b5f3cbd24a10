#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvel {

// A settings file that cannot be read or written. what() is the text shown to the user.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings file of an executable: its path with the extension, if the file name has one, replaced
// by ".ini". "\\", "/" and ":" end a folder; a name that begins with "." has no extension.
std::string SettingsPathFor(std::string_view executablePath);

// The full path of the running executable as the operating system reports it, or "" if it cannot.
std::string ExecutablePath();

// The settings file of this program: SettingsPathFor(ExecutablePath()), unless a test has set a path.
std::string SettingsFilePath();
void SetSettingsFilePathForTesting(std::optional<std::string> path);

// The whole content of the file at the path; nothing when no file or a folder is there. Throws
// SettingsError `Unable to open file "<path>"` when a file is there but cannot be read, when it is
// not a regular file (a FIFO, a device, a socket: refused at once, never waited on), when it is larger
// than 64 MiB, or when a symbolic link on the way may not be followed (see WriteSettingsFile).
std::optional<std::string> ReadSettingsFile(const std::string& path);

// Replaces the content of the file at the path, creating the file and its missing folders. Through a
// symbolic link the link's final target is replaced, but only through links that no other user could
// have planted: on POSIX, in a folder that others may write, only a link of the user or of the folder's
// owner is followed (the kernel's protected_symlinks rule, whatever the machine's setting). Only a
// regular file is replaced. The new content goes to a temporary file beside the target
// ("<name>.tmp-XXXXXX"), which is flushed to the disk and renamed over the target, so that the file
// holds the old or the new content at every moment; the user's own temporary files that an
// interrupted write left behind are removed. Only when no file can be created in the folder, or the
// folder's sticky bit forbids the rename, but the file itself may be written, is it rewritten in
// place: the new content over the old, then cut to length. Throws SettingsError: `Could not create
// directory "<folder>"`, `Unable to create file "<path>"` (nothing changed) or `Stream write error`
// (not all bytes written; the old content is kept unless the file was rewritten in place).
void WriteSettingsFile(const std::string& path, std::string_view bytes);

} // namespace quorvel
