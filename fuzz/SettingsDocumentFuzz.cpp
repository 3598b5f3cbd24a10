// A settings document parsed from arbitrary bytes: every read of every name it holds must not crash;
// after writes like the program's, its rewrite must read back as the same document and rewrite to the
// same bytes. The file format writes a section named like a comment as a bare line, which reads back
// as the leading comment block only at the very top: such a document must settle after one rewrite.
// No file is touched.
#include "NumberText.h"
#include "SettingsDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace quorvel;

namespace {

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

[[noreturn]] void Fail(const std::string& what, const SettingsDocument& document,
                       const SettingsDocument* reread = nullptr) {
    std::fprintf(stderr, "settings_document: %s\ndocument:\n%s", what.c_str(), Described(document).c_str());
    if (reread != nullptr)
        std::fprintf(stderr, "read back:\n%s", Described(*reread).c_str());
    std::fprintf(stderr, "rewrite: \"%s\"\n", Escaped(document.Serialize()).c_str());
    std::abort();
}

bool OnOneLine(std::string_view name) {
    return name.find_first_of("\r\n") == name.npos;
}

bool Blank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// The names a write can be given: findable ones (not empty, no ";" first) that fit on one line. A
// key must also come back from its "key=value" line: no "=", and no blank byte at either end.
bool Writable(const Name& name) {
    const std::string_view section = name.section;
    const std::string_view key = name.key;
    return !section.empty() && section.front() != ';' && OnOneLine(section) && !key.empty() &&
           key.front() != ';' && OnOneLine(key) && key.find('=') == key.npos && !Blank(key.front()) &&
           !Blank(key.back());
}

void ReadAll(const SettingsDocument& document, const Name& name) {
    volatile std::int32_t integer = document.ReadInteger(name.section, name.key, 112);
    volatile double moment = document.ReadDateTime(name.section, name.key, 45366.5);
    volatile double commaMoment = document.ReadDateTime(name.section, name.key, 45366.5, kComma);
    volatile bool on = document.ReadBool(name.section, name.key, false);
    (void)integer, (void)moment, (void)commaMoment, (void)on;
}

// The names held by the document, and crossings of them, which add sections and keys of odd shapes.
std::vector<Name> DerivedNames(const SettingsDocument& document) {
    std::vector<Name> names;
    const auto& sections = document.Sections();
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

// A write as the program makes it: the stored value read with a default, then written back in the
// program's own text.
void Write(SettingsDocument& document, const Name& name, std::size_t kind) {
    std::string text;
    switch (kind % 3) {
    case 0:
        text = IntegerText(document.ReadInteger(name.section, name.key, 112));
        break;
    case 1:
        text = DecimalText(document.ReadDateTime(name.section, name.key, 45366.5));
        break;
    default:
        text = document.ReadBool(name.section, name.key, false) ? "1" : "0";
        break;
    }
    document.SetText(name.section, name.key, text);
    const std::string* stored = document.Find(name.section, name.key);
    if (stored == nullptr || *stored != text)
        Fail("a written value is not found: \"" + Escaped(name.section) + "\" / \"" + Escaped(name.key) +
                 "\" = \"" + text + "\"",
             document);
}

// Whether the rewrite can reproduce the document: a section named like a comment is written bare, so
// it must be the first one, with nothing a reading trims off its end.
bool FormatKeepsSections(const SettingsDocument& document) {
    const auto& sections = document.Sections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::string& name = sections[i].name;
        if (!name.empty() && name.front() == ';' && (i > 0 || Blank(name.back())))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SettingsDocument document = SettingsDocument::Parse(bytes);

    for (const SettingsSection& section : document.Sections()) {
        ReadAll(document, {section.name, ""});
        for (const SettingsEntry& entry : section.entries)
            ReadAll(document, {section.name, entry.key});
    }
    for (const Name& name : kFixedNames)
        ReadAll(document, name);

    std::size_t writes = 0;
    for (const Name& name : DerivedNames(document)) {
        if (writes == kDerivedWrites)
            break;
        if (Writable(name))
            Write(document, name, size + writes++);
    }
    for (std::size_t i = 0; i < std::size(kFixedNames); ++i)
        Write(document, kFixedNames[i], size + i);

    const std::string rewrite = document.Serialize();
    const SettingsDocument reread = SettingsDocument::Parse(rewrite);
    if (FormatKeepsSections(document) && !(reread == document))
        Fail("the rewrite does not read back as the same document", document, &reread);
    const std::string second = reread.Serialize();
    if (!(SettingsDocument::Parse(second) == reread) || second != reread.Serialize())
        Fail("the rewrite of the reread document does not settle", document, &reread);
    if (FormatKeepsSections(document) && second != rewrite)
        Fail("the rewrite of the reread document differs", document, &reread);
    return 0;
}
