// The settings file in a folder that other users may write too, as a folder with mode 1777: whatever
// another user plants or swaps there, the program writes, creates and deletes nothing but its settings
// file and its own temporary files, and never waits on what it finds.
#include "SettingsDocument.h"
#include "SettingsFile.h"

#include "OtherUsers.h"
#include "RowName.h"
#include "TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

using test_files::AsUser;
using test_files::BecomeUser;
using test_files::ErrorOf;
using test_files::FileBytes;
using test_files::kDaemon;
using test_files::kNobody;
using test_files::kRoot;
using test_files::Message;
using test_files::OpenDocument;
using test_files::PutFile;
using test_files::ReadSettingsFile;
using test_files::RunningAsRoot;
using test_files::TempFolder;
using test_files::User;
using test_files::WriteSettingsFile;

constexpr const char* kOld = "[Form1]\r\nTop=1\r\n";
constexpr const char* kNew = "[Form1]\r\nTop=2\r\n";
constexpr const char* kPrecious = "what the other user must not reach\n";

void Own(const std::string& path, uid_t uid, gid_t gid, std::optional<mode_t> mode = std::nullopt) {
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
    if (mode) {
        ASSERT_EQ(::chmod(path.c_str(), *mode), 0) << path;
    }
}

struct stat StatusOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// A folder like /tmp (root's, mode 1777 unless a test says otherwise) that the program's user
// shares with another user, beside a folder that only the program's user can reach.
class SharedFolder {
public:
    explicit SharedFolder(const User& programUser, mode_t mode = 01777) {
        fs::create_directory(folder);
        ::chmod(folder.c_str(), mode);
        fs::create_directory(privateFolder);
        Own(privateFolder, programUser.uid, programUser.gid, 0700);
        PutFile(precious, kPrecious);
        Own(precious, programUser.uid, programUser.gid, 0600);
    }

    TempFolder top;
    const std::string folder = top / "shared";
    const std::string path = top / "shared/quorvel.ini";
    const std::string privateFolder = top / "private";
    const std::string precious = top / "private/precious";

    // Entries of the shared folder other than the settings file and those named.
    int Strays(std::initializer_list<std::string_view> known = {}) const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            count += name != "quorvel.ini" && std::find(known.begin(), known.end(), name) == known.end();
        }
        return count;
    }
};

#define SKIP_UNLESS_ROOT()                                                                                   \
    do {                                                                                                     \
        if (!RunningAsRoot())                                                                                \
            GTEST_SKIP() << "needs root to act as two users";                                                \
    } while (false)

// --- Symbolic links at the settings path ---

enum class LinkOwner { User, FolderOwner, OtherUser };

struct LinkCase {
    const char* name;
    const User* programUser;
    mode_t folderMode;
    LinkOwner owner;
    bool targetExists;
    bool behindUsersOwnLink; // the settings path is the user's own link to this link
    bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

// Followed only where the kernel with fs.protected_symlinks would follow it, whatever the machine's
// setting (this machine's may be 0), and in a folder without the sticky bit that others may write.
const LinkCase kLinkCases[] = {
    {"OtherUsersLinkInAStickyFolder", &kNobody, 01777, LinkOwner::OtherUser, true, false, false},
    {"OtherUsersLinkToAMissingFile", &kNobody, 01777, LinkOwner::OtherUser, false, false, false},
    {"OtherUsersLinkSeenByRoot", &kRoot, 01777, LinkOwner::OtherUser, true, false, false},
    {"OtherUsersLinkInAWritableFolderWithoutStickyBit", &kNobody, 0777, LinkOwner::OtherUser, true, false,
     false},
    {"OtherUsersLinkBehindTheUsersOwnLink", &kNobody, 01777, LinkOwner::OtherUser, true, true, false},
    {"UsersOwnLinkInAStickyFolder", &kNobody, 01777, LinkOwner::User, true, false, true},
    {"UsersOwnLinkToAMissingFile", &kNobody, 01777, LinkOwner::User, false, false, true},
    {"FolderOwnersLinkInAStickyFolder", &kNobody, 01777, LinkOwner::FolderOwner, true, false, true},
};

class SettingsFileSharedFolderTestLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SettingsFileSharedFolderTestLink, FollowsOnlyLinksNoOtherUserCouldHavePlanted) {
    SKIP_UNLESS_ROOT();
    const LinkCase& c = GetParam();
    const User& user = *c.programUser;
    const SharedFolder place(user, c.folderMode);
    const std::string target = place.privateFolder + "/target.ini";
    if (c.targetExists) {
        PutFile(target, kOld);
        Own(target, user.uid, user.gid, 0600);
    }
    const std::string link = c.behindUsersOwnLink ? place.folder + "/other.ini" : place.path;
    fs::create_symlink(target, link);
    const uid_t owner = c.owner == LinkOwner::User          ? user.uid
                        : c.owner == LinkOwner::FolderOwner ? 0
                                                            : kDaemon.uid;
    Own(link, owner, owner);
    if (c.behindUsersOwnLink) {
        fs::create_symlink(link, place.path);
        Own(place.path, user.uid, user.gid);
    }

    const std::string result = AsUser(user, [&] {
        std::string read;
        const std::string readError =
            ErrorOf([&] { read = ReadSettingsFile(place.path).value_or("nothing"); });
        const std::string written = ErrorOf([&] { WriteSettingsFile(place.path, kNew); });
        return (readError == "ok" ? read : readError) + " | " + written;
    });

    if (c.followed) {
        EXPECT_EQ(result, std::string(c.targetExists ? kOld : "nothing") + " | ok");
        EXPECT_EQ(FileBytes(target), kNew);
    } else {
        EXPECT_EQ(result, Message("Unable to open file", place.path) + " | " +
                              Message("Unable to create file", place.path));
        if (c.targetExists)
            EXPECT_EQ(FileBytes(target), kOld);
        else
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
    EXPECT_EQ(fs::read_symlink(link), target);
    EXPECT_EQ(FileBytes(place.precious), kPrecious);
    EXPECT_EQ(place.Strays({"other.ini"}), 0);
    int inPrivate = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(place.privateFolder))
        ++inPrivate;
    EXPECT_EQ(inPrivate, c.targetExists || c.followed ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileSharedFolderTestLink, ::testing::ValuesIn(kLinkCases),
                         quorvel::test_rows::RowName());

// Another user's writable file, which the user may only rewrite in place, hard-linked to a file of a
// third user: writing in place would change that file too.
TEST(SettingsFileSharedFolderTest, FileWithOtherNamesIsNotRewrittenInPlace) {
    SKIP_UNLESS_ROOT();
    const SharedFolder place(kNobody);
    const std::string others = place.top / "others";
    fs::create_directory(others);
    const std::string notes = others + "/notes";
    PutFile(notes, kOld);
    Own(notes, kDaemon.uid, kDaemon.gid, 0666);
    fs::create_hard_link(notes, place.path);

    EXPECT_EQ(AsUser(kNobody, [&] { return ErrorOf([&] { WriteSettingsFile(place.path, kNew); }); }),
              Message("Unable to create file", place.path));
    EXPECT_EQ(FileBytes(notes), kOld);
    EXPECT_EQ(place.Strays(), 0);
}

// --- Swapping a link in between the rewrites of one close ---

// The other user watches the folder. Once the settings file there has been rewritten, they swap a
// symbolic link to `aim` in for it, once, or again and again, alternating with a file of their own.
class LinkSwapper {
public:
    LinkSwapper(const std::string& folder, const std::string& aim, bool keepSwapping) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(done_) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(done_[0]);
            ::_exit(Run(folder, aim, keepSwapping, ready[1], done_[1]));
        }
        ::close(ready[1]);
        ::close(done_[1]);
        char byte = 0;
        started_ = Wait(ready[0], 10000) && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~LinkSwapper() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        ::close(done_[0]);
    }
    LinkSwapper(const LinkSwapper&) = delete;
    LinkSwapper& operator=(const LinkSwapper&) = delete;

    bool started() const { return started_; }

    // Waits until the one swap was tried; true when the link took the settings file's place.
    bool WaitForSwap() const {
        char byte = 0;
        return Wait(done_[0], 10000) && ::read(done_[0], &byte, 1) == 1 && byte == 's';
    }

private:
    static bool Wait(int fd, int milliseconds) {
        pollfd poll{fd, POLLIN, 0};
        return ::poll(&poll, 1, milliseconds) == 1;
    }

    static int Run(const std::string& folder, const std::string& aim, bool keepSwapping, int ready,
                   int done) {
        if (!BecomeUser(kDaemon))
            return 1;
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
            return 1;
        if (::write(ready, "r", 1) != 1)
            return 1;
        for (bool rewritten = false; !rewritten;) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            if (n <= 0)
                return 1;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                rewritten = rewritten || (event->len > 0 && std::strcmp(event->name, "quorvel.ini") == 0);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        const std::string spare = folder + "/.spare";
        const std::string path = folder + "/quorvel.ini";
        for (;;) {
            ::unlink(spare.c_str());
            const bool swapped =
                ::symlink(aim.c_str(), spare.c_str()) == 0 && ::rename(spare.c_str(), path.c_str()) == 0;
            if (!keepSwapping) {
                ::unlink(spare.c_str());
                return ::write(done, swapped ? "s" : "f", 1) == 1 ? 0 : 1;
            }
            ::unlink(spare.c_str());
            const int fd = ::open(spare.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) {
                ::fchmod(fd, 0666);
                [[maybe_unused]] const auto written = ::write(fd, kOld, std::strlen(kOld));
                ::close(fd);
                ::rename(spare.c_str(), path.c_str());
            }
        }
    }

    pid_t child_ = -1;
    int done_[2] = {-1, -1};
    bool started_ = false;
};

struct RaceCase {
    const char* name;
    const User* programUser;
    const char* expected; // what the close reports
};

void PrintTo(const RaceCase& c, std::ostream* out) {
    *out << c.name;
}

const RaceCase kRaceCases[] = {
    // Root replaces the other user's file by one of its own, which they cannot swap.
    {"RootGivesTheOtherUserNothingToSwap", &kRoot, "ok"},
    // The user may only rewrite the other user's file in place; the link swapped in is refused.
    {"UserRefusesTheLinkSwappedIn", &kNobody, "Unable to create file \"%s\""},
};

class SettingsFileSharedFolderTestRace : public ::testing::TestWithParam<RaceCase> {};

// The other user owns a writable settings file in the shared folder and swaps in a link to the
// program's user's file between two of the close's sixteen rewrites.
TEST_P(SettingsFileSharedFolderTestRace, LinkSwappedInBetweenRewritesReachesNothing) {
    SKIP_UNLESS_ROOT();
    const RaceCase& c = GetParam();
    const SharedFolder place(*c.programUser);
    PutFile(place.path, kOld);
    Own(place.path, kDaemon.uid, kDaemon.gid, 0666);
    const LinkSwapper swapper(place.folder, place.precious, false);
    ASSERT_TRUE(swapper.started());

    const std::string result = AsUser(*c.programUser, [&] {
        SettingsDocument document = OpenDocument(place.path);
        document.WriteInteger("Form1", "Top", 2);
        swapper.WaitForSwap();
        for (int n = 1; n <= 15; ++n)
            document.WriteInteger("TimerEn", std::to_string(n % 7 + 1), n % 2);
        return std::string("ok");
    });

    std::string expected = c.expected;
    if (const auto at = expected.find("%s"); at != std::string::npos)
        expected.replace(at, 2, place.path);
    EXPECT_EQ(result, expected);
    EXPECT_EQ(FileBytes(place.precious), kPrecious);
    EXPECT_EQ(place.Strays(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileSharedFolderTestRace, ::testing::ValuesIn(kRaceCases),
                         quorvel::test_rows::RowName());

// The other user swaps links and files of their own in as fast as they can while the user rewrites
// the file again and again: a rewrite may fail, but none may reach through a link.
TEST(SettingsFileSharedFolderTest, RelentlessSwappingReachesNothing) {
    SKIP_UNLESS_ROOT();
    const SharedFolder place(kNobody);
    PutFile(place.path, kOld);
    Own(place.path, kDaemon.uid, kDaemon.gid, 0666);
    const LinkSwapper swapper(place.folder, place.precious, true);
    ASSERT_TRUE(swapper.started());

    const std::string result = AsUser(kNobody, [&] {
        int succeeded = 0;
        for (int n = 0; n < 300; ++n) {
            try {
                WriteSettingsFile(place.path, n % 2 ? kOld : kNew);
                ++succeeded;
            } catch (const SettingsError& error) {
                if (error.what() != Message("Unable to create file", place.path))
                    return std::string(error.what());
            }
        }
        return succeeded > 0 ? std::string("ok") : std::string("no rewrite succeeded");
    });

    EXPECT_EQ(result, "ok");
    EXPECT_EQ(FileBytes(place.precious), kPrecious);
}

// --- What lies at the settings path is not a regular file ---

struct OddCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* readResult;
    const char* writeResult;
};

void PrintTo(const OddCase& c, std::ostream* out) {
    *out << c.name;
}

const OddCase kOddCases[] = {
    {"Fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); },
     "Unable to open file", "Unable to create file"},
    {"Socket",
     [](const std::string& path) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, path.c_str());
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
     },
     "Unable to open file", "Unable to create file"},
    {"LinkToDevZero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
     "Unable to open file", "Unable to create file"},
    {"LinkToDevNull", [](const std::string& path) { fs::create_symlink("/dev/null", path); },
     "Unable to open file", "Unable to create file"},
    // No settings file is this large; reading it would only fill the memory.
    {"HugeFile",
     [](const std::string& path) {
         PutFile(path, "");
         fs::resize_file(path, (std::uintmax_t(64) << 20) + 1);
     },
     "Unable to open file", "ok"},
};

class SettingsFileSharedFolderTestOddFile : public ::testing::TestWithParam<OddCase> {};

TEST_P(SettingsFileSharedFolderTestOddFile, IsRefusedAtOnceAndLeftAsItIs) {
    const OddCase& c = GetParam();
    const TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    c.make(path);
    const fs::file_status before = fs::symlink_status(path);

    const auto started = std::chrono::steady_clock::now();
    const std::string result = AsUser(
        kRoot,
        [&] {
            const std::string read = ErrorOf([&] { ReadSettingsFile(path); });
            return read + " | " + ErrorOf([&] { WriteSettingsFile(path, kNew); });
        },
        5);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    std::string expected = c.readResult == std::string("ok") ? "ok" : Message(c.readResult, path);
    expected += " | ";
    expected += c.writeResult == std::string("ok") ? "ok" : Message(c.writeResult, path);
    EXPECT_EQ(result, expected);
    if (std::string(c.writeResult) != "ok") {
        EXPECT_EQ(fs::symlink_status(path).type(), before.type());
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileSharedFolderTestOddFile, ::testing::ValuesIn(kOddCases),
                         quorvel::test_rows::RowName());

// --- Temporary files left behind ---

TEST(SettingsFileSharedFolderTest, CleanUpRemovesOnlyTheUsersOwnAbandonedTemporaryFiles) {
    SKIP_UNLESS_ROOT();
    const SharedFolder place(kRoot);
    const std::string mine = place.folder + "/.quorvel~mine000000000000";
    const std::string others = place.folder + "/.quorvel~other00000000000";
    const std::string fifo = place.folder + "/.quorvel~fifo000000000000";
    const std::string link = place.folder + "/.quorvel~link000000000000";
    PutFile(mine, "left behind");
    PutFile(others, "the other user's");
    Own(others, kDaemon.uid, kDaemon.gid, 0644);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    Own(fifo, kDaemon.uid, kDaemon.gid);
    fs::create_symlink(place.precious, link);
    Own(link, kDaemon.uid, kDaemon.gid);

    EXPECT_EQ(AsUser(
                  kRoot, [&] { return ErrorOf([&] { WriteSettingsFile(place.path, kNew); }); }, 10),
              "ok");
    EXPECT_EQ(FileBytes(place.path), kNew);
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_EQ(FileBytes(others), "the other user's");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FileBytes(place.precious), kPrecious);
}

// --- Ownership and permissions of the new file ---

const User kNobodyInDaemonsGroup{65534, 65534, {1}};

struct OwnershipCase {
    const char* name;
    const User* programUser;
    uid_t folderOwner;
    mode_t folderMode;
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
    uid_t owner;
    gid_t group;
    mode_t mode;
};

void PrintTo(const OwnershipCase& c, std::ostream* out) {
    *out << c.name;
}

const OwnershipCase kOwnershipCases[] = {
    {"UserKeepsAGroupTheyBelongTo", &kNobodyInDaemonsGroup, 65534, 0755, 65534, 1, 0640, 65534, 1, 0640},
    // Keeping the mode would hand the group's access to the user's own group.
    {"UserCannotKeepAnotherGroupSoNoGroupGainsAccess", &kNobody, 65534, 0755, 65534, 2, 0640, 65534, 65534,
     0600},
    {"RootKeepsOwnerAndGroupInTheOwnersFolder", &kRoot, 65534, 0755, 65534, 1, 0640, 65534, 1, 0640},
    // Handed back, the file could be swapped for a link by its owner between two rewrites.
    {"RootGivesNoFileAwayInASharedFolder", &kRoot, 0, 01777, 1, 1, 0666, 0, 1, 0666},
};

class SettingsFileSharedFolderTestOwnership : public ::testing::TestWithParam<OwnershipCase> {};

TEST_P(SettingsFileSharedFolderTestOwnership, RewriteKeepsWhatItMay) {
    SKIP_UNLESS_ROOT();
    const OwnershipCase& c = GetParam();
    const TempFolder top;
    const std::string folder = top / "f";
    const std::string path = top / "f/quorvel.ini";
    fs::create_directory(folder);
    Own(folder, c.folderOwner, c.folderOwner, c.folderMode);
    PutFile(path, kOld);
    Own(path, c.fileOwner, c.fileGroup, c.fileMode);

    EXPECT_EQ(AsUser(*c.programUser, [&] { return ErrorOf([&] { WriteSettingsFile(path, kNew); }); }), "ok");
    EXPECT_EQ(FileBytes(path), kNew);
    const struct stat st = StatusOf(path);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileSharedFolderTestOwnership, ::testing::ValuesIn(kOwnershipCases),
                         quorvel::test_rows::RowName());

// --- Rewriting in place ---

// In a folder where the user may create nothing, the file is rewritten in place; a kill at any moment
// leaves every key with its old or its new value, never an empty or shortened file.
TEST(SettingsFileSharedFolderTest, KilledInPlaceRewriteLeavesEveryKeyOldOrNew) {
    SKIP_UNLESS_ROOT();
    const TempFolder top;
    const std::string folder = top / "f";
    const std::string path = top / "f/quorvel.ini";
    fs::create_directory(folder);
    PutFile(path, test_files::NumberedDocument(0));
    Own(path, kNobody.uid, kNobody.gid, 0644);
    Own(folder, kNobody.uid, kNobody.gid, 0555);

    std::mt19937 random(20240316);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    int last = 0;
    for (int round = 0; round < 150; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                if (BecomeUser(kNobody)) {
                    for (;;) {
                        SettingsDocument document = OpenDocument(path);
                        const int next = document.ReadInteger("Form1", "Top", -1) + 1;
                        for (int i = 0; i < 40; ++i)
                            document.SetText("Keys", "k" + std::to_string(i), std::to_string(next));
                        document.WriteInteger("Form1", "Top", next);
                    }
                }
            } catch (...) {
            }
            ::_exit(1);
        }
        ASSERT_TRUE(test_files::KillAfterItsNextWrite(child, path,
                                                      std::chrono::microseconds(delayMicroseconds(random))))
            << "the writer stopped by itself in round " << round;

        ASSERT_TRUE(test_files::IsKilledNumberedWrite(FileBytes(path), last)) << "round " << round;
    }
    EXPECT_GE(last, 150) << "the writer did not write in every round";
    EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "quorvel.ini");
}

} // namespace
} // namespace quorvel
