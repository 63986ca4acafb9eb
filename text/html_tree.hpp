#pragma once
// The tree a browser builds from the listing's HTML, as the parser of HTML builds it for a listing
// inside the body of a page: the stack of open elements and the list of active formatting
// elements, with reconstruction and the adoption agency for misnested tags, and the insertion
// modes of tables with their foster parenting (text and <BR> that stand in a table outside any cell
// go before the table). Comments are left out; they draw nothing.
//
// Like Chromium, the tree is at most 512 elements deep: an element that the parser opens deeper is
// put beside the element it would have gone into. The parser's walks over its stack and list are
// bounded by a budget in proportion to the HTML, so that no HTML takes more than linear time; a
// browser does the same work, and no listing comes near the budget (past it, the parser leaves
// out the walks: no more reopening, and an end tag closes only an element at the top).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "text/html_tags.hpp"
#include "text/html_tokenizer.hpp"

namespace bidloom::text {

inline constexpr std::size_t no_node = std::numeric_limits<std::size_t>::max();

struct html_node {
    enum class kind : std::uint8_t { element, text };
    kind is = kind::element;
    html_tag tag = html_tag::other;
    bool foreign = false;   // an element of SVG or MathML
    bool fostered = false;  // put before a table that it stood in
    std::string name;       // of an element, lower case
    std::vector<html_attribute> attributes;
    std::string text;  // of a text node (text/html_text.hpp)
    std::size_t parent = no_node;
    std::size_t first_child = no_node;
    std::size_t last_child = no_node;
    std::size_t previous = no_node;
    std::size_t next = no_node;
    // Where it was written in the HTML, in bytes: the start tag that made an element (the first
    // one, for an element that the parser made again), a text's first and last bytes.
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Something the parser met that the preview warns of; `at` is a byte of the HTML.
struct html_parse_note {
    enum class kind : std::uint8_t {
        left_open,           // an element open at the end, with text after its start tag
        hides_text,          // text that draws nothing: in a TEMPLATE or TITLE, after an unended
                             // comment, script, style or text field, or inside an attribute
        moved_out_of_table,  // text or <BR> put before a table
        unknown_tag,
    };
    kind is;
    std::size_t at;
    std::string subject;    // the tag as written, such as "<S>", or the text
    std::size_t table = 0;  // moved_out_of_table: the table (a node) it was moved out of
};

struct html_tree {
    std::vector<html_node> nodes;  // nodes[0] is the root, holding the listing
    std::vector<html_parse_note> notes;
    std::vector<html_tokenizer::unended_reference> unended_references;
};

html_tree build_html_tree(std::string_view html);

}  // namespace bidloom::text
