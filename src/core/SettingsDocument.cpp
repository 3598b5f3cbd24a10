#include "SettingsDocument.h"

#include "NumberText.h"
#include "SettingsFile.h"

#include <algorithm>
#include <cstring>

namespace quorvel {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

constexpr std::size_t kRoomForWrites = 64 * 1024;

std::size_t readings = 0;

bool IsComment(std::string_view text) {
    return !text.empty() && text.front() == ';';
}

// Every byte up to the space counts as blank, control characters included.
bool Blank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool OnOneLine(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

bool Untrimmed(std::string_view text) {
    return !text.empty() && (Blank(text.front()) || Blank(text.back()));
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

std::string_view Unquoted(std::string_view text) {
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

// The line a write adds for an entry, and whether a reading of it gives the entry back. A comment key
// stands alone: its line holds no value.
std::string EntryLine(std::string_view key, std::string_view value, bool& readsBack) {
    std::string line(key);
    if (IsComment(key)) {
        readsBack = OnOneLine(key) && !Untrimmed(key);
    } else {
        line.append("=").append(value);
        readsBack = OnOneLine(line) && key.find('=') == std::string_view::npos && !Untrimmed(key) &&
                    !Untrimmed(value) && !(key.front() == '[' && line.back() == ']');
    }
    return line.append(kLineEnd);
}

bool ValueReadsBack(std::string_view key, std::string_view value) {
    return OnOneLine(value) && !Untrimmed(value) &&
           !(key.front() == '[' && !value.empty() && value.back() == ']');
}

// The lines of a text, split where a reading of the file splits them: at CR LF, a lone LF or a lone
// CR. The next LF and CR are looked up only once they lie behind, so that a text with only one kind
// of line end is not searched to its end for the other at every line.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view text, std::size_t at = 0)
        : text_(text)
        , at_(at)
        , lf_(Search('\n'))
        , cr_(Search('\r')) {}

    // The line from `begin` on, without its line end.
    bool Next(std::string_view& line, std::size_t& begin) {
        if (at_ >= text_.size())
            return false;
        if (lf_ < at_)
            lf_ = Search('\n');
        if (cr_ < at_)
            cr_ = Search('\r');
        const std::size_t end = std::min(lf_, cr_);
        begin = at_;
        line = text_.substr(at_, end - at_);
        if (end == text_.size())
            at_ = end;
        else if (end == cr_ && end + 1 == lf_)
            at_ = end + 2;
        else
            at_ = end + 1;
        return true;
    }

    std::size_t At() const { return at_; }

private:
    std::size_t Search(char c) const {
        if (at_ >= text_.size())
            return text_.size();
        const void* found = std::memchr(text_.data() + at_, c, text_.size() - at_);
        return found == nullptr ? text_.size()
                                : static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
    }

    std::string_view text_;
    std::size_t at_;
    std::size_t lf_;
    std::size_t cr_;
};

} // namespace

// The lines of the document in order, each taken as a reading of the file takes it, except that the
// marked lines begin sections.
class SettingsDocument::Lines {
public:
    enum class Kind { Section, Entry };

    struct Line {
        Kind kind = Kind::Entry;
        std::string_view name;  // of a section, or the key of an entry
        std::string_view value; // of an entry
        std::size_t end = 0;    // where the next line begins
    };

    explicit Lines(const SettingsDocument& document)
        : text_(document.text_)
        , headers_(document.headers_)
        , split_(text_, text_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0) {}

    bool Next(Line& line) {
        std::string_view raw;
        std::size_t begin = 0;
        while (split_.Next(raw, begin)) {
            const std::size_t next = split_.At();
            while (header_ < headers_.size() && headers_[header_] < begin)
                ++header_;
            if (header_ < headers_.size() && headers_[header_] == begin) {
                inSection_ = true;
                line = {Kind::Section, raw, {}, next};
                return true;
            }
            const std::string_view text = Trimmed(raw);
            if (text.empty())
                continue;
            if (IsComment(text) && !inSection_) {
                inSection_ = true;
                line = {Kind::Section, text, {}, next};
            } else if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
                inSection_ = true;
                line = {Kind::Section, text.substr(1, text.size() - 2), {}, next};
            } else if (!inSection_) {
                continue;
            } else if (IsComment(text)) {
                line = {Kind::Entry, text, {}, next};
            } else if (const auto equals = text.find('='); equals != std::string_view::npos) {
                line = {Kind::Entry, Trimmed(text.substr(0, equals)), Trimmed(text.substr(equals + 1)), next};
            } else {
                line = {Kind::Entry, {}, text, next};
            }
            return true;
        }
        return false;
    }

private:
    std::string_view text_;
    const std::vector<std::size_t>& headers_;
    LineSplitter split_;
    std::size_t header_ = 0;
    bool inSection_ = false;
};

SettingsDocument SettingsDocument::Open(const SettingsFile& file) {
    SettingsDocument document = Parse(file.Read().value_or(std::string()));
    document.file_ = file;
    return document;
}

SettingsDocument SettingsDocument::Parse(std::string_view bytes) {
    ++readings;
    SettingsDocument document;
    std::string& text = document.text_;
    // A line grows by an "=" and a CR at most, a section by an empty line: never beyond twice the file.
    // The room to spare takes the program's writes, so that they never move the whole text.
    text.reserve(2 * bytes.size() + kByteOrderMark.size() + kRoomForWrites);
    bool inSection = false;
    bool bareSection = false; // the current section's name is a comment line, written without brackets
    LineSplitter split(bytes);
    std::string_view line;
    for (std::size_t begin = 0; split.Next(line, begin);) {
        if (begin == 0 && line.starts_with(kByteOrderMark)) {
            document.byteOrderMark_ = true;
            line.remove_prefix(kByteOrderMark.size());
        }

        line = Trimmed(line);
        if (line.empty())
            continue;
        const bool header = line.size() >= 2 && line.front() == '[' && line.back() == ']';
        if (header || (IsComment(line) && !inSection)) {
            const std::string_view name = header ? line.substr(1, line.size() - 2) : line;
            if (!inSection && document.byteOrderMark_)
                text += kByteOrderMark;
            if (inSection && !bareSection)
                text += kLineEnd;
            if (IsComment(name)) {
                // Only as the first line, and trimmed, does a bare name read back as a section.
                if (inSection || Untrimmed(name)) {
                    document.headers_.push_back(text.size());
                    document.settled_ = false;
                }
                text += name;
            } else {
                text.append("[").append(name).append("]");
            }
            text += kLineEnd;
            inSection = true;
            bareSection = IsComment(name);
        } else if (!inSection) {
            // Lines before the first section belong to nothing.
        } else if (IsComment(line)) {
            text.append(line).append(kLineEnd);
        } else if (const auto equals = line.find('='); equals != std::string_view::npos) {
            text.append(Trimmed(line.substr(0, equals)))
                .append("=")
                .append(Trimmed(line.substr(equals + 1)))
                .append(kLineEnd);
        } else {
            text.append("=").append(line).append(kLineEnd);
        }
    }
    // A byte-order mark without a line to stand before is not written.
    if (document.byteOrderMark_ && !inSection)
        document.settled_ = false;
    return document;
}

std::vector<SettingsSection> SettingsDocument::Sections() const {
    std::vector<SettingsSection> sections;
    Lines lines(*this);
    for (Lines::Line line; lines.Next(line);) {
        if (line.kind == Lines::Kind::Section)
            sections.push_back({std::string(line.name), {}});
        else
            sections.back().entries.push_back({std::string(line.name), std::string(line.value)});
    }
    return sections;
}

SettingsDocument::Place SettingsDocument::Locate(std::string_view section, std::string_view key) const {
    return plain_ ? LocateInPlainText(section, key) : LocateByLines(section, key);
}

SettingsDocument::Place SettingsDocument::LocateByLines(std::string_view section,
                                                        std::string_view key) const {
    Place place;
    bool inWanted = false;
    Lines lines(*this);
    for (Lines::Line line; lines.Next(line);) {
        if (line.kind == Lines::Kind::Section) {
            if (inWanted)
                break;
            place.anySection = true;
            place.lastBare = IsComment(line.name);
            inWanted = Findable(section) && SameName(line.name, section);
            if (inWanted)
                place.sectionEnd = line.end;
        } else if (inWanted) {
            if (Findable(key) && SameName(line.name, key)) {
                place.key = line.name;
                place.value = line.value;
                break;
            }
            place.sectionEnd = line.end;
        }
    }
    return place;
}

// In the document's own text, as long as no write has stored a line that reads differently, every line
// ends in CR LF and is trimmed, and the sections begin at the lines in brackets, at the marked lines
// and at a comment on the first line: the search jumps from one of these to the next, and looks for a
// key only where a line begins with it.
SettingsDocument::Place SettingsDocument::LocateInPlainText(std::string_view section,
                                                            std::string_view key) const {
    const std::string_view text = text_;
    const std::size_t first = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const auto lineEnd = [&](std::size_t at) { // where the CR LF of the line at `at` begins
        const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
        return static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) - 1;
    };
    auto mark = headers_.begin();
    // The first section header at or after `from`, which begins a line; text.size() if there is none.
    const auto nextHeader = [&](std::size_t from) {
        std::size_t found = text.size();
        if (from == first && from < text.size() && IsComment(text.substr(from, 1)))
            return from;
        for (std::size_t at = from; at < text.size();) {
            const void* bracket = std::memchr(text.data() + at, '[', text.size() - at);
            if (bracket == nullptr)
                break;
            const auto b = static_cast<std::size_t>(static_cast<const char*>(bracket) - text.data());
            if (b == first || text[b - 1] == '\n') {
                const std::size_t end = lineEnd(b);
                if (text[end - 1] == ']' && end - b >= 2) {
                    found = b;
                    break;
                }
                at = end;
            } else {
                at = b + 1;
            }
        }
        while (mark != headers_.end() && *mark < from)
            ++mark;
        return mark != headers_.end() && *mark < found ? *mark : found;
    };
    const auto nameOf = [&](std::size_t header, std::size_t end) {
        const bool bare = text[header] != '[' || (mark != headers_.end() && *mark == header);
        return bare ? text.substr(header, end - header) : text.substr(header + 1, end - header - 2);
    };

    Place place;
    std::size_t header = nextHeader(first);
    std::size_t body = 0;
    for (; header < text.size(); header = nextHeader(body)) {
        const std::size_t end = lineEnd(header);
        const std::string_view name = nameOf(header, end);
        body = end + 2;
        place.anySection = true;
        place.lastBare = IsComment(name);
        if (Findable(section) && SameName(name, section))
            break;
    }
    if (header == text.size())
        return place;

    const std::size_t next = nextHeader(body);
    // A section that another follows ends in an empty line, unless its name stands bare.
    place.sectionEnd = next < text.size() && !place.lastBare ? next - kLineEnd.size() : next;
    if (!Findable(key) || key.find('=') != std::string_view::npos || !OnOneLine(key))
        return place;
    const char lower =
        key.front() >= 'A' && key.front() <= 'Z' ? static_cast<char>(key.front() - 'A' + 'a') : key.front();
    const char upper = FoldedAscii(key.front());
    const auto search = [&](char c, std::size_t from) {
        const void* found = std::memchr(text.data() + from, c, *place.sectionEnd - from);
        return found == nullptr ? *place.sectionEnd
                                : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    };
    std::size_t atLower = search(lower, body);
    std::size_t atUpper = lower == upper ? atLower : search(upper, body);
    while (true) {
        const std::size_t at = std::min(atLower, atUpper);
        if (at == *place.sectionEnd)
            return place;
        if (text[at - 1] == '\n' && text.size() - at > key.size() && text[at + key.size()] == '=' &&
            SameName(text.substr(at, key.size()), key)) {
            place.key = text.substr(at, key.size());
            const std::size_t value = at + key.size() + 1;
            place.value = text.substr(value, lineEnd(value) - value);
            return place;
        }
        if (atLower == at)
            atLower = search(lower, at + 1);
        if (atUpper == at)
            atUpper = lower == upper ? atLower : search(upper, at + 1);
    }
}

std::optional<std::string_view> SettingsDocument::Find(std::string_view section, std::string_view key) const {
    if (!Findable(section) || !Findable(key))
        return std::nullopt;
    return Locate(section, key).value;
}

std::int32_t SettingsDocument::ReadInteger(std::string_view section, std::string_view key,
                                           std::int32_t fallback) const {
    const auto text = Find(section, key);
    return text ? IntegerFromText(Unquoted(*text), fallback) : fallback;
}

DateTime SettingsDocument::ReadDateTime(std::string_view section, std::string_view key, DateTime fallback,
                                        const TFormatSettings& settings) const {
    const auto text = Find(section, key);
    return text ? DecimalFromText(Unquoted(*text), fallback, settings) : fallback;
}

bool SettingsDocument::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    const auto text = Find(section, key);
    if (!text)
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
    const Place place = Locate(section, key);
    if (place.value) {
        if (!ValueReadsBack(place.key, text))
            settled_ = plain_ = false;
        Splice(static_cast<std::size_t>(place.value->data() - text_.data()), place.value->size(), text);
        return;
    }

    bool readsBack = true;
    const std::string entry = EntryLine(key, text, readsBack);
    if (place.sectionEnd) {
        Splice(*place.sectionEnd, 0, entry);
    } else {
        std::string added;
        if (!place.anySection && byteOrderMark_ && text_.empty())
            added += kByteOrderMark;
        if (place.anySection && !place.lastBare)
            added += kLineEnd;
        const std::size_t header = text_.size() + added.size();
        if (IsComment(section))
            added += section;
        else
            added.append("[").append(section).append("]");
        added.append(kLineEnd).append(entry);
        Splice(text_.size(), 0, added);
        if (IsComment(section)) {
            headers_.push_back(header);
            settled_ = false;
        }
        readsBack = readsBack && OnOneLine(section);
    }
    if (!readsBack)
        settled_ = plain_ = false;
}

void SettingsDocument::Splice(std::size_t at, std::size_t length, std::string_view bytes) {
    text_.replace(at, length, bytes);
    const std::ptrdiff_t shift =
        static_cast<std::ptrdiff_t>(bytes.size()) - static_cast<std::ptrdiff_t>(length);
    for (std::size_t& header : headers_) {
        if (header >= at + length)
            header = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(header) + shift);
    }
}

void SettingsDocument::Save() {
    file_.Write(text_);
    if (settled_)
        return;
    SettingsDocument written = Parse(text_);
    written.file_ = std::move(file_);
    *this = std::move(written);
}

std::size_t SettingsDocument::ReadingsForTesting() {
    return readings;
}

} // namespace quorvel
