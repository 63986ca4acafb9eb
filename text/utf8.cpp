#include "text/utf8.hpp"

namespace bidloom::text {

std::optional<std::u16string> utf8_to_utf16(std::string_view bytes, utf8_error* error) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    auto fail = [&](std::size_t offset) -> std::optional<std::u16string> {
        if (error != nullptr) error->byte_offset = offset;
        return std::nullopt;
    };
    while (i < n) {
        const unsigned char b = at(i);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        std::size_t length;
        char32_t value;
        char32_t minimum;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, value = b & 0x1F, minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, value = b & 0x0F, minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, value = b & 0x07, minimum = 0x10000;
        } else {
            return fail(i);
        }
        if (i + length > n) return fail(i);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char c = at(i + k);
            if ((c & 0xC0) != 0x80) return fail(i);
            value = (value << 6) | (c & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return fail(i);
        }
        if (value >= 0x10000) {
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(value));
        }
        i += length;
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t value = text[i];
        if (value >= 0xD800 && value <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            value = 0x10000 + ((value - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (value >= 0xD800 && value <= 0xDFFF) {
            value = 0xFFFD;
        }
        if (value < 0x80) {
            out.push_back(static_cast<char>(value));
        } else if (value < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (value >> 6)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else if (value < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (value >> 12)));
            out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (value >> 18)));
            out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return out;
}

text_place place_of_unit(std::u16string_view text, std::size_t index) {
    text_place place{1, 1};
    for (std::size_t i = 0; i < index && i < text.size(); ++i) {
        if (text[i] == u'\n') {
            ++place.line;
            place.column = 1;
        } else if (!(text[i] >= 0xDC00 && text[i] <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 &&
                     text[i - 1] <= 0xDBFF)) {
            ++place.column;  // the second half of a surrogate pair is no character of its own
        }
    }
    return place;
}

text_place place_of_byte(std::string_view utf8, std::size_t byte_offset) {
    text_place place{1, 1};
    for (std::size_t i = 0; i < byte_offset && i < utf8.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b == '\n') {
            ++place.line;
            place.column = 1;
        } else if ((b & 0xC0) != 0x80) {
            ++place.column;
        }
    }
    return place;
}

}  // namespace bidloom::text
