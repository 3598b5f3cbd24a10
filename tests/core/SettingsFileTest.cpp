/*
 * Checks how the settings file's path is derived from the executable's and how the file behaves on
 * disk when it is opened and saved. Most disk tests open a SettingsDocument through OpenDocument,
 * write through it, then compare the raw bytes of the file and use StrayFiles to see that no
 * temporary file stayed behind. The parts outside Windows also look at modes, symbolic links and
 * refusals, and use child processes to write as another user, to be killed while writing or to
 * write side by side. The full-disk tests mount a small file system inside the test's folder,
 * which must be unmounted before that folder is removed.
 */
#include "SettingsFile.h"
#include "Executable.h"
#include "SettingsDocument.h"

#include "QuotedText.h"
#include "RowName.h"
#include "TempFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#ifndef _WIN32
#include "OtherUsers.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvel {
namespace {

namespace fs = std::filesystem;

using test_files::CountedDocument;
using test_files::ErrorOf;
using test_files::FileBytes;
using test_files::OpenDocument;
using test_files::PutFile;
using test_files::TempFolder;

// Files in the folder other than the settings file: temporary files left behind.
int StrayFiles(const fs::path& folder, const std::string& settingsName) {
    int count = 0;
    // Subfolders and files the test itself put there count too, so a test with a filler beside the
    // settings file expects 1, not 0.
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename() != settingsName;
    return count;
}

#ifndef _WIN32
// Passed to chown as both user and group. It must be the user that AsUnprivilegedUser runs as, or
// the cases with a file or folder "owned by the user" would test a stranger's.
constexpr uid_t kNobody = 65534;

mode_t ModeOf(const std::string& path) {
    // Zeroed, so that a failed stat yields mode 0, which matches none of the modes expected below.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Drops the file type and keeps the permission, set-id and sticky bits: a regular file's
    // 0100640 becomes 0640.
    return st.st_mode & 07777;
}
#endif

// A settings file in a folder of the test's own.
class SettingsFileTest : public ::testing::Test {
protected:
    TempFolder folder_;
    // Built from folder_, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    const std::string path_ = folder_ / "quorvel.ini";
};

// --- Where the file lies ---

struct PathCase {
    const char* name;
    const char* executable;
    const char* settings;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PathCase. Without it a failure would print the row as raw bytes.
void PrintTo(const PathCase& c, std::ostream* out) {
    *out << test_text::Quoted(c.executable);
}

// Windows and POSIX rows run on every system, so backslash, slash and colon must all end the
// folder part everywhere. Only a point after the last separator, and not at the start of the name,
// begins an extension: "timer.old.exe" loses ".exe" alone, ".exe" is a whole name and becomes
// ".exe.ini", and in "D:x.y:timer" the point lies before the last colon, so ".ini" is appended.
const PathCase kPathCases[] = {
    {"WindowsExecutable", "D:\\apps\\timer.exe", "D:\\apps\\timer.ini"},
    {"WindowsWithoutExtension", "D:\\apps\\timer", "D:\\apps\\timer.ini"},
    {"WindowsPointInTheFolder", "D:\\my.apps\\timer", "D:\\my.apps\\timer.ini"},
    {"WindowsTwoExtensions", "D:\\apps\\timer.old.exe", "D:\\apps\\timer.old.ini"},
    {"WindowsOnlyAnExtension", "D:\\apps\\.exe", "D:\\apps\\.exe.ini"},
    {"DriveWithoutFolder", "D:timer.exe", "D:timer.ini"},
    {"ColonAfterAPoint", "D:x.y:timer", "D:x.y:timer.ini"},
    {"PosixExecutable", "/opt/q/quorvel", "/opt/q/quorvel.ini"},
    {"PosixPointInTheFolder", "/a.b/c", "/a.b/c.ini"},
    {"PosixHiddenFile", "/x/.hidden", "/x/.hidden.ini"},
    {"HiddenFileWithoutFolder", ".hidden", ".hidden.ini"},
    {"NoFolder", "quorvel.bin", "quorvel.ini"},
};

class SettingsFileTestPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsFileTestPath, ReplacesTheExtensionOfTheFileName) {
    EXPECT_EQ(SettingsPathFor(GetParam().executable), GetParam().settings);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileTestPath, ::testing::ValuesIn(kPathCases),
                         quorvel::test_rows::RowName());

TEST_F(SettingsFileTest, LiesBesideTheRunningExecutableUnlessATestSetsIt) {
    const std::string executable = ExecutablePath();
    ASSERT_TRUE(fs::path(executable).is_absolute()) << executable;
#ifndef _WIN32
    // Compares the files themselves rather than the spelling of their paths, so another route to
    // the same executable passes.
    EXPECT_TRUE(fs::equivalent(executable, "/proc/self/exe"));
#endif
    EXPECT_EQ(RunSettingsFile().Path(), SettingsPathFor(executable));

    EXPECT_EQ(RunSettingsFile("/tmp/elsewhere.ini").Path(), "/tmp/elsewhere.ini");
    // The path given in the call before must not stick: without an argument the file lies beside
    // the executable again.
    EXPECT_EQ(RunSettingsFile().Path(), SettingsPathFor(executable));
}

// --- Opening and rewriting on disk ---

TEST_F(SettingsFileTest, NoFileReadsDefaultsAndCreatesNothing) {
    const SettingsDocument document = OpenDocument(path_);
    EXPECT_TRUE(document.Sections().empty());
    EXPECT_EQ(document.ReadInteger("Form1", "Top", 112), 112);
    EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(SettingsFileTest, FolderAtThePathReadsDefaultsAndCannotBeWritten) {
    // The folder takes the settings file's own name. Reading treats that as no file, but a write
    // must raise an error instead of removing or replacing the folder.
    fs::create_directory(path_);
    SettingsDocument document = OpenDocument(path_);
    EXPECT_TRUE(document.Sections().empty());
    EXPECT_EQ(ErrorOf([&] { document.WriteInteger("Form1", "Top", 1); }),
              "Unable to create file \"" + path_ + "\"");
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_EQ(StrayFiles(folder_.path(), "quorvel.ini"), 0);
}

// A folder is never made: a missing one reads as no file, and a write reports the file.
struct MissingFolderCase {
    const char* name;
    const char* path; // in the test's folder, which holds a file "blocker"
};

void PrintTo(const MissingFolderCase& c, std::ostream* out) {
    *out << c.path;
}

const MissingFolderCase kMissingFolderCases[] = {
    {"MissingFolders", "a/b/quorvel.ini"},
    {"AFileInTheWay", "blocker/sub/quorvel.ini"},
};

// Takes the parameter through WithParamInterface, because TestWithParam would bring in a second
// ::testing::Test base beside the one from SettingsFileTest.
class SettingsFileTestMissingFolder : public SettingsFileTest,
                                      public ::testing::WithParamInterface<MissingFolderCase> {};

TEST_P(SettingsFileTestMissingFolder, IsNotCreated) {
    // Made for both rows. In "blocker/sub" a plain file stands where a folder is needed, so the
    // system reports a different error than for a missing folder, yet both must read as no file.
    PutFile(folder_ / "blocker", "");
    const std::string path = folder_ / GetParam().path;
    SettingsDocument document = OpenDocument(path);
    EXPECT_TRUE(document.Sections().empty());
    EXPECT_EQ(ErrorOf([&] { document.WriteInteger("Form2", "Top", 15); }),
              "Unable to create file \"" + path + "\"");
    EXPECT_FALSE(fs::exists(folder_ / "a"));
    EXPECT_TRUE(fs::is_regular_file(folder_ / "blocker"));
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileTestMissingFolder, ::testing::ValuesIn(kMissingFolderCases),
                         quorvel::test_rows::RowName());

#ifndef _WIN32
TEST_F(SettingsFileTest, ANewFileFollowsTheUmask) {
    // The umask belongs to the whole process, so it is put back before the checks. It has to cover
    // the write, which is when the file comes into being.
    const mode_t previous = ::umask(027);
    SettingsDocument document = OpenDocument(path_);
    document.WriteInteger("Form2", "Top", 15);
    ::umask(previous);
    EXPECT_EQ(FileBytes(path_), "[Form2]\r\nTop=15\r\n");
    // 0666 without the bits of 027 is 0640. A temporary file created with 0600 and renamed as it
    // is would fail here.
    EXPECT_EQ(ModeOf(path_), 0640u);
}
#endif

// The system's own behaviours; the Windows ones are in SettingsFileWindowsTest.cpp.
#ifndef _WIN32

TEST_F(SettingsFileTest, ReplacementKeepsThePermissions) {
    PutFile(path_, "[Form1]\r\nTop=1\r\n");
    ::chmod(path_.c_str(), 0604);
    SettingsDocument document = OpenDocument(path_);
    document.WriteInteger("Form1", "Top", 2);
    EXPECT_EQ(FileBytes(path_), "[Form1]\r\nTop=2\r\n");
    // The usual umasks 022, 027 and 077 would give a new file 0644, 0640 or 0600, so 0604 shows
    // that the mode was carried over from the old file.
    EXPECT_EQ(ModeOf(path_), 0604u);
    EXPECT_EQ(StrayFiles(folder_.path(), "quorvel.ini"), 0);
}

TEST_F(SettingsFileTest, ThroughSymbolicLinksTheFinalTargetIsReplaced) {
    fs::create_directory(folder_ / "real");
    const std::string target = folder_ / "real/quorvel.ini";
    PutFile(target, "[Form1]\r\nTop=1\r\n");
    // The chain runs from quorvel.ini to hop.ini to real/quorvel.ini. This link's target is
    // relative and resolves against the folder the link lies in, not the current one.
    fs::create_symlink("real/quorvel.ini", folder_ / "hop.ini");
    fs::create_symlink(folder_ / "hop.ini", path_);

    SettingsDocument document = OpenDocument(path_);
    EXPECT_EQ(document.ReadInteger("Form1", "Top", 112), 1);
    document.WriteInteger("Form1", "Top", 2);

    EXPECT_EQ(FileBytes(target), "[Form1]\r\nTop=2\r\n");
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(fs::read_symlink(path_), folder_ / "hop.ini");
    EXPECT_EQ(fs::read_symlink(folder_ / "hop.ini"), "real/quorvel.ini");
    // Looked for beside the target, since a rename needs its source on the same file system as the
    // file it replaces. In the top folder hop.ini and real would be counted as strays.
    EXPECT_EQ(StrayFiles(folder_ / "real", "quorvel.ini"), 0);

    // A link to a file that does not exist yet: the file is created where the link points.
    fs::remove(target);
    OpenDocument(path_).WriteInteger("Form1", "Top", 3);
    EXPECT_EQ(FileBytes(target), "[Form1]\r\nTop=3\r\n");
    EXPECT_TRUE(fs::is_symlink(path_));
}

// --- Permissions, seen by an unprivileged user ---

// Runs the action in a child process as an unprivileged user (nobody, when the tests run as root)
// and returns what the action reports, or the message of the error it raised.
std::string AsUnprivilegedUser(const std::function<std::string()>& action) {
    return test_files::AsUser(test_files::kNobody, action);
}

struct PermissionCase {
    const char* name;
    mode_t folderMode;
    // False leaves the folder with whoever runs the tests. Such a row, like one with
    // fileOwnedByUser false, is skipped unless that is root.
    bool folderOwnedByUser;
    bool fileExists;
    mode_t fileMode;
    bool fileOwnedByUser;
    // The case ends after opening, for a file whose reading is already refused.
    bool onlyOpen;
    // A "%s" stands for the settings file's path, which is known only once the test has made its
    // folder.
    const char* expected;
    // Null means that no settings file may exist after the attempt.
    const char* fileAfterwards;
};

void PrintTo(const PermissionCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr const char* kOld = "[Form1]\r\nTop=1\r\n";
constexpr const char* kNew = "[Form1]\r\nTop=2\r\n";

// In the rows for a read-only file and another user's file the folder is writable, so a rename
// over the file would succeed; the file's own permissions must still stop the write. In the last
// row the sticky bit (01777) lets the user create a temporary file but not rename it over a file
// owned by someone else. As the file's mode 0666 allows writing, its content is overwritten
// instead.
const PermissionCase kPermissionCases[] = {
    {"UnreadableFile", 0755, true, true, 0200, true, true, "Unable to open file \"%s\"", kOld},
    {"ReadOnlyFile", 0755, true, true, 0444, true, false, "Unable to create file \"%s\"", kOld},
    {"OtherUsersFile", 0755, true, true, 0644, false, false, "Unable to create file \"%s\"", kOld},
    {"NoNewFileInAReadOnlyFolder", 0555, true, false, 0, true, false, "Unable to create file \"%s\"",
     nullptr},
    {"WritableFileInAReadOnlyFolderIsRewrittenInPlace", 0555, true, true, 0644, true, false, "ok", kNew},
    {"OthersWritableFileInAStickyFolderIsRewrittenInPlace", 01777, false, true, 0666, false, false, "ok",
     kNew},
};

class SettingsFileTestPermission : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(SettingsFileTestPermission, WritesOnlyWhatTheUserMayWrite) {
    const PermissionCase& c = GetParam();
    const bool root = ::getuid() == 0;
    // Without root the action runs as the user who made the files, so rows where file and folder
    // are both the user's own still work.
    if (!root && !(c.fileOwnedByUser && c.folderOwnedByUser))
        GTEST_SKIP() << "needs root to give a file to another user";
    TempFolder top;
    const std::string folder = top / "f";
    const std::string path = top / "f/quorvel.ini";
    fs::create_directory(folder);
    if (c.fileExists) {
        PutFile(path, kOld);
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
        if (root && c.fileOwnedByUser) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        }
    }
    if (root && c.folderOwnedByUser) {
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    }
    // Must follow the creation of the file: with mode 0555 a user other than root could not put it
    // there any more.
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

    const std::string result = AsUnprivilegedUser([&] {
        // Opened inside the action, so that reading happens with the unprivileged user's rights as
        // well; the row with mode 0200 fails here.
        SettingsDocument document = OpenDocument(path);
        if (!c.onlyOpen)
            document.WriteInteger("Form1", "Top", 2);
        return std::string("ok");
    });

    std::string expected = c.expected;
    if (const auto at = expected.find("%s"); at != std::string::npos)
        expected.replace(at, 2, path);
    EXPECT_EQ(result, expected);
    ::chmod(folder.c_str(), 0755);
    ::chmod(path.c_str(), 0644);
    // The modes were widened just before, because a user other than root could neither read back a
    // file of mode 0200 nor empty a folder of mode 0555.
    if (c.fileAfterwards != nullptr)
        EXPECT_EQ(FileBytes(path), c.fileAfterwards);
    else
        EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(StrayFiles(folder, "quorvel.ini"), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileTestPermission, ::testing::ValuesIn(kPermissionCases),
                         quorvel::test_rows::RowName());

// --- Crash safety ---

TEST_F(SettingsFileTest, KilledWriterLeavesOneCompleteVersion) {
    PutFile(path_, CountedDocument(0));
    // A fixed seed repeats the same delays in each run of a build, though where in a write the
    // kill lands still varies.
    std::mt19937 random(20240315);
    std::uniform_int_distribution<int> delayMicroseconds(0, 10000);
    int last = 0;
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The child must leave through _exit whatever happens. Returning from here would run
            // the rest of the tests in it and destroy its copy of folder_.
            try {
                SettingsDocument document = OpenDocument(path_);
                // Goes on from the number on disk, so the counter grows across rounds and can be
                // compared with the last one. The loop has no condition and ends by the kill or an
                // exception.
                for (int counter = document.ReadInteger("Form1", "Top", -1);;)
                    document.WriteInteger("Form1", "Top", ++counter);
            } catch (...) {
            }
            ::_exit(1);
        }
        // Kill it at a random moment after its first write of this round, however slow the machine.
        ASSERT_TRUE(test_files::KillAfterItsNextWrite(child, path_,
                                                      std::chrono::microseconds(delayMicroseconds(random))))
            << "the writer stopped by itself in round " << round;

        const std::string bytes = FileBytes(path_);
        const int counter = SettingsDocument::Parse(bytes).ReadInteger("Form1", "Top", -1);
        // The counter read from the file determines the whole expected text, so a cut or mixed
        // file cannot match.
        ASSERT_EQ(bytes, CountedDocument(counter)) << "round " << round;
        EXPECT_GE(counter, last);
        last = counter;
        // A kill between creating the temporary file and renaming it leaves one behind. The next
        // round's writes must clear it, or the leftovers would add up.
        EXPECT_LE(StrayFiles(folder_.path(), "quorvel.ini"), 1) << "round " << round;
    }
    // Each round waits for at least one write and each write adds one, so 40 rounds starting from
    // 0 reach at least 40.
    EXPECT_GE(last, 40) << "the writer did not write in every round";

    OpenDocument(path_).WriteInteger("Form1", "Top", 0);
    EXPECT_EQ(StrayFiles(folder_.path(), "quorvel.ini"), 0);
}

// Two copies of the program may close at the same moment; neither may see the other's temporary
// file as abandoned.
TEST_F(SettingsFileTest, TwoWritersAtOnceBothSucceed) {
    PutFile(path_, CountedDocument(0));
    const auto startWriter = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            try {
                while (std::chrono::steady_clock::now() < end) {
                    // Reopened after every 16 writes to pick up what the other writer saved.
                    // Either may overwrite the other's numbers, so the final counter cannot be
                    // predicted, and the test checks just that the text is complete for whatever
                    // number it holds.
                    SettingsDocument document = OpenDocument(path_);
                    for (int i = 0; i < 16; ++i)
                        document.WriteInteger("Form1", "Top", document.ReadInteger("Form1", "Top", -1) + 1);
                }
            } catch (const SettingsError&) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        return child;
    };
    const pid_t writers[] = {startWriter(), startWriter()};
    for (const pid_t writer : writers) {
        // A status of -1 does not count as a normal exit, so a waitpid that fails makes the test
        // fail too.
        int status = -1;
        ::waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    const std::string bytes = FileBytes(path_);
    EXPECT_EQ(bytes, CountedDocument(SettingsDocument::Parse(bytes).ReadInteger("Form1", "Top", -1)));
    EXPECT_EQ(StrayFiles(folder_.path(), "quorvel.ini"), 0);
}

// A tmpfs of 256 KiB mounted for the object's lifetime. A refused mount does not throw: callers
// ask mounted() and skip the test, with error() for the reason.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const fs::path& where)
        : path_(where) {
        fs::create_directory(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=256k,mode=0755") == 0;
        // Copied at once, as later calls may change errno. It means something only when the mount
        // failed.
        error_ = errno;
    }
    // A local of this type is destroyed before the fixture's folder_, so the mount is gone when
    // the folder is removed. MNT_DETACH unmounts even while something there is still in use.
    ~SmallFileSystem() {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    int error() const { return error_; }

private:
    fs::path path_;
    bool mounted_ = false;
    int error_ = 0;
};

TEST_F(SettingsFileTest, FullDiskKeepsTheOldFile) {
    const SmallFileSystem disk(folder_ / "small");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(disk.error());
    const std::string path = folder_ / "small/quorvel.ini";
    SettingsDocument document = OpenDocument(path);
    document.WriteInteger("Form1", "Top", 1);
    const std::string old = FileBytes(path);

    // Fill the disk, then leave less room than the next version needs.
    const std::string filler = folder_ / "small/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'x');
    off_t size = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;)
        size += n;
    ASSERT_EQ(errno, ENOSPC);
    // Gives back 16384 bytes, four blocks, while the next version needs more than 100000. A save
    // can thus begin and then run out of room partway.
    ASSERT_EQ(::ftruncate(fd, size - 16384), 0);
    ::close(fd);

    document.SetText("Pad", "x", std::string(100000, 'y'));
    EXPECT_EQ(ErrorOf([&] { document.Save(); }), "Stream write error");
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(StrayFiles(folder_ / "small", "quorvel.ini"), 1); // the filler

    fs::remove(filler);
    // The same document is saved again, so the failed attempt must not have lost its content. With
    // the filler gone, the old file and the new one fit together into 262144 bytes.
    document.Save();
    EXPECT_EQ(OpenDocument(path).Find("Pad", "x")->size(), 100000u);
}

// Fills the file system at the folder, but for `room` bytes. The filler's path.
std::string FillDisk(const fs::path& folder, off_t room) {
    const std::string filler = folder / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'x');
    off_t size = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;)
        size += n;
    // Not ASSERT_EQ, which returns without a value and cannot be used in a function that returns a
    // string.
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(::ftruncate(fd, size - room), 0);
    ::close(fd);
    return filler;
}

// A file that may be written but not replaced is written over: a full disk must stop that before the
// old content changes, at every try, rather than leave it cut short.
TEST_F(SettingsFileTest, FullDiskKeepsTheOldFileRewrittenInPlace) {
    if (!test_files::RunningAsRoot())
        GTEST_SKIP() << "needs root to give the folder to another user";
    const SmallFileSystem disk(folder_ / "small");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(disk.error());
    // A folder where the user may create nothing, and the user's own file of one page.
    const fs::path folder = folder_ / "small/f";
    const std::string path = folder / "quorvel.ini";
    fs::create_directory(folder);
    SettingsDocument document = OpenDocument(path);
    document.SetText("Pad", "x", "");
    for (int key = 0; key < 7; ++key)
        document.SetText("SetTime", std::to_string(key), "45366.5");
    // With the value still empty, the difference to 4096 is the number of letters missing. The
    // file then fills its page exactly, so any growth needs a new page, which the full disk cannot
    // give.
    document.SetText("Pad", "x", std::string(4096 - document.Serialize().size(), 'y'));
    document.Save();
    const std::string old = FileBytes(path);
    ASSERT_EQ(old.size(), 4096u);
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const std::string filler = FillDisk(folder_ / "small", 0);

    const auto growAndSave = [&] {
        return AsUnprivilegedUser([&] {
            SettingsDocument grown = OpenDocument(path);
            grown.SetText("Pad", "z", std::string(8192, 'z'));
            grown.Save();
            return std::string("ok");
        });
    };
    EXPECT_EQ(growAndSave(), "Stream write error");
    EXPECT_EQ(FileBytes(path), old);
    // The second try starts from what the first one left on disk, so a failed save that changed or
    // lengthened the file would show here.
    EXPECT_EQ(growAndSave(), "Stream write error");
    EXPECT_EQ(FileBytes(path), old);

    fs::remove(filler);
    EXPECT_EQ(growAndSave(), "ok");
    EXPECT_EQ(OpenDocument(path).Find("Pad", "z")->size(), 8192u);
    EXPECT_EQ(StrayFiles(folder, "quorvel.ini"), 0);
}

#endif

} // namespace
} // namespace quorvel
