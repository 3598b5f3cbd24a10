// A second program for the core tests, which copy it into folders of their choice and run it there.
// Without arguments it reports, one per line in UTF-8, its executable's path, its settings file's
// path, the separators of the user's locale and the clock, then counts its runs in its settings file.
// "loop PATH" adds one to Form1/Top of the file at PATH until it is killed; "for MS PATH" does so in
// rounds of sixteen writes for MS milliseconds and exits with 2 on a settings error. "numbered PATH"
// sets the forty keys of [Keys] and then Form1/Top to one more than Form1/Top, in one write each time,
// until it is killed. "write PATH" adds one to Form1/Top once. "hold READY GO" reads its settings file
// as a start-up does, signals the event READY, waits for the event GO and then adds one to Form1/Top
// of the file, reporting "settings=" and "top=" or "error=". "lock PATH" opens the file at PATH without
// sharing it, as a backup or a virus scanner may, says "held" and keeps it so until its standard input
// ends.
#include "Clock.h"
#include "Executable.h"
#include "FormatSettings.h"
#include "SettingsDocument.h"
#include "SettingsFile.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.pop_back();
    return out;
}

int Report() {
    quorvel::RunSettingsFile settingsFile;
    std::string out;
    out += "executable=" + quorvel::ExecutablePath() + "\n";
    out += "settings=" + settingsFile.Path() + "\n";
    const quorvel::TFormatSettings s = quorvel::LoadRegionalSettings();
    out += std::string("separators=") + s.ThousandSeparator + s.DecimalSeparator + s.TimeSeparator + "\n";
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    char clock[80];
    std::snprintf(clock, sizeof clock, "clock=%.9f\nutc=%.9f\n", quorvel::Clock().ReadClock(),
                  quorvel::EncodeDateTime({utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute,
                                           utc.wSecond, utc.wMilliseconds}));
    out += clock;
    try {
        quorvel::SettingsDocument document = quorvel::SettingsDocument::Open(settingsFile.File());
        document.WriteInteger("Form1", "Top", document.ReadInteger("Form1", "Top", 112) + 1);
        out += "top=" +
               std::to_string(
                   quorvel::SettingsDocument::Open(settingsFile.File()).ReadInteger("Form1", "Top", 112)) +
               "\n";
    } catch (const std::exception& error) {
        out += std::string("error=") + error.what() + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int AddOne(const std::string& path) {
    try {
        quorvel::SettingsDocument document = quorvel::SettingsDocument::Open(quorvel::SettingsFile::At(path));
        document.WriteInteger("Form1", "Top", document.ReadInteger("Form1", "Top", 112) + 1);
    } catch (const quorvel::SettingsError&) {
        return 2;
    }
    return 0;
}

int Hold(const wchar_t* ready, const wchar_t* go) {
    const HANDLE readyEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, ready);
    const HANDLE goEvent = OpenEventW(SYNCHRONIZE, FALSE, go);
    if (readyEvent == nullptr || goEvent == nullptr)
        return 3;
    quorvel::RunSettingsFile settingsFile;
    std::string out = "settings=" + settingsFile.Path() + "\n";
    try {
        quorvel::SettingsDocument::Open(settingsFile.File());
        SetEvent(readyEvent);
        if (WaitForSingleObject(goEvent, 60000) != WAIT_OBJECT_0)
            return 4;
        quorvel::SettingsDocument document = quorvel::SettingsDocument::Open(settingsFile.File());
        const int top = document.ReadInteger("Form1", "Top", 112) + 1;
        document.WriteInteger("Form1", "Top", top);
        out += "top=" + std::to_string(top) + "\n";
    } catch (const std::exception& error) {
        SetEvent(readyEvent);
        out += std::string("error=") + error.what() + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"lock") == 0) {
        const HANDLE file = CreateFileW(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 1;
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        CloseHandle(file);
        return 0;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"loop") == 0) {
        const std::string path = Utf8(argv[2]);
        try {
            quorvel::SettingsDocument document =
                quorvel::SettingsDocument::Open(quorvel::SettingsFile::At(path));
            for (int counter = document.ReadInteger("Form1", "Top", -1);;)
                document.WriteInteger("Form1", "Top", ++counter);
        } catch (...) {
        }
        return 1;
    }
    if (argc == 4 && std::wcscmp(argv[1], L"for") == 0) {
        const std::string path = Utf8(argv[3]);
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::wcstol(argv[2], nullptr, 10));
        try {
            while (std::chrono::steady_clock::now() < end) {
                quorvel::SettingsDocument document =
                    quorvel::SettingsDocument::Open(quorvel::SettingsFile::At(path));
                for (int i = 0; i < 16; ++i)
                    document.WriteInteger("Form1", "Top", document.ReadInteger("Form1", "Top", -1) + 1);
            }
        } catch (const quorvel::SettingsError&) {
            return 2;
        }
        return 0;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"numbered") == 0) {
        const std::string path = Utf8(argv[2]);
        try {
            for (;;) {
                quorvel::SettingsDocument document =
                    quorvel::SettingsDocument::Open(quorvel::SettingsFile::At(path));
                const int next = document.ReadInteger("Form1", "Top", -1) + 1;
                for (int i = 0; i < 40; ++i)
                    document.SetText("Keys", "k" + std::to_string(i), std::to_string(next));
                document.WriteInteger("Form1", "Top", next);
            }
        } catch (...) {
        }
        return 1;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"write") == 0)
        return AddOne(Utf8(argv[2]));
    if (argc == 4 && std::wcscmp(argv[1], L"hold") == 0)
        return Hold(argv[2], argv[3]);
    return Report();
}
