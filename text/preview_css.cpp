/*
 * Computes the style of one element from its parent's computed style: inherited values first, then
 * the tag's defaults, then presentational attributes, then the STYLE attribute, so that a later
 * source overrides an earlier one. Font sizes and the decorations of a STYLE are not applied where
 * they are met; they wait in declarations_state until style_of has read everything and can resolve
 * them against the parent and the final typeface. Parents must therefore be styled before their
 * children, starting from page_style. Colour words that cannot be read go into the caller's list
 * with the element's begin.
 */
#include "text/preview_css.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "text/html_colours.hpp"
#include "text/html_text.hpp"

// The style sheet is Chromium's own for HTML, in a page of standards mode, with the fonts of its
// default settings: a proportional face at 16 px, monospace at 13 px. Sizes follow Chromium's rules
// for the monospace face: a size that comes from a keyword or from the sizes around it is taken
// again for the monospace face (13 px for 16 px), one set in absolute units is not.

namespace bidloom::text {

namespace {

using t = html_tag;

bool one_of(html_tag tag, std::initializer_list<html_tag> tags) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// Changes ASCII letters alone and ignores the locale, so bytes above 0x7F pass through as they
// are.
constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The five whitespace characters of HTML and CSS; a vertical tab is not among them, as it would be
// for std::isspace.
constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string lower_ascii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) out += lower(c);
    return out;
}

// The result is a view into the argument, so the text behind it must outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The font sizes of the keywords xx-small to xxx-large, for the page's face and for monospace,
// as Chromium gives them at its default sizes (16 px and 13 px).
constexpr std::array<double, 8> keyword_sizes{9, 10, 13, 16, 18, 24, 32, 48};
// Not the row above times 13/16: "small" is 12 here, where scaling 13 would give about 10.6. A
// size known by its keyword is therefore looked up, not scaled.
constexpr std::array<double, 8> monospace_keyword_sizes{9, 10, 12, 13, 16, 20, 26, 39};
// For sizes without a keyword, which have no entry in the two tables: 19.2 px becomes 15.6 px in
// the monospace face.
constexpr double monospace_scale = 13.0 / 16.0;
constexpr double size_step = 1.2;               // larger, smaller
constexpr double largest_specified_size = 1e6;  // to stay finite; far beyond what is drawn

// Keywords are numbered from 1 (xx-small) to 8 (xxx-large), so 4 gives 16 px, or 13 px in
// monospace. A css_style holds 0 where its size has no keyword; the clamp would turn that into
// xx-small, so callers must test for 0 first.
double keyword_size(int keyword, bool monospace) {
    const auto index = static_cast<std::size_t>(std::clamp(keyword, 1, 8) - 1);
    return monospace ? monospace_keyword_sizes[index] : keyword_sizes[index];
}

// A font size as it was written, not yet in pixels: a factor needs the parent's size and a keyword
// needs the final face, which a later declaration may still change.
struct size_value {
    enum class kind : std::uint8_t { none, keyword, larger, smaller, relative, absolute };
    // No size given, or one that could not be read; style_of then keeps the inherited size.
    kind is = kind::none;
    double value = 0;  // keyword: its number; relative: the factor; absolute: pixels
};

// A CSS length in pixels, for a font size of `em`; nothing for no length.
std::optional<double> css_length(std::string_view text, double em, bool percent_allowed,
                                 double percent_of) {
    text = trim(text);
    std::size_t end = 0;
    // A sign counts in the first place alone, and exponents are not read: "1e3" stops at the "e",
    // and the unit "e3" is then refused below.
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' ||
                                 (end == 0 && (text[end] == '+' || text[end] == '-')))) {
        ++end;
    }
    if (end == 0) return std::nullopt;
    double number = 0;
    // std::stod throws for a sign or a dot without digits and for a number out of range; each of
    // these means no length.
    try {
        number = std::stod(std::string(text.substr(0, end)));
    } catch (...) {
        return std::nullopt;
    }
    const std::string unit = lower_ascii(text.substr(end));
    // The absolute units all rest on 96 px to the inch: 12pt is 12 * 4 / 3 = 16 px, and 2.54cm is
    // 96 px.
    if (unit == "px") return number;
    if (unit == "pt") return number * 4 / 3;
    if (unit == "pc") return number * 16;
    if (unit == "in") return number * 96;
    if (unit == "cm") return number * 96 / 2.54;
    if (unit == "mm") return number * 96 / 25.4;
    if (unit == "q") return number * 96 / 101.6;
    if (unit == "em") return number * em;
    // Relative to the page's 16 px, whatever the size of the text around it, so `em` plays no
    // part.
    if (unit == "rem") return number * 16;
    // No font is measured here, so ex and ch both count as half an em.
    if (unit == "ex") return number * em * 0.5;
    if (unit == "ch") return number * em * 0.5;
    if (unit == "%" && percent_allowed) return number * percent_of / 100;
    // Zero is the one number that may stand without a unit: "0" is a length, "12" is not.
    if (unit.empty() && number == 0) return 0.0;
    return std::nullopt;
}

// Tries the keywords first, then the values that depend on the parent, then the absolute lengths.
// Negative sizes are refused in each form and give kind none, so the size set before stays.
size_value css_font_size(std::string_view text) {
    const std::string value = lower_ascii(trim(text));
    static constexpr std::array<std::string_view, 8> keywords{
        "xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "xxx-large"};
    for (std::size_t k = 0; k < keywords.size(); ++k) {
        // The number is the place in the list plus one, as keyword_size expects: "medium" is found
        // at index 3 and becomes 4.
        if (value == keywords[k]) return {size_value::kind::keyword, static_cast<double>(k + 1)};
    }
    if (value == "larger") return {size_value::kind::larger, 0};
    if (value == "smaller") return {size_value::kind::smaller, 0};
    if (value.ends_with("%")) {
        // With percent_of as 1 the result is the bare factor: "120%" gives 120 * 1 / 100 = 1.2,
        // which style_of multiplies by the parent's size.
        if (const auto v = css_length(value, 1, true, 1); v && *v >= 0) {
            return {size_value::kind::relative, *v};
        }
        return {};
    }
    // "rem" ends in "em" too but does not depend on the parent, so it is kept out here and falls
    // through to the absolute lengths. With an em of 1, "1.5em" gives the factor 1.5.
    if (value.ends_with("em") && !value.ends_with("rem")) {
        if (const auto v = css_length(value, 1, false, 0); v && *v >= 0) {
            return {size_value::kind::relative, *v};
        }
        return {};
    }
    if (const auto v = css_length(value, 16, false, 0); v && *v >= 0) {
        return {size_value::kind::absolute, *v};
    }
    return {};
}

// HTML's rules for a legacy font size (FONT SIZE): 1 to 7, or relative to 3 with a sign.
std::optional<int> legacy_font_size(std::string_view value) {
    std::size_t at = 0;
    while (at < value.size() && is_blank(value[at])) ++at;
    int sign = 0;
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) {
        sign = value[at] == '+' ? 1 : -1;
        ++at;
    }
    int number = 0;
    std::size_t digits = 0;
    while (at < value.size() && value[at] >= '0' && value[at] <= '9') {
        // Capped at each digit, so a long row of digits cannot overflow the int: the largest value
        // before the cap is 1000 * 10 + 9.
        number = std::min(number * 10 + (value[at] - '0'), 1000);
        ++at;
        ++digits;
    }
    // Digits are needed, but what follows them is ignored: "4px" reads as 4, "px" as nothing.
    if (digits == 0) return std::nullopt;
    // "+2" gives 5 and "-1" gives 2; "-5" gives -2, which the clamp below raises to 1.
    if (sign != 0) number = 3 + sign * number;
    return std::clamp(number, 1, 7);
}

// The steps CSS lays down for the relative weights: 400 becomes 700, 700 becomes 900, and anything
// from 900 up stays as it is.
int bolder(int weight) {
    if (weight < 350) return 400;
    if (weight < 550) return 700;
    return std::max(weight, 900);
}

// The way back down: 900 becomes 700, 700 becomes 400 and 400 becomes 100; a weight below 100 is
// kept.
int lighter(int weight) {
    if (weight < 100) return weight;
    if (weight < 550) return 100;
    if (weight < 750) return 400;
    return 700;
}

// The attribute yields the -webkit- kinds for left, right and centre, distinct from those of
// text-align, because style_of drops just these at a table. A word it does not know gives start,
// the same as a justified table part, so callers ask has_align first.
css_align align_attribute(std::string_view value, bool table_part) {
    const std::string v = lower_ascii(trim(value));
    if (v == "left") return css_align::webkit_left;
    if (v == "right") return css_align::webkit_right;
    if (v == "center" || v == "middle") return css_align::webkit_center;
    if (v == "justify") return table_part ? css_align::start : css_align::justify;
    return css_align::start;
}

// Must accept the same words as align_attribute. A word known there but missing here would be
// ignored, and one known here alone would reset the alignment to start.
bool has_align(std::string_view value) {
    const std::string v = lower_ascii(trim(value));
    return v == "left" || v == "right" || v == "center" || v == "middle" || v == "justify";
}

// A TYPE of a list or item: the markers by name in any case, the counted ones by their letter.
std::optional<preview_marker> list_type(std::string_view value) {
    // Both forms are needed: the lowered one for the names, the original for the letters, where
    // "a" and "A" are different markers.
    const std::string v(trim(value));
    const std::string l = lower_ascii(v);
    if (l == "disc") return preview_marker::disc;
    if (l == "circle") return preview_marker::circle;
    if (l == "square") return preview_marker::square;
    if (l == "none") return preview_marker::none;
    if (v == "1") return preview_marker::decimal;
    if (v == "a") return preview_marker::lower_alpha;
    if (v == "A") return preview_marker::upper_alpha;
    if (v == "i") return preview_marker::lower_roman;
    if (v == "I") return preview_marker::upper_roman;
    return std::nullopt;
}

std::optional<preview_marker> css_list_style(std::string_view value) {
    const std::string v = lower_ascii(trim(value));
    // Looks at one word after another and takes the first that names a marker, so the shorthand
    // "inside square" gives square. Two blanks in a row yield an empty word, which matches
    // nothing. The last word sets `from` past the end, which stops the loop.
    for (std::size_t from = 0; from <= v.size();) {
        std::size_t to = v.find(' ', from);
        if (to == std::string::npos) to = v.size();
        const std::string_view word = std::string_view(v).substr(from, to - from);
        if (word == "disc") return preview_marker::disc;
        if (word == "circle") return preview_marker::circle;
        if (word == "square") return preview_marker::square;
        if (word == "decimal") return preview_marker::decimal;
        if (word == "lower-alpha" || word == "lower-latin") return preview_marker::lower_alpha;
        if (word == "upper-alpha" || word == "upper-latin") return preview_marker::upper_alpha;
        if (word == "lower-roman") return preview_marker::lower_roman;
        if (word == "upper-roman") return preview_marker::upper_roman;
        if (word == "none") return preview_marker::none;
        from = to + 1;
    }
    return std::nullopt;
}

// The attribute's value as plain bytes: a character from a reference beyond ASCII becomes "?",
// which no keyword of CSS or HTML holds.
std::string plain(std::string_view value) {
    std::string out;
    for (std::size_t at = 0; at < value.size();) {
        const html_character c = html_character_at(value, at);
        // A character may take several bytes of the value, as a reference does, so the step is its
        // length and not one.
        at += c.length;
        if (c.code != 0) {
            out += '?';
        } else {
            out += c.bytes;
        }
    }
    return out;
}

// A font-family value: monospace where it is the generic monospace alone.
void set_family(css_style& s, std::string_view family) {
    // A list such as "monospace, serif" is not the generic name alone, so it becomes a face and
    // the text keeps proportional sizes. An empty value changes nothing.
    const std::string v = lower_ascii(trim(family));
    if (v == "monospace") {
        s.monospace = true;
        s.face.clear();
    } else if (!v.empty()) {
        s.monospace = false;
        // Taken from the original text, not the lowered copy, so the face keeps its capitals.
        s.face = std::string(trim(family));
    }
}

// What must wait until the whole STYLE has been read. In the two decorations an empty optional
// means the STYLE said nothing, so the tag's own decoration stands, while false means it was
// switched off.
struct declarations_state {
    size_value size;
    std::optional<bool> own_underline;
    std::optional<bool> own_strike;
};

// The font shorthand: [style] [weight] size[/line-height] family; valid only with a size and a
// family, and then it sets all of them (what it leaves out to their first values).
void font_shorthand(css_style& s, std::string_view value, declarations_state& state) {
    std::vector<std::string> words;
    const std::string v(trim(value));
    for (std::size_t from = 0; from < v.size();) {
        while (from < v.size() && is_blank(v[from])) ++from;
        std::size_t to = from;
        while (to < v.size() && !is_blank(v[to])) ++to;
        if (to > from) words.push_back(v.substr(from, to - from));
        from = to;
    }
    // These start at the first values, not the inherited ones: "font: 12px Arial" inside bold
    // italic text gives upright text of weight 400.
    bool italic = false;
    int weight = 400;
    std::size_t k = 0;
    // Reads words until one is neither a style nor a weight; that word has to be the size. For
    // "italic bold 12px/1.5 Arial" the loop stops at k = 2, the slash cuts the size to "12px", and
    // the family is "Arial".
    for (; k < words.size(); ++k) {
        const std::string w = lower_ascii(words[k]);
        if (w == "italic" || w == "oblique") {
            italic = true;
        } else if (w == "bold" || w == "bolder") {
            weight = w == "bold" ? 700 : bolder(s.weight);
        } else if (w == "lighter") {
            // Relative weights count from the weight the style holds at this point, not from the
            // 400 above.
            weight = lighter(s.weight);
        } else if (w.size() == 3 && w[1] == '0' && w[2] == '0' && w[0] >= '1' && w[0] <= '9') {
            // Three characters with two zeros at the end: the hundreds from 100 to 900, so "700"
            // gives 7 * 100.
            weight = (w[0] - '0') * 100;
        } else if (w != "normal" && w != "small-caps") {
            break;
        }
    }
    // At least one word must follow the size. "bold 12px" stops at k = 1 of two words and is
    // dropped whole.
    if (k + 1 >= words.size()) return;  // no size and family
    std::string size = words[k];
    if (const std::size_t slash = size.find('/'); slash != std::string::npos) size.resize(slash);
    const size_value parsed = css_font_size(size);
    if (parsed.is == size_value::kind::none) return;
    std::string family;
    for (std::size_t f = k + 1; f < words.size(); ++f) {
        if (words[f].starts_with('/')) continue;  // a line height after a blank
        if (!family.empty()) family += ' ';
        family += words[f];
    }
    if (family.empty()) return;
    // Nothing is written before this point, so a shorthand that turns out invalid leaves the style
    // and the pending size untouched.
    s.italic = italic;
    s.weight = weight;
    state.size = parsed;
    set_family(s, family);
}

// Applies one declaration on top of what the style already holds, so the order of calls decides
// which of two wins. Colours, weights and the like go straight into `s`; sizes and decorations go
// into `state`. A property without a branch here is ignored.
void apply_declaration(css_style& s, std::string_view name, std::string_view value,
                       declarations_state& state, const html_node& element,
                       std::vector<css_unknown_colour>& unknown) {
    const std::string property = lower_ascii(trim(name));
    const std::string v = lower_ascii(trim(value));
    const auto colour = [&](std::string_view text) -> std::optional<css_colour_value> {
        const auto c = css_colour(text);
        if (!c) {
            const std::string word(trim(text));
            // Reports just values made of letters alone, which look like a misspelt colour name:
            // "bleu" is listed, a malformed "#12" is not. Either way the colour set before stays.
            const bool letters =
                !word.empty() && std::all_of(word.begin(), word.end(), [](char ch) {
                    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
                });
            if (letters) unknown.push_back({element.begin, word});
        }
        return c;
    };
    if (property == "color") {
        // `current` asks for the colour already in force, so nothing changes. A colour without an
        // RGB value becomes white here, since text needs some colour to be drawn in; a background
        // may stay empty.
        if (const auto c = colour(value); c && !c->current) s.colour = c->rgb.value_or(0xFFFFFF);
    } else if (property == "background-color" || property == "background") {
        if (property == "background" && v.find(' ') != std::string::npos) {
            // The colour among the parts of the shorthand, where one is.
            for (std::size_t from = 0; from <= v.size();) {
                std::size_t to = v.find(' ', from);
                if (to == std::string::npos) to = v.size();
                // Asks css_colour directly and not through `colour`: words such as "fixed" or
                // "center" belong to the shorthand and must not be reported as unknown colours. If
                // several parts are colours, the last one stays.
                if (const auto c = css_colour(v.substr(from, to - from)); c && !c->current) {
                    s.own_background = c->rgb;
                }
                from = to + 1;
            }
            return;
        }
        if (const auto c = colour(value); c && !c->current) s.own_background = c->rgb;
    } else if (property == "font-size") {
        // An unreadable size does not erase one set by the tag or by an earlier declaration.
        if (const size_value size = css_font_size(v); size.is != size_value::kind::none) {
            state.size = size;
        }
    } else if (property == "font-weight") {
        if (v == "normal") {
            s.weight = 400;
        } else if (v == "bold") {
            s.weight = 700;
        } else if (v == "bolder") {
            s.weight = bolder(s.weight);
        } else if (v == "lighter") {
            s.weight = lighter(s.weight);
        } else if (!v.empty() &&
                   std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // Cut to five digits so std::stoi cannot throw for a long number. The cut does not let
            // a large weight in: "1000000" becomes 10000, which the range check still refuses.
            const int weight = std::stoi(v.substr(0, 5));
            if (weight >= 1 && weight <= 1000) s.weight = weight;
        }
    } else if (property == "font-style") {
        if (v == "italic" || v.starts_with("oblique")) s.italic = true;
        if (v == "normal") s.italic = false;
    } else if (property == "text-decoration" || property == "text-decoration-line") {
        const bool none = v == "none" || v.starts_with("none ");
        // A value that names no known line and is not "none" is ignored. "overline" is recognised
        // though nothing draws it, and so turns the element's own underline and strike off, as
        // "none" does.
        if (none || v.find("underline") != std::string::npos ||
            v.find("line-through") != std::string::npos ||
            v.find("overline") != std::string::npos) {
            state.own_underline = v.find("underline") != std::string::npos;
            state.own_strike = v.find("line-through") != std::string::npos;
        }
    } else if (property == "text-align") {
        if (v == "left") s.align = css_align::left;
        if (v == "right" || v == "end") s.align = css_align::right;
        if (v == "center") s.align = css_align::center;
        if (v == "justify") s.align = css_align::justify;
        if (v == "start") s.align = css_align::start;
        if (v == "-webkit-left") s.align = css_align::webkit_left;
        if (v == "-webkit-right") s.align = css_align::webkit_right;
        if (v == "-webkit-center") s.align = css_align::webkit_center;
    } else if (property == "font-family") {
        set_family(s, value);
    } else if (property == "font") {
        font_shorthand(s, value, state);
    } else if (property == "display") {
        if (v == "none") s.display = css_display::none;
        // These differ in how they sit among their neighbours or arrange their children; the
        // preview draws them all as plain blocks. A value not listed keeps the display the tag
        // gave.
        if (v == "block" || v == "inline-block" || v == "flex" || v == "grid") {
            s.display = css_display::block;
        }
        if (v == "inline") s.display = css_display::inline_;
        if (v == "list-item") s.display = css_display::list_item;
    } else if (property == "white-space") {
        if (v == "pre" || v == "pre-wrap" || v == "break-spaces") s.preformatted = true;
        if (v == "normal" || v == "nowrap" || v == "pre-line") s.preformatted = false;
    } else if (property == "float") {
        // Any other value, "none" among them, clears the flag, which lets the decorations of the
        // parent through again.
        s.floats = v == "left" || v == "right";
    } else if (property == "vertical-align") {
        if (v == "super") s.baseline = preview_baseline::super;
        if (v == "sub") s.baseline = preview_baseline::sub;
        if (v == "baseline") s.baseline = preview_baseline::normal;
    } else if (property == "list-style-type" || property == "list-style") {
        if (const auto marker = css_list_style(v)) s.list_marker = *marker;
    }
}

// The declarations of a STYLE attribute, in order ("a: b; c: d"); comments are left out.
void apply_style_attribute(css_style& s, std::string_view text, declarations_state& state,
                           const html_node& element, std::vector<css_unknown_colour>& unknown) {
    // Comments go first, so that a ";" or ":" inside one cannot split a declaration. A comment
    // that never ends takes the rest of the text with it.
    std::string css;
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at).starts_with("/*")) {
            const std::size_t end = text.find("*/", at + 2);
            at = end == std::string_view::npos ? text.size() : end + 2;
            continue;
        }
        css += text[at++];
    }
    std::size_t from = 0;
    while (from < css.size()) {
        std::size_t end = css.find(';', from);
        if (end == std::string::npos) end = css.size();
        const std::string_view declaration = std::string_view(css).substr(from, end - from);
        const std::size_t colon = declaration.find(':');
        // A piece without a colon is skipped, and so is the empty piece after a final ";".
        if (colon != std::string_view::npos) {
            std::string_view value = trim(declaration.substr(colon + 1));
            const std::string lowered = lower_ascii(value);
            // Lowering keeps the length, so a position found in `lowered` is valid in `value` as
            // well; the value itself keeps its case for face names.
            const std::size_t important = lowered.rfind("!important");
            if (important != std::string::npos) value = trim(value.substr(0, important));
            apply_declaration(s, declaration.substr(0, colon), value, state, element, unknown);
        }
        from = end + 1;
    }
}

// Covers tables, their parts and list items as well as plain blocks: everything that is neither
// inline nor left out.
bool block_level(css_display display) {
    return display != css_display::inline_ && display != css_display::none;
}

}  // namespace

// Null means the attribute is absent; one written without a value is still found. Names are
// compared byte for byte. The pointer leads into the element and holds as long as its attributes
// are not changed.
const std::string* attribute(const html_node& element, std::string_view name) {
    for (const html_attribute& a : element.attributes) {
        if (a.name == name) return &a.value;
    }
    return nullptr;
}

// Accepts null so that the result of attribute() can be passed on directly. "50%" gives 50
// percent, "120px" gives 120 pixels because the text after the digits is ignored, and "-5" gives
// no length because no sign is read.
preview_length attribute_length(const std::string* value) {
    if (value == nullptr) return {};
    const std::string v = plain(*value);
    std::size_t at = 0;
    while (at < v.size() && is_blank(v[at])) ++at;
    std::size_t end = at;
    while (end < v.size() && ((v[end] >= '0' && v[end] <= '9') || v[end] == '.')) ++end;
    if (end == at) return {};
    double number = 0;
    // Dots without a digit, or a number out of range, make std::stod throw; they count as no
    // length.
    try {
        number = std::stod(v.substr(at, end - at));
    } catch (...) {
        return {};
    }
    if (end < v.size() && v[end] == '%') return {preview_length::unit::percent, number};
    if (number <= 0) return {};
    return {preview_length::unit::pixels, number};
}

// The root of the inheritance: the parent to hand to style_of for an element with no element above
// it.
css_style page_style() {
    css_style s;
    s.display = css_display::block;
    return s;
}

// `parent` must be the finished style of the element around this one, since sizes, list depth and
// decorations build on it. `unknown` is appended to, never cleared, so one list can serve a whole
// tree.
css_style style_of(const html_tree& tree, std::size_t element, const css_style& parent,
                   std::vector<css_unknown_colour>& unknown) {
    const html_node& e = tree.nodes[element];
    // Fields not copied below start at their defaults, because they do not pass to children:
    // margins, floating and the element's own background.
    css_style s;
    // What is inherited.
    s.weight = parent.weight;
    s.italic = parent.italic;
    s.colour = parent.colour;
    s.link = parent.link;
    s.size = parent.size;
    // The keyword travels with the size, so that a monospace element further in can look its size
    // up again rather than scale it.
    s.keyword = parent.keyword;
    s.absolute = parent.absolute;
    s.monospace = parent.monospace;
    s.face = parent.face;
    s.align = parent.align;
    s.preformatted = parent.preformatted;
    s.list_marker = parent.list_marker;
    // CSS does not inherit these two, but runs of text take them from the nearest element. They
    // are passed down through inline elements and cleared at the next block, at the end of this
    // function.
    s.baseline = parent.baseline;
    s.background = parent.background;
    s.display = css_display::inline_;

    // Of SVG and MathML, an SVG picture draws nothing the preview draws (its subtree is left out
    // with it); MathML's text is drawn as text.
    const html_tag tag = e.foreign ? (e.tag == t::svg ? t::svg : t::other) : e.tag;
    declarations_state state;
    // What the tag itself asks for. It is kept apart from the parent's decoration because a STYLE
    // can switch off the first but not the second.
    bool own_underline = false;
    bool own_strike = false;
    // Margins in em of the element's own size, and in pixels.
    double margin_em_top = 0;
    // The margins stay in em until the font size is settled, which happens after the attributes
    // have been read.
    double margin_em_bottom = 0;

    switch (tag) {
        case t::head:
        case t::script:
        case t::style:
        case t::title:
        case t::template_:
        case t::noscript:
        case t::noembed:
        case t::noframes:
        case t::iframe:
        case t::area:
        case t::base:
        case t::basefont:
        case t::bgsound:
        case t::link:
        case t::meta:
        case t::param:
        case t::rp:
        case t::source:
        case t::track:
        case t::select:
        case t::option:
        case t::optgroup:
        case t::input:
        case t::embed:
        case t::frame:
        case t::frameset:
        case t::keygen:
        case t::svg:
            // None of these shows its content in the preview; form controls such as INPUT and
            // SELECT are left out along with the head's elements.
            s.display = css_display::none;
            break;
        case t::dialog:
            s.display = attribute(e, "open") ? css_display::block : css_display::none;
            break;
        case t::h1:
        case t::h2:
        case t::h3:
        case t::h4:
        case t::h5:
        case t::h6: {
            static constexpr std::array<double, 6> sizes{2, 1.5, 1.17, 1, 0.83, 0.67};
            static constexpr std::array<double, 6> margins{0.67, 0.83, 1, 1.33, 1.67, 2.33};
            // Relies on h1 to h6 standing next to each other in html_tag: h3 gives 2, and so the
            // factor 1.17 and the margin 1.
            const auto level = static_cast<std::size_t>(tag) - static_cast<std::size_t>(t::h1);
            s.display = css_display::block;
            s.weight = 700;
            // H4 has the size of the text around it. A factor of 1 would give the same pixels but
            // clear the keyword, and monospace text inside would then be scaled instead of looked
            // up.
            if (tag != t::h4) state.size = {size_value::kind::relative, sizes[level]};
            margin_em_top = margin_em_bottom = margins[level];
            break;
        }
        case t::p:
            s.display = css_display::block;
            margin_em_top = margin_em_bottom = 1;
            break;
        case t::blockquote:
        case t::figure:
            s.display = css_display::block;
            margin_em_top = margin_em_bottom = 1;
            s.margin_left = s.margin_right = 40;
            break;
        case t::ul:
        case t::ol:
        case t::menu:
        case t::dir:
            s.display = css_display::block;
            s.margin_left = 40;  // its padding, where the markers stand
            break;
        case t::dl:
            s.display = css_display::block;
            margin_em_top = margin_em_bottom = 1;
            break;
        case t::dd:
            s.display = css_display::block;
            s.margin_left = 40;
            break;
        case t::li:
            s.display = css_display::list_item;
            break;
        case t::pre:
        case t::listing:
        case t::xmp:
        case t::plaintext:
            s.display = css_display::block;
            // Sets the face alone; the matching change of size comes after the size switch, by
            // comparison with the parent.
            s.monospace = true;
            s.face.clear();
            s.preformatted = true;
            margin_em_top = margin_em_bottom = 1;
            break;
        case t::center:
            s.display = css_display::block;
            // The -webkit- kind, not plain center, so that a table inside does not pass the
            // centring on to the text of its cells.
            s.align = css_align::webkit_center;
            break;
        case t::address:
            s.display = css_display::block;
            s.italic = true;
            break;
        case t::div:
        case t::dt:
        case t::form:
        case t::fieldset:
        case t::figcaption:
        case t::main:
        case t::article:
        case t::section:
        case t::nav:
        case t::aside:
        case t::header:
        case t::footer:
        case t::hgroup:
        case t::search:
        case t::summary:
        case t::details:
        case t::body:
        case t::html:
        case t::hr:
            s.display = css_display::block;
            break;
        case t::table:
            s.display = css_display::table;
            break;
        case t::caption:
            s.display = css_display::caption;
            s.align = css_align::webkit_center;
            break;
        case t::thead:
            s.display = css_display::header_group;
            break;
        case t::tbody:
            s.display = css_display::row_group;
            break;
        case t::tfoot:
            s.display = css_display::footer_group;
            break;
        case t::tr:
            s.display = css_display::row;
            break;
        case t::col:
        case t::colgroup:
            s.display = css_display::column;
            break;
        case t::th:
            s.display = css_display::cell;
            s.weight = 700;
            // Centred, unless the row or table around it aligns its text otherwise.
            if (parent.align == css_align::start) s.align = css_align::center;
            break;
        case t::td:
            s.display = css_display::cell;
            break;
        case t::a:
            // An A without HREF is a mere anchor and keeps the look of the text around it.
            if (attribute(e, "href") != nullptr) {
                s.link = true;
                s.colour = 0x0000EE;
                own_underline = true;
            }
            break;
        case t::b:
        case t::strong:
            // A fixed weight, not a step up: bold inside a heading stays at 700.
            s.weight = 700;
            break;
        case t::i:
        case t::em:
        case t::cite:
        case t::var:
        case t::dfn:
            s.italic = true;
            break;
        case t::u:
        case t::ins:
            own_underline = true;
            break;
        case t::s:
        case t::strike:
        case t::del:
            own_strike = true;
            break;
        case t::big:
            // Taken from the parent's size, so nested elements multiply: 16 px becomes 19.2 px,
            // then 23.04 px.
            state.size = {size_value::kind::larger, 0};
            break;
        case t::small:
            state.size = {size_value::kind::smaller, 0};
            break;
        case t::sub:
            state.size = {size_value::kind::smaller, 0};
            s.baseline = preview_baseline::sub;
            break;
        case t::sup:
            state.size = {size_value::kind::smaller, 0};
            s.baseline = preview_baseline::super;
            break;
        case t::tt:
        case t::code:
        case t::kbd:
        case t::samp:
            s.monospace = true;
            s.face.clear();
            break;
        case t::abbr:
            if (attribute(e, "title") != nullptr) own_underline = true;
            break;
        case t::rt:
            state.size = {size_value::kind::relative, 0.5};
            break;
        case t::other:
            // Elements without a value of their own in html_tag are told apart by name.
            if (e.name == "mark") {
                s.own_background = 0xFFFF00;
                s.colour = 0x000000;
            }
            if (e.name == "acronym" && attribute(e, "title") != nullptr) own_underline = true;
            if (e.name == "legend" || e.name == "layer") s.display = css_display::block;
            if (e.name == "datalist") s.display = css_display::none;
            break;
        default:
            break;
    }

    // Lists: the markers and the space of nested ones.
    const bool list = one_of(tag, {t::ul, t::ol, t::menu, t::dir});
    if (list) {
        const int depth = parent.list_depth;
        if (tag == t::ol) {
            s.list_marker = preview_marker::decimal;
        } else {
            // The depth counts lists of either sort, so a UL inside an OL starts with the circle;
            // from the third level on the marker is a square.
            s.list_marker = depth == 0   ? preview_marker::disc
                            : depth == 1 ? preview_marker::circle
                                         : preview_marker::square;
        }
        // Just an outermost list stands apart from the text around it; a nested one has no space
        // above or below.
        if (depth == 0) margin_em_top = margin_em_bottom = 1;
        if (const std::string* type = attribute(e, "type")) {
            if (const auto marker = list_type(plain(*type))) s.list_marker = *marker;
        }
    }
    // Lists alone add a level. Every other element passes the count on, so a list inside a DIV
    // inside an item still counts as nested.
    s.list_depth = parent.list_depth + (list ? 1 : 0);
    if (tag == t::li) {
        // Without a readable TYPE the item keeps the marker inherited from its list.
        if (const std::string* type = attribute(e, "type")) {
            if (const auto marker = list_type(plain(*type))) s.list_marker = *marker;
        }
    }

    // Presentational attributes.
    if (tag == t::font) {
        if (const std::string* colour = attribute(e, "color")) {
            if (const auto rgb = legacy_colour(*colour)) s.colour = *rgb;
            // Asked separately from the colour itself: a value can yield a colour by the legacy
            // rules and still be reported as unknown.
            if (legacy_colour_unknown(*colour)) unknown.push_back({e.begin, plain(*colour)});
        }
        if (const std::string* size = attribute(e, "size")) {
            if (const auto n = legacy_font_size(plain(*size))) {
                // Legacy sizes are one behind the keywords: SIZE=3 is keyword 4 (medium, 16 px)
                // and SIZE=7 is keyword 8 (48 px). No legacy size reaches xx-small.
                state.size = {size_value::kind::keyword, static_cast<double>(*n + 1)};
            }
        }
        if (const std::string* face = attribute(e, "face")) set_family(s, plain(*face));
    }
    const bool table_part = one_of(tag, {t::td, t::th, t::tr, t::tbody, t::thead, t::tfoot});
    if (one_of(tag, {t::p, t::div, t::h1, t::h2, t::h3, t::h4, t::h5, t::h6}) || table_part) {
        // A word has_align does not know leaves the inherited alignment alone instead of resetting
        // it to start.
        if (const std::string* align = attribute(e, "align"); align && has_align(plain(*align))) {
            s.align = align_attribute(plain(*align), table_part);
        }
    }
    if (table_part || tag == t::table) {
        if (const std::string* colour = attribute(e, "bgcolor")) {
            if (const auto rgb = legacy_colour(*colour)) s.own_background = *rgb;
            if (legacy_colour_unknown(*colour)) unknown.push_back({e.begin, plain(*colour)});
        }
    }
    // Stands before the STYLE is read, so a display given there can still show the element.
    if (attribute(e, "hidden") != nullptr) s.display = css_display::none;

    if (const std::string* style = attribute(e, "style")) {
        // Read after the tag and the other attributes, so its declarations override them. The
        // weight and colour set so far are also the ground its relative values start from.
        apply_style_attribute(s, plain(*style), state, e, unknown);
    }
    // An empty optional leaves the tag's wish in place; "text-decoration: none" on a U element
    // makes it false.
    if (state.own_underline) own_underline = *state.own_underline;
    if (state.own_strike) own_strike = *state.own_strike;

    // The font size, then the monospace face's own sizes.
    switch (state.size.is) {
        case size_value::kind::none:
            break;
        case size_value::kind::keyword:
            s.keyword = static_cast<int>(state.size.value);
            // A keyword ties the size to the face again, even inside text whose size was set in
            // pixels.
            s.absolute = false;
            s.size = keyword_size(s.keyword, s.monospace);
            break;
        case size_value::kind::larger:
            // A computed size matches no keyword any more. `absolute` is left as inherited: larger
            // text inside 20 px text is still not scaled when the face changes to monospace.
            s.keyword = 0;
            s.size = parent.size * size_step;
            break;
        case size_value::kind::smaller:
            s.keyword = 0;
            s.size = parent.size / size_step;
            break;
        case size_value::kind::relative:
            s.keyword = 0;
            s.size = parent.size * state.size.value;
            break;
        case size_value::kind::absolute:
            s.keyword = 0;
            // From here down, a change to or from monospace leaves the size as written, until a
            // keyword size resets the flag.
            s.absolute = true;
            s.size = state.size.value;
            break;
    }
    // Must follow the switch, which works in the parent's face. Entering monospace with keyword 4
    // turns 16 px into 13 px; without a keyword 19.2 px becomes 19.2 * 13 / 16 = 15.6 px, and
    // leaving the face again divides by the same factor and restores 19.2 px.
    if (s.monospace != parent.monospace && !s.absolute) {
        if (s.keyword != 0) {
            s.size = keyword_size(s.keyword, s.monospace);
        } else {
            s.size = s.monospace ? s.size * monospace_scale : s.size / monospace_scale;
        }
    }

    // Nested BIG elements multiply by 1.2 each time. From 16 px the cap is reached after 61
    // levels; without it a few thousand levels would overflow to infinity. Children start from the
    // capped value, so they stay finite too.
    s.size = std::min(s.size, largest_specified_size);

    // Tables take none of the -webkit- alignments of the text around them.
    if (tag == t::table &&
        (s.align == css_align::webkit_left || s.align == css_align::webkit_right ||
         s.align == css_align::webkit_center)) {
        // Alignments set through text-align are other kinds and do pass into the table.
        s.align = css_align::start;
    }
    if (tag == t::table) {
        if (const std::string* align = attribute(e, "align")) {
            const std::string v = lower_ascii(trim(plain(*align)));
            // A centred table stays in the flow; one aligned to a side floats, which also cuts it
            // off from the decorations around it.
            if (v == "left" || v == "right") s.floats = true;
        }
    }

    // Decorations reach everything inside, but for what floats.
    const bool inherits_decorations = !s.floats;
    // The parent's line cannot be removed from inside: a SPAN with "text-decoration: none" within
    // a U element stays underlined, because that value clears the element's own wish alone.
    s.underline = (inherits_decorations && parent.underline) || own_underline;
    s.strike = (inherits_decorations && parent.strike) || own_strike;

    // Needs the final size, so it comes after the size switch, the change of face and the cap. An
    // H1 in 16 px text has 2 * 16 = 32 px, and drawn at that size a margin of 0.67 * 32 = 21.44
    // px.
    s.margin_top = margin_em_top * s.drawn_size();
    s.margin_bottom = margin_em_bottom * s.drawn_size();
    if (tag == t::hr) s.margin_top = s.margin_bottom = 0.5 * s.drawn_size();

    // A block starts afresh: a raised baseline or an inline background around it does not reach
    // its text. Its own colour remains in own_background for the block as a whole.
    if (block_level(s.display)) {
        s.baseline = preview_baseline::normal;
        s.background.reset();
    } else if (s.own_background) {
        // For an inline element the colour goes behind its text, and children inherit it through
        // `background` until a block or another background ends it.
        s.background = s.own_background;
    }
    return s;
}

}  // namespace bidloom::text
