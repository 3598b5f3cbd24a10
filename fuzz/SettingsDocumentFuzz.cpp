// A settings document parsed from arbitrary bytes, held against the plainest form of the format's
// rules (ReferenceSettingsDocument.h): the same bytes to write, the same sections and entries, the same
// value for every name, after the same writes and rewrites. A write of a name that the format holds as
// given may be followed by more writes before the rewrite; after any other write the rewrite follows at
// once, as in every write of the program. A document that claims to read back unchanged must do so, and
// every document settles after one rewrite. Beside them, the same writes as stores, one after the other
// with no rewrite between (as a handler's save makes them), must give the bytes that a rewrite after
// each write gives. No file is touched.
#include "NumberText.h"
#include "ReferenceSettingsDocument.h"
#include "SettingsDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

using namespace quorvel;

namespace {

constexpr TFormatSettings kDot{',', '.', ':'};
constexpr TFormatSettings kComma{'.', ',', ':'};

struct Name {
    std::string section;
    std::string key;
};

// Names the program writes, one in other letter case.
const Name kFixedNames[] = {
    {"Form1", "Top"}, {"Form1", "Left"}, {"SetTime", "0"},  {"SetTime", "6"}, {"TimerEn", "1"},
    {"TimerEn", "7"}, {"Form2", "Top"},  {"Form2", "Left"}, {"FORM1", "top"},
};

constexpr std::size_t kDerivedWrites = 12;

std::string Escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

std::string Described(const SettingsDocument& document) {
    std::string out = document.HasByteOrderMark() ? "  (byte-order mark)\n" : "";
    for (const SettingsSection& section : document.Sections()) {
        out += "  section \"" + Escaped(section.name) + "\"\n";
        for (const SettingsEntry& entry : section.entries)
            out += "    \"" + Escaped(entry.key) + "\" = \"" + Escaped(entry.value) + "\"\n";
    }
    return out;
}

std::string Described(const reference::Document& document) {
    std::string out = document.byteOrderMark ? "  (byte-order mark)\n" : "";
    for (const SettingsSection& section : document.sections) {
        out += "  section \"" + Escaped(section.name) + "\"\n";
        for (const SettingsEntry& entry : section.entries)
            out += "    \"" + Escaped(entry.key) + "\" = \"" + Escaped(entry.value) + "\"\n";
    }
    return out;
}

[[noreturn]] void Fail(const std::string& what, const SettingsDocument& document,
                       const reference::Document& expected) {
    std::fprintf(stderr, "settings_document: %s\ndocument:\n%s", what.c_str(), Described(document).c_str());
    std::fprintf(stderr, "rewrite: \"%s\"\n", Escaped(document.Serialize()).c_str());
    std::fprintf(stderr, "by the rules:\n%s", Described(expected).c_str());
    std::fprintf(stderr, "rewrite: \"%s\"\n", Escaped(expected.Serialize()).c_str());
    std::abort();
}

bool OnOneLine(std::string_view name) {
    return name.find_first_of("\r\n") == name.npos;
}

bool Blank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Names that a line holds as given: findable ones (not empty, no ";" first) on one line. A key must
// also come back from its "key=value" line: no "=", and no blank byte at either end.
bool Writable(const Name& name) {
    const std::string_view section = name.section;
    const std::string_view key = name.key;
    return !section.empty() && section.front() != ';' && OnOneLine(section) && !key.empty() &&
           key.front() != ';' && OnOneLine(key) && key.find('=') == key.npos && !Blank(key.front()) &&
           !Blank(key.back());
}

void ReadAll(const SettingsDocument& document, const Name& name) {
    volatile std::int32_t integer = document.ReadInteger(name.section, name.key, 112);
    volatile double moment = document.ReadDateTime(name.section, name.key, 45366.5, kDot);
    volatile double commaMoment = document.ReadDateTime(name.section, name.key, 45366.5, kComma);
    volatile bool on = document.ReadBool(name.section, name.key, false);
    (void)integer, (void)moment, (void)commaMoment, (void)on;
}

// The names held by the document, and crossings of them, which add sections and keys of odd shapes.
std::vector<Name> DerivedNames(const std::vector<SettingsSection>& sections) {
    std::vector<Name> names;
    for (std::size_t i = 0; i < sections.size() && names.size() < 4 * kDerivedWrites; ++i) {
        const SettingsSection& section = sections[i];
        const SettingsSection& other = sections[(i + 1) % sections.size()];
        for (std::size_t k = 0; k < section.entries.size() && k < 3; ++k) {
            const std::string& key = section.entries[k].key;
            names.push_back({section.name, key});
            names.push_back({other.name, key});
            names.push_back({key, section.name});
            names.push_back({key, key});
        }
    }
    return names;
}

void Compare(const SettingsDocument& document, const reference::Document& expected,
             const std::string& after) {
    if (document.Serialize() != expected.Serialize())
        Fail("the bytes to write differ " + after, document, expected);
    if (document.HasByteOrderMark() != expected.byteOrderMark || document.Sections() != expected.sections)
        Fail("the sections differ " + after, document, expected);
}

void CompareValue(const SettingsDocument& document, const reference::Document& expected, const Name& name,
                  const std::string& after) {
    const auto found = document.Find(name.section, name.key);
    const auto wanted = expected.Find(name.section, name.key);
    if (found.has_value() != wanted.has_value() || (found && *found != *wanted))
        Fail("\"" + Escaped(name.section) + "\" / \"" + Escaped(name.key) + "\" reads differently " + after,
             document, expected);
}

// What a write does after storing the text, but for the file.
void Rewrite(SettingsDocument& document, reference::Document& expected) {
    if (document.ReadsBackUnchanged()) {
        if (!(SettingsDocument::Parse(document.Serialize()) == document))
            Fail("a document that claims to read back unchanged does not", document, expected);
    } else {
        document = SettingsDocument::Parse(document.Serialize());
    }
    expected.Rewrite();
}

// The text a program's write gives: the stored value read with a default, in the program's own form.
std::string ProgramText(const SettingsDocument& document, const Name& name, std::size_t kind) {
    switch (kind % 3) {
    case 0:
        return IntegerText(document.ReadInteger(name.section, name.key, 112));
    case 1:
        return DecimalText(document.ReadDateTime(name.section, name.key, 45366.5, kDot), kDot);
    default:
        return document.ReadBool(name.section, name.key, false) ? "1" : "0";
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SettingsDocument document = SettingsDocument::Parse(bytes);
    reference::Document expected = reference::Document::Parse(bytes);
    Compare(document, expected, "when read");

    std::vector<Name> names(std::begin(kFixedNames), std::end(kFixedNames));
    for (const SettingsSection& section : expected.sections) {
        names.push_back({section.name, ""});
        for (const SettingsEntry& entry : section.entries)
            names.push_back({section.name, entry.key});
    }
    for (const Name& name : names) {
        ReadAll(document, name);
        CompareValue(document, expected, name, "when read");
    }

    std::vector<Name> writes = DerivedNames(expected.sections);
    if (writes.size() > kDerivedWrites)
        writes.resize(kDerivedWrites);
    writes.insert(writes.end(), std::begin(kFixedNames), std::end(kFixedNames));
    SettingsDocument eachRewritten = document;
    SettingsDocument stored = document;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const Name& name = writes[i];
        const std::string text = ProgramText(document, name, size + i);
        document.SetText(name.section, name.key, text);
        expected.SetText(name.section, name.key, text);
        eachRewritten.SetText(name.section, name.key, text);
        const std::string rewrite = eachRewritten.Serialize();
        eachRewritten = SettingsDocument::Parse(rewrite);
        stored.Store(name.section, name.key, text);
        if (stored.Serialize() != rewrite)
            Fail("the stores give other bytes than a rewrite after each write, after writing \"" +
                     Escaped(name.section) + "\" / \"" + Escaped(name.key) + "\": \"" +
                     Escaped(stored.Serialize()) + "\" instead of \"" + Escaped(rewrite) + "\"",
                 document, expected);
        const std::string after = "after writing \"" + Escaped(name.section) + "\" / \"" + Escaped(name.key) +
                                  "\" = \"" + text + "\"";
        if (!Writable(name) || (size + i) % 4 == 0)
            Rewrite(document, expected);
        Compare(document, expected, after);
        CompareValue(document, expected, name, after);
    }

    Rewrite(document, expected);
    Compare(document, expected, "after the last rewrite");
    const std::string once = document.Serialize();
    Rewrite(document, expected);
    if (document.Serialize() != once || !document.ReadsBackUnchanged())
        Fail("a rewritten document does not settle", document, expected);
    return 0;
}
