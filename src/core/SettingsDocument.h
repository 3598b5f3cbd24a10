#pragma once

#include "Clock.h"
#include "FormatSettings.h"
#include "SettingsFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A key and its value; a comment line inside a section is a key with an empty value.
struct SettingsEntry {
    std::string key;
    std::string value;

    friend bool operator==(const SettingsEntry&, const SettingsEntry&) = default;
};

// A section's name is the text between its brackets, or a whole comment line for a comment block
// that stands before the first section.
struct SettingsSection {
    std::string name;
    std::vector<SettingsEntry> entries;

    friend bool operator==(const SettingsSection&, const SettingsSection&) = default;
};

// The settings file's content, held while one handler runs. Reads look only at the first section and
// the first key of a name (names compared with ASCII letters case-folded). Every write updates the
// document, rewrites the whole file at once and reloads the document from what was written. Errors
// are SettingsError (SettingsFile.h).
class SettingsDocument {
public:
    SettingsDocument() = default;

    // The content of the file; empty when there is no file or a folder is there.
    static SettingsDocument Open(const SettingsFile& file);
    static SettingsDocument Open(const std::string& path) { return Open(SettingsFile::At(path)); }
    // The document held by these file bytes (no path; no file access).
    static SettingsDocument Parse(std::string_view bytes);
    // The bytes the file is rewritten with: CR LF after every line.
    std::string Serialize() const;

    const std::string& Path() const { return file_.Path(); }
    bool HasByteOrderMark() const { return byteOrderMark_; }
    const std::vector<SettingsSection>& Sections() const { return sections_; }

    // The stored text of a key, as written in the file, or nullptr when the section or key is missing.
    // A name that is empty or begins with ";" is never found.
    const std::string* Find(std::string_view section, std::string_view key) const;

    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
    DateTime ReadDateTime(std::string_view section, std::string_view key, DateTime fallback,
                          const TFormatSettings& settings = FormatSettings()) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteDateTime(std::string_view section, std::string_view key, DateTime value,
                       const TFormatSettings& settings = FormatSettings());
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // The two halves of a write: storing the text in the document (a new section or key goes to the
    // end; nothing happens when a name is empty), then rewriting the file and reloading from it.
    void SetText(std::string_view section, std::string_view key, std::string_view text);
    void Save();

    // Equal content; the paths are not compared.
    friend bool operator==(const SettingsDocument& a, const SettingsDocument& b) {
        return a.byteOrderMark_ == b.byteOrderMark_ && a.sections_ == b.sections_;
    }

private:
    void Write(std::string_view section, std::string_view key, std::string_view text);

    SettingsFile file_;
    bool byteOrderMark_ = false;
    std::vector<SettingsSection> sections_;
};

} // namespace quorvel
