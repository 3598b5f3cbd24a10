// IntegerFromText on arbitrary bytes: no crash, the same answer as a plain reading of the accepted
// forms, and every accepted value writes and reads back unchanged.
#include "NumberText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

using namespace quorvel;

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text, long long got, long long expected) {
    std::fprintf(stderr, "integer_from_text: %s: \"%.*s\" gave %lld, expected %lld\n", what,
                 static_cast<int>(text.size()), text.data(), got, expected);
    std::abort();
}

// The accepted forms, read digit by digit: blanks, a sign, a base prefix, then at least one digit of
// the base and nothing else. Decimal must fit a signed 32-bit number; the other bases give the bit
// pattern of up to 32 bits, or with "-" a magnitude of up to 2^31.
std::optional<std::int32_t> Reference(std::string_view text) {
    if (text.empty() || text.size() > 255)
        return std::nullopt;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty()) {
        const char c = text.front();
        base = c == '$' || c == 'x' || c == 'X' ? 16 : c == '%' ? 2 : c == '&' ? 8 : 10;
        if (base != 10)
            text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // Anything past 2^33 is out of every range, so the sum can stop growing there.
    constexpr std::uint64_t kBeyond = std::uint64_t{1} << 33;
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        const unsigned digit = static_cast<unsigned>(kDigits.find(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
        if (digit >= base)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > kBeyond)
            magnitude = kBeyond;
    }
    const std::uint64_t limit = negative ? 0x8000'0000u : base == 10 ? 0x7FFF'FFFFu : 0xFFFF'FFFFu;
    if (magnitude > limit)
        return std::nullopt;
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

void CheckWrittenText(std::int32_t value) {
    const std::string text = IntegerText(value);
    if (text != std::to_string(value))
        Fail("IntegerText differs from the plain decimal form", text, value, value);
    const std::int32_t read = IntegerFromText(text, value == 0 ? 1 : 0);
    if (read != value)
        Fail("IntegerText did not read back", text, read, value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Two defaults tell a refused text from one that denotes a default.
    constexpr std::int32_t kFirst = 0x5EED'0001;
    constexpr std::int32_t kSecond = -0x5EED'0002;
    const std::int32_t first = IntegerFromText(text, kFirst);
    const std::int32_t second = IntegerFromText(text, kSecond);
    const bool accepted = first == second;
    if (!accepted && (first != kFirst || second != kSecond))
        Fail("result depends on the default", text, first, second);

    const std::optional<std::int32_t> expected = Reference(text);
    if (accepted != expected.has_value())
        Fail(accepted ? "accepted a text the reference refuses" : "refused a text the reference accepts",
             text, first, expected.value_or(kFirst));
    if (accepted && first != *expected)
        Fail("value differs from the reference", text, first, *expected);
    if (accepted)
        CheckWrittenText(first);

    // The first four bytes as any 32-bit value, so that IntegerText sees the whole range.
    if (size >= 4) {
        std::uint32_t bits;
        std::memcpy(&bits, data, sizeof bits);
        CheckWrittenText(static_cast<std::int32_t>(bits));
    }
    return 0;
}
