// What the core does on Windows: the clock, the user's separators, the executable's path and the
// settings file on disk. Several tests run settings_probe.exe, built beside this program, as a second
// process.
#ifdef _WIN32

#include "Clock.h"
#include "FormatSettings.h"
#include "SettingsDocument.h"
#include "SettingsFile.h"

#include "TempFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

using test_files::CountedDocument;
using test_files::FileBytes;
using test_files::PutFile;
using test_files::TempFolder;

constexpr double kMillisecond = 1.0 / 86400000.0;

std::wstring Wide(std::string_view utf8) {
    return test_files::NativePath(utf8).wstring();
}

std::string Utf8(const std::wstring& wide) {
    const std::u8string text = fs::path(wide).u8string();
    return {text.begin(), text.end()};
}

std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const SettingsError& error) {
        return error.what();
    }
    return "no error";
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

// --- Clock ---

TEST(WindowsClock, ReadsTheLocalTimeToTheMillisecond) {
    // Another way to the local time: the system's UTC time through the time zone.
    const auto localFromUtc = [] {
        SYSTEMTIME utc;
        SYSTEMTIME local;
        GetSystemTime(&utc);
        SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
        return EncodeDateTime({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                               local.wSecond, local.wMilliseconds});
    };
    EXPECT_NEAR(ReadClock(), localFromUtc(), 50 * kMillisecond);

    // Readings 250 ms apart differ by 250 ms: a clock cut to whole seconds would give 0 or 1000.
    LARGE_INTEGER frequency{};
    LARGE_INTEGER before{};
    LARGE_INTEGER after{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    const double first = ReadClock();
    Sleep(250);
    const double second = ReadClock();
    QueryPerformanceCounter(&after);
    const double elapsedMs = 1000.0 * static_cast<double>(after.QuadPart - before.QuadPart) /
                             static_cast<double>(frequency.QuadPart);
    EXPECT_NEAR((second - first) / kMillisecond, elapsedMs, 20);
}

// Run by the test command under several values of TZ, which Wine takes as the time zone.
TEST(WindowsClock, FollowsTheTimeZone) {
    const char* tz = std::getenv("TZ");
    if (tz == nullptr)
        GTEST_SKIP() << "TZ is not set";
    const std::map<std::string, double> offsetHours = {
        {"UTC", 0}, {"Asia/Kathmandu", 5.75}, {"America/Caracas", -4}};
    ASSERT_TRUE(offsetHours.contains(tz)) << tz;
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    const double offset = ReadClock() - EncodeDateTime({utc.wYear, utc.wMonth, utc.wDay, utc.wHour,
                                                        utc.wMinute, utc.wSecond, utc.wMilliseconds});
    EXPECT_NEAR(offset * 24, offsetHours.at(tz), 0.01);
}

// --- Regional separators ---

std::string Separators(const TFormatSettings& s) {
    return {s.ThousandSeparator, s.DecimalSeparator, s.TimeSeparator};
}

TEST(WindowsRegionalSettings, NamedLocalesGiveTheirSeparators) {
    const struct {
        const char* locale;
        const char* expected;
    } cases[] = {
        {"en-US", ",.:"}, {"de-DE", ".,:"},
        {"fi-FI", ",,."}, // a no-break space as thousands separator keeps the default
        {"ja-JP", ",.:"}, {"xx-YY", ",.:"},
        {"\xff", ",.:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Separators(RegionalSettingsOf(c.locale)), c.expected) << c.locale;
}

// Run by the test command under several values of LC_ALL, from which Wine takes the user's default
// locale of each process.
TEST(WindowsRegionalSettings, LoadRegionalSettingsFollowsTheUserLocale) {
    const char* locale = std::getenv("LC_ALL");
    if (locale == nullptr)
        GTEST_SKIP() << "LC_ALL is not set";
    const std::map<std::string, std::string> expected = {
        {"C.UTF-8", ",.:"}, {"de_DE.UTF-8", ".,:"}, {"fi_FI.UTF-8", ",,."}};
    ASSERT_TRUE(expected.contains(locale)) << locale;
    const TFormatSettings saved = FormatSettings();
    LoadRegionalSettings();
    EXPECT_EQ(Separators(FormatSettings()), expected.at(locale));
    EXPECT_EQ(Separators(RegionalSettingsOf("")), expected.at(locale));
    SetFormatSettings(saved);
}

// --- The executable's path and a settings file in a folder of any name ---

TEST(WindowsSettingsPath, ProgramInAUnicodeFolderFindsReadsAndWritesItsFile) {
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

// --- Replacing the file ---

class WindowsSettingsFile : public testing::Test {
protected:
    TempFolder folder_;
    const std::string path_ = folder_ / "quorvel.ini";

    std::vector<std::wstring> Names() const { return NamesIn(folder_.path()); }
};

constexpr const char* kOld = "[Form1]\r\nTop=1\r\n";
constexpr const char* kNew = "[Form1]\r\nTop=2\r\n";

TEST_F(WindowsSettingsFile, ReplacesTheFileAndKeepsItsAttributes) {
    PutFile(path_, kOld);
    SetFileAttributesW(Wide(path_).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    SettingsDocument::Open(path_).WriteInteger("Form1", "Top", 2);
    EXPECT_EQ(FileBytes(path_), kNew);
    EXPECT_NE(GetFileAttributesW(Wide(path_).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

TEST_F(WindowsSettingsFile, ReadOnlyFileIsReadButNotWritten) {
    PutFile(path_, kOld);
    ASSERT_TRUE(SetFileAttributesW(Wide(path_).c_str(), FILE_ATTRIBUTE_READONLY));
    SettingsDocument document = SettingsDocument::Open(path_);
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
TEST_F(WindowsSettingsFile, FileThatTheAccessListKeepsFromWritingIsNotWritten) {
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
    EXPECT_EQ(ErrorOf([&] { SettingsDocument::Open(path_).WriteInteger("Form1", "Top", 2); }),
              "Unable to create file \"" + path_ + "\"");
    EXPECT_EQ(FileBytes(path_), kOld);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

// Devices and pipes are not files: reading neither blocks nor takes their bytes, writing creates
// nothing.
TEST_F(WindowsSettingsFile, DevicesAndPipesAreRefused) {
    const std::wstring pipeName = L"\\\\.\\pipe\\quorvel-test-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE pipe =
        CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 4, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    for (const std::string& path : {std::string("NUL"), std::string("CON"), Utf8(pipeName)}) {
        EXPECT_EQ(ErrorOf([&] { ReadSettingsFile(path); }), "Unable to open file \"" + path + "\"");
        EXPECT_EQ(ErrorOf([&] { WriteSettingsFile(path, kNew); }), "Unable to create file \"" + path + "\"");
    }
    CloseHandle(pipe);
}

// Supported where the user may create symbolic links (developer mode, administrators); Wine makes
// them as Unix symbolic links.
TEST_F(WindowsSettingsFile, SymbolicLinkAtThePathIsNotFollowed) {
    const std::string victim = folder_ / "victim.txt";
    PutFile(victim, "someone else's\r\n");
    // Wine 8 reports success and creates nothing.
    if (!CreateSymbolicLinkW(Wide(path_).c_str(), Wide(victim).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        GetFileAttributesW(Wide(path_).c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "cannot create a symbolic link here";
    EXPECT_EQ(ErrorOf([&] { SettingsDocument::Open(path_).WriteInteger("Form1", "Top", 2); }),
              "Unable to create file \"" + path_ + "\"");
    EXPECT_EQ(ErrorOf([&] { SettingsDocument::Open(path_); }), "Unable to open file \"" + path_ + "\"");
    EXPECT_EQ(FileBytes(victim), "someone else's\r\n");
    EXPECT_NE(GetFileAttributesW(Wide(path_).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"quorvel.ini", L"victim.txt"}));
}

// What is named like a temporary file but is not an abandoned one of ours stays.
TEST_F(WindowsSettingsFile, CleanUpDeletesOnlyAbandonedTemporaryFiles) {
    PutFile(path_, kOld);
    PutFile(folder_ / "quorvel.ini.tmp-aaaaaa", "abandoned");
    PutFile(folder_ / "quorvel.ini.tmp-bbbbbb", "in use");
    PutFile(folder_ / "quorvel.ini.tmp-toolong", "not ours");
    fs::create_directory(folder_.path() / L"quorvel.ini.tmp-cccccc");
    PutFile(folder_ / "quorvel.ini.tmp-cccccc/inside", "kept");
    PutFile(folder_ / "victim.txt", "kept");
    const bool linked = CreateSymbolicLinkW(Wide(folder_ / "quorvel.ini.tmp-dddddd").c_str(),
                                            Wide(folder_ / "victim.txt").c_str(),
                                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
                        fs::exists(folder_.path() / L"quorvel.ini.tmp-dddddd");
    // A writer at work holds its temporary file as the program does.
    const HANDLE inUse = CreateFileW(Wide(folder_ / "quorvel.ini.tmp-bbbbbb").c_str(), GENERIC_WRITE | DELETE,
                                     FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);

    SettingsDocument::Open(path_).WriteInteger("Form1", "Top", 2);
    CloseHandle(inUse);

    std::vector<std::wstring> expected = {L"quorvel.ini", L"quorvel.ini.tmp-bbbbbb",
                                          L"quorvel.ini.tmp-cccccc", L"quorvel.ini.tmp-toolong",
                                          L"victim.txt"};
    if (linked)
        expected.insert(expected.begin() + 3, L"quorvel.ini.tmp-dddddd");
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(FileBytes(folder_ / "quorvel.ini.tmp-cccccc/inside"), "kept");
    EXPECT_EQ(FileBytes(folder_ / "victim.txt"), "kept");
    EXPECT_EQ(FileBytes(path_), kNew);
}

TEST_F(WindowsSettingsFile, KilledWriterLeavesOneCompleteVersion) {
    PutFile(path_, CountedDocument(0));
    std::mt19937 random(20240315);
    std::uniform_int_distribution<int> delayMilliseconds(0, 20);
    int last = 0;
    for (int round = 0; round < 15; ++round) {
        const std::string before = FileBytes(path_);
        Probe writer(ProbeProgram(), L"loop \"" + Wide(path_) + L"\"");
        ASSERT_TRUE(writer.started());
        // Kill it at a random moment after its first write of this round, however slow the machine.
        const auto giveUp = GetTickCount64() + 20000;
        while (FileBytes(path_) == before && GetTickCount64() < giveUp)
            Sleep(1);
        Sleep(static_cast<DWORD>(delayMilliseconds(random)));
        writer.Kill();
        ASSERT_EQ(writer.Wait(), 9) << "the writer stopped by itself in round " << round;

        const std::string bytes = FileBytes(path_);
        const int counter = SettingsDocument::Parse(bytes).ReadInteger("Form1", "Top", -1);
        ASSERT_EQ(bytes, CountedDocument(counter)) << "round " << round;
        EXPECT_GE(counter, last);
        last = counter;
        EXPECT_LE(Names().size(), 2u) << "round " << round;
    }
    EXPECT_GE(last, 15) << "the writer did not write in every round";

    SettingsDocument::Open(path_).WriteInteger("Form1", "Top", 0);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"quorvel.ini"});
}

// Two copies of the program may close at the same moment; neither may see the other's temporary
// file as abandoned, and a reader's share of the file only delays a writer.
TEST_F(WindowsSettingsFile, TwoWritersAtOnceBothSucceed) {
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

} // namespace
} // namespace quorvel

#endif
