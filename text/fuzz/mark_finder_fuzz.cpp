// The mark finder of the inline-mark conversion against a plain walk of the characters, in each
// encoding: the same marks and line terminators, in the same order, for every text, wherever it
// lies in memory and wherever its blocks of 64 bytes begin; and the classification of whole blocks
// the same as the plain one, in every way the build has, from either state of the carry.
// Input: one byte of flags (bit 0: terminators too; bit 1: the text from an alphabet of the bytes
// that matter; bit 2: the carry into the first block; bit 3: UTF-8), then the text.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/characters.hpp"
#include "text/fuzz/fuzz_check.hpp"
#include "text/mark_finder.hpp"
#include "text/tags.hpp"

namespace {

using namespace bidloom::text;
using detail::found;

constexpr std::string_view alphabet[] = {
    "\x81", "\x6D",         "\x6E",         "\x7B",     "\x94",
    "<",    "<BR>\r\n",     "\x81\x6D",     "\x81\x94", "\xE0",
    "\x9F", "\xFC",         "\x80",         "\xA0",     "\x40",
    "a",    "\r\n",         "BR>",          {"\0", 1},  "\xFD",
    "\xEF", "\xBC",         "\xBB",         "\xBD",     "\x83",
    "\x8B", "\xEF\xBC\xBB", "\xEF\xBC\x83", "\xEF\xBC", "\xE3\x80\x80",
};

// Each character start in turn (in UTF-8 each byte): a mark where a mark's bytes start there, a
// terminator where "<BR>" CR LF does.
template <encoding E>
std::vector<found> walked(std::string_view text, bool with_terminators) {
    std::vector<found> all;
    for (std::size_t at = 0; at < text.size();
         at += E == encoding::cp932 ? character_length_at(text, at) : 1) {
        bool is_mark = false;
        for (const mark_character& m : marks) {
            if (text.substr(at).starts_with(detail::reading<E>::bytes(m))) is_mark = true;
        }
        if (is_mark) {
            all.push_back(
                {found::mark, static_cast<unsigned char>(text[at + detail::mark_size<E> - 1]), at});
        } else if (with_terminators && text.substr(at).starts_with(line_terminator)) {
            all.push_back({found::terminator, 0, at});
        }
    }
    return all;
}

template <encoding E>
std::vector<found> finder_found(std::string_view text, bool with_terminators) {
    std::vector<found> all;
    detail::mark_finder<E> finder(text, with_terminators);
    for (found next = finder.next(); next.kind != found::end; next = finder.next()) {
        all.push_back(next);
    }
    FUZZ_CHECK(finder.next().kind == found::end);
    return all;
}

bool same(const std::vector<found>& a, const std::vector<found>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].offset != b[i].offset || a[i].trail != b[i].trail) {
            return false;
        }
    }
    return true;
}

template <encoding E>
void check(const std::uint8_t* data, std::size_t size) {
    const bool with_terminators = (data[0] & 1) != 0;
    std::string text;
    if ((data[0] & 2) != 0) {
        for (std::size_t i = 1; i < size; ++i) text += alphabet[data[i] % std::size(alphabet)];
    } else {
        text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    }

    // Wherever the text lies in memory, and wherever its blocks begin.
    std::vector<unsigned char> room(text.size() + 128);
    const auto base = reinterpret_cast<std::uintptr_t>(room.data());
    const std::size_t aligned = (64 - base % 64) % 64;
    for (std::size_t shift = 0; shift < 64; ++shift) {
        char* at = reinterpret_cast<char*>(room.data() + aligned + shift);
        if (!text.empty()) std::memcpy(at, text.data(), text.size());
        const std::string_view placed(at, text.size());
        FUZZ_CHECK(
            same(finder_found<E>(placed, with_terminators), walked<E>(text, with_terminators)));
        const std::string_view later = placed.substr(std::min(shift, placed.size()));
        FUZZ_CHECK(
            same(finder_found<E>(later, with_terminators), walked<E>(later, with_terminators)));
    }

    // Whole blocks, fast and plain, from the carry given.
    const std::size_t blocks = text.size() / 64;
    if (blocks > 0) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        std::vector<std::uint64_t> plain(blocks);
        const std::uint64_t carry = (data[0] >> 2) & 1;
        std::uint64_t plain_carry = carry;
        detail::find_candidates_plainly<E>(bytes, blocks, text.size(), with_terminators,
                                           plain_carry, plain.data());
        for (std::size_t way = 0; way < detail::finder_ways<E>(); ++way) {
            std::vector<std::uint64_t> fast(blocks);
            std::uint64_t fast_carry = carry;
            detail::find_candidates_by<E>(way, bytes, blocks, text.size(), with_terminators,
                                          fast_carry, fast.data());
            FUZZ_CHECK(fast == plain && fast_carry == plain_carry);
        }
        // With the line-rule bytes of the same blocks, as a file's lines are read.
        std::vector<std::uint64_t> plain_marks(blocks);
        std::vector<detail::line_bytes> plain_lines(blocks);
        std::uint64_t plain_marks_carry = carry;
        detail::find_candidates_plainly<E>(bytes, blocks, text.size(), false, plain_marks_carry,
                                           plain_marks.data(), plain_lines.data());
        for (std::size_t way = 0; way < detail::finder_ways<E>(); ++way) {
            std::vector<std::uint64_t> fast(blocks);
            std::vector<detail::line_bytes> fast_lines(blocks);
            std::uint64_t fast_carry = carry;
            detail::find_candidates_by<E>(way, bytes, blocks, text.size(), false, fast_carry,
                                          fast.data(), fast_lines.data());
            FUZZ_CHECK(fast == plain_marks && fast_carry == plain_marks_carry);
            for (std::size_t i = 0; i < blocks; ++i) {
                FUZZ_CHECK(fast_lines[i].cr == plain_lines[i].cr &&
                           fast_lines[i].lf == plain_lines[i].lf &&
                           fast_lines[i].nul == plain_lines[i].nul &&
                           fast_lines[i].split == plain_lines[i].split);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if ((data[0] & 8) != 0) {
        check<encoding::utf8>(data, size);
    } else {
        check<encoding::cp932>(data, size);
    }
    return 0;
}
