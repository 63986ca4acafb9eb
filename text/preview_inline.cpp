#include "text/preview_inline.hpp"

#include <utility>

#include "text/html_text.hpp"

// Of a run of blanks (across tags too) the first stays, as one blank in its own style; a line's
// leading and trailing blanks vanish; and so does a run that begins with a line feed next to a
// zero width space. Between two Japanese characters a line feed is a blank as well: the browser
// keeps it.

namespace bidloom::text {

namespace {

constexpr char32_t zero_width_space = 0x200B;

// The blanks of CSS: space, tab and line feed, and a CR from a reference. A form feed is none: a
// browser draws it, as it draws the other control characters.
constexpr bool is_css_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

void inline_builder::text(std::string_view text, const preview_style& style) {
    for (std::size_t at = 0; at < text.size();) {
        const html_character c = html_character_at(text, at);
        at += c.length;
        if (c.code != 0) {
            character(c.code, style);
            continue;
        }
        const char byte = c.bytes[0];
        if (preformatted_ && c.bytes.size() == 1 && byte == '\n') {
            line_break();
        } else if (!preformatted_ && c.bytes.size() == 1 && is_css_blank(byte)) {
            // A CR that the HTML names is not the end of a line, but a blank all the same.
            blank(byte == '\r' ? ' ' : byte, style);
        } else {
            append_text(c.bytes, style);
        }
    }
}

void inline_builder::image(const preview_image& image, const preview_style& style) {
    flush_blank(false);
    lines_.back().push_back(preview_run{style, {}, 0, image});
    content_ = true;
    last_zero_width_ = false;
}

void inline_builder::line_break() {
    pending_ = false;  // a line's trailing blanks vanish
    line_has_text_ = false;
    last_zero_width_ = false;
    ++breaks_;
    lines_.emplace_back();
}

std::vector<preview_line> inline_builder::finish() && {
    if (!draws()) return {};
    if (breaks_ > 0 && lines_.back().empty()) lines_.pop_back();
    return std::move(lines_);
}

void inline_builder::blank(char c, const preview_style& style) {
    if (!line_has_text_ || pending_) return;
    pending_ = true;
    pending_style_ = style;
    pending_line_feed_ = c == '\n';
}

void inline_builder::append_text(std::string_view character, const preview_style& style) {
    flush_blank(false);
    append(character, style);
    last_zero_width_ = false;
}

void inline_builder::character(char32_t c, const preview_style& style) {
    if (c < 0x80) {
        const char byte = static_cast<char>(c);
        if (!preformatted_ && is_css_blank(byte)) {
            blank(byte == '\r' ? ' ' : byte, style);
        } else {
            append_text(std::string_view(&byte, 1), style);
        }
        return;
    }
    flush_blank(c == zero_width_space);
    lines_.back().push_back(preview_run{style, {}, c, {}});
    content_ = true;
    last_zero_width_ = c == zero_width_space;
}

void inline_builder::append(std::string_view bytes, const preview_style& style) {
    content_ = true;
    preview_line& line = lines_.back();
    if (line.empty() || line.back().character != 0 || line.back().image ||
        line.back().style != style) {
        line.push_back(preview_run{style, {}, 0, {}});
    }
    line.back().text += bytes;
}

void inline_builder::flush_blank(bool zero_width_next) {
    line_has_text_ = true;
    if (!pending_) return;
    pending_ = false;
    if (pending_line_feed_ && (last_zero_width_ || zero_width_next)) return;
    append(" ", pending_style_);
}

}  // namespace bidloom::text
