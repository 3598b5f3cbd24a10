// Run by the core tests from folders of their choice: reports, one per line in UTF-8, the executable's
// path, its settings file's path, the separators of the user's locale and the settings that a write
// and a read through its settings file give back.
#include "FormatSettings.h"
#include "SettingsDocument.h"
#include "SettingsFile.h"

#include <cstdio>
#include <exception>
#include <string>

int wmain() {
    std::string out;
    out += "executable=" + quorvel::ExecutablePath() + "\n";
    out += "settings=" + quorvel::SettingsFilePath() + "\n";
    quorvel::LoadRegionalSettings();
    const quorvel::TFormatSettings& s = quorvel::FormatSettings();
    out += std::string("separators=") + s.ThousandSeparator + s.DecimalSeparator + s.TimeSeparator + "\n";
    try {
        quorvel::SettingsDocument document = quorvel::SettingsDocument::Open(quorvel::SettingsFilePath());
        const int top = document.ReadInteger("Form1", "Top", 112);
        document.WriteInteger("Form1", "Top", top + 1);
        out += "top=" +
               std::to_string(quorvel::SettingsDocument::Open(quorvel::SettingsFilePath())
                                  .ReadInteger("Form1", "Top", 112)) +
               "\n";
    } catch (const std::exception& error) {
        out += std::string("error=") + error.what() + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
