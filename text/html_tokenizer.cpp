/*
 * Cuts HTML into tokens, one for each call of next(): text, start tags, end tags and comments,
 * with an empty token at the end. Each call starts at `at_` and moves it past what it read. The
 * character after a "<" chooses the reader, and read_tag() runs a state machine over names and
 * attributes. After the start tag of an element whose content is read as text, the caller has to
 * call read_as() before it asks for the next token; that holds for one run of text, after which
 * ordinary reading resumes. References are resolved on the way, and those without ";" are noted in
 * `unended_`.
 */
#include "text/html_tokenizer.hpp"

#include <algorithm>

#include "text/characters.hpp"
#include "text/html_references.hpp"
#include "text/html_text.hpp"

namespace bidloom::text {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

constexpr bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The tokenizer's blanks; a CR is one too, as the parser turns every CR into a line feed first.
constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// A CR LF or a CR of the HTML at `at` is one line feed; how many bytes it takes, 0 where `at` is
// none.
std::size_t line_end_at(std::string_view html, std::size_t at) {
    if (html[at] == '\n') return 1;
    if (html[at] != '\r') return 0;
    // A CR LF is taken as 2 bytes, so that it does not give two line feeds; a CR alone, also at
    // the very end, is 1.
    return at + 1 < html.size() && html[at + 1] == '\n' ? 2 : 1;
}

void append_name_character(std::string& name, std::string_view character) {
    if (character.size() == 1 && character[0] == '\0') {
        // Names hold U+FFFD as its UTF-8 bytes, while text and values hold it behind a 0 byte.
        name += "\xEF\xBF\xBD";
    } else if (character.size() == 1) {
        name += lower(character[0]);
    } else {
        // Taken whole, as the second byte of a two-byte character can look like a capital: "ア" is
        // 83 41 in code page 932, and 41 alone is "A".
        name += character;
    }
}

void append_character(std::string& out, char32_t c) {
    // Only ASCII goes in as a plain byte; a byte from 0x80 up could be taken for part of a code
    // page 932 character. So "&amp;" adds "&", and "&copy;" adds 00 00 00 A9.
    if (c < 0x80 && c != 0) {
        out += static_cast<char>(c);
    } else {
        append_code_point(out, c == 0 ? replacement_character : c);
    }
}

// Where a comment that starts at `from` (after "<!--") ends; `closed` tells whether it ends before
// the HTML does.
std::size_t end_of_comment(std::string_view html, std::size_t from, bool& closed) {
    closed = true;
    const std::string_view rest = html.substr(from);
    // The dashes of the opening may serve the end too: "<!-->" and "<!--->" are whole comments.
    if (rest.starts_with(">")) return from + 1;
    if (rest.starts_with("->")) return from + 2;
    std::size_t i = from;
    while (i < html.size()) {
        const std::string_view here = html.substr(i);
        if (here.starts_with("-->")) return i + 3;
        if (here.starts_with("--!>")) return i + 4;
        i += character_length_at(html, i);
    }
    closed = false;
    return html.size();
}

// Where a bogus comment ("<!x", "<?x", "</1") ends: after the next ">".
std::size_t end_of_bogus_comment(std::string_view html, std::size_t from, bool& closed) {
    closed = true;
    std::size_t i = from;
    while (i < html.size()) {
        if (html[i] == '>') return i + 1;
        i += character_length_at(html, i);
    }
    closed = false;
    return html.size();
}

// The first of each name counts; later ones are dropped, as the tokenizer drops them.
void keep_first_of_each_name(std::vector<html_attribute>& attributes) {
    if (attributes.size() < 2) return;
    std::vector<html_attribute> kept;
    kept.reserve(attributes.size());
    for (html_attribute& a : attributes) {
        // Tags carry a few attributes; one that carries thousands costs its square once, in a
        // listing no seller writes, and the tokenizer reads it once.
        const bool seen = std::any_of(kept.begin(), kept.end(),
                                      [&](const html_attribute& k) { return k.name == a.name; });
        // Names are in lower case by now, so HREF after href is dropped. The attribute is moved
        // only after its name has been compared.
        if (!seen) kept.push_back(std::move(a));
    }
    attributes = std::move(kept);
}

}  // namespace

// `end_tag_name` must be in lower case, as appropriate_end_tag_at() lowers only the letters of the
// HTML. For plaintext it plays no part.
void html_tokenizer::read_as(content how, std::string_view end_tag_name) {
    content_ = how;
    end_tag_name_ = end_tag_name;
}

void html_tokenizer::append_reference(std::string& out, std::size_t& at, bool in_attribute) {
    const auto reference = read_reference(html_, at, in_attribute);
    if (!reference) {
        out += '&';
        ++at;
        return;
    }
    // Noted before `at` moves, so the place is that of the "&": "&notx" in text notes length 4 and
    // leaves the "x" to be read.
    if (!reference->ended) unended_.push_back({at, reference->length});
    append_character(out, reference->first);
    if (reference->second != 0) append_character(out, reference->second);
    at += reference->length;
}

html_token html_tokenizer::next() {
    html_token token;
    token.begin = at_;
    if (at_ >= html_.size()) {
        // Further calls give the same empty token, as `at_` no longer moves.
        token.end = at_;
        return token;
    }
    // Comes before the look at "<", which in such content is text unless it starts the awaited end
    // tag.
    if (content_ != content::data) return special_text_token();
    if (html_[at_] != '<') return text_token();

    const std::string_view rest = html_.substr(at_);
    if (rest.size() >= 2 && is_alpha(rest[1])) {
        token.is = html_token::kind::start_tag;
        std::size_t after = at_ + 1;
        // On failure `after` is the end of the HTML, so the cut-off tag takes all that is left and
        // the next call gives the end.
        if (!read_tag(token, after)) {
            token.is = html_token::kind::comment;  // dropped with the rest of the HTML
            token.cut_off = true;
        }
        at_ = after;
        token.end = at_;
        return token;
    }
    if (rest.starts_with("</")) {
        if (rest.size() == 2) return text_token();
        if (is_alpha(rest[2])) {
            token.is = html_token::kind::end_tag;
            std::size_t after = at_ + 2;
            if (!read_tag(token, after)) {
                token.is = html_token::kind::comment;
                token.cut_off = true;
            }
            at_ = after;
            token.end = at_;
            return token;
        }
        token.is = html_token::kind::comment;
        bool closed = true;
        at_ = rest[2] == '>' ? at_ + 3 : end_of_bogus_comment(html_, at_ + 2, closed);
        token.cut_off = !closed;
        token.end = at_;
        return token;
    }
    // A DOCTYPE comes out as a comment too, since it starts with "<!".
    if (rest.starts_with("<!--") || rest.starts_with("<!") || rest.starts_with("<?")) {
        token.is = html_token::kind::comment;
        bool closed = true;
        at_ = rest.starts_with("<!--") ? end_of_comment(html_, at_ + 4, closed)
                                       : end_of_bogus_comment(html_, at_ + 2, closed);
        token.cut_off = !closed;
        token.end = at_;
        return token;
    }
    return text_token();
}

// Text from `at_` up to the next markup: a "<" that starts no tag, comment or declaration is text.
html_token html_tokenizer::text_token() {
    html_token token;
    token.is = html_token::kind::text;
    token.begin = at_;
    std::size_t i = at_;
    while (i < html_.size()) {
        const char c = html_[i];
        // The "<" at `at_` itself has been found to be text by next(); stopping at it would give
        // empty tokens without end. In "a < b<i>" the text is "a < b", as the first "<" is
        // followed by a blank.
        if (c == '<' && i > at_ && i + 1 < html_.size()) {
            const char n = html_[i + 1];
            // These are the openings that next() takes as markup, so both must change together; a
            // "</" that ends the HTML stays text.
            if (is_alpha(n) || n == '!' || n == '?' || (n == '/' && i + 2 < html_.size())) break;
        }
        if (c == '&') {
            append_reference(token.text, i, false);
        } else if (c == '\0') {
            ++i;  // a browser drops a NUL of the text
        } else if (const std::size_t line_end = line_end_at(html_, i)) {
            token.text += '\n';
            i += line_end;
        } else {
            const std::size_t length = character_length_at(html_, i);
            token.text.append(html_.substr(i, length));
            i += length;
        }
    }
    at_ = i;
    token.end = i;
    return token;
}

bool html_tokenizer::appropriate_end_tag_at(std::size_t at) const {
    if (at + 2 + end_tag_name_.size() > html_.size() || html_[at] != '<' || html_[at + 1] != '/') {
        return false;
    }
    for (std::size_t k = 0; k < end_tag_name_.size(); ++k) {
        if (lower(html_[at + 2 + k]) != end_tag_name_[k]) return false;
    }
    const std::size_t after = at + 2 + end_tag_name_.size();
    // A byte must follow the name: with "title" awaited, "</titles>" does not end the text, nor
    // does "</title" as the last bytes of the HTML.
    return after < html_.size() &&
           (is_blank(html_[after]) || html_[after] == '/' || html_[after] == '>');
}

// Where a script's text ends: at the "</script" that the script data states end it with, through
// their escaped ("<!--") and double escaped ("<!--<script>") text.
std::size_t html_tokenizer::end_of_script(std::size_t from) const {
    enum class state : std::uint8_t {
        data,
        escaped,
        escaped_dash,
        escaped_dash_dash,
        double_escaped,
        double_escaped_dash,
        double_escaped_dash_dash
    };
    // In "<!--<script></script>--></script>" the first "</script>" only leads back from double
    // escaped to escaped, "-->" leads to data, and the second one ends the script.
    state s = state::data;
    std::size_t i = from;
    const auto word_at = [&](std::size_t at) {
        // "script" after "<" or "</" at `at`, followed by a blank, "/" or ">".
        static constexpr std::string_view word = "script";
        // The byte after the word is read below, so the word may not be the last of the HTML.
        if (at + word.size() >= html_.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k) {
            if (lower(html_[at + k]) != word[k]) return false;
        }
        const char after = html_[at + word.size()];
        return is_blank(after) || after == '/' || after == '>';
    };
    while (i < html_.size()) {
        const char c = html_[i];
        switch (s) {
            case state::data:
                if (appropriate_end_tag_at(i)) return i;
                if (html_.substr(i).starts_with("<!--")) {
                    // The two dashes of "<!--" count already, so "<!-->" is back in data at its
                    // ">".
                    s = state::escaped_dash_dash;
                    i += 4;
                    continue;
                }
                break;
            case state::escaped:
            case state::escaped_dash:
            case state::escaped_dash_dash:
                if (c == '<') {
                    if (appropriate_end_tag_at(i)) return i;
                    if (word_at(i + 1)) {
                        s = state::double_escaped;
                        // Past "<script" only; the blank, "/" or ">" after it is read in the new
                        // state.
                        i += 7;
                        continue;
                    }
                    s = state::escaped;
                } else if (c == '-') {
                    // A third dash and more stay at two, so "--->" closes as "-->" does.
                    s = s == state::escaped ? state::escaped_dash : state::escaped_dash_dash;
                } else if (c == '>' && s == state::escaped_dash_dash) {
                    s = state::data;
                } else {
                    s = state::escaped;
                }
                break;
            case state::double_escaped:
            case state::double_escaped_dash:
            case state::double_escaped_dash_dash:
                if (c == '<') {
                    // An end tag does not end the script here, so appropriate_end_tag_at() is not
                    // asked.
                    if (i + 1 < html_.size() && html_[i + 1] == '/' && word_at(i + 2)) {
                        s = state::escaped;
                        i += 8;
                        continue;
                    }
                    s = state::double_escaped;
                } else if (c == '-') {
                    s = s == state::double_escaped ? state::double_escaped_dash
                                                   : state::double_escaped_dash_dash;
                } else if (c == '>' && s == state::double_escaped_dash_dash) {
                    s = state::data;
                } else {
                    s = state::double_escaped;
                }
                break;
        }
        i += character_length_at(html_, i);
    }
    return html_.size();
}

// The text of an element read as text up to its end tag (or to the end of the HTML).
html_token html_tokenizer::special_text_token() {
    html_token token;
    token.is = html_token::kind::text;
    token.begin = at_;
    // Stays for plaintext, which no end tag ends, and where none is found.
    std::size_t end = html_.size();
    if (content_ == content::script) {
        end = end_of_script(at_);
    } else if (content_ != content::plaintext) {
        for (std::size_t i = at_; i < html_.size(); i += character_length_at(html_, i)) {
            if (html_[i] == '<' && appropriate_end_tag_at(i)) {
                end = i;
                break;
            }
        }
    }
    for (std::size_t i = at_; i < end;) {
        const char c = html_[i];
        // Only in rcdata are references resolved; in the other contents "&amp;" stays five
        // characters.
        if (c == '&' && content_ == content::rcdata) {
            append_reference(token.text, i, false);
        } else if (c == '\0') {
            append_code_point(token.text, replacement_character);
            ++i;
        } else if (const std::size_t line_end = line_end_at(html_, i)) {
            token.text += '\n';
            i += line_end;
        } else {
            const std::size_t length = std::min(character_length_at(html_, i), end - i);
            token.text.append(html_.substr(i, length));
            i += length;
        }
    }
    at_ = end;
    token.end = end;
    // The end tag comes next, read as every tag is.
    content_ = content::data;
    // Happens where the end tag comes at once, as in "<title></title>". The call cannot come back
    // here, as the content is data again by now.
    if (token.text.empty()) return next();
    return token;
}

// The tag whose name starts at `at`; `at` moves past its ">". False where the text ends inside the
// tag: a browser drops such a tag with the rest of the text.
bool html_tokenizer::read_tag(html_token& read, std::size_t& at) {
    enum class state : std::uint8_t {
        name,
        before_attribute_name,
        attribute_name,
        after_attribute_name,
        before_value,
        double_quoted,
        single_quoted,
        unquoted,
        after_quoted_value,
        self_closing,
    };
    state s = state::name;
    std::size_t i = at;
    // Each way out at a ">" goes through here, so the attributes of a complete tag have no name
    // twice.
    const auto done = [&](std::size_t after) {
        at = after;
        keep_first_of_each_name(read.attributes);
        return true;
    };
    // A state that leaves `i` alone hands the character on: the next round reads it again in the
    // new state.
    while (i < html_.size()) {
        const std::size_t length = character_length_at(html_, i);
        const std::string_view character = html_.substr(i, length);
        const char c = length == 1 ? html_[i] : '\x01';  // anything but ASCII syntax
        // Moves `i` itself, as a reference or a CR LF takes more bytes than the character at `i`.
        auto append_value = [&] {
            std::string& value = read.attributes.back().value;
            if (c == '\0') {
                append_code_point(value, replacement_character);
            } else if (c == '&') {
                append_reference(value, i, true);
                return;
            } else if (const std::size_t line_end = line_end_at(html_, i)) {
                value += '\n';
                i += line_end;
                return;
            } else {
                value.append(character);
            }
            i += length;
        };
        switch (s) {
            case state::name:
                if (is_blank(c)) {
                    s = state::before_attribute_name;
                } else if (c == '/') {
                    s = state::self_closing;
                } else if (c == '>') {
                    return done(i + 1);
                } else {
                    append_name_character(read.name, character);
                }
                i += length;
                break;
            case state::before_attribute_name:
                if (is_blank(c)) {
                    i += length;
                } else if (c == '/' || c == '>') {
                    s = state::after_attribute_name;
                } else {
                    read.attributes.push_back({});
                    // A "=" where a name should start is the first letter of the name: "<a =b>"
                    // has the attribute "=b".
                    if (c == '=') {
                        read.attributes.back().name.push_back(c);
                        i += length;
                    }
                    s = state::attribute_name;
                }
                break;
            case state::attribute_name:
                if (is_blank(c) || c == '/' || c == '>') {
                    s = state::after_attribute_name;
                } else if (c == '=') {
                    s = state::before_value;
                    i += length;
                } else {
                    append_name_character(read.attributes.back().name, character);
                    i += length;
                }
                break;
            case state::after_attribute_name:
                if (is_blank(c)) {
                    i += length;
                } else if (c == '/') {
                    s = state::self_closing;
                    i += length;
                } else if (c == '=') {
                    // Blanks may stand before the "=": in "<font size = 3>" the 3 still goes to
                    // `size`, the last attribute.
                    s = state::before_value;
                    i += length;
                } else if (c == '>') {
                    return done(i + 1);
                } else {
                    read.attributes.push_back({});
                    s = state::attribute_name;
                }
                break;
            case state::before_value:
                if (is_blank(c)) {
                    i += length;
                } else if (c == '"') {
                    s = state::double_quoted;
                    i += length;
                } else if (c == '\'') {
                    s = state::single_quoted;
                    i += length;
                } else if (c == '>') {
                    return done(i + 1);
                } else {
                    s = state::unquoted;
                }
                break;
            case state::double_quoted:
            case state::single_quoted:
                // Only the quote that opened the value ends it; a ">" or the other quote is part
                // of it, so a quote that is never closed runs on to the end of the HTML.
                if (c == (s == state::double_quoted ? '"' : '\'')) {
                    s = state::after_quoted_value;
                    i += length;
                } else {
                    append_value();
                }
                break;
            case state::unquoted:
                if (is_blank(c)) {
                    s = state::before_attribute_name;
                    i += length;
                } else if (c == '>') {
                    return done(i + 1);
                } else {
                    // A "/" is part of the value here: "<a href=/x/>" has the value "/x/" and is
                    // not self-closing.
                    append_value();
                }
                break;
            case state::after_quoted_value:
                if (is_blank(c)) {
                    s = state::before_attribute_name;
                    i += length;
                } else if (c == '/') {
                    s = state::self_closing;
                    i += length;
                } else if (c == '>') {
                    return done(i + 1);
                } else {
                    // No blank is needed after the quote: in "<a b="1"c>" the c starts a new
                    // attribute.
                    s = state::before_attribute_name;
                }
                break;
            case state::self_closing:
                // A "/" counts only right before the ">": "<br/x>" gets an attribute x and is not
                // self-closing.
                if (c == '>') {
                    read.self_closing = true;
                    return done(i + 1);
                }
                s = state::before_attribute_name;
                break;
        }
    }
    // What was read so far stays in `read`, with names that may repeat.
    at = html_.size();
    return false;
}

}  // namespace bidloom::text
