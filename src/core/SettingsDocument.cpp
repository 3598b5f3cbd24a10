#include "SettingsDocument.h"

#include "NumberText.h"
#include "SettingsFile.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace quorvel {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

constexpr std::size_t kRoomForWrites = 64 * 1024;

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

// Where either of two bytes next occurs in a text, searched from left to right and not beyond an end.
// Each byte is looked up again only once its last place lies behind, so that a text in which one of
// them is rare is not searched to its end for it at every step.
class ByteScanner {
public:
    ByteScanner(std::string_view text, char first, char second, std::size_t from, std::size_t end)
        : text_(text)
        , end_(end)
        , first_(first)
        , second_(second)
        , atFirst_(Search(first, from))
        , atSecond_(first == second ? atFirst_ : Search(second, from)) {}

    // The first place at or after `from` that holds either byte, or End() when there is none. `from`
    // never goes back.
    std::size_t From(std::size_t from) {
        if (atFirst_ < from)
            atFirst_ = Search(first_, from);
        if (atSecond_ < from)
            atSecond_ = first_ == second_ ? atFirst_ : Search(second_, from);
        return std::min(atFirst_, atSecond_);
    }

    std::size_t End() const { return end_; }

private:
    std::size_t Search(char c, std::size_t from) const {
        if (from >= end_)
            return end_;
        const void* found = std::memchr(text_.data() + from, c, end_ - from);
        return found == nullptr ? end_
                                : static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
    }

    std::string_view text_;
    std::size_t end_;
    char first_;
    char second_;
    std::size_t atFirst_;
    std::size_t atSecond_;
};

// The lines of a text, split where a reading of the file splits them: at CR LF, a lone LF or a lone CR.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view text, std::size_t at = 0)
        : text_(text)
        , at_(at)
        , ends_(text, '\n', '\r', at, text.size()) {}

    // The line from `begin` on, without its line end.
    bool Next(std::string_view& line, std::size_t& begin) {
        if (at_ >= text_.size())
            return false;
        const std::size_t end = ends_.From(at_);
        begin = at_;
        line = text_.substr(at_, end - at_);
        if (end == text_.size())
            at_ = end;
        else if (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n')
            at_ = end + 2;
        else
            at_ = end + 1;
        return true;
    }

    std::size_t At() const { return at_; }

    // Goes on from `at`, where a line begins.
    void GoTo(std::size_t at) {
        if (at < at_)
            *this = LineSplitter(text_, at);
        else
            at_ = at;
    }

private:
    std::string_view text_;
    std::size_t at_;
    ByteScanner ends_;
};

// What a reading of the file takes a line for.
enum class LineKind {
    Dropped,        // empty, or before the first section
    Section,        // "[name]"
    CommentSection, // a comment line that names a section: before the first section, or a marked line
    CommentEntry,   // a comment line inside a section: a key without a value
    KeyValue,       // "key=value", both trimmed
    ValueOnly,      // a line without "=": a value with an empty key
};

struct FileLine {
    LineKind kind = LineKind::Dropped;
    std::string_view name;  // of a section, or the key of an entry
    std::string_view value; // of an entry

    bool BeginsSection() const { return kind == LineKind::Section || kind == LineKind::CommentSection; }
};

// A line as a reading takes it, blanks at its ends ignored, given whether a section has begun before it.
// Inline, as a reading calls it for every line of the file.
inline FileLine ClassifyLine(std::string_view line, bool inSection) {
    const std::string_view text = Trimmed(line);
    if (text.empty())
        return {};
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        return {LineKind::Section, text.substr(1, text.size() - 2), {}};
    if (IsComment(text))
        return {inSection ? LineKind::CommentEntry : LineKind::CommentSection, text, {}};
    if (!inSection)
        return {};
    if (const auto equals = text.find('='); equals != std::string_view::npos)
        return {LineKind::KeyValue, Trimmed(text.substr(0, equals)), Trimmed(text.substr(equals + 1))};
    return {LineKind::ValueOnly, {}, text};
}

} // namespace

// The lines of a text in order, each taken as a reading of the file takes it, except that the marked
// lines begin sections. A byte-order mark at the start is passed over.
class SettingsDocument::Lines {
public:
    struct Line : FileLine {
        std::size_t begin = 0; // where the line begins
        std::size_t end = 0;   // where the next line begins
    };

    Lines(std::string_view text, std::span<const std::size_t> marks)
        : text_(text)
        , marks_(marks)
        , start_(text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0)
        , split_(text, start_) {}
    explicit Lines(const SettingsDocument& document)
        : Lines(document.text_, document.headers_) {}

    // The next line that a reading keeps.
    bool Next(Line& line) {
        while (Read(line)) {
            if (line.kind != LineKind::Dropped)
                return true;
        }
        return false;
    }

    // The next line that is marked or begins with a byte that `initials` finds; the lines between are
    // passed over unread. Only in a text whose every line ends in CR LF and needs no trimming is every
    // section header known by its first byte.
    bool NextBeginningWith(ByteScanner& initials, Line& line) {
        for (std::size_t at = split_.At();; ++at) {
            at = std::min(initials.From(at), NextMark(at));
            if (at >= initials.End())
                return false;
            if (at == start_ || text_[at - 1] == '\n' || text_[at - 1] == '\r')
                return ReadAt(at, line);
        }
    }

    // The line that begins at `at`, after which the lines go on.
    bool ReadAt(std::size_t at, Line& line) {
        if (at < split_.At())
            mark_ = 0;
        split_.GoTo(at);
        return Read(line);
    }

private:
    bool Read(Line& line) {
        std::string_view raw;
        std::size_t begin = 0;
        if (!split_.Next(raw, begin))
            return false;
        if (NextMark(begin) == begin)
            static_cast<FileLine&>(line) = {LineKind::CommentSection, raw, {}};
        else
            static_cast<FileLine&>(line) = ClassifyLine(raw, inSection_);
        line.begin = begin;
        line.end = split_.At();
        inSection_ = inSection_ || line.BeginsSection();
        return true;
    }

    // The first marked line at or after `at`, or the end of the text.
    std::size_t NextMark(std::size_t at) {
        while (mark_ < marks_.size() && marks_[mark_] < at)
            ++mark_;
        return mark_ < marks_.size() ? marks_[mark_] : text_.size();
    }

    std::string_view text_;
    std::span<const std::size_t> marks_;
    std::size_t start_;
    LineSplitter split_;
    std::size_t mark_ = 0;
    bool inSection_ = false;
};

SettingsDocument SettingsDocument::Open(const SettingsFile& file) {
    SettingsDocument document = Parse(file.Read().value_or(std::string()));
    document.file_ = file;
    return document;
}

SettingsDocument SettingsDocument::Parse(std::string_view bytes) {
    SettingsDocument document;
    document.readings_ = 1;
    std::string& text = document.text_;
    // A line grows by an "=" and a CR at most, a section by an empty line: never beyond twice the file.
    // The room to spare takes the program's writes, so that they never move the whole text.
    text.reserve(2 * bytes.size() + kByteOrderMark.size() + kRoomForWrites);
    document.byteOrderMark_ = bytes.starts_with(kByteOrderMark);
    bool inSection = false;
    bool bareSection = false; // the current section's name is a comment line, written without brackets
    Lines lines(bytes, {});
    for (Lines::Line line; lines.Next(line);) {
        if (line.BeginsSection()) {
            if (!inSection && document.byteOrderMark_)
                text += kByteOrderMark;
            if (inSection && !bareSection)
                text += kLineEnd;
            if (IsComment(line.name)) {
                // Only as the first line, and trimmed, does a bare name read back as a section.
                if (inSection || Untrimmed(line.name)) {
                    document.headers_.push_back(text.size());
                    document.settled_ = false;
                }
                text += line.name;
            } else {
                text.append("[").append(line.name).append("]");
            }
            text += kLineEnd;
            inSection = true;
            bareSection = IsComment(line.name);
        } else if (line.kind == LineKind::CommentEntry) {
            text.append(line.name).append(kLineEnd);
        } else {
            if (line.kind == LineKind::KeyValue)
                text.append(line.name);
            text.append("=").append(line.value).append(kLineEnd);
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
        if (line.BeginsSection())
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
        if (line.BeginsSection()) {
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
// ends in CR LF and is trimmed, and the first line begins a section: the search jumps from one line in
// brackets or marked line to the next, and looks for a key only where a line begins with its first
// letter.
SettingsDocument::Place SettingsDocument::LocateInPlainText(std::string_view section,
                                                            std::string_view key) const {
    Place place;
    Lines lines(*this);
    ByteScanner brackets(text_, '[', '[', 0, text_.size());
    Lines::Line line;
    bool found = false;
    for (bool more = lines.Next(line); more; more = lines.NextBeginningWith(brackets, line)) {
        if (!line.BeginsSection())
            continue;
        place.anySection = true;
        place.lastBare = IsComment(line.name);
        found = Findable(section) && SameName(line.name, section);
        if (found)
            break;
    }
    if (!found)
        return place;

    const std::size_t body = line.end;
    std::size_t next = text_.size();
    for (Lines::Line after; lines.NextBeginningWith(brackets, after);) {
        if (after.BeginsSection()) {
            next = after.begin;
            break;
        }
    }
    // A section that another follows ends in an empty line, unless its name stands bare.
    place.sectionEnd = next < text_.size() && !place.lastBare ? next - kLineEnd.size() : next;
    if (!Findable(key) || key.find('=') != std::string_view::npos || !OnOneLine(key))
        return place;
    const char lower =
        key.front() >= 'A' && key.front() <= 'Z' ? static_cast<char>(key.front() - 'A' + 'a') : key.front();
    ByteScanner initials(text_, lower, FoldedAscii(key.front()), body, *place.sectionEnd);
    for (std::size_t at = initials.From(body); at < initials.End(); at = initials.From(at + 1)) {
        // Only a line with "=" right after the key's length can hold it.
        if (text_[at - 1] != '\n' || text_.size() - at <= key.size() || text_[at + key.size()] != '=')
            continue;
        Lines::Line entry;
        lines.ReadAt(at, entry);
        if (entry.kind == LineKind::KeyValue && SameName(entry.name, key)) {
            place.key = entry.name;
            place.value = entry.value;
            break;
        }
    }
    return place;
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

void SettingsDocument::StoreInteger(std::string_view section, std::string_view key, std::int32_t value) {
    Store(section, key, IntegerText(value));
}

void SettingsDocument::StoreDateTime(std::string_view section, std::string_view key, DateTime value,
                                     const TFormatSettings& settings) {
    Store(section, key, DecimalText(value, settings));
}

void SettingsDocument::StoreBool(std::string_view section, std::string_view key, bool value) {
    Store(section, key, value ? "1" : "0");
}

void SettingsDocument::Write(std::string_view section, std::string_view key, std::string_view text) {
    Store(section, key, text);
    Save();
}

// The reading-back that a rewrite does after a store comes before the next store rather than right
// after it: the bytes to write are those that the store left, before a reading changes them. A
// document that does not read back as it was read (a comment-named section further down) is taken
// as it is by the first store, as by the first write.
void SettingsDocument::Store(std::string_view section, std::string_view key, std::string_view text) {
    if (readBackDue_)
        ReadBack();
    SetText(section, key, text);
    readBackDue_ = true;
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
    ReadBack();
}

void SettingsDocument::ReadBack() {
    readBackDue_ = false;
    if (settled_)
        return;
    SettingsDocument written = Parse(text_);
    written.file_ = std::move(file_);
    written.readings_ += readings_;
    *this = std::move(written);
}

} // namespace quorvel
