// The character operations against a walk that takes the text one byte at a time.
// Input: one byte for the pattern's length (0 to 7), one for the starting position, the pattern,
// then the text.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/characters.hpp"
#include "text/fuzz/fuzz_check.hpp"

namespace {

using namespace bidloom::text;

// The ranges are written out here instead of calling is_lead_byte, so a change to the library's
// ranges shows up as a broken check.
bool leads(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Byte offset of every character's start, and the text's size at the end.
std::vector<std::size_t> character_starts(std::string_view text) {
    // The closing entry makes character p (from 1) run from starts[p - 1] up to starts[p]. For "a"
    // and a lone 82 the entries are 0, 1, 2, so the count is the number of entries less one; an
    // empty text gives just 0.
    std::vector<std::size_t> starts;
    std::size_t at = 0;
    while (at < text.size()) {
        starts.push_back(at);
        at += leads(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
    }
    starts.push_back(text.size());
    return starts;
}

// Positions worth asking about: the first and last few, and the one the input chose.
std::vector<std::size_t> sample_positions(std::size_t count, std::size_t chosen) {
    std::vector<std::size_t> positions;
    for (std::size_t p = 0; p <= count + 1; ++p) {
        // With 20 characters this keeps 0 to 5, 15 to 21 and the chosen position. Adding 6 to p,
        // not taking it from count, keeps short texts from wrapping below zero.
        if (p < 6 || p + 6 > count || p == chosen) positions.push_back(p);
    }
    return positions;
}

std::size_t first_match(std::string_view text, const std::vector<std::size_t>& starts,
                        std::string_view pattern, std::size_t from) {
    const std::size_t count = starts.size() - 1;
    if (from == 0) from = 1;
    if (pattern.empty()) return from <= count + 1 ? from : 0;
    for (std::size_t p = from; p <= count; ++p) {
        // Only the match's start has to be a character start; the pattern may end in the middle of
        // a character.
        if (text.substr(starts[p - 1]).starts_with(pattern)) return p;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t pattern_length = data[0] % 8;
    const std::size_t chosen = data[1];
    if (size < 2 + pattern_length) return 0;
    const std::string_view pattern(reinterpret_cast<const char*>(data) + 2, pattern_length);
    const std::string_view text(reinterpret_cast<const char*>(data) + 2 + pattern_length,
                                size - 2 - pattern_length);

    const std::vector<std::size_t> starts = character_starts(text);
    const std::size_t count = starts.size() - 1;
    FUZZ_CHECK(character_count(text) == count);

    // `offset` is an index into starts, not a byte offset. Stopping before the last entry keeps
    // every index handed to character_length_at inside the text.
    for (std::size_t offset = 0; offset < count; ++offset) {
        FUZZ_CHECK(character_length_at(text, starts[offset]) ==
                   starts[offset + 1] - starts[offset]);
    }

    for (const std::size_t p : sample_positions(count, chosen)) {
        const bool inside = p >= 1 && p <= count;
        const std::string_view expected =
            inside ? text.substr(starts[p - 1], starts[p] - starts[p - 1]) : std::string_view{};
        FUZZ_CHECK(character_at(text, p) == expected);

        for (std::size_t n :
             {std::size_t{0}, std::size_t{1}, std::size_t{2}, pattern_length, count}) {
            const std::string_view run = characters_at(text, p, n);
            if (!inside || n == 0) {
                FUZZ_CHECK(run.empty());
            } else {
                // The cap cuts a long run at the text's end: with 3 characters, p = 2 and n = 5,
                // min(6, 3) picks starts[3], the text's size.
                const std::size_t end = starts[std::min(p - 1 + n, count)];
                FUZZ_CHECK(run == text.substr(starts[p - 1], end - starts[p - 1]));
            }
        }

        const std::size_t match = first_match(text, starts, pattern, p);
        FUZZ_CHECK(find_characters(text, pattern, p) == match);
        // The byte search must begin at a character start, which position 0 and positions past the
        // end do not have.
        if (inside) {
            const std::size_t byte_match = find_at_boundary(text, pattern, starts[p - 1]);
            if (match == 0 || match > count) {
                FUZZ_CHECK(byte_match == std::string_view::npos || pattern.empty());
            } else {
                FUZZ_CHECK(byte_match == starts[match - 1]);
            }
        }
    }

    // Leading blanks go, whole characters at a time, and nothing else does.
    const std::string_view rest = without_leading_blanks(text);
    // As the rest is a suffix, the difference in sizes below is the number of bytes removed and
    // cannot wrap.
    FUZZ_CHECK(text.ends_with(rest));
    std::size_t at = 0;
    while (at < text.size() - rest.size()) {
        if (text[at] == ' ') {
            at += 1;
        } else {
            FUZZ_CHECK(text.substr(at).starts_with("\x81\x40"));
            at += 2;
        }
    }
    // Without this, a function that removed too few blanks, or none, would pass the loop above.
    FUZZ_CHECK(!rest.starts_with(' ') && !rest.starts_with("\x81\x40"));
    return 0;
}
