/*
 * Turns tag names into html_tag values and back, and tells known element names from unknown ones.
 * Both lookups search sorted tables by halves, and the place of a name in the first table, plus
 * one, is its value, so a new name must go into its sorted place there and into the same place in
 * html_tag. The two tables are separate: "image" has a tag value but is not a known element, while
 * "canvas" is known and has no value of its own.
 */
#include "text/html_tags.hpp"

#include <algorithm>
#include <array>

namespace bidloom::text {

namespace {

// In the order of html_tag, after `other`: sorted.
constexpr std::array<std::string_view, 119> tag_names{
    "a",        "abbr",     "address",   "applet",  "area",   "article",    "aside",
    "b",        "base",     "basefont",  "bgsound", "big",    "blockquote", "body",
    "br",       "button",   "caption",   "center",  "cite",   "code",       "col",
    "colgroup", "dd",       "del",       "details", "dfn",    "dialog",     "dir",
    "div",      "dl",       "dt",        "em",      "embed",  "fieldset",   "figcaption",
    "figure",   "font",     "footer",    "form",    "frame",  "frameset",   "h1",
    "h2",       "h3",       "h4",        "h5",      "h6",     "head",       "header",
    "hgroup",   "hr",       "html",      "i",       "iframe", "image",      "img",
    "input",    "ins",      "kbd",       "keygen",  "li",     "link",       "listing",
    "main",     "marquee",  "math",      "menu",    "meta",   "nav",        "nobr",
    "noembed",  "noframes", "noscript",  "object",  "ol",     "optgroup",   "option",
    "p",        "param",    "plaintext", "pre",     "rb",     "rp",         "rt",
    "rtc",      "ruby",     "s",         "samp",    "script", "search",     "section",
    "select",   "small",    "source",    "span",    "strike", "strong",     "style",
    "sub",      "summary",  "sup",       "svg",     "table",  "tbody",      "td",
    "template", "textarea", "tfoot",     "th",      "thead",  "title",      "tr",
    "track",    "tt",       "u",         "ul",      "var",    "wbr",        "xmp",
};

// The elements that Chromium makes of their own class (every other name is an unknown element),
// with the foreign elements SVG and MATH; sorted.
constexpr std::array<std::string_view, 141> known_names{
    "a",          "abbr",        "acronym",
    "address",    "applet",      "area",
    "article",    "aside",       "audio",
    "b",          "base",        "basefont",
    "bdi",        "bdo",         "bgsound",
    "big",        "blockquote",  "body",
    "br",         "button",      "canvas",
    "caption",    "center",      "cite",
    "code",       "col",         "colgroup",
    "data",       "datalist",    "dd",
    "del",        "details",     "dfn",
    "dialog",     "dir",         "div",
    "dl",         "dt",          "em",
    "embed",      "fencedframe", "fieldset",
    "figcaption", "figure",      "font",
    "footer",     "form",        "frame",
    "frameset",   "h1",          "h2",
    "h3",         "h4",          "h5",
    "h6",         "head",        "header",
    "hgroup",     "hr",          "html",
    "i",          "iframe",      "img",
    "input",      "ins",         "kbd",
    "keygen",     "label",       "layer",
    "legend",     "li",          "link",
    "listing",    "main",        "map",
    "mark",       "marquee",     "math",
    "menu",       "meta",        "meter",
    "nav",        "nobr",        "noembed",
    "noframes",   "nolayer",     "noscript",
    "object",     "ol",          "optgroup",
    "option",     "output",      "p",
    "param",      "picture",     "plaintext",
    "pre",        "progress",    "q",
    "rb",         "rp",          "rt",
    "rtc",        "ruby",        "s",
    "samp",       "script",      "search",
    "section",    "select",      "selectedcontent",
    "slot",       "small",       "source",
    "span",       "strike",      "strong",
    "style",      "sub",         "summary",
    "sup",        "svg",         "table",
    "tbody",      "td",          "template",
    "textarea",   "tfoot",       "th",
    "thead",      "time",        "title",
    "tr",         "track",       "tt",
    "u",          "ul",          "var",
    "video",      "wbr",         "xmp",
};

}  // namespace

// Compares byte by byte, so the name must already be in lower case: "B" sorts before "a" and gives
// `other`, as does an empty name.
html_tag html_tag_of(std::string_view lower_name) {
    const auto* found = std::lower_bound(tag_names.begin(), tag_names.end(), lower_name);
    // The end has to be ruled out before the look at *found: a name that sorts after "xmp" leaves
    // the search there.
    if (found == tag_names.end() || *found != lower_name) return html_tag::other;
    // The 1 makes room for `other` at 0: "a" at place 0 becomes 1, and "b" at place 7 becomes 8.
    return static_cast<html_tag>(found - tag_names.begin() + 1);
}

std::string_view html_tag_name(html_tag tag) {
    const auto index = static_cast<std::size_t>(tag);
    // Takes off the 1 that html_tag_of() adds, so 8 gives "b" again. `other` has no name and gives
    // an empty one; a value above 119 would read past the table.
    return index == 0 ? std::string_view() : tag_names[index - 1];
}

bool known_html_element(std::string_view lower_name) {
    // Only tells whether the name is there, so names that html_tag_of() gives as `other`, such as
    // "label" or "video", still count as known here.
    return std::binary_search(known_names.begin(), known_names.end(), lower_name);
}

}  // namespace bidloom::text
