#include "SettingsDocument.h"

#include "NumberText.h"
#include "SettingsFile.h"

#include <algorithm>

namespace quorvel {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

bool IsComment(std::string_view text) {
    return !text.empty() && text.front() == ';';
}

// Every byte up to the space counts as blank, control characters included.
std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only the ASCII letters fold; the user's locale plays no part.
char FoldedAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(std::string_view stored, std::string_view wanted) {
    return std::equal(stored.begin(), stored.end(), wanted.begin(), wanted.end(),
                      [](char a, char b) { return FoldedAscii(a) == FoldedAscii(b); });
}

bool Findable(std::string_view name) {
    return !name.empty() && !IsComment(name);
}

const std::string& NameOf(const SettingsSection& section) {
    return section.name;
}
const std::string& NameOf(const SettingsEntry& entry) {
    return entry.key;
}

// The first section or entry of that name; later ones of the same name are never consulted.
template <typename Items> auto FindFirst(Items& items, std::string_view wanted) -> decltype(&items.front()) {
    if (!Findable(wanted))
        return nullptr;
    for (auto& item : items)
        if (SameName(NameOf(item), wanted))
            return &item;
    return nullptr;
}

std::string_view Unquoted(std::string_view text) {
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

} // namespace

SettingsDocument SettingsDocument::Open(const SettingsFile& file) {
    SettingsDocument document = Parse(file.Read().value_or(std::string()));
    document.file_ = file;
    return document;
}

SettingsDocument SettingsDocument::Parse(std::string_view bytes) {
    SettingsDocument document;
    auto& sections = document.sections_;
    bool firstLine = true;
    while (!bytes.empty()) {
        const auto end = std::min(bytes.find_first_of("\r\n"), bytes.size());
        std::string_view line = bytes.substr(0, end);
        std::size_t next = end;
        if (next < bytes.size())
            next += bytes.compare(next, 2, kLineEnd) == 0 ? 2 : 1;
        bytes.remove_prefix(next);

        if (firstLine && line.starts_with(kByteOrderMark)) {
            document.byteOrderMark_ = true;
            line.remove_prefix(kByteOrderMark.size());
        }
        firstLine = false;

        line = Trimmed(line);
        if (line.empty())
            continue;
        if (IsComment(line) && sections.empty()) {
            sections.push_back({std::string(line), {}});
        } else if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections.push_back({std::string(line.substr(1, line.size() - 2)), {}});
        } else if (sections.empty()) {
            // Lines before the first section belong to nothing.
        } else if (IsComment(line)) {
            sections.back().entries.push_back({std::string(line), {}});
        } else if (const auto equals = line.find('='); equals != std::string_view::npos) {
            sections.back().entries.push_back({std::string(Trimmed(line.substr(0, equals))),
                                               std::string(Trimmed(line.substr(equals + 1)))});
        } else {
            sections.back().entries.push_back({{}, std::string(line)});
        }
    }
    return document;
}

std::string SettingsDocument::Serialize() const {
    std::string bytes;
    if (byteOrderMark_ && !sections_.empty())
        bytes += kByteOrderMark;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const SettingsSection& section = sections_[i];
        if (IsComment(section.name))
            bytes += section.name;
        else
            bytes.append("[").append(section.name).append("]");
        bytes += kLineEnd;
        for (const SettingsEntry& entry : section.entries) {
            bytes += entry.key;
            if (!IsComment(entry.key))
                bytes.append("=").append(entry.value);
            bytes += kLineEnd;
        }
        if (i + 1 < sections_.size() && !IsComment(section.name))
            bytes += kLineEnd;
    }
    return bytes;
}

const std::string* SettingsDocument::Find(std::string_view section, std::string_view key) const {
    const SettingsSection* found = FindFirst(sections_, section);
    const SettingsEntry* entry = found == nullptr ? nullptr : FindFirst(found->entries, key);
    return entry == nullptr ? nullptr : &entry->value;
}

std::int32_t SettingsDocument::ReadInteger(std::string_view section, std::string_view key,
                                           std::int32_t fallback) const {
    const std::string* text = Find(section, key);
    return text == nullptr ? fallback : IntegerFromText(Unquoted(*text), fallback);
}

DateTime SettingsDocument::ReadDateTime(std::string_view section, std::string_view key, DateTime fallback,
                                        const TFormatSettings& settings) const {
    const std::string* text = Find(section, key);
    return text == nullptr ? fallback : DecimalFromText(Unquoted(*text), fallback, settings);
}

bool SettingsDocument::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    const std::string* text = Find(section, key);
    if (text == nullptr)
        return fallback;
    const std::string_view value = Unquoted(*text);
    return value.empty() ? fallback : value.front() == '1';
}

void SettingsDocument::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    Write(section, key, IntegerText(value));
}

void SettingsDocument::WriteDateTime(std::string_view section, std::string_view key, DateTime value,
                                     const TFormatSettings& settings) {
    Write(section, key, DecimalText(value, settings));
}

void SettingsDocument::WriteBool(std::string_view section, std::string_view key, bool value) {
    Write(section, key, value ? "1" : "0");
}

void SettingsDocument::Write(std::string_view section, std::string_view key, std::string_view text) {
    SetText(section, key, text);
    Save();
}

void SettingsDocument::SetText(std::string_view section, std::string_view key, std::string_view text) {
    if (section.empty() || key.empty())
        return;
    SettingsSection* found = FindFirst(sections_, section);
    if (found == nullptr)
        found = &sections_.emplace_back(SettingsSection{std::string(section), {}});
    SettingsEntry* entry = FindFirst(found->entries, key);
    if (entry != nullptr)
        entry->value = text;
    else
        found->entries.push_back({std::string(key), std::string(text)});
}

void SettingsDocument::Save() {
    const std::string bytes = Serialize();
    file_.Write(bytes);
    SettingsDocument written = Parse(bytes);
    byteOrderMark_ = written.byteOrderMark_;
    sections_ = std::move(written.sections_);
}

} // namespace quorvel
