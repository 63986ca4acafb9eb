#pragma once
// The listing's HTML as tokens, by the states of HTML's tokenizer: text, start and end tags with
// their attributes, comments. Code page 932 characters are read by the program's own rule (a lead
// byte and any byte after it are one character), so the second byte of a character is never a
// "<", "&" or blank. Text and attribute values are texts of text/html_text.hpp: a reference to an
// ASCII character is that byte, any other reference a code point. Line ends become one line feed
// (LF), as the parser turns every CR LF and CR into one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bidloom::text {

struct html_attribute {
    std::string name;  // lower case
    std::string value;
};

struct html_token {
    enum class kind : std::uint8_t { text, start_tag, end_tag, comment, end_of_file };
    kind is = kind::end_of_file;
    std::string name;                        // of a tag, lower case
    std::vector<html_attribute> attributes;  // the first of each name
    bool self_closing = false;
    std::string text;  // of text
    // Where it stands in the HTML, in bytes.
    std::size_t begin = 0;
    std::size_t end = 0;
    // A comment or tag that the HTML ends inside of: it takes the rest of the HTML.
    bool cut_off = false;
};

class html_tokenizer {
  public:
    explicit html_tokenizer(std::string_view html) : html_(html) {}

    // The next token; end_of_file at the end, again and again.
    html_token next();

    // How the text after the start tag just read goes on up to its end tag: as text with
    // references (TITLE, TEXTAREA), as text without (STYLE, XMP ...), as a script's text, or as
    // text to the end of the HTML (PLAINTEXT).
    enum class content : std::uint8_t { data, rcdata, rawtext, script, plaintext };
    void read_as(content how, std::string_view end_tag_name);

    // The references written without their ";" so far: where each starts, and its length.
    struct unended_reference {
        std::size_t at;
        std::size_t length;
    };
    const std::vector<unended_reference>& unended_references() const { return unended_; }

    std::string_view html() const { return html_; }

  private:
    html_token text_token();
    html_token special_text_token();
    bool read_tag(html_token& token, std::size_t& at);
    std::size_t end_of_script(std::size_t from) const;
    bool appropriate_end_tag_at(std::size_t at) const;
    void append_reference(std::string& out, std::size_t& at, bool in_attribute);

    std::string_view html_;
    std::size_t at_ = 0;
    content content_ = content::data;
    std::string end_tag_name_;
    std::vector<unended_reference> unended_;
};

}  // namespace bidloom::text
