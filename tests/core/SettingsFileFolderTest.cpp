// The settings file of a run on Linux: its folder held from the start, names of any length, the size
// limit, mounts, attributes and hard links, and the temporary files of the program's own.
#ifdef __linux__

#include "Executable.h"
#include "SettingsDocument.h"
#include "SettingsFile.h"

#include "OtherUsers.h"
#include "RowName.h"
#include "TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

using test_files::AsUser;
using test_files::Entries;
using test_files::ErrorOf;
using test_files::FileBytes;
using test_files::kDaemon;
using test_files::kNobody;
using test_files::kRoot;
using test_files::Message;
using test_files::OpenDocument;
using test_files::PutFile;
using test_files::RunningAsRoot;
using test_files::TempFolder;

constexpr const char* kOld = "[Form1]\r\nTop=1\r\n";
constexpr const char* kNew = "[Form1]\r\nTop=2\r\n";

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

#define SKIP_UNLESS_ROOT()                                                                                   \
    do {                                                                                                     \
        if (!RunningAsRoot())                                                                                \
            GTEST_SKIP() << "needs root";                                                                    \
    } while (false)

// --- The folder, opened once ---

// Root runs the program from pub/app, where pub may be written by anyone. Another user renames app
// away between two rewrites and puts a link to root's private folder in its place: the remaining
// rewrites still go to the folder the file was opened in.
TEST(SettingsFileFolderTest, AFolderSwappedForALinkLaterChangesNothing) {
    SKIP_UNLESS_ROOT();
    const TempFolder top;
    const std::string pub = top / "pub";
    const std::string app = top / "pub/app";
    const std::string guarded = top / "guarded";
    fs::create_directories(app);
    fs::create_directory(guarded);
    ::chmod(pub.c_str(), 0777);
    ::chmod(guarded.c_str(), 0700);
    PutFile(guarded + "/quorvel.ini", "root's own\n");
    PutFile(app + "/quorvel.ini", kOld);

    const std::string result = AsUser(kRoot, [&] {
        const SettingsFile file = SettingsFile::At(app + "/quorvel.ini");
        file.Write(kNew);
        const std::string swap = AsUser(kDaemon, [&] {
            const bool swapped = ::rename(app.c_str(), (pub + "/moved").c_str()) == 0 &&
                                 ::symlink(guarded.c_str(), app.c_str()) == 0;
            return std::string(swapped ? "swapped" : "not swapped");
        });
        for (int n = 0; n < 15; ++n)
            file.Write(n % 2 ? kOld : kNew);
        return swap + " | " + file.Read().value_or("nothing");
    });

    EXPECT_EQ(result, std::string("swapped | ") + kNew);
    EXPECT_EQ(FileBytes(guarded + "/quorvel.ini"), "root's own\n");
    EXPECT_EQ(FileBytes(pub + "/moved/quorvel.ini"), kNew);
    EXPECT_EQ(Entries(pub + "/moved"), std::vector<std::string>{"quorvel.ini"});
}

// The link rules of the file's own name hold for every folder on the way.
TEST(SettingsFileFolderTest, AnotherUsersLinkAmongTheFoldersIsRefused) {
    SKIP_UNLESS_ROOT();
    const TempFolder top;
    const std::string pub = top / "pub";
    const std::string guarded = top / "guarded";
    fs::create_directory(pub);
    fs::create_directory(guarded);
    ::chmod(pub.c_str(), 0777);
    ::chmod(guarded.c_str(), 0700);
    PutFile(guarded + "/quorvel.ini", "root's own\n");
    const std::string planted = pub + "/app";
    const std::string own = pub + "/mine";
    fs::create_symlink(guarded, planted);
    ASSERT_EQ(::lchown(planted.c_str(), kDaemon.uid, kDaemon.gid), 0);
    fs::create_symlink(guarded, own);

    const auto readAndWrite = [](const std::string& path) {
        return AsUser(kRoot, [&] {
            const SettingsFile file = SettingsFile::At(path);
            std::string read;
            const std::string readError = ErrorOf([&] { read = file.Read().value_or("nothing"); });
            return (readError == "ok" ? read : readError) + " | " + ErrorOf([&] { file.Write(kNew); });
        });
    };
    const std::string through = planted + "/quorvel.ini";
    EXPECT_EQ(readAndWrite(through),
              Message("Unable to open file", through) + " | " + Message("Unable to create file", through));
    EXPECT_EQ(FileBytes(guarded + "/quorvel.ini"), "root's own\n");
    // Root's own link in the same folder is followed.
    EXPECT_EQ(readAndWrite(own + "/quorvel.ini"), "root's own\n | ok");
    EXPECT_EQ(FileBytes(guarded + "/quorvel.ini"), kNew);
}

TEST(SettingsFileFolderTest, AFolderDeletedMeanwhileIsNotMadeAgain) {
    const TempFolder top;
    const std::string app = top / "app";
    fs::create_directory(app);
    PutFile(app + "/quorvel.ini", kOld);
    const SettingsFile file = SettingsFile::At(app + "/quorvel.ini");
    fs::remove_all(app);
    EXPECT_EQ(file.Read(), std::nullopt);
    EXPECT_EQ(ErrorOf([&] { file.Write(kNew); }), Message("Unable to create file", app + "/quorvel.ini"));
    EXPECT_FALSE(fs::exists(app));
}

// Without /proc the program cannot tell where it lies: it names what it asked and writes nowhere.
TEST(SettingsFileFolderTest, WithoutProcTheExecutablesFileIsUnknownAndNothingIsWritten) {
    SKIP_UNLESS_ROOT();
    const TempFolder folder;
    const std::string result = AsUser(kRoot, [&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::umount2("/proc", MNT_DETACH) != 0 || ::chdir(folder.path().c_str()) != 0)
            return std::string("cannot hide /proc here");
        const SettingsFile file = SettingsFile::BesideExecutable();
        return ErrorOf([&] { file.Read(); }) + " | " + ErrorOf([&] { file.Write(kNew); }) + " | " +
               file.Path();
    });
    if (result == "cannot hide /proc here")
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "Unable to open file \"/proc/self/exe\" | Unable to create file \"/proc/self/exe\" | ");
    EXPECT_TRUE(Entries(folder.path()).empty());
}

TEST(SettingsFileFolderTest, TheRunsFileIsWorkedOutOnceBesideTheExecutable) {
    RunSettingsFile run;
    const SettingsFile& first = run.File();
    EXPECT_EQ(first.Path(), SettingsPathFor(ExecutablePath()));
    EXPECT_EQ(&run.File(), &first);
}

// --- Names and sizes ---

// A settings name that fits the system's limit of 255 bytes can be rewritten: the temporary file's
// name does not grow with it.
TEST(SettingsFileFolderTest, TheLongestNameCanBeRewritten) {
    const TempFolder folder;
    const std::string name = std::string(251, 'q') + ".ini";
    const std::string path = folder / name;
    const SettingsFile file = SettingsFile::At(path);
    EXPECT_EQ(ErrorOf([&] { file.Write(kOld); }), "ok");
    EXPECT_EQ(ErrorOf([&] { file.Write(kNew); }), "ok");
    EXPECT_EQ(FileBytes(path), kNew);
    EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{name});
}

// What is written can always be read again: a rewrite that would pass the read limit is refused.
TEST(SettingsFileFolderTest, NothingLargerThanTheReadLimitIsWritten) {
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    const SettingsFile file = SettingsFile::At(path);
    const std::string largest(kLargestSettingsFile, 'x');
    file.Write(largest);
    EXPECT_EQ(file.Read()->size(), kLargestSettingsFile);
    EXPECT_EQ(ErrorOf([&] { file.Write(largest + 'x'); }), Message("Unable to create file", path));
    EXPECT_EQ(fs::file_size(path), kLargestSettingsFile);
    EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"quorvel.ini"});
}

// A file just under the limit with LF line ends grows past it when rewritten with CR LF: refused,
// and the file stays readable.
TEST(SettingsFileFolderTest, AFileThatARewriteWouldPushPastTheLimitKeepsItsContent) {
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    std::string bytes = "[Pad]\n";
    const std::string line = "k=" + std::string(1000, 'v') + "\n";
    while (bytes.size() + line.size() <= kLargestSettingsFile - 8)
        bytes += line;
    PutFile(path, bytes);
    SettingsDocument document = OpenDocument(path);
    EXPECT_EQ(ErrorOf([&] { document.WriteInteger("Form1", "Top", 1); }),
              Message("Unable to create file", path));
    EXPECT_EQ(FileBytes(path), bytes);
    EXPECT_EQ(ErrorOf([&] { OpenDocument(path); }), "ok");
}

// --- Rewriting in place where the file cannot be replaced ---

// A file mounted on its own, as containers mount single files: the rename fails with EBUSY.
TEST(SettingsFileFolderTest, ABindMountedFileIsRewrittenInPlace) {
    SKIP_UNLESS_ROOT();
    const TempFolder folder;
    const std::string source = folder / "source.ini";
    const std::string app = folder / "app";
    const std::string path = app + "/quorvel.ini";
    fs::create_directory(app);
    PutFile(source, kOld);
    PutFile(path, "");
    const std::string result = AsUser(kRoot, [&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("cannot mount here");
        const SettingsFile file = SettingsFile::At(path);
        const std::string first = ErrorOf([&] { file.Write(kNew); });
        return first + " | " + ErrorOf([&] { OpenDocument(path).WriteInteger("Form1", "Left", 3); });
    });
    if (result == "cannot mount here")
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "ok | ok");
    EXPECT_EQ(FileBytes(source), "[Form1]\r\nTop=2\r\nLeft=3\r\n");
    EXPECT_EQ(Entries(app), std::vector<std::string>{"quorvel.ini"});
}

// The user's own file with a second name in the user's own folder keeps both names.
TEST(SettingsFileFolderTest, TheUsersOwnHardLinkIsKept) {
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    const std::string other = folder / "backup-name.ini";
    PutFile(path, kOld);
    fs::create_hard_link(path, other);
    SettingsFile::At(path).Write(kNew);
    EXPECT_EQ(FileBytes(other), kNew);
    EXPECT_EQ(fs::hard_link_count(path), 2u);
    EXPECT_EQ(Entries(folder.path()), (std::vector<std::string>{"backup-name.ini", "quorvel.ini"}));
}

// In a folder that others may write, another user may have linked any of the user's files there:
// the file is replaced, and the other name keeps the old content.
TEST(SettingsFileFolderTest, AHardLinkInASharedFolderIsNotWrittenThrough) {
    const TempFolder top;
    const std::string shared = top / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string other = top / "precious";
    const std::string path = shared + "/quorvel.ini";
    PutFile(other, kOld);
    fs::create_hard_link(other, path);
    SettingsFile::At(path).Write(kNew);
    EXPECT_EQ(FileBytes(path), kNew);
    EXPECT_EQ(FileBytes(other), kOld);
}

// --- Attributes carried over ---

// A POSIX access list in the kernel's form: mode 0600 with rw for the user 1002.
std::string AccessListFor1002() {
    struct Entry {
        std::uint16_t tag;
        std::uint16_t perm;
        std::uint32_t id;
    };
    const std::uint32_t version = 2;
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 6, 1002}, {0x04, 0, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
    std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
    bytes.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return bytes;
}

std::optional<std::string> Attribute(const std::string& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0)
        return std::nullopt;
    value.resize(static_cast<std::size_t>(size));
    return value;
}

TEST(SettingsFileFolderTest, AccessListAndUserAttributesAreCarriedOver) {
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    PutFile(path, kOld);
    ::chmod(path.c_str(), 0600);
    const std::string list = AccessListFor1002();
    if (::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0 ||
        ::setxattr(path.c_str(), "user.origin", "synced", 6, 0) != 0)
        GTEST_SKIP() << "no access lists or user attributes here";
    // The list's mask shows as the group's bits.
    ASSERT_EQ(fs::status(path).permissions(), fs::perms(0660));

    SettingsFile::At(path).Write(kNew);
    EXPECT_EQ(FileBytes(path), kNew);
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), list);
    EXPECT_EQ(Attribute(path, "user.origin"), "synced");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0660));
    EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"quorvel.ini"});
}

// A file without an access list gets none from the folder's default list.
TEST(SettingsFileFolderTest, AFileWithoutAnAccessListGetsNone) {
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    PutFile(path, kOld);
    ::chmod(path.c_str(), 0600);
    const std::string list = AccessListFor1002();
    if (::setxattr(folder.path().c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "no access lists here";
    SettingsFile::At(path).Write(kNew);
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), std::nullopt);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
}

// The user may not give the new file the old one's group; the access list, which holds the group's
// rights, could not say the same without it: the file is rewritten in place instead.
TEST(SettingsFileFolderTest, AnAccessListThatCannotBeCarriedKeepsTheFileInPlace) {
    SKIP_UNLESS_ROOT();
    const TempFolder top;
    const std::string folder = top / "f";
    const std::string path = folder + "/quorvel.ini";
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), kNobody.uid, kNobody.gid), 0);
    PutFile(path, kOld);
    ASSERT_EQ(::chown(path.c_str(), kNobody.uid, 2), 0);
    ::chmod(path.c_str(), 0600);
    const std::string list = AccessListFor1002();
    if (::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "no access lists here";
    const ino_t before = InodeOf(path);

    EXPECT_EQ(AsUser(kNobody, [&] { return ErrorOf([&] { SettingsFile::At(path).Write(kNew); }); }), "ok");
    EXPECT_EQ(FileBytes(path), kNew);
    EXPECT_EQ(InodeOf(path), before);
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), list);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"quorvel.ini"});
}

// --- The program's own temporary files ---

// Files that only look like temporary files, the user's own, are kept; so is a temporary file that
// a writer still holds.
TEST(SettingsFileFolderTest, OnlyExactlyNamedAbandonedTemporaryFilesAreRemoved) {
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    const std::vector<std::string> kept = {
        "quorvel.ini.tmp-backup",     "quorvel.ini.tmp-240115",    ".quorvel~0123456789abcde",
        ".quorvel~0123456789abcdef0", ".quorvel~0123456789ABCDEF", ".quorvel~0123456789abcde-",
        ".quorvel-0123456789abcdef",  "quorvel~0123456789abcdef",
    };
    for (const std::string& name : kept)
        PutFile(folder / name, "the user's");
    const std::string abandoned = ".quorvel~0123456789abcdef";
    const std::string held = ".quorvel~zzzzzzzzzzzzzzzz";
    PutFile(folder / abandoned, "left behind");
    PutFile(folder / held, "being written");
    const int fd = ::open((folder / held).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    SettingsFile::At(path).Write(kNew);
    ::close(fd);

    std::vector<std::string> expected = kept;
    expected.push_back(held);
    expected.push_back("quorvel.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(folder.path()), expected);
}

// A folder full of abandoned temporary files costs each write only a few dozen removals; later
// writes go on with the rest.
TEST(SettingsFileFolderTest, TheCleanUpIsSpreadOverTheWrites) {
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    constexpr int abandoned = 2000;
    for (int i = 0; i < abandoned; ++i) {
        std::string name = std::to_string(i);
        name = ".quorvel~" + std::string(16 - name.size(), 'a') + name;
        PutFile(folder / name, "");
    }
    const auto temporaries = [&] { return static_cast<int>(Entries(folder.path()).size()) - 1; };
    const SettingsFile file = SettingsFile::At(path);
    file.Write(kNew);
    const int afterOne = temporaries();
    EXPECT_LT(afterOne, abandoned);
    EXPECT_GE(afterOne, abandoned - 300);
    int writes = 1;
    while (temporaries() > 0 && writes < 100) {
        file.Write(kNew);
        ++writes;
    }
    EXPECT_EQ(temporaries(), 0);
    EXPECT_GE(writes, abandoned / 300);
}

// A run saves once per action, so its first save finds every abandoned temporary file however many
// other files the folder holds, and takes away a few dozen of them.
TEST(SettingsFileFolderTest, ARunsFirstWriteRemovesTheAbandonedTemporaryFilesOfALargeFolder) {
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    std::vector<std::string> others;
    for (int i = 0; i < 2000; ++i)
        others.push_back("photo" + std::to_string(i) + ".jpg");
    for (const std::string& name : others)
        PutFile(folder / name, "");
    for (int i = 0; i < 20; ++i) {
        std::string name = std::to_string(i);
        PutFile(folder / (".quorvel~" + std::string(16 - name.size(), 'a') + name), "");
    }
    SettingsFile::At(path).Write(kNew);
    others.push_back("quorvel.ini");
    std::sort(others.begin(), others.end());
    EXPECT_EQ(Entries(folder.path()), others);
}

// Among many temporary files that may not be removed (another user's), the user's own abandoned ones
// are still reached: each run tries another random part of them.
TEST(SettingsFileFolderTest, AbandonedTemporaryFilesAmongManyOfAnotherUserGoWithinAFewRuns) {
    SKIP_UNLESS_ROOT();
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    const auto temporary = [](const char* kind, int i) {
        std::string number = std::to_string(i);
        return ".quorvel~" + std::string(kind) + std::string(16 - std::strlen(kind) - number.size(), 'a') +
               number;
    };
    for (int i = 0; i < 3000; ++i) {
        const std::string name = folder / temporary("other", i);
        PutFile(name, "");
        ASSERT_EQ(::chown(name.c_str(), kDaemon.uid, kDaemon.gid), 0);
    }
    for (int i = 0; i < 5; ++i)
        PutFile(folder / temporary("own", i), "");
    const auto own = [&] {
        const std::vector<std::string> names = Entries(folder.path());
        return std::count_if(names.begin(), names.end(),
                             [](const std::string& n) { return n.find("own") != n.npos; });
    };
    int runs = 0;
    // A run reaches each with a chance of about one half.
    while (own() > 0 && runs < 20) {
        // A run: a switch and a close.
        const SettingsFile file = SettingsFile::At(path);
        file.Write(kNew);
        file.Write(kOld);
        ++runs;
    }
    EXPECT_EQ(own(), 0) << "after " << runs << " runs";
    EXPECT_EQ(Entries(folder.path()).size(), 3001u);
}

// --- A file nobody may write ---

struct ReadOnlyCase {
    const char* name;
    mode_t fileMode;
    bool ownHardLink; // the road that rewrites the file in place
    bool written;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) {
    *out << c.name;
}

const ReadOnlyCase kReadOnlyCases[] = {
    {"ReadOnlyForEveryone", 0444, false, false},    {"ReadableByTheOwnerAlone", 0400, false, false},
    {"NoRightsAtAll", 0000, false, false},          {"ReadOnlyWithAnotherName", 0444, true, false},
    {"WritableByTheGroupAlone", 0464, false, true},
};

class SettingsFileFolderTestReadOnly : public ::testing::TestWithParam<ReadOnlyCase> {};

// Root may open any file for writing; a file that no one may write is read-only all the same.
TEST_P(SettingsFileFolderTestReadOnly, IsRefusedToRootToo) {
    SKIP_UNLESS_ROOT();
    const ReadOnlyCase& c = GetParam();
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    PutFile(path, kOld);
    if (c.ownHardLink)
        fs::create_hard_link(path, folder / "other-name.ini");
    ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    const std::string result = ErrorOf([&] { OpenDocument(path).WriteInteger("Form1", "Top", 2); });
    EXPECT_EQ(result, c.written ? "ok" : Message("Unable to create file", path));
    EXPECT_EQ(FileBytes(path), c.written ? kNew : kOld);
    if (!c.written) {
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(c.fileMode));
    }
    EXPECT_EQ(Entries(folder.path()).size(), c.ownHardLink ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileFolderTestReadOnly, ::testing::ValuesIn(kReadOnlyCases),
                         quorvel::test_rows::RowName());

// --- A stick without file modes ---

// A FAT image mounted through FUSE as a desktop mounts a stick (uid=1000,gid=1000,umask=022): every file
// shows mode 0755, and changing a mode fails with ENOSYS. Unmounted whatever the test does.
class FatStick {
public:
    explicit FatStick(const fs::path& top)
        : image_(top / "stick.img")
        , mount_(top / "stick") {
        fs::create_directory(mount_);
        const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0) {
            unusable_ = std::string("cannot open /dev/fuse: ") + std::strerror(errno);
            return;
        }
        ::close(fuse);
        const std::string made = "mkfs.vfat -C '" + image_.string() +
                                 "' 4096 >/dev/null 2>&1 && fusefat -o " +
                                 "rw+,uid=1000,gid=1000,umask=022 '" + image_.string() + "' '" +
                                 mount_.string() + "' >/dev/null 2>&1";
        mounted_ = std::system(made.c_str()) == 0;
    }
    ~FatStick() {
        if (!mounted_)
            return;
        const std::string at = "'" + mount_.string() + "' 2>/dev/null";
        const std::string unmount =
            "fusermount -u " + at + " || fusermount3 -u " + at + " || umount -l " + at;
        [[maybe_unused]] const int ignored = std::system(unmount.c_str());
    }
    FatStick(const FatStick&) = delete;
    FatStick& operator=(const FatStick&) = delete;

    // Why FUSE cannot be used here, or "".
    const std::string& unusable() const { return unusable_; }
    bool mounted() const { return mounted_; }
    const fs::path& path() const { return mount_; }

private:
    fs::path image_;
    fs::path mount_;
    std::string unusable_;
    bool mounted_ = false;
};

// The settings file on the stick is created and replaced as on any disk.
TEST(SettingsFileFolderTest, AFileOnAStickWithoutModesIsSaved) {
    const TempFolder top;
    const FatStick stick(top.path());
    if (!stick.unusable().empty())
        GTEST_SKIP() << stick.unusable();
    ASSERT_TRUE(stick.mounted()) << "mkfs.vfat or fusefat failed (packages dosfstools and fusefat)";
    const std::string path = (stick.path() / "quorvel.ini").string();
    // In a child process, so that the stick is unmounted even if the save crashes.
    const std::string result = AsUser(kRoot, [&] {
        std::string steps;
        for (const int top : {1, 2, 3}) {
            steps += ErrorOf([&] { OpenDocument(path).WriteInteger("Form1", "Top", top); }) + " ";
            steps +=
                FileBytes(path) == "[Form1]\r\nTop=" + std::to_string(top) + "\r\n" ? "" : "(not written) ";
        }
        return steps;
    });
    EXPECT_EQ(result, "ok ok ok ");
    EXPECT_EQ(Entries(stick.path()), std::vector<std::string>{"quorvel.ini"});
}

// --- The order of the steps on the disk ---

#ifdef __x86_64__
using test_files::DiskSteps;
using test_files::TraceCalls;

struct StepsCase {
    const char* name;
    const char* before;
    const char* after;
    bool ownHardLink; // the road that rewrites the file in place
    std::vector<std::string> steps;
};

void PrintTo(const StepsCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr const char* kLonger = "[Form1]\r\nTop=100\r\n";

// A power cut may keep any steps that no flush orders: a step's result reaches the disk before the
// next begins, so each value stays old or new. The new file is flushed before the rename, the folder
// after it; the file rewritten in place takes its new length (zeros) before its new bytes, and is cut
// only once they are on the disk.
const StepsCase kStepsCases[] = {
    {"Replacement", kOld, kNew, false, {"write 0 16", "mode", "flush", "rename", "flush"}},
    {"InPlaceGrowing", kOld, kLonger, true, {"reserve", "write 16 2", "flush", "write 0 18", "flush"}},
    {"InPlaceShrinking", kLonger, kNew, true, {"reserve", "write 0 16", "flush", "cut 16", "flush"}},
    {"InPlaceSameLength", kOld, kNew, true, {"reserve", "write 0 16", "flush"}},
};

class SettingsFileFolderTestSteps : public ::testing::TestWithParam<StepsCase> {};

TEST_P(SettingsFileFolderTestSteps, ReachTheDiskInAnOrderThatKeepsEachValueOldOrNew) {
    const StepsCase& c = GetParam();
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    PutFile(path, c.before);
    if (c.ownHardLink)
        fs::create_hard_link(path, folder / "other-name.ini");
    std::optional<SettingsFile> file;
    const auto calls = TraceCalls([&] { file = SettingsFile::At(path); }, [&] { file->Write(c.after); });
    if (!calls)
        GTEST_SKIP() << "cannot trace a child process here";
    EXPECT_EQ(DiskSteps(*calls), c.steps);
    EXPECT_EQ(FileBytes(path), c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileFolderTestSteps, ::testing::ValuesIn(kStepsCases),
                         quorvel::test_rows::RowName());

// Whether every value of the file is that of one of the two numbered documents.
testing::AssertionResult EachValueOf(const std::string& bytes, int a, int b) {
    const SettingsDocument document = SettingsDocument::Parse(bytes);
    for (int i = -1; i < 40; ++i) {
        const int value = i < 0 ? document.ReadInteger("Form1", "Top", -1)
                                : document.ReadInteger("Keys", "k" + std::to_string(i), -1);
        if (value != a && value != b)
            return testing::AssertionFailure() << "value " << i << " is " << value << ":\n" << bytes;
    }
    return testing::AssertionSuccess();
}

struct KillCase {
    const char* name;
    int before;
    int after;
    bool ownHardLink;
};

void PrintTo(const KillCase& c, std::ostream* out) {
    *out << c.name;
}

const KillCase kKillCases[] = {
    {"Replacement", 9, 10, false},
    {"InPlaceGrowing", 9, 10, true},
    {"InPlaceShrinking", 10, 9, true},
};

class SettingsFileFolderTestKill : public ::testing::TestWithParam<KillCase> {};

// A writer killed as it begins any one of the save's system calls leaves each value old or new: the
// whole old or new file on the road through a temporary file, and the next save goes on from there.
// So does a power cut there, on a disk that keeps any of the changes that no flush has ordered yet;
// once the save has returned, a power cut keeps the new file.
TEST_P(SettingsFileFolderTestKill, AtEverySystemCallOfASaveLeavesEachValueOldOrNew) {
    const KillCase& c = GetParam();
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    const std::string before = test_files::NumberedDocument(c.before);
    const std::string after = test_files::NumberedDocument(c.after);
    std::optional<SettingsFile> file;
    const auto prepare = [&] { file = SettingsFile::At(path); };
    const auto save = [&] { file->Write(after); };
    const auto reset = [&] {
        fs::remove(folder / "other-name.ini");
        fs::remove(path);
        PutFile(path, before);
        if (c.ownHardLink)
            fs::create_hard_link(path, folder / "other-name.ini");
    };
    const auto eachValueOldOrNew = [&](const std::string& bytes) {
        if (c.ownHardLink)
            return EachValueOf(bytes, c.before, c.after);
        if (bytes == before || bytes == after)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "neither the old nor the new file:\n" << bytes;
    };
    reset();
    const auto all = TraceCalls(prepare, save);
    if (!all)
        GTEST_SKIP() << "cannot trace a child process here";
    ASSERT_EQ(FileBytes(path), after);
    EXPECT_EQ(test_files::PowerCutStates(*all, before, c.ownHardLink), std::vector<std::string>{after})
        << "a power cut after the save may lose it";
    for (std::size_t at = 0; at < all->size(); ++at) {
        reset();
        const auto calls = TraceCalls(prepare, save, at);
        ASSERT_TRUE(calls);
        EXPECT_TRUE(eachValueOldOrNew(FileBytes(path))) << "killed at call " << at;
        for (const std::string& state : test_files::PowerCutStates(*calls, before, c.ownHardLink))
            EXPECT_TRUE(eachValueOldOrNew(state)) << "power cut at call " << at;
        // The next run's save removes what the killed one left.
        SettingsFile::At(path).Write(before);
        EXPECT_EQ(Entries(folder.path()).size(), c.ownHardLink ? 2u : 1u) << "killed at call " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileFolderTestKill, ::testing::ValuesIn(kKillCases),
                         quorvel::test_rows::RowName());
#endif

} // namespace
} // namespace quorvel

#endif
