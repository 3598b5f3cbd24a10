// The Windows toolbox: the one conversion between UTF-8 and UTF-16, and the handle owners.
#ifdef _WIN32

#include "Win32Toolbox.h"

#include "Executable.h"
#include "RowName.h"
#include "SettingsFile.h"
#include "TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

// Which side of a row is converted: both, when both are well-formed; otherwise the side that is not,
// and the other side holds what it gives, the empty string.
enum class From { Both, Utf8, Wide };

struct Conversion {
    const char* name;
    std::string utf8;
    std::wstring wide;
    From from;
};

void PrintTo(const Conversion& c, std::ostream* os) {
    *os << c.name;
}

const Conversion kConversions[] = {
    {"Empty", "", L"", From::Both},
    {"Ascii", "C:\\Quorvel\\quorvel.ini", L"C:\\Quorvel\\quorvel.ini", From::Both},
    {"Japanese", "\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x9E\xE3\x83\xBC\xE8\xA8\xAD\xE5\xAE\x9A",
     L"\x30BF\x30A4\x30DE\x30FC\x8A2D\x5B9A", From::Both},
    {"SurrogatePair", "\xF0\x9F\x95\x92.ini", L"\xD83D\xDD52.ini", From::Both},
    {"NulInside", std::string("a\0b", 3), std::wstring(L"a\0b", 3), From::Both},
    // A file name on NTFS may hold any UTF-16 units: one replaced would name another file.
    {"UnpairedHighSurrogate", "", L"quorvel\xD83D.ini", From::Wide},
    {"UnpairedLowSurrogate", "", L"\xDD52quorvel.ini", From::Wide},
    {"SurrogatesSwapped", "", L"\xDD52\xD83D", From::Wide},
    {"InvalidByte", "quorvel\xFF.ini", L"", From::Utf8},
    {"CutSequence", "\xE3\x82\xBF\xE3\x82", L"", From::Utf8},
    {"OverlongSlash", "..\xC0\xAFquorvel.ini", L"", From::Utf8},
    {"EncodedSurrogates", "\xED\xA0\xBD\xED\xB5\x92", L"", From::Utf8},
    {"BeyondUnicode", "\xF4\x90\x80\x80", L"", From::Utf8},
    {"LoneContinuation", "\x80quorvel.ini", L"", From::Utf8},
};

class Win32ToolboxTestConversion : public testing::TestWithParam<Conversion> {};

TEST_P(Win32ToolboxTestConversion, GivesTheSameTextOrNothing) {
    const Conversion& c = GetParam();
    if (c.from != From::Wide) {
        EXPECT_EQ(Wide(c.utf8), c.wide);
    }
    if (c.from != From::Utf8) {
        EXPECT_EQ(Utf8(c.wide), c.utf8);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Win32ToolboxTestConversion, testing::ValuesIn(kConversions),
                         quorvel::test_rows::RowName());

// As GetModuleFileNameW tells the path.
unsigned long FakeModulePath(const std::wstring& path, wchar_t* buffer, unsigned long size) {
    const std::size_t copied = std::min<std::size_t>(path.size(), size - 1);
    std::copy_n(path.begin(), copied, buffer);
    buffer[copied] = L'\0';
    return copied < path.size() ? size : static_cast<unsigned long>(copied);
}

// An executable whose name cannot be told in UTF-8 has no settings file: one with a replacement
// character in place of the unpaired surrogate would be another program's.
TEST(Win32ToolboxTest, AnExecutableNameThatCannotBeConvertedNamesNoSettingsFile) {
    const test_files::TempFolder folder;
    const std::wstring path = folder.path().wstring() + L"\\quorvel\xD83D.exe";
    const Executable executable = detail::ExecutableOf(
        [&](wchar_t* buffer, unsigned long size) { return FakeModulePath(path, buffer, size); });
    EXPECT_EQ(executable.path, "");
    const SettingsFile file = SettingsFile::BesideExecutable(executable);
    try {
        file.Write("[Form1]\r\nTop=1\r\n");
        ADD_FAILURE() << "written";
    } catch (const SettingsError& error) {
        EXPECT_STREQ(error.what(), "Unable to create file \"\"");
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// Handles that are numbers, and a record of what was freed.
std::vector<int> freed;

struct CountedTraits {
    using Type = int;
    static int Empty() { return 0; }
    static void Free(int handle) { freed.push_back(handle); }
};

class Win32ToolboxTestOwners : public testing::Test {
protected:
    void SetUp() override { freed.clear(); }
};

TEST_F(Win32ToolboxTestOwners, FreeEachHandleOnceAndOnlyWhenItIsLetGo) {
    using Owner = UniqueHandle<CountedTraits>;
    {
        Owner first(1);
        Owner second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), 1);
        EXPECT_TRUE(freed.empty());
        // The handle held until now goes only once the new one is held.
        Owner third(3);
        second = std::move(third);
        EXPECT_EQ(freed, std::vector<int>{1});
        EXPECT_EQ(second.get(), 3);
        EXPECT_FALSE(third);
        second.Close();
        second.Close();
        EXPECT_FALSE(second);
        EXPECT_EQ(freed, (std::vector<int>{1, 3}));
        Owner fourth(4);
    }
    EXPECT_EQ(freed, (std::vector<int>{1, 3, 4}));
}

// The owners of the core's handles call the system's own function for each.
TEST_F(Win32ToolboxTestOwners, CloseKernelAndFindHandles) {
    HANDLE event = nullptr;
    {
        const KernelHandle owner(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(owner);
        event = owner.get();
        DWORD flags = 0;
        EXPECT_TRUE(GetHandleInformation(event, &flags));
    }
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(event, &flags));

    const test_files::TempFolder folder;
    HANDLE search = INVALID_HANDLE_VALUE;
    {
        WIN32_FIND_DATAW found{};
        const FindHandle owner(FindFirstFileW((folder.path().wstring() + L"\\*").c_str(), &found));
        ASSERT_TRUE(owner);
        search = owner.get();
    }
    WIN32_FIND_DATAW found{};
    EXPECT_FALSE(FindNextFileW(search, &found));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

} // namespace
} // namespace quorvel

#endif
