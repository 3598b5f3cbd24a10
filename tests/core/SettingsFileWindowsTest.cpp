// What the core does on Windows with the executable's path and the settings file on disk. Several
// tests run settings_probe.exe, built beside this program, as a second process.
#ifdef _WIN32

#include "Executable.h"
#include "SettingsDocument.h"
#include "SettingsFile.h"
#include "SettingsFileSystem.h"

#include "RowName.h"
#include "TempFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

using test_files::CountedDocument;
using test_files::ErrorOf;
using test_files::FileBytes;
using test_files::OpenDocument;
using test_files::PutFile;
using test_files::ReadSettingsFile;
using test_files::TempFolder;
using test_files::WriteSettingsFile;

std::wstring Wide(std::string_view utf8) {
    return test_files::NativePath(utf8).wstring();
}

std::string Utf8(const std::wstring& wide) {
    const std::u8string text = fs::path(wide).u8string();
    return {text.begin(), text.end()};
}

std::vector<std::wstring> NamesIn(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

fs::path ProbeProgram() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(std::wstring(self, length)).parent_path() / L"settings_probe.exe";
}

// A running copy of the probe with its output on a pipe.
class Probe {
public:
    // environment: variables to set ("NAME=value"), on top of this process's own.
    Probe(const fs::path& program, const std::wstring& arguments,
          const std::vector<std::wstring>& environment = {}) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
            return;
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        output_ = readEnd;

        std::wstring block;
        if (!environment.empty()) {
            std::map<std::wstring, std::wstring> variables;
            LPWCH own = GetEnvironmentStringsW();
            for (const wchar_t* at = own; *at != 0; at += std::wcslen(at) + 1) {
                const std::wstring entry = at;
                variables[entry.substr(0, entry.find(L'=', 1))] = entry;
            }
            FreeEnvironmentStringsW(own);
            for (const std::wstring& entry : environment)
                variables[entry.substr(0, entry.find(L'='))] = entry;
            for (const auto& [name, entry] : variables)
                block += entry + L'\0';
            block += L'\0';
        }

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd;
        startup.hStdError = writeEnd;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT, block.empty() ? nullptr : block.data(), nullptr,
                           &startup, &process)) {
            process_ = process.hProcess;
            CloseHandle(process.hThread);
        }
        CloseHandle(writeEnd);
    }
    ~Probe() {
        if (process_ != nullptr) {
            TerminateProcess(process_, 9);
            WaitForSingleObject(process_, INFINITE);
            CloseHandle(process_);
        }
        if (output_ != nullptr)
            CloseHandle(output_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool started() const { return process_ != nullptr; }

    // Waits for the end; the exit code, or -1 if it did not end within the time.
    int Wait(DWORD milliseconds = 60000) {
        if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return static_cast<int>(code);
    }

    void Kill() {
        TerminateProcess(process_, 9);
        WaitForSingleObject(process_, INFINITE);
    }

    // Everything the probe printed, once it has ended: "name=value" lines.
    std::map<std::string, std::string> Report() {
        std::string text;
        char buffer[4096];
        DWORD read = 0;
        while (::ReadFile(output_, buffer, sizeof buffer, &read, nullptr) && read > 0)
            text.append(buffer, read);
        std::map<std::string, std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const auto equals = line.find('=');
            if (equals != std::string::npos)
                lines[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return lines;
    }

private:
    HANDLE process_ = nullptr;
    HANDLE output_ = nullptr;
};

// Kills a writer `delay` after the file at the path has changed, so at a random moment after one of
// its writes however slow the machine is. Whether the kill ended it, rather than the writer stopping
// by itself first.
// A file that the writer holds unshared while it rewrites it in place has not changed yet.
bool KillAfterItsNextWrite(Probe& writer, const std::string& path, DWORD delayMilliseconds) {
    const auto changed = [&, before = FileBytes(path)] {
        const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        std::string now;
        char buffer[65536];
        DWORD read = 0;
        while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
            now.append(buffer, read);
        CloseHandle(file);
        return now != before;
    };
    const auto giveUp = GetTickCount64() + 20000;
    while (!changed() && GetTickCount64() < giveUp)
        Sleep(1);
    Sleep(delayMilliseconds);
    writer.Kill();
    return writer.Wait() == 9;
}

// The name of a temporary file of the program's: a fixed prefix and sixteen characters of [0-9a-z].
std::string TemporaryOf(const std::string& random) {
    return ".quorvel~" + random;
}

bool IsTemporary(const std::wstring& name) {
    return name.size() == 25 && name.starts_with(L".quorvel~");
}

// Under Wine: the Unix path of a Windows path; "" elsewhere.
std::string UnixPathOf(const fs::path& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    std::string unix;
    if (unixName == nullptr)
        return unix;
    if (char* name = unixName(path.c_str())) {
        unix = name;
        HeapFree(GetProcessHeap(), 0, name);
    }
    return unix;
}

// Under Wine as root: runs the shell script on the Unix side, in the folder, as root, and waits for its
// end. Wine cannot wait for a Unix process: the script's last step leaves a mark. Whether it ran to
// its end.
bool RunUnixScript(const fs::path& folder, const std::string& script) {
    const std::string unixFolder = UnixPathOf(folder);
    if (unixFolder.empty())
        return false;
    const fs::path file = folder / L"script.sh";
    const fs::path done = folder / L"script.done";
    PutFile(Utf8(file.wstring()),
            "set -e\ncd '" + unixFolder + "'\n" + script + "\nrm script.sh\ntouch script.done\n");
    // Wine passes the words on as they stand, quotes included.
    std::wstring command = L"sh " + test_files::NativePath(unixFolder + "/script.sh").wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (const auto giveUp = GetTickCount64() + 20000; GetTickCount64() < giveUp; Sleep(10)) {
        if (DeleteFileW(done.c_str()))
            return true;
    }
    return false;
}

// Under Wine the folder's entries are Unix files: a folder made immutable with chattr (no entry
// created, removed or renamed; the files in it stay writable) or append-only (entries may be created
// but not removed or renamed) refuses what a folder refuses to a user who may write the settings file
// but not create or replace files beside it, which root, who runs these tests, is never refused
// otherwise. The flag is taken off again at the end of the scope.
class LockedFolder {
public:
    LockedFolder(const fs::path& folder, char flag)
        : folder_(folder)
        , flag_(flag) {
        // Its renames are refused while the flag holds, whichever it is; it stays in the folder, as
        // "lock-check" or "lock-moved".
        PutFile(Utf8((folder / check_).wstring()), "");
        unix_ = UnixPathOf(folder);
        if (unix_.empty())
            return;
        // Wine cannot wait for a Unix process: the flag holds once the folder refuses a rename.
        if (Chattr('+'))
            for (const auto giveUp = GetTickCount64() + 10000; !locked_ && GetTickCount64() < giveUp;
                 Sleep(10))
                locked_ = !MoveCheck();
    }
    ~LockedFolder() {
        if (locked_ && Chattr('-'))
            for (const auto giveUp = GetTickCount64() + 10000; !MoveCheck() && GetTickCount64() < giveUp;)
                Sleep(10);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    bool locked() const { return locked_; }

private:
    bool MoveCheck() {
        const std::wstring to = check_ == L"lock-check" ? L"lock-moved" : L"lock-check";
        if (!MoveFileExW((folder_ / check_).c_str(), (folder_ / to).c_str(), 0))
            return false;
        check_ = to;
        return true;
    }

    bool Chattr(char sign) {
        std::wstring command = L"chattr ";
        command += sign;
        command += static_cast<wchar_t>(flag_);
        // Wine passes the words on as they stand, quotes included.
        command += L" " + fs::path(test_files::NativePath(unix_)).wstring();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(L"Z:\\usr\\bin\\chattr", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process))
            return false;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
    }

    fs::path folder_;
    char flag_;
    std::wstring check_ = L"lock-check";
    std::string unix_;
    bool locked_ = false;
};

#define SKIP_UNLESS_LOCKED(lock)                                                                             \
    if (!(lock).locked())                                                                                    \
    GTEST_SKIP() << "needs Wine as root and chattr on the prefix's file system"

// --- The executable's path and a settings file in a folder of any name ---

TEST(SettingsFileWindowsTest, ProgramInAUnicodeFolderFindsReadsAndWritesItsFile) {
    TempFolder top;
    // Japanese, a space, a Greek letter and Cyrillic: outside every ANSI code page together.
    const fs::path folder = top.path() / L"\u30bf\u30a4\u30de\u30fc \u30c6\u30b9\u30c8 \u03a9 \u0436";
    fs::create_directory(folder);
    const fs::path program = folder / L"quorvel \u00e9t\u00e9.exe";
    fs::copy_file(ProbeProgram(), program);
    const fs::path settings = folder / L"quorvel \u00e9t\u00e9.ini";

    for (int run = 1; run <= 2; ++run) {
        Probe probe(program, L"");
        ASSERT_TRUE(probe.started());
        ASSERT_EQ(probe.Wait(), 0);
        auto report = probe.Report();
        EXPECT_EQ(report["executable"], Utf8(program.wstring()));
        EXPECT_EQ(report["settings"], Utf8(settings.wstring()));
        EXPECT_EQ(report["top"], std::to_string(112 + run)) << report["error"];
    }
    EXPECT_EQ(FileBytes(Utf8(settings.wstring())), "[Form1]\r\nTop=114\r\n");
    EXPECT_EQ(NamesIn(folder), (std::vector<std::wstring>{program.filename(), settings.filename()}));
}

// GetModuleFileNameW's answers when it cannot tell the path: nothing, or always only its start.
unsigned long NoModulePath(const std::wstring&, wchar_t*, unsigned long) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

unsigned long CutModulePath(const std::wstring& start, wchar_t* buffer, unsigned long size) {
    std::wstring text = start;
    text.resize(size - 1, L'q');
    std::copy(text.begin(), text.end(), buffer);
    buffer[size - 1] = L'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

// When the system cannot tell the executable's path, or tells only its start however large the
// buffer, every read and write fails naming what the system gave, and nothing is written anywhere:
// not ".ini" in the current folder, nor a file beside a path cut short.
struct UnknownPathCase {
    const char* name;
    unsigned long (*query)(const std::wstring& start, wchar_t* buffer, unsigned long size);
    bool cut; // the path named in the messages is the start the query gives, else ""
};

void PrintTo(const UnknownPathCase& c, std::ostream* out) {
    *out << c.name;
}

const UnknownPathCase kUnknownPathCases[] = {
    {"NoPath", &NoModulePath, false},
    {"APathCutShort", &CutModulePath, true},
};

class SettingsFileWindowsTestUnknownPath : public testing::TestWithParam<UnknownPathCase> {};

TEST_P(SettingsFileWindowsTestUnknownPath, ReadsAndWritesNothing) {
    const UnknownPathCase& c = GetParam();
    const TempFolder folder;
    const std::wstring start = folder.path().wstring() + L"\\quorvel";
    std::wstring cut = start;
    cut.resize(32767, L'q');
    const std::string shown = c.cut ? Utf8(cut) : "";
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    const Executable executable = detail::ExecutableOf(
        [&](wchar_t* buffer, unsigned long size) { return c.query(start, buffer, size); });
    EXPECT_EQ(executable.path, "");
    const SettingsFile file = SettingsFile::BesideExecutable(executable);
    EXPECT_EQ(file.Path(), "");
    EXPECT_EQ(ErrorOf([&] { file.Read(); }), "Unable to open file \"" + shown + "\"");
    EXPECT_EQ(ErrorOf([&] { file.Write("[Form1]\r\nTop=1\r\n"); }),
              "Unable to create file \"" + shown + "\"");
    fs::current_path(before);
    EXPECT_TRUE(NamesIn(folder.path()).empty());
    EXPECT_TRUE(fs::path(Wide(ExecutablePath())).is_absolute());
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileWindowsTestUnknownPath, testing::ValuesIn(kUnknownPathCases),
                         quorvel::test_rows::RowName());

// --- Replacing the file ---

class SettingsFileWindowsTestReplace : public testing::Test {
protected:
    TempFolder folder_;
    const std::string path_ = folder_ / "quorvel.ini";

    std::vector<std::wstring> Names() const { return NamesIn(folder_.path()); }
};

constexpr const char* kOld = "[Form1]\r\nTop=1\r\n";
constexpr const char* kNew = "[Form1]\r\nTop=2\r\n";

TEST_F(SettingsFileWindowsTestReplace, ReplacesTheFileAndKeepsItsAttributes) {
    PutFile(path_, kOld);
    SetFileAttributesW(Wide(path_).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    OpenDocument(path_).WriteInteger("Form1", "Top", 2);
    EXPECT_EQ(FileBytes(path_), kNew);
    EXPECT_NE(GetFileAttributesW(Wide(path_).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

TEST_F(SettingsFileWindowsTestReplace, ReadOnlyFileIsReadButNotWritten) {
    PutFile(path_, kOld);
    ASSERT_TRUE(SetFileAttributesW(Wide(path_).c_str(), FILE_ATTRIBUTE_READONLY));
    SettingsDocument document = OpenDocument(path_);
    EXPECT_EQ(document.ReadInteger("Form1", "Top", 112), 1);
    EXPECT_EQ(ErrorOf([&] { document.WriteInteger("Form1", "Top", 2); }),
              "Unable to create file \"" + path_ + "\"");
    EXPECT_EQ(FileBytes(path_), kOld);
    EXPECT_NE(GetFileAttributesW(Wide(path_).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
    SetFileAttributesW(Wide(path_).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// An access list that denies the user writing: the rename into place would succeed in a writable
// folder, but the file must stay as it is.
TEST_F(SettingsFileWindowsTestReplace, FileThatTheAccessListKeepsFromWritingIsNotWritten) {
    PutFile(path_, kOld);
    EXPLICIT_ACCESSW deny{};
    BuildExplicitAccessWithNameW(&deny, const_cast<wchar_t*>(L"CURRENT_USER"),
                                 FILE_WRITE_DATA | FILE_APPEND_DATA, DENY_ACCESS, NO_INHERITANCE);
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &deny, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
    const DWORD set = SetNamedSecurityInfoW(Wide(path_).data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, acl, nullptr);
    LocalFree(acl);
    ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
    const HANDLE check =
        CreateFileW(Wide(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (check != INVALID_HANDLE_VALUE) {
        CloseHandle(check);
        GTEST_SKIP() << "this system does not enforce file access lists (Wine does not)";
    }
    EXPECT_EQ(ErrorOf([&] { OpenDocument(path_).WriteInteger("Form1", "Top", 2); }),
              "Unable to create file \"" + path_ + "\"");
    EXPECT_EQ(FileBytes(path_), kOld);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

// Devices and pipes are not files: reading neither blocks nor takes their bytes, writing creates
// nothing.
struct DeviceCase {
    const char* name;
    const char* path; // else a named pipe of the test's
};

void PrintTo(const DeviceCase& c, std::ostream* out) {
    *out << (c.path ? c.path : "a named pipe");
}

const DeviceCase kDeviceCases[] = {
    {"Nul", "NUL"},
    {"Con", "CON"},
    {"NamedPipe", nullptr},
};

class SettingsFileWindowsTestDevice : public testing::TestWithParam<DeviceCase> {};

TEST_P(SettingsFileWindowsTestDevice, IsRefused) {
    const std::wstring pipeName = L"\\\\.\\pipe\\quorvel-test-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE pipe =
        CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 4, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::string path = GetParam().path ? GetParam().path : Utf8(pipeName);
    EXPECT_EQ(ErrorOf([&] { ReadSettingsFile(path); }), "Unable to open file \"" + path + "\"");
    EXPECT_EQ(ErrorOf([&] { WriteSettingsFile(path, kNew); }), "Unable to create file \"" + path + "\"");
    CloseHandle(pipe);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileWindowsTestDevice, testing::ValuesIn(kDeviceCases),
                         quorvel::test_rows::RowName());

// Supported where the user may create symbolic links (developer mode, administrators); Wine makes
// them as Unix symbolic links.
TEST_F(SettingsFileWindowsTestReplace, SymbolicLinkAtThePathIsNotFollowed) {
    const std::string victim = folder_ / "victim.txt";
    PutFile(victim, "someone else's\r\n");
    // Wine 8 reports success and creates nothing.
    if (!CreateSymbolicLinkW(Wide(path_).c_str(), Wide(victim).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        GetFileAttributesW(Wide(path_).c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "cannot create a symbolic link here";
    EXPECT_EQ(ErrorOf([&] { OpenDocument(path_).WriteInteger("Form1", "Top", 2); }),
              "Unable to create file \"" + path_ + "\"");
    EXPECT_EQ(ErrorOf([&] { OpenDocument(path_); }), "Unable to open file \"" + path_ + "\"");
    EXPECT_EQ(FileBytes(victim), "someone else's\r\n");
    EXPECT_NE(GetFileAttributesW(Wide(path_).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"quorvel.ini", L"victim.txt"}));
}

// Only an exact match of the temporary pattern that an interrupted writer left is deleted; the
// user's own files stay, however much they look like temporary files.
TEST_F(SettingsFileWindowsTestReplace, CleanUpDeletesOnlyAbandonedTemporaryFiles) {
    PutFile(path_, kOld);
    const std::string abandoned = TemporaryOf("0123456789abcdef");
    const std::string inUse = TemporaryOf("zyxwvutsrq987654");
    const std::string folder = TemporaryOf("folder0000000000");
    const std::string link = TemporaryOf("link000000000000");
    const std::vector<std::string> usersOwn = {
        "quorvel.ini.tmp-backup",         "quorvel.ini.tmp-240115",
        TemporaryOf("0123456789abcde"),   // one character short
        TemporaryOf("0123456789abcdef0"), // one too many
        TemporaryOf("ABCDEFGHIJKLMNOP"),  // outside the alphabet
        TemporaryOf("0123456789abcde-"),  // outside the alphabet
        ".quorvel-0123456789abcdef",      "quorvel~0123456789abcdef",
    };
    for (const std::string& name : usersOwn)
        PutFile(folder_ / name, "the user's");
    PutFile(folder_ / abandoned, "abandoned");
    PutFile(folder_ / inUse, "in use");
    fs::create_directory(folder_.path() / Wide(folder));
    PutFile(folder_ / (folder + "/inside"), "kept");
    PutFile(folder_ / "victim.txt", "kept");
    const bool linked =
        CreateSymbolicLinkW(Wide(folder_ / link).c_str(), Wide(folder_ / "victim.txt").c_str(),
                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        fs::exists(folder_.path() / Wide(link));
    // A writer at work holds its temporary file as the program does.
    const HANDLE held = CreateFileW(Wide(folder_ / inUse).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    OpenDocument(path_).WriteInteger("Form1", "Top", 2);
    CloseHandle(held);

    std::vector<std::wstring> expected = {L"quorvel.ini", Wide(inUse), Wide(folder), L"victim.txt"};
    for (const std::string& name : usersOwn)
        expected.push_back(Wide(name));
    if (linked)
        expected.push_back(Wide(link));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    for (const std::string& name : usersOwn)
        EXPECT_EQ(FileBytes(folder_ / name), "the user's") << name;
    EXPECT_EQ(FileBytes(folder_ / (folder + "/inside")), "kept");
    EXPECT_EQ(FileBytes(folder_ / "victim.txt"), "kept");
    EXPECT_EQ(FileBytes(path_), kNew);
}

// Many abandoned temporary files cost a write no more than a few dozen look-ups; the next writes of
// the same file go on where the last one stopped, and a new run starts again from the beginning.
TEST_F(SettingsFileWindowsTestReplace, CleanUpIsSpreadOverTheWrites) {
    PutFile(path_, kOld);
    constexpr int kAbandoned = 400;
    for (int i = 0; i < kAbandoned; ++i) {
        char random[20];
        std::snprintf(random, sizeof random, "abandoned%07d", i);
        PutFile(folder_ / TemporaryOf(random), "abandoned");
    }
    const auto left = [&] { return static_cast<int>(Names().size()) - 1; };

    const SettingsFile file = SettingsFile::At(path_);
    file.Write(kNew);
    const int afterOne = left();
    EXPECT_GE(afterOne, kAbandoned - 300);
    EXPECT_LT(afterOne, kAbandoned);
    file.Write(kNew);
    const int afterTwo = left();
    EXPECT_LT(afterTwo, afterOne);

    Probe nextRun(ProbeProgram(), L"write \"" + Wide(path_) + L"\"");
    ASSERT_TRUE(nextRun.started());
    ASSERT_EQ(nextRun.Wait(), 0);
    EXPECT_LT(left(), afterTwo);

    int writes = 2;
    while (left() > 0 && writes < 100) {
        file.Write(kNew);
        ++writes;
    }
    EXPECT_EQ(left(), 0);
    EXPECT_GE(writes, kAbandoned / 300);
    EXPECT_EQ(FileBytes(path_), kNew);
}

// The same limit as on every system: a file over 64 MiB is refused at once, however large (a sparse
// file reads as zeros); a document over it is not written, and the old file stays.
constexpr LONGLONG kSizeLimit = LONGLONG(64) << 20;

struct SizeCase {
    const char* name;
    LONGLONG size;
    bool refused;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.size << " bytes";
}

const SizeCase kSizeCases[] = {
    {"AtTheLimit", kSizeLimit, false},
    {"OneByteOver", kSizeLimit + 1, true},
    {"TwoGibibytes", LONGLONG(2) << 30, true},
};

class SettingsFileWindowsTestSizeLimit : public SettingsFileWindowsTestReplace,
                                         public testing::WithParamInterface<SizeCase> {};

TEST_P(SettingsFileWindowsTestSizeLimit, FilesOverItAreNeitherReadNorWritten) {
    const SizeCase& c = GetParam();
    const HANDLE file = CreateFileW(Wide(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = c.size;
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
    if (c.refused) {
        EXPECT_EQ(ErrorOf([&] { ReadSettingsFile(path_); }), "Unable to open file \"" + path_ + "\"");
    } else {
        EXPECT_EQ(ReadSettingsFile(path_).value_or("").size(), static_cast<std::size_t>(c.size));
    }

    // A refused write leaves the old file whole: one at the limit, one byte short of what was refused.
    PutFile(path_, c.refused ? std::string(static_cast<std::size_t>(kSizeLimit), 'o') : std::string(kOld));
    const std::string bytes(static_cast<std::size_t>(std::min(c.size, kSizeLimit + 1)), 'x');
    EXPECT_EQ(ErrorOf([&] { WriteSettingsFile(path_, bytes); }),
              c.refused ? "Unable to create file \"" + path_ + "\"" : std::string("ok"));
    EXPECT_EQ(FileBytes(path_).size(), c.refused ? bytes.size() - 1 : bytes.size());
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileWindowsTestSizeLimit, testing::ValuesIn(kSizeCases),
                         quorvel::test_rows::RowName());

// A settings file whose name is as long as a name may be (255 UTF-16 units on Windows, 255 bytes of
// UTF-8 under Wine) is created and replaced like any other: the temporary file's name does not grow
// with it.
std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

const std::string kCjk = "\xe8\xa8\xad";       // 設: three bytes of UTF-8, one UTF-16 unit
const std::string kEmoji = "\xf0\x9f\x95\x90"; // a clock face: four bytes, two UTF-16 units

struct LongNameCase {
    const char* name;
    std::string fileName;
};

void PrintTo(const LongNameCase& c, std::ostream* out) {
    *out << c.fileName.size() << " bytes";
}

const LongNameCase kLongNameCases[] = {
    {"Ascii251Characters", std::string(247, 'q') + ".ini"},
    {"Ascii255Characters", std::string(251, 'q') + ".ini"},
    {"Cjk83Characters253Bytes", Repeated(kCjk, 83) + ".ini"},
    {"SurrogatePairs62Of252Bytes", Repeated(kEmoji, 62) + ".ini"},
};

class SettingsFileWindowsTestLongName : public testing::TestWithParam<LongNameCase> {};

TEST_P(SettingsFileWindowsTestLongName, IsReplacedThroughTemporaryFilesThatFit) {
    const LongNameCase& c = GetParam();
    const TempFolder folder;
    const std::string path = folder / c.fileName;
    const HANDLE probe = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "the name itself does not fit here";
        return;
    }
    CloseHandle(probe);
    DeleteFileW(Wide(path).c_str());

    EXPECT_EQ(ErrorOf([&] { WriteSettingsFile(path, kOld); }), "ok");
    EXPECT_EQ(ErrorOf([&] { WriteSettingsFile(path, kNew); }), "ok");
    EXPECT_EQ(FileBytes(path), kNew);
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{Wide(c.fileName)});
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileWindowsTestLongName, testing::ValuesIn(kLongNameCases),
                         quorvel::test_rows::RowName());

TEST_F(SettingsFileWindowsTestReplace, KilledWriterLeavesOneCompleteVersion) {
    PutFile(path_, CountedDocument(0));
    std::mt19937 random(20240315);
    std::uniform_int_distribution<int> delayMilliseconds(0, 20);
    int last = 0;
    for (int round = 0; round < 15; ++round) {
        Probe writer(ProbeProgram(), L"loop \"" + Wide(path_) + L"\"");
        ASSERT_TRUE(writer.started());
        ASSERT_TRUE(KillAfterItsNextWrite(writer, path_, static_cast<DWORD>(delayMilliseconds(random))))
            << "the writer stopped by itself in round " << round;

        const std::string bytes = FileBytes(path_);
        const int counter = SettingsDocument::Parse(bytes).ReadInteger("Form1", "Top", -1);
        ASSERT_EQ(bytes, CountedDocument(counter)) << "round " << round;
        EXPECT_GE(counter, last);
        last = counter;
        EXPECT_LE(Names().size(), 2u) << "round " << round;
    }
    EXPECT_GE(last, 15) << "the writer did not write in every round";

    OpenDocument(path_).WriteInteger("Form1", "Top", 0);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

// Renaming over a file that a reader holds open is refused as access denied too; that is waited for,
// and the file is then replaced, not rewritten in place.
TEST_F(SettingsFileWindowsTestReplace, FileHeldByAReaderIsReplacedOnceItIsClosed) {
    PutFile(path_, kOld);
    const auto fileIndex = [&] {
        const HANDLE file = CreateFileW(Wide(path_).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        BY_HANDLE_FILE_INFORMATION info{};
        GetFileInformationByHandle(file, &info);
        CloseHandle(file);
        return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    };
    const auto before = fileIndex();
    // As another copy of the program reads it.
    const HANDLE reader =
        CreateFileW(Wide(path_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const HANDLE closer = CreateThread(
        nullptr, 0,
        [](void* handle) -> DWORD {
            Sleep(200);
            CloseHandle(static_cast<HANDLE>(handle));
            return 0;
        },
        reader, 0, nullptr);
    ASSERT_NE(closer, nullptr);
    const std::string error = ErrorOf([&] { WriteSettingsFile(path_, kNew); });
    WaitForSingleObject(closer, INFINITE);
    CloseHandle(closer);
    EXPECT_EQ(error, "ok");
    EXPECT_EQ(FileBytes(path_), kNew);
    EXPECT_NE(fileIndex(), before) << "rewritten in place";
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

// Whether the system replaces a file that another program holds open, letting it be deleted, by a
// rename with POSIX semantics (Windows 10 and later; not Wine 8).
bool ReplacesHeldFilesAsPosix() {
    const TempFolder folder;
    PutFile(folder / "held", "old");
    PutFile(folder / "new", "new");
    const HANDLE held = CreateFileW(Wide(folder / "held").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE file = CreateFileW(Wide(folder / "new").c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    struct {
        FILE_RENAME_INFO info;
        wchar_t rest[8];
    } rename{};
    rename.info.Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    rename.info.FileNameLength = 4 * sizeof(wchar_t);
    std::wcscpy(rename.info.FileName, L"held");
    const bool replaced =
        SetFileInformationByHandle(file, static_cast<FILE_INFO_BY_HANDLE_CLASS>(detail::kFileRenameInfoEx),
                                   &rename, sizeof rename) != FALSE;
    CloseHandle(file);
    CloseHandle(held);
    return replaced;
}

// A reader that lets the file be deleted while it holds it does not keep the file from being saved: the
// system replaces it where it can (the reader keeps the old file), else it is rewritten in place, which
// a reader that also lets it be written allows. A reader that does not let it be deleted still makes
// the save wait for it and then fail, as another copy of the program reading it would if it never let
// go.
enum class Saved { Always, WhereHeldFilesAreReplacedAsPosix, Never };

struct ReaderCase {
    const char* name;
    DWORD share;
    Saved saved;
};

void PrintTo(const ReaderCase& c, std::ostream* out) {
    *out << "share " << c.share;
}

const ReaderCase kReaderCases[] = {
    {"ReadingWritingAndDeleting", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, Saved::Always},
    {"ReadingAndDeleting", FILE_SHARE_READ | FILE_SHARE_DELETE, Saved::WhereHeldFilesAreReplacedAsPosix},
    {"ReadingAndWriting", FILE_SHARE_READ | FILE_SHARE_WRITE, Saved::Never},
    {"ReadingOnly", FILE_SHARE_READ, Saved::Never},
};

class SettingsFileWindowsTestReader : public SettingsFileWindowsTestReplace,
                                      public testing::WithParamInterface<ReaderCase> {};

TEST_P(SettingsFileWindowsTestReader, ThatLetsTheFileBeDeletedDoesNotBlockTheSave) {
    const ReaderCase& c = GetParam();
    const bool saved = c.saved == Saved::Always ||
                       (c.saved == Saved::WhereHeldFilesAreReplacedAsPosix && ReplacesHeldFilesAsPosix());
    const std::string refused = "Unable to create file \"" + path_ + "\"";
    PutFile(path_, kOld);
    const HANDLE reader =
        CreateFileW(Wide(path_).c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ErrorOf([&] { WriteSettingsFile(path_, kNew); }), saved ? "ok" : refused);
    CloseHandle(reader);
    EXPECT_EQ(FileBytes(path_), saved ? kNew : kOld);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileWindowsTestReader, testing::ValuesIn(kReaderCases),
                         quorvel::test_rows::RowName());

// Two copies of the program may close at the same moment; neither may see the other's temporary
// file as abandoned, and a reader's share of the file only delays a writer.
TEST_F(SettingsFileWindowsTestReplace, TwoWritersAtOnceBothSucceed) {
    PutFile(path_, CountedDocument(0));
    Probe first(ProbeProgram(), L"for 500 \"" + Wide(path_) + L"\"");
    Probe second(ProbeProgram(), L"for 500 \"" + Wide(path_) + L"\"");
    ASSERT_TRUE(first.started() && second.started());
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    const std::string bytes = FileBytes(path_);
    EXPECT_EQ(bytes, CountedDocument(SettingsDocument::Parse(bytes).ReadInteger("Form1", "Top", -1)));
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

// --- Links that another user planted ---

// Under Wine as root, whose program takes the Unix links below for the files they lead to: a folder
// `shared` that others may write, the user's (root's) `protected` folder (0700) with its `secret` (0600),
// and the user's `notes.txt` elsewhere. The links are the other user's (daemon's).
class SettingsFileWindowsTestLinks : public testing::Test {
protected:
    TempFolder top_;
    const fs::path shared_ = top_.path() / L"shared";
    const std::string path_ = top_ / "shared/quorvel.ini";
    const std::string secret_ = top_ / "protected/secret.ini";
    const std::string notes_ = top_ / "notes.txt";
    bool planted_ = false;

    // Makes the files, gives `shared` the mode, and runs the script there.
    void Plant(const char* sharedMode, const std::string& script) {
        fs::create_directories(shared_);
        fs::create_directory(top_.path() / L"protected");
        PutFile(secret_, "[Form1]\r\nTop=7\r\n; root's only\r\n");
        PutFile(notes_, "the user's notes\r\n");
        planted_ = RunUnixScript(shared_, std::string("chmod ") + sharedMode +
                                              " .\nchmod 700 ../protected\nchmod 600 ../protected/secret.ini "
                                              "../notes.txt\n" +
                                              script);
    }
    // Removes what Plant made. Windows programs under Wine delete what a Unix link leads to, not the link.
    void Clear() { RunUnixScript(top_.path(), "rm -rf shared protected notes.txt"); }
    void TearDown() override { Clear(); }

    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names = NamesIn(shared_);
        std::erase_if(names, [](const std::wstring& name) { return name.starts_with(L"lock-"); });
        return names;
    }
};

#define SKIP_UNLESS_PLANTED()                                                                                \
    if (!planted_)                                                                                           \
    GTEST_SKIP() << "needs Wine as root"

// The clean-up of abandoned temporary files deletes only the user's own plain files of that name: not
// what a link of the pattern's name leads to (a file in a folder only the user may enter, one elsewhere,
// one beside it), nor the link, nor the other user's own file, nor a second name of a file elsewhere.
struct SharedModeCase {
    const char* name;
    const char* mode; // of `shared`
};

void PrintTo(const SharedModeCase& c, std::ostream* out) {
    *out << c.mode;
}

const SharedModeCase kSharedModeCases[] = {
    {"StickyFolder", "1777"},
    {"FolderWithoutStickyBit", "0777"},
};

class SettingsFileWindowsTestCleanUp : public SettingsFileWindowsTestLinks,
                                       public testing::WithParamInterface<SharedModeCase> {};

TEST_P(SettingsFileWindowsTestCleanUp, DeletesNoFileThatALinkLeadsTo) {
    Plant(GetParam().mode,
          "ln -s ../protected/secret.ini .quorvel~aaaaaaaaaaaaaaaa\n"
          "ln -s \"$(cd .. && pwd)/notes.txt\" .quorvel~bbbbbbbbbbbbbbbb\n"
          "echo mine > mine.txt\nln -s mine.txt .quorvel~cccccccccccccccc\n"
          "chown -h 1:1 .quorvel~aaaaaaaaaaaaaaaa .quorvel~bbbbbbbbbbbbbbbb .quorvel~cccccccccccccccc\n"
          "echo daemon\\'s > .quorvel~dddddddddddddddd\nchown 1:1 .quorvel~dddddddddddddddd\n"
          "ln ../notes.txt .quorvel~eeeeeeeeeeeeeeee\n"
          "echo abandoned > .quorvel~ffffffffffffffff");
    SKIP_UNLESS_PLANTED();
    PutFile(path_, kOld);

    EXPECT_EQ(ErrorOf([&] { WriteSettingsFile(path_, kNew); }), "ok");
    EXPECT_EQ(FileBytes(path_), kNew);
    EXPECT_EQ(FileBytes(secret_), "[Form1]\r\nTop=7\r\n; root's only\r\n");
    EXPECT_EQ(FileBytes(notes_), "the user's notes\r\n");
    EXPECT_EQ(FileBytes(top_ / "shared/mine.txt"), "mine\n");
    EXPECT_EQ(FileBytes(top_ / "shared/.quorvel~dddddddddddddddd"), "daemon's\n");
    // Only the user's own abandoned file is gone; the links are still there.
    EXPECT_EQ(Names(),
              (std::vector<std::wstring>{L".quorvel~aaaaaaaaaaaaaaaa", L".quorvel~bbbbbbbbbbbbbbbb",
                                         L".quorvel~cccccccccccccccc", L".quorvel~dddddddddddddddd",
                                         L".quorvel~eeeeeeeeeeeeeeee", L"mine.txt", L"quorvel.ini"}));
    EXPECT_EQ(FileBytes(top_ / "shared/.quorvel~aaaaaaaaaaaaaaaa"), FileBytes(secret_));
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileWindowsTestCleanUp, testing::ValuesIn(kSharedModeCases),
                         quorvel::test_rows::RowName());

// A settings file that is another user's link is neither read nor written, wherever it leads: not the
// user's secret in a folder only the user may enter, not the user's notes elsewhere, also where the
// file would be rewritten in place; the link and what it leads to stay as they were, and nothing is
// made beside them.
struct LinkTargetCase {
    const char* name;
    const char* target; // from `shared`
    bool lockFolder;    // no file may be made beside it: the in-place rewrite's road
};

void PrintTo(const LinkTargetCase& c, std::ostream* out) {
    *out << c.target << (c.lockFolder ? " from a locked folder" : "");
}

const LinkTargetCase kLinkTargetCases[] = {
    {"TheUsersSecret", "../protected/secret.ini", false},
    {"TheUsersNotes", "../notes.txt", false},
    {"TheUsersNotesWhereNothingMayBeMade", "../notes.txt", true},
};

class SettingsFileWindowsTestLinkAtThePath : public SettingsFileWindowsTestLinks,
                                             public testing::WithParamInterface<LinkTargetCase> {};

TEST_P(SettingsFileWindowsTestLinkAtThePath, IsNeitherReadNorWritten) {
    const LinkTargetCase& c = GetParam();
    Plant("1777", std::string("ln -s ") + c.target + " quorvel.ini\nchown -h 1:1 quorvel.ini");
    SKIP_UNLESS_PLANTED();
    const std::string target = top_ / (std::string("shared/") + c.target);
    const std::string before = FileBytes(target);
    std::optional<LockedFolder> lock;
    if (c.lockFolder) {
        lock.emplace(shared_, 'i');
        SKIP_UNLESS_LOCKED(*lock);
    }

    const SettingsFile file = SettingsFile::At(path_);
    EXPECT_EQ(ErrorOf([&] { file.Read(); }), "Unable to open file \"" + path_ + "\"");
    EXPECT_EQ(ErrorOf([&] { file.Write(kNew); }), "Unable to create file \"" + path_ + "\"");
    EXPECT_EQ(FileBytes(target), before);
    // Still the link: what it reads is what it leads to.
    EXPECT_EQ(FileBytes(path_), before);
    lock.reset();
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileWindowsTestLinkAtThePath, testing::ValuesIn(kLinkTargetCases),
                         quorvel::test_rows::RowName());

// --- Rewriting in place ---

class SettingsFileWindowsTestInPlace : public testing::Test {
protected:
    TempFolder top_;
    const fs::path folder_ = top_.path() / L"f";
    const std::string path_ = top_ / "f/quorvel.ini";

    void SetUp() override { fs::create_directory(folder_); }
    // A file system that a test mounted at the folder.
    void TearDown() override { RunUnixScript(top_.path(), "! mountpoint -q f || umount -l f"); }
    // Without the folder lock's own file.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names = NamesIn(folder_);
        std::erase_if(names, [](const std::wstring& name) { return name.starts_with(L"lock-"); });
        return names;
    }
};

// Where no file may be created beside it, the file is rewritten in place, growing or shrinking to the
// new content.
TEST_F(SettingsFileWindowsTestInPlace, FileInAFolderWhereNothingMayBeCreatedIsRewrittenInPlace) {
    PutFile(path_, kOld);
    const LockedFolder lock(folder_, 'i');
    SKIP_UNLESS_LOCKED(lock);
    for (const std::string& bytes :
         {test_files::NumberedDocument(7), std::string(kNew), test_files::NumberedDocument(12345)}) {
        EXPECT_EQ(ErrorOf([&] { WriteSettingsFile(path_, bytes); }), "ok");
        EXPECT_EQ(FileBytes(path_), bytes);
    }
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

// A kill at any moment of an in-place rewrite leaves every key with its old or its new value, never
// an empty or shortened file.
TEST_F(SettingsFileWindowsTestInPlace, KilledRewriteLeavesEveryKeyOldOrNew) {
    PutFile(path_, test_files::NumberedDocument(0));
    const LockedFolder lock(folder_, 'i');
    SKIP_UNLESS_LOCKED(lock);
    std::mt19937 random(20240316);
    std::uniform_int_distribution<int> delayMilliseconds(0, 4);
    int last = 0;
    for (int round = 0; round < 40; ++round) {
        Probe writer(ProbeProgram(), L"numbered \"" + Wide(path_) + L"\"");
        ASSERT_TRUE(writer.started());
        ASSERT_TRUE(KillAfterItsNextWrite(writer, path_, static_cast<DWORD>(delayMilliseconds(random))))
            << "the writer stopped by itself in round " << round;

        ASSERT_TRUE(test_files::IsKilledNumberedWrite(FileBytes(path_), last)) << "round " << round;
    }
    EXPECT_GE(last, 40) << "the writer did not write in every round";
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

// Where the file may be written but not replaced, it is rewritten in place, rather than the refusal
// being taken for another program holding the file open. The append-only folder also keeps the discarded
// temporary file from being deleted, which a folder that refuses only the replacement would not.
TEST_F(SettingsFileWindowsTestInPlace, FileThatMayNotBeReplacedIsRewrittenInPlace) {
    PutFile(path_, kOld);
    {
        const LockedFolder lock(folder_, 'a');
        SKIP_UNLESS_LOCKED(lock);
        EXPECT_EQ(ErrorOf([&] { WriteSettingsFile(path_, kNew); }), "ok");
        EXPECT_EQ(FileBytes(path_), kNew);
    }
    std::vector<std::wstring> names = Names();
    std::erase_if(names, IsTemporary);
    EXPECT_EQ(names, std::vector<std::wstring>{L"quorvel.ini"});
}

// A settings file whose last keys are the seven targets, of exactly one page (4096 bytes) with Top 1,
// longer with a Top of more digits.
std::string OnePage(const std::string& top) {
    std::string targets = "\r\n[SetTime]\r\n";
    for (int k = 0; k < 7; ++k)
        targets += std::to_string(k) + "=45366.4480005787\r\n";
    const auto head = [](const std::string& value) {
        return "[Form1]\r\nTop=" + value + "\r\n\r\n[Notes]\r\n;";
    };
    return head(top) + std::string(4096 - head("1").size() - 2 - targets.size(), 'x') + "\r\n" + targets;
}

// On a full disk the in-place rewrite fails before it changes a byte: the file keeps its old text whole,
// the last target included, and the save succeeds once there is room. Under Wine as root, on a small
// tmpfs mounted at the folder.
struct RoadCase {
    const char* name;
    char lock; // the folder's lock that takes the save this road, 0: none
};

void PrintTo(const RoadCase& c, std::ostream* out) {
    *out << c.name;
}

const RoadCase kRoadCases[] = {
    {"InPlace", 'i'},
    {"ThroughATemporaryFile", 0},
};

class SettingsFileWindowsTestFullDisk : public SettingsFileWindowsTestInPlace,
                                        public testing::WithParamInterface<RoadCase> {};

TEST_P(SettingsFileWindowsTestFullDisk, LeavesTheOldTextWhole) {
    const RoadCase& c = GetParam();
    if (!RunUnixScript(top_.path(), "mount -t tmpfs -o size=64k quorvel-full f"))
        GTEST_SKIP() << "needs Wine as root and a tmpfs mount";
    const std::string old = OnePage("1");
    const std::string longer = OnePage("12345");
    ASSERT_EQ(old.size(), 4096u);
    ASSERT_EQ(longer.size(), 4100u);
    PutFile(path_, old);
    const std::string fill = top_ / "f/fill";
    {
        const HANDLE filler = CreateFileW(Wide(fill).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(filler, INVALID_HANDLE_VALUE);
        const std::string page(4096, 'f');
        DWORD written = 0;
        while (WriteFile(filler, page.data(), static_cast<DWORD>(page.size()), &written, nullptr) &&
               written == page.size()) {
        }
        CloseHandle(filler);
    }
    {
        std::optional<LockedFolder> lock;
        if (c.lock != 0) {
            lock.emplace(folder_, c.lock);
            if (!lock->locked()) {
                ADD_FAILURE() << "the folder could not be locked";
                return;
            }
        }
        EXPECT_EQ(ErrorOf([&] { WriteSettingsFile(path_, longer); }), "Stream write error");
        EXPECT_EQ(FileBytes(path_), old);
    }
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"fill", L"quorvel.ini"}));

    DeleteFileW(Wide(fill).c_str());
    const LockedFolder lock(folder_, 'i');
    EXPECT_TRUE(lock.locked());
    EXPECT_EQ(ErrorOf([&] { WriteSettingsFile(path_, longer); }), "ok");
    EXPECT_EQ(FileBytes(path_), longer);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileWindowsTestFullDisk, testing::ValuesIn(kRoadCases),
                         quorvel::test_rows::RowName());

// --- The folder of the run ---

// The settings file's folder is held from start-up: neither it nor a folder above it renamed and
// replaced by another while the program runs takes the program's writes elsewhere. Windows refuses
// both renames; Wine only the first, and the program then refuses to read or write through the new
// path.
struct RenamedCase {
    const char* name;
    const wchar_t* renamed; // below the top folder
    bool theFolderItself;
};

void PrintTo(const RenamedCase& c, std::ostream* out) {
    *out << c.name;
}

const RenamedCase kRenamedCases[] = {
    {"TheFolderItself", L"pub\\app", true},
    {"AFolderAboveIt", L"pub", false},
};

class SettingsFileWindowsTestRunFolder : public testing::TestWithParam<RenamedCase> {};

TEST_P(SettingsFileWindowsTestRunFolder, RenamedAndReplacedWhileRunningTakesNoWrite) {
    const RenamedCase& c = GetParam();
    TempFolder top;
    const fs::path app = top.path() / L"pub" / L"app";
    fs::create_directories(app);
    fs::copy_file(ProbeProgram(), app / L"quorvel.exe");
    PutFile(Utf8((app / L"quorvel.ini").wstring()), kOld);

    const std::wstring id = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
    const std::wstring readyName = L"quorvel-ready-" + id;
    const std::wstring goName = L"quorvel-go-" + id;
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, goName.c_str());
    ASSERT_TRUE(ready != nullptr && go != nullptr);
    {
        Probe program(app / L"quorvel.exe", L"hold " + readyName + L" " + goName);
        ASSERT_TRUE(program.started());
        ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);

        const fs::path from = top.path() / c.renamed;
        const fs::path to = top.path() / (std::wstring(c.renamed) + L"-moved");
        const bool moved = MoveFileExW(from.c_str(), to.c_str(), 0) != FALSE;
        if (moved) {
            fs::create_directories(app);
            PutFile(Utf8((app / L"quorvel.ini").wstring()), "decoy");
        }
        SetEvent(go);
        ASSERT_EQ(program.Wait(), 0);
        auto report = program.Report();
        if (moved) {
            EXPECT_EQ(FileBytes(Utf8((app / L"quorvel.ini").wstring())), "decoy");
            EXPECT_EQ(report["error"],
                      "Unable to open file \"" + Utf8((app / L"quorvel.ini").wstring()) + "\"");
            EXPECT_FALSE(c.theFolderItself) << "the folder was renamed while the program ran";
        } else {
            EXPECT_EQ(report["top"], "2") << report["error"];
            EXPECT_EQ(FileBytes(Utf8((app / L"quorvel.ini").wstring())), kNew);
        }
    }
    CloseHandle(ready);
    CloseHandle(go);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileWindowsTestRunFolder, testing::ValuesIn(kRenamedCases),
                         quorvel::test_rows::RowName());

} // namespace
} // namespace quorvel

#endif
