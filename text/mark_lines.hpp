#pragma once
// Internal to the mark conversion: the rules of one line, given the marks found at its character
// starts, written straight into room made ahead, in either encoding.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/characters.hpp"
#include "text/mark_finder.hpp"
#include "text/mark_table.hpp"

namespace bidloom::text::detail {

inline constexpr std::size_t no_offset = std::string_view::npos;

// A mark character found at a character start: where, and its last byte, which says which.
struct mark {
    std::size_t offset;
    unsigned char trail;
};

template <encoding E>
inline constexpr std::size_t name_size = reading<E>::bytes(colour_names_table[0]).size();

template <encoding E>
constexpr bool names_are_of_one_size() {
    for (const mark_character& name : colour_names_table) {
        if (reading<E>::bytes(name).size() != name_size<E>) return false;
    }
    return true;
}
static_assert(names_are_of_one_size<encoding::cp932>() && names_are_of_one_size<encoding::utf8>());

// For each byte, 1 + the index of the colour name that ends with it, or 0: the names' last bytes
// differ in both encodings, so that one lookup and one comparison find a name.
template <encoding E>
inline constexpr std::array<unsigned char, 256> colour_by_last_byte = [] {
    std::array<unsigned char, 256> table{};
    for (std::size_t k = 0; k < colour_names_table.size(); ++k) {
        const std::string_view name = reading<E>::bytes(colour_names_table[k]);
        table[static_cast<unsigned char>(name[name.size() - 1])] =
            static_cast<unsigned char>(k + 1);
    }
    return table;
}();

template <encoding E>
constexpr bool colour_names_end_apart() {
    for (std::size_t k = 0; k < colour_names_table.size(); ++k) {
        const std::string_view name = reading<E>::bytes(colour_names_table[k]);
        if (colour_by_last_byte<E>[static_cast<unsigned char>(name[name.size() - 1])] != k + 1) {
            return false;
        }
    }
    return true;
}
static_assert(colour_names_end_apart<encoding::cp932>() &&
              colour_names_end_apart<encoding::utf8>());

inline constexpr std::size_t no_colour = colour_names_table.size();

// The index of the colour name at `offset`, or no_colour when the character there, before `end`,
// is none. The offset is a character start: the one after a mark.
template <encoding E>
inline std::size_t colour_at(std::string_view text, std::size_t offset, std::size_t end) {
    if (end < offset + name_size<E>) return no_colour;
    const unsigned k =
        colour_by_last_byte<E>[static_cast<unsigned char>(text[offset + name_size<E> - 1])];
    if (k == 0 ||
        std::memcmp(text.data() + offset, reading<E>::bytes(colour_names_table[k - 1]).data(),
                    name_size<E> - 1) != 0) {
        return no_colour;
    }
    return k - 1;
}

// The colour of the colour name at `offset`, or empty when the character there is none.
template <encoding E>
inline std::string_view colour_code_at(std::string_view text, std::size_t offset, std::size_t end) {
    const std::size_t k = colour_at<E>(text, offset, end);
    return k == no_colour ? std::string_view{} : colour_names_table[k].tag;
}

// Whether the line's first character after its half-width and full-width blanks (tabs are none)
// is ＋.
template <encoding E>
inline bool starts_large(std::string_view line) {
    constexpr std::string_view blank = bytes_of<E>(mark_role::blank);
    constexpr std::string_view big = bytes_of<E>(mark_role::big);
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ') {
            ++at;
        } else if (line.substr(at, blank.size()) == blank) {
            at += blank.size();
        } else {
            break;
        }
    }
    return line.substr(at, big.size()) == big;
}

// The result is written through a pointer into room made ahead for the line at hand: the most
// it can become and `slack` bytes more, so that stretches and tags are stored in fixed sizes
// that may run past their end (what follows writes over the excess).
inline constexpr std::size_t slack = 64;
inline constexpr std::size_t wide = 16;

// Copies text[from, from + length) to `out`, sixteen bytes at a time where that many more are
// there to read.
inline void copy_stretch(char*& out, const char* text_end, const char* from, std::size_t length) {
    if (static_cast<std::size_t>(text_end - from) >= length + wide) {
        std::size_t i = 0;
        do {
            std::memcpy(out + i, from + i, wide);
            i += wide;
        } while (i < length);
    } else if (length > 0) {
        std::memcpy(out, from, length);
    }
    out += length;
}

// A tag of up to eight bytes, stored as eight from a constant.
struct short_tag {
    std::uint64_t bytes;
    std::size_t size;
};
constexpr short_tag short_tag_of(std::string_view tag) {
    std::uint64_t bytes = 0;
    for (std::size_t i = tag.size(); i-- > 0;) {
        bytes = bytes << 8 | static_cast<unsigned char>(tag[i]);
    }
    return {bytes, tag.size()};
}
inline void put_tag(char*& out, short_tag tag) {
    std::memcpy(out, &tag.bytes, sizeof tag.bytes);  // little-endian: the tag's bytes in order
    out += tag.size;
}
inline constexpr short_tag stored_bold_tag = short_tag_of(mark_of(mark_role::bold).tag);
inline constexpr short_tag stored_bold_end_tag = short_tag_of(mark_of(mark_role::bold).end_tag);
inline constexpr short_tag stored_big_tag = short_tag_of(mark_of(mark_role::big).tag);
inline constexpr short_tag stored_big_end_tag = short_tag_of(mark_of(mark_role::big).end_tag);
inline constexpr short_tag stored_colour_end_tag =
    short_tag_of(mark_of(mark_role::colour_open).end_tag);
inline constexpr short_tag stored_no_tag = short_tag_of({});

// The most that one mark can grow by: "［" and a colour name become a closing tag and a colour
// tag; and what the end of a line may add.
inline constexpr std::size_t colour_tag_size = mark_of(mark_role::colour_open).tag.size() +
                                               colour_names_table[0].tag.size() +
                                               colour_tag_close.size();
inline constexpr std::size_t largest_growth = stored_colour_end_tag.size + colour_tag_size;

// Each colour's whole opening tag, stored in one piece of `stored_colour_tag_room` bytes.
inline constexpr std::size_t stored_colour_tag_room = 32;
static_assert(colour_tag_size <= stored_colour_tag_room &&
              stored_colour_tag_room - colour_tag_size <= slack);
struct stored_colour_tag {
    std::array<char, stored_colour_tag_room> bytes;
    std::size_t size;
};
inline constexpr std::array<stored_colour_tag, colour_count> stored_colour_tags = [] {
    std::array<stored_colour_tag, colour_count> tags{};
    for (std::size_t k = 0; k < colour_count; ++k) {
        std::size_t n = 0;
        for (const std::string_view part :
             {mark_of(mark_role::colour_open).tag, colour_names_table[k].tag, colour_tag_close}) {
            for (const char c : part) tags[k].bytes[n++] = c;
        }
        tags[k].size = n;
    }
    return tags;
}();
inline constexpr std::size_t line_end_growth = stored_colour_end_tag.size + stored_big_end_tag.size;

// Room for the conversion of a line of `length` bytes with `marks` marks.
constexpr std::size_t line_room(std::size_t length, std::size_t marks) {
    return length + marks * largest_growth + line_end_growth + slack;
}

template <encoding E>
inline mark_role role_of(unsigned char trail) {
    return static_cast<mark_role>(__builtin_ctz(role_bits_by_trail<E>[trail]));
}

// Writes the converted line text[start, end) at `out`, which has line_room for it, given the
// marks at its character starts; false when the line opens more than five coloured spans, with
// `refused` set to the offset of the sixth. `changed` is set when a mark was replaced.
template <encoding E>
bool write_converted_line(char*& out, std::string_view text, std::size_t start, std::size_t end,
                          bool big_armed, const mark* marks, std::size_t count, bool& changed,
                          std::size_t& refused) {
    constexpr std::size_t size = mark_size<E>;
    const char* const in = text.data();
    const char* const in_end = in + text.size();
    bool colour_open = false;
    bool bold_open = false;
    int big_state = big_armed ? 1 : 0;
    std::size_t colour_count = 0;
    // Bold opens at a "＃" only when another lies at least two characters further on; the last
    // one of the line is the one to ask about.
    std::size_t last_bold = no_offset;
    for (std::size_t n = 0; n < count; ++n) {
        if (role_of<E>(marks[n].trail) == mark_role::bold) last_bold = marks[n].offset;
    }

    // Bytes from `unchanged` up to the next replaced mark reach the output as they are.
    std::size_t unchanged = start;
    auto replace = [&](std::size_t offset, std::size_t length, short_tag tag) {
        copy_stretch(out, in_end, in + unchanged, offset - unchanged);
        put_tag(out, tag);
        unchanged = offset + length;
        changed = true;
    };
    for (std::size_t n = 0; n < count; ++n) {
        const mark& m = marks[n];
        switch (role_of<E>(m.trail)) {
            case mark_role::big:
                if (big_state == 1) {
                    replace(m.offset, size, stored_big_tag);
                    big_state = 2;
                }
                break;
            case mark_role::bold:
                if (bold_open) {
                    replace(m.offset, size, stored_bold_end_tag);
                    bold_open = false;
                } else if (last_bold != no_offset && last_bold > m.offset + size) {
                    // The next character starts right after the mark; any later start is two on.
                    replace(m.offset, size, stored_bold_tag);
                    bold_open = true;
                }
                break;
            case mark_role::colour_close:
                if (colour_open) {
                    replace(m.offset, size, stored_colour_end_tag);
                    colour_open = false;
                }
                break;
            case mark_role::colour_open: {
                // No colour name begins as a mark does, so the name is never a mark of the list.
                const std::size_t colour = colour_at<E>(text, m.offset + size, end);
                if (colour == no_colour) break;
                if (++colour_count > colour_limit) {
                    refused = m.offset;
                    return false;
                }
                replace(m.offset, size + name_size<E>,
                        colour_open ? stored_colour_end_tag : stored_no_tag);
                const stored_colour_tag& tag = stored_colour_tags[colour];
                std::memcpy(out, tag.bytes.data(), stored_colour_tag_room);
                out += tag.size;
                colour_open = true;
                break;
            }
            default:
                break;
        }
    }
    copy_stretch(out, in_end, in + unchanged, end - unchanged);
    if (colour_open) put_tag(out, stored_colour_end_tag);
    if (big_state > 0) put_tag(out, stored_big_end_tag);
    return true;
}

// The same for a line whose marks are all "＃" (at least two): they pair from the first, and
// the last of an odd count, or a pair's opening mark right before the line's last "＃", stays.
template <encoding E>
void write_bold_line(char*& written, std::string_view text, std::size_t start, std::size_t end,
                     const mark* marks, std::size_t count, bool& changed) {
    constexpr std::size_t size = mark_size<E>;
    const char* const in = text.data();
    const char* const in_end = in + text.size();
    const std::size_t last_bold = marks[count - 1].offset;
    std::size_t unchanged = start;
    char* out = written;
    std::size_t n = 0;
    for (; n + 1 < count; n += 2) {
        const std::size_t opening = marks[n].offset;
        if (last_bold <= opening + size) break;
        const std::size_t closing = marks[n + 1].offset;
        copy_stretch(out, in_end, in + unchanged, opening - unchanged);
        put_tag(out, stored_bold_tag);
        copy_stretch(out, in_end, in + opening + size, closing - opening - size);
        put_tag(out, stored_bold_end_tag);
        unchanged = closing + size;
    }
    if (n > 0) changed = true;
    copy_stretch(out, in_end, in + unchanged, end - unchanged);
    written = out;
}

// The roles of a line's marks, a bit for each.
template <encoding E>
inline unsigned roles_of(const mark* marks, std::size_t count) {
    unsigned roles = 0;
    for (std::size_t n = 0; n < count; ++n) roles |= role_bits_by_trail<E>[marks[n].trail];
    return roles;
}

// Whether marks of these roles can change their line: "］" alone, or one "＃", change nothing.
inline bool may_change(unsigned roles, std::size_t count) {
    return count > 0 && roles != role_bit(mark_role::colour_close) &&
           !(count == 1 && roles == role_bit(mark_role::bold));
}

// Writes the line text[start, end), with its `count` marks of `roles`, at `out`, which has
// line_room for it; false for a line that opens more than five coloured spans.
template <encoding E>
bool write_line(char*& out, std::string_view text, std::size_t start, std::size_t end,
                const mark* marks, std::size_t count, unsigned roles, bool& changed,
                std::size_t& refused) {
    if (roles == role_bit(mark_role::bold)) {
        write_bold_line<E>(out, text, start, end, marks, count, changed);
        return true;
    }
    const bool big_armed = starts_large<E>(text.substr(start, end - start));
    return write_converted_line<E>(out, text, start, end, big_armed, marks, count, changed,
                                   refused);
}

}  // namespace bidloom::text::detail
