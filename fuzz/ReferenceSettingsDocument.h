// The settings document as a list of sections and entries, read and written by the file format's rules
// in their plainest form: every write rebuilds the document from the bytes it writes. The fuzzer holds
// the program's document against it.
#pragma once

#include "SettingsDocument.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

using quorvel::SettingsEntry;
using quorvel::SettingsSection;

inline bool IsComment(std::string_view text) {
    return !text.empty() && text.front() == ';';
}

// Blank bytes are 0x00 to 0x20, so tabs and NUL go too; the cast keeps bytes from 0x80 up, as in
// UTF-8 text, from turning negative where char is signed and being cut. The result views the
// caller's bytes.
inline std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Folds only a to z; other bytes must match exactly. An empty wanted name, or one starting with
// ";", matches nothing, which keeps comments and lines without a key, stored under such names, out
// of lookups.
inline bool SameName(std::string_view stored, std::string_view wanted) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return !wanted.empty() && !IsComment(wanted) &&
           std::equal(stored.begin(), stored.end(), wanted.begin(), wanted.end(),
                      [&](char a, char b) { return fold(a) == fold(b); });
}

struct Document {
    bool byteOrderMark = false;
    std::vector<SettingsSection> sections;

    static Document Parse(std::string_view bytes) {
        Document document;
        auto& sections = document.sections;
        bool firstLine = true;
        while (!bytes.empty()) {
            const auto end = std::min(bytes.find_first_of("\r\n"), bytes.size());
            std::string_view line = bytes.substr(0, end);
            std::size_t next = end;
            // CR LF is one break, and so is a lone CR or LF: "a\r\nb" drops 3 bytes and leaves
            // "b".
            if (next < bytes.size())
                next += bytes.compare(next, 2, "\r\n") == 0 ? 2 : 1;
            bytes.remove_prefix(next);
            if (firstLine && line.starts_with("\xEF\xBB\xBF")) {
                document.byteOrderMark = true;
                line.remove_prefix(3);
            }
            firstLine = false;
            line = Trimmed(line);
            if (line.empty())
                continue;
            // A leading comment becomes a section, so a line "a=b" right after it is kept as its
            // entry; with no section yet, the same line is dropped.
            if (IsComment(line) && sections.empty()) {
                sections.push_back({std::string(line), {}});
            } else if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
                // The name is not trimmed inside the brackets: "[ a ]" gives " a ".
                sections.push_back({std::string(line.substr(1, line.size() - 2)), {}});
            } else if (sections.empty()) {
            } else if (IsComment(line)) {
                // Tested before the "=", so ";a=b" stays whole as a key.
                sections.back().entries.push_back({std::string(line), {}});
            } else if (const auto equals = line.find('='); equals != std::string_view::npos) {
                // The first "=" splits: "a = b=c" gives key "a" and value "b=c".
                sections.back().entries.push_back({std::string(Trimmed(line.substr(0, equals))),
                                                   std::string(Trimmed(line.substr(equals + 1)))});
            } else {
                // Text without "=" is a value under an empty key; it is written as "=text", which
                // reads back as the same entry.
                sections.back().entries.push_back({{}, std::string(line)});
            }
        }
        return document;
    }

    std::string Serialize() const {
        std::string bytes;
        if (byteOrderMark && !sections.empty())
            bytes += "\xEF\xBB\xBF";
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const SettingsSection& section = sections[i];
            // A header "[;x]" is held as ";x" and written without brackets, so a re-read takes it
            // for a comment, an entry of the section before it if there is one.
            bytes += IsComment(section.name) ? section.name : "[" + section.name + "]";
            bytes += "\r\n";
            for (const SettingsEntry& entry : section.entries)
                bytes += (IsComment(entry.key) ? entry.key : entry.key + "=" + entry.value) + "\r\n";
            if (i + 1 < sections.size() && !IsComment(section.name))
                bytes += "\r\n";
        }
        return bytes;
    }

    std::optional<std::string> Find(std::string_view section, std::string_view key) const {
        for (const SettingsSection& s : sections) {
            if (!SameName(s.name, section))
                continue;
            for (const SettingsEntry& entry : s.entries) {
                if (SameName(entry.key, key))
                    return entry.value;
            }
            // The first section of that name decides, even without the key: a later duplicate is
            // not searched.
            return std::nullopt;
        }
        return std::nullopt;
    }

    void SetText(std::string_view section, std::string_view key, std::string_view text) {
        if (section.empty() || key.empty())
            return;
        auto s = std::find_if(sections.begin(), sections.end(), [&](const SettingsSection& candidate) {
            return SameName(candidate.name, section);
        });
        // A name starting with ";" is not found even if stored, so each such write appends another
        // section.
        if (s == sections.end()) {
            sections.push_back({std::string(section), {}});
            // push_back may move the sections, so the iterator is taken anew.
            s = sections.end() - 1;
        }
        auto e = std::find_if(s->entries.begin(), s->entries.end(),
                              [&](const SettingsEntry& candidate) { return SameName(candidate.key, key); });
        if (e != s->entries.end())
            e->value = text;
        else
            s->entries.push_back({std::string(key), std::string(text)});
    }

    // What a rewrite leaves: the document read back from the bytes written.
    void Rewrite() { *this = Parse(Serialize()); }
};

} // namespace reference
