// Code page 932 through the Windows API. No best-fit mapping: a character that code page 932 cannot
// hold becomes "?" rather than a look-alike (U+00A5 does not become a backslash).

#include <windows.h>

#include <climits>
#include <stdexcept>

#include "platform/codepage/codepage.hpp"

namespace bidloom::platform {

namespace {

constexpr UINT cp932 = 932;

int checked_length(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text longer than 2 GiB");
    return static_cast<int>(size);
}

const wchar_t* wide(std::u16string_view text) {
    return reinterpret_cast<const wchar_t*>(text.data());
}

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool is_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// WideCharToMultiByte with "?" for what the code page cannot hold; `used_default` says whether that
// happened.
void append_narrow(std::string& out, std::u16string_view text, BOOL* used_default) {
    if (text.empty()) return;
    const int length = checked_length(text.size());
    const int needed = WideCharToMultiByte(cp932, WC_NO_BEST_FIT_CHARS, wide(text), length, nullptr,
                                           0, "?", nullptr);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    BOOL this_default = FALSE;
    WideCharToMultiByte(cp932, WC_NO_BEST_FIT_CHARS, wide(text), length, out.data() + start, needed,
                        "?", &this_default);
    if (used_default != nullptr && this_default) *used_default = TRUE;
}

// Code page 932 holds nothing beyond the BMP. Windows writes a "?" per surrogate; a pair is one
// character, so it becomes one "?" here.
std::string narrow(std::u16string_view text, BOOL* used_default) {
    std::string out;
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_surrogate(text[i])) continue;
        append_narrow(out, text.substr(run, i - run), used_default);
        out.push_back('?');
        if (used_default != nullptr) *used_default = TRUE;
        if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) ++i;
        run = i + 1;
    }
    append_narrow(out, text.substr(run), used_default);
    return out;
}

}  // namespace

namespace {

bool is_lead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// A byte that can stand second in a code.
bool is_second_byte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

void append_wide(std::u16string& out, std::string_view bytes) {
    if (bytes.empty()) return;
    const int length = checked_length(bytes.size());
    const int needed = MultiByteToWideChar(cp932, 0, bytes.data(), length, nullptr, 0);
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(needed));
    MultiByteToWideChar(cp932, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(out.data() + at),
                        needed);
}

}  // namespace

// MultiByteToWideChar takes any byte after a lead byte with it. A lead byte before a byte that is
// never second in a code (a CR, a tab, a blank) is converted alone, as "・" like a lone lead byte
// at the end, so that a stray lead byte does not take the seller's line break or tab with it.
std::u16string cp932_to_utf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!is_lead(static_cast<unsigned char>(bytes[i]))) continue;
        if (i + 1 < bytes.size() && is_second_byte(static_cast<unsigned char>(bytes[i + 1]))) {
            ++i;
            continue;
        }
        append_wide(out, bytes.substr(run, i + 1 - run));
        run = i + 1;
    }
    append_wide(out, bytes.substr(run));
    return out;
}

std::optional<std::string> utf16_to_cp932_exact(std::u16string_view text, std::size_t* bad_index) {
    BOOL used_default = FALSE;
    std::string out = narrow(text, &used_default);
    if (!used_default) return out;
    if (bad_index != nullptr) {
        // Only on failure: try the characters one by one to name the first that cannot be held.
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::size_t length =
                is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])
                    ? 2
                    : 1;
            BOOL this_default = FALSE;
            narrow(text.substr(i, length), &this_default);
            if (this_default) {
                *bad_index = i;
                break;
            }
            i += length - 1;
        }
    }
    return std::nullopt;
}

std::string cp932_to_console(std::string_view bytes) {
    const std::u16string units = cp932_to_utf16(bytes);
    if (units.empty()) return {};
    UINT code_page = GetConsoleOutputCP();
    if (code_page == 0) code_page = GetACP();
    const int length = checked_length(units.size());
    const int needed =
        WideCharToMultiByte(code_page, 0, wide(units), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(code_page, 0, wide(units), length, out.data(), needed, nullptr, nullptr);
    return out;
}

}  // namespace bidloom::platform
