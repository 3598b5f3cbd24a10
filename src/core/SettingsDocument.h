#pragma once

#include "Clock.h"
#include "FormatSettings.h"
#include "SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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
// document, rewrites the whole file at once and goes on from what was written. A store is a write
// without the rewrite: a handler stores its values one by one and then saves once, and the one
// rewrite gives the very bytes that a write of each value would have left. Errors are SettingsError
// (SettingsFile.h).
//
// The document is held as the very bytes a rewrite writes (CR LF after every line), which are never
// more than twice the file it was read from, and is searched line by line: no structure per line is
// kept, so a file of millions of short lines costs little more memory than its own size. A write
// changes those bytes in place. Reading the written bytes back gives the same document, so a write
// does not read them again; the exceptions are marked and then read back once, after the next write:
// a section whose name is a comment line but that is not the first one ("[;x]" further down), whose
// bare name line a reading takes for a comment entry of the section before it; and a write of a name
// or text that a line cannot hold as given (a line break, "=" in a key, blanks at its ends, a value
// after a comment key), which until the next write reads as the file will read it.
class SettingsDocument {
public:
    SettingsDocument() = default;

    // The content of the file; empty when there is no file or a folder is there.
    static SettingsDocument Open(const SettingsFile& file);
    // The document held by these file bytes (no path; no file access).
    static SettingsDocument Parse(std::string_view bytes);
    // The bytes the file is rewritten with: CR LF after every line.
    const std::string& Serialize() const { return text_; }

    const std::string& Path() const { return file_.Path(); }
    bool HasByteOrderMark() const { return byteOrderMark_; }
    // The sections and their entries as the reads find them, built anew at each call.
    std::vector<SettingsSection> Sections() const;

    // The stored text of a key, as written in the file, or nothing when the section or key is missing.
    // A name that is empty or begins with ";" is never found. The text lasts until the next change.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
    DateTime ReadDateTime(std::string_view section, std::string_view key, DateTime fallback,
                          const TFormatSettings& settings) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    // A store, then a rewrite of the file (Save).
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteDateTime(std::string_view section, std::string_view key, DateTime value,
                       const TFormatSettings& settings);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // A write in the document alone: the document first becomes what the rewrite of the store before
    // would have read back, if there was one since the last Save, then takes the text (SetText).
    // Serialize() is then what as many writes would have left in the file, and Save() writes it. The
    // file is not touched.
    void StoreInteger(std::string_view section, std::string_view key, std::int32_t value);
    void StoreDateTime(std::string_view section, std::string_view key, DateTime value,
                       const TFormatSettings& settings);
    void StoreBool(std::string_view section, std::string_view key, bool value);
    void Store(std::string_view section, std::string_view key, std::string_view text);

    // The two halves of a write: storing the text in the document (a new section or key goes to the
    // end; nothing happens when a name is empty), then rewriting the file, after which the document is
    // what the file reads as. A failed rewrite leaves the document as it was.
    void SetText(std::string_view section, std::string_view key, std::string_view text);
    void Save();
    // Whether reading Serialize() back gives this document, so that a rewrite need not read it back.
    bool ReadsBackUnchanged() const { return settled_; }

    // How many times the document has been read from bytes: once by Open or Parse, and once more at
    // each write that had to read back what it wrote. What a write costs is told by it.
    std::size_t Readings() const { return readings_; }

    // Equal content; the paths are not compared.
    friend bool operator==(const SettingsDocument& a, const SettingsDocument& b) {
        return a.byteOrderMark_ == b.byteOrderMark_ && a.text_ == b.text_ && a.headers_ == b.headers_;
    }

private:
    class Lines;

    // Where a section and a key are, or would go.
    struct Place {
        std::optional<std::size_t> sectionEnd; // where the section's last line ends, if it exists
        std::string_view key;                  // as stored, if it exists
        std::optional<std::string_view> value; // if the key exists
        bool anySection = false;
        bool lastBare = false; // the last section's name is a comment line, written without brackets
    };
    Place Locate(std::string_view section, std::string_view key) const;
    Place LocateByLines(std::string_view section, std::string_view key) const;
    Place LocateInPlainText(std::string_view section, std::string_view key) const;

    void Write(std::string_view section, std::string_view key, std::string_view text);
    // Makes the document what reading Serialize() back gives.
    void ReadBack();
    void Splice(std::size_t at, std::size_t length, std::string_view bytes);

    SettingsFile file_;
    bool byteOrderMark_ = false;
    // What a rewrite writes, the byte-order mark included.
    std::string text_;
    // The lines of text_ that begin a section although a reading would not take them for one, in order.
    std::vector<std::size_t> headers_;
    // Whether reading text_ back gives this document.
    bool settled_ = true;
    // Whether every line of text_ reads as it stands: each ends in CR LF and none needs trimming.
    bool plain_ = true;
    // See Readings().
    std::size_t readings_ = 0;
    // Whether a store has not yet been followed by the reading-back of its rewrite.
    bool readBackDue_ = false;
};

} // namespace quorvel
