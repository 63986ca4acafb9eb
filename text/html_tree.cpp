/*
 * Builds the tree of a listing's elements and texts from the tokens of html_tokenizer, by HTML's
 * rules for the content of a page's body, and notes what the listing hides, moves or leaves open.
 * builder::run takes one token at a time; process hands it to the rules for SVG and MathML or to
 * the method of the current mode, and repeats the reading while that method returns true. Nodes
 * are named by their index in tree_.nodes: stack_ holds the open elements, list_ the formatting
 * elements to reopen, and flags_ runs in step with the nodes. A token must be worked off before
 * the next is read, because a start tag can change how the tokenizer reads on. At the end of the
 * HTML end_of_listing inserts text still held back and looks at what was left open.
 */
#include "text/html_tree.hpp"

#include <algorithm>
#include <initializer_list>
#include <unordered_set>
#include <utility>

#include "text/html_formatting_list.hpp"
#include "text/html_text.hpp"

namespace bidloom::text {

namespace {

using token_kind = html_token::kind;
using t = html_tag;

constexpr std::size_t deepest = 512;  // Chromium's depth of the tree

bool one_of(html_tag tag, std::initializer_list<html_tag> tags) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// HTML's own five blanks. A vertical tab is not among them and counts as visible text.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Also true for an empty text.
bool all_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), is_blank);
}

// Counts bytes, so a character of two bytes can add two. That is enough here, as the callers only
// ask whether there was any visible text or whether the sum has grown.
std::size_t non_blank_count(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !is_blank(c); }));
}

// The elements of HTML's "special" category.
bool special(html_tag tag) {
    // These elements end the walks of any_other_end_tag() and list_item(), and the first of them
    // above a formatting element is the block that adoption_agency() works on. A foreign element
    // reaches this test as t::other and is therefore not special.
    return one_of(tag,
                  {t::address,    t::applet,   t::area,       t::article,  t::aside,   t::base,
                   t::basefont,   t::bgsound,  t::blockquote, t::body,     t::br,      t::button,
                   t::caption,    t::center,   t::col,        t::colgroup, t::dd,      t::details,
                   t::dir,        t::div,      t::dl,         t::dt,       t::embed,   t::fieldset,
                   t::figcaption, t::figure,   t::footer,     t::form,     t::frame,   t::frameset,
                   t::h1,         t::h2,       t::h3,         t::h4,       t::h5,      t::h6,
                   t::head,       t::header,   t::hgroup,     t::hr,       t::html,    t::iframe,
                   t::img,        t::input,    t::keygen,     t::li,       t::link,    t::listing,
                   t::main,       t::marquee,  t::menu,       t::meta,     t::nav,     t::noembed,
                   t::noframes,   t::noscript, t::object,     t::ol,       t::p,       t::param,
                   t::plaintext,  t::pre,      t::script,     t::search,   t::section, t::select,
                   t::source,     t::style,    t::summary,    t::table,    t::tbody,   t::td,
                   t::template_,  t::textarea, t::tfoot,      t::th,       t::thead,   t::title,
                   t::tr,         t::track,    t::ul,         t::wbr,      t::xmp});
}

bool heading(html_tag tag) {
    return one_of(tag, {t::h1, t::h2, t::h3, t::h4, t::h5, t::h6});
}

// Elements whose end tag a listing may leave out without changing what is drawn after them.
bool end_tag_optional(html_tag tag) {
    // t::other is in the list, so an unknown or foreign element left open is not taken as one that
    // shows.
    return one_of(
        tag, {t::p,     t::li,    t::dd,      t::dt,       t::tr,     t::td,       t::th, t::tbody,
              t::thead, t::tfoot, t::caption, t::colgroup, t::option, t::optgroup, t::rb, t::rt,
              t::rtc,   t::rp,    t::html,    t::body,     t::head,   t::other});
}

// Elements left open to the end of the listing that change how the text after them looks.
bool shows_when_left_open(html_tag tag) {
    // The elements named here draw nothing of their own. If one has an ALIGN or STYLE attribute,
    // end_of_listing() still reports it by way of styled().
    return !end_tag_optional(tag) &&
           !one_of(tag, {t::span, t::form, t::div, t::section, t::article, t::main, t::nav,
                         t::header, t::footer, t::aside, t::select});
}

// How far an end tag may look down the stack. normal stops at cells, tables and the like;
// list_item also stops at OL and UL, button also at BUTTON; table stops only at the root, a TABLE
// or a TEMPLATE, so that a table's end tag can reach out of a cell. Certain foreign elements stop
// all four.
enum class scope : std::uint8_t { normal, list_item, button, table };

// The part of HTML's insertion modes that a body needs: there is none for the head or for frames,
// since the builder starts inside the page. in_table_text is a passing state that goes back to
// original_mode_.
enum class mode : std::uint8_t {
    in_body,
    in_table,
    in_table_text,
    in_caption,
    in_column_group,
    in_table_body,
    in_row,
    in_cell,
};

// The state of one parse. Two rules hold throughout: stack_[0] is the root and is not popped, so
// current() has an element to return, and each node has an entry in flags_ at the same index.
class builder {
  public:
    // The budget bounds the walks that call spend() in proportion to the HTML's length, where deep
    // nesting could otherwise make them grow with its square. For 1,000 bytes it is 16 * 1,000 +
    // 100,000 = 116,000 steps.
    explicit builder(std::string_view html)
        : html_(html), tokens_(html), budget_(16 * html.size() + 100'000) {
        // Node 0 is the HTML element that everything else goes into. It ends every kind of scope,
        // and place_for() falls back on it when the stack shows no table.
        html_node root;
        root.tag = t::html;
        root.name = "html";
        tree_.nodes.push_back(std::move(root));
        stack_.push_back(0);
        flags_.push_back({true, 0});
    }

    // Only for an rvalue, because the finished tree is moved out and the builder is of no use
    // afterwards.
    html_tree run() && {
        for (;;) {
            html_token token = tokens_.next();
            if (token.is == token_kind::end_of_file) break;
            process(token);
        }
        // This can still insert text and add notes, so it must come before the tree is handed
        // over. The tokenizer's references are complete only now that the last token has been
        // read.
        end_of_listing();
        tree_.unended_references = tokens_.unended_references();
        return std::move(tree_);
    }

  private:
    // One entry for each node. Whoever adds to tree_.nodes must add here too, or the entries of
    // all later nodes are off by one.
    struct flags {
        bool open;
        std::size_t text_when_opened;  // non-blank characters inserted before it opened
    };

    // Fetch the reference anew after a node has been added, since adding can move the nodes.
    html_node& node(std::size_t id) { return tree_.nodes[id]; }
    // A foreign element answers t::other, so the rules for HTML's elements pass it by: an SVG's
    // TITLE is not the page's TITLE. Code that has to know foreign elements reads the node itself,
    // as boundary() does.
    html_tag tag_of(std::size_t id) const {
        const html_node& n = tree_.nodes[id];
        return n.foreign ? t::other : n.tag;
    }
    bool is(std::size_t id, html_tag tag) const { return tag_of(id) == tag; }
    std::size_t current() const { return stack_.back(); }

    // One step of a walk over the stack or the list; false once the budget is spent.
    bool spend() {
        // The budget is not refilled. Once it is gone, each further search gives up at its first
        // step and the rest of the listing is inserted without it, so the parse still comes to its
        // end.
        if (budget_ == 0) return false;
        --budget_;
        return true;
    }

    // ---------------------------------------------------------------------------------------
    // The tree

    std::size_t create(const html_token& token, bool foreign = false) {
        // Makes the node without linking it into the tree or opening it; insert_at_place() and
        // push() do that.
        html_node n;
        n.tag = foreign ? t::other : html_tag_of(token.name);
        // The two outer foreign elements keep their tag because boundary() knows them by it. What
        // stands inside them, an SVG's A for instance, gets t::other and is told apart by its
        // name.
        if (foreign && (token.name == "svg" || token.name == "math"))
            n.tag = html_tag_of(token.name);
        n.foreign = foreign;
        n.name = token.name;
        n.attributes = token.attributes;
        n.begin = token.begin;
        n.end = token.end;
        tree_.nodes.push_back(std::move(n));
        flags_.push_back({false, 0});
        return tree_.nodes.size() - 1;
    }

    // A copy of an element for reconstruction and the adoption agency: it stands for the same
    // start tag.
    std::size_t copy_of(std::size_t id) {
        // Links and children are not copied: the copy starts outside the tree. It keeps the begin
        // of the start tag, by which end_of_listing() sees that several open copies are one tag.
        // All fields are read before push_back, which may move `from`.
        html_node n;
        const html_node& from = tree_.nodes[id];
        n.tag = from.tag;
        n.foreign = from.foreign;
        n.name = from.name;
        n.attributes = from.attributes;
        n.begin = from.begin;
        n.end = from.end;
        tree_.nodes.push_back(std::move(n));
        flags_.push_back({false, 0});
        return tree_.nodes.size() - 1;
    }

    // Takes the node out of its parent's chain of children and closes the gap; its own children
    // stay with it. A node without a parent, such as one just made, is left as it is.
    void detach(std::size_t child) {
        html_node& c = node(child);
        if (c.parent == no_node) return;
        html_node& p = node(c.parent);
        if (c.previous != no_node) {
            node(c.previous).next = c.next;
        } else {
            p.first_child = c.next;
        }
        if (c.next != no_node) {
            node(c.next).previous = c.previous;
        } else {
            p.last_child = c.previous;
        }
        c.parent = c.previous = c.next = no_node;
    }

    // Puts `child` into `parent` before `before` (at the end for no_node).
    void insert(std::size_t parent, std::size_t child, std::size_t before) {
        // Detaching first lets the same call move a node that is already in the tree. It also has
        // to come before last_child or previous is read, since the child itself may be the node
        // found there.
        detach(child);
        html_node& c = node(child);
        c.parent = parent;
        if (before == no_node) {
            c.previous = node(parent).last_child;
            if (c.previous != no_node) {
                node(c.previous).next = child;
            } else {
                node(parent).first_child = child;
            }
            node(parent).last_child = child;
        } else {
            c.next = before;
            c.previous = node(before).previous;
            node(before).previous = child;
            if (c.previous != no_node) {
                node(c.previous).next = child;
            } else {
                node(parent).first_child = child;
            }
        }
    }

    // Where a node is to go: before the child `before`, or at the end where that is no_node.
    // `fostered` says that the rules for tables moved it out of its natural place.
    struct place {
        std::size_t parent;
        std::size_t before;
        bool fostered;
    };

    // The appropriate place for inserting a node, into `target` (the current node unless given):
    // with foster parenting on and a table element as the target, before the last table.
    place place_for(std::size_t target = no_node) {
        if (target == no_node) target = current();
        // Only a target that is a table, row group or row sends content away. Inside a cell the
        // target is the TD or something in it, so the content stays there even with foster_ on.
        if (foster_ && one_of(tag_of(target), {t::table, t::tbody, t::tfoot, t::thead, t::tr})) {
            // The walk goes from the top of the stack and ends at the first table, so a template
            // is found only if it was opened inside that table.
            std::size_t last_table = no_node;
            std::size_t last_template = no_node;
            for (std::size_t k = stack_.size(); k-- > 0;) {
                if (!spend()) break;
                if (last_table == no_node && is(stack_[k], t::table)) last_table = k;
                if (last_template == no_node && is(stack_[k], t::template_)) last_template = k;
                if (last_table != no_node) break;
            }
            // The innermost container is a template, so its content stays in it and is not moved
            // before the table.
            if (last_template != no_node && (last_table == no_node || last_template > last_table)) {
                return {stack_[last_template], no_node, false};
            }
            // No table was found on the stack, or the budget ended the walk: the node goes to the
            // end of the root.
            if (last_table == no_node) return {0, no_node, true};
            const std::size_t table = stack_[last_table];
            // Kept for note(), so that a warning about moved text can name the table it stood in.
            // The callers write their note after this call.
            fostered_from_ = table;
            // For a TABLE start tag followed directly by the text "x", the text becomes the
            // sibling just before the table.
            if (node(table).parent != no_node) return {node(table).parent, table, true};
            return {stack_[last_table - 1], no_node, true};
        }
        return {target, no_node, false};
    }

    // The count of visible text is stored with the element. A higher text_seen_ later on means
    // that text was inserted since the element was opened.
    void push(std::size_t id) {
        stack_.push_back(id);
        flags_[id].open = true;
        flags_[id].text_when_opened = text_seen_;
    }

    // Every element that leaves from the top of the stack goes through here, so that its flag is
    // cleared and closed() can write its note. The caller makes sure that it is not the root.
    void pop() {
        const std::size_t id = stack_.back();
        stack_.pop_back();
        flags_[id].open = false;
        closed(id);
    }

    // Closes `id` and everything above it. If `id` were not on the stack, all but the root would
    // be closed, so callers look for it first.
    void pop_until(std::size_t id) {
        while (stack_.size() > 1) {
            const std::size_t top = stack_.back();
            pop();
            if (top == id) return;
        }
    }

    // As pop_until(), but for the first element that passes the test, which is closed as well.
    // Here too a match must be known to be on the stack.
    template <class F>
    void pop_until_one(F matches) {
        while (stack_.size() > 1) {
            const std::size_t top = stack_.back();
            pop();
            if (matches(top)) return;
        }
    }

    void pop_until_tag(html_tag tag) {
        pop_until_one([&](std::size_t id) { return is(id, tag); });
    }

    // An element leaves the stack: what it hid is noted.
    void closed(std::size_t id) {
        // Neither element draws its content in the page. Opened at a count of 40 and closed at 52,
        // it has hidden visible text and is noted; with blanks only the count stays at 40 and
        // nothing is noted.
        if (one_of(tag_of(id), {t::template_, t::title}) &&
            text_seen_ > flags_[id].text_when_opened) {
            note(html_parse_note::kind::hides_text, node(id).begin, start_tag_as_written(id));
        }
    }

    // Inserts an element for the token at the appropriate place and opens it.
    std::size_t insert_element(const html_token& token, bool foreign = false) {
        // The place is found while the stack still ends with the future parent; pushed earlier,
        // the element would be its own parent.
        const std::size_t id = create(token, foreign);
        insert_at_place(id);
        push(id);
        return id;
    }

    // With more than 512 elements on the stack, root included, a new one goes into the parent of
    // the current node. The stack goes on growing, so end tags still find their elements, while
    // the tree gets no deeper by these insertions.
    void insert_at_place(std::size_t id) {
        place where = place_for();
        // Like Chromium, no deeper than its tree goes: beside the element it would go into.
        if (!where.fostered && stack_.size() > deepest && node(where.parent).parent != no_node) {
            where.parent = node(where.parent).parent;
        }
        insert(where.parent, id, where.before);
        node(id).fostered = where.fostered;
        // Moved text is noted by insert_text(). A BR has no text but still breaks a line above the
        // table, so it gets its note here.
        if (where.fostered && is(id, t::br)) {
            note(html_parse_note::kind::moved_out_of_table, node(id).begin, "<BR>");
        }
    }

    // Opened and closed at once, so nothing that follows can go into it.
    void insert_void(const html_token& token) {
        insert_element(token);
        pop();
    }

    void insert_text(std::string_view text, const html_token& token) {
        if (text.empty()) return;
        const place where = place_for();
        const std::size_t before = where.before;
        // The node that would stand directly before the new text: the last child, or the sibling
        // before the table for fostered text.
        const std::size_t previous =
            before == no_node ? node(where.parent).last_child : node(before).previous;
        const std::size_t count = non_blank_count(text);
        // Counted wherever the text goes, so all elements open at this moment count it as text
        // inserted since they opened.
        text_seen_ += count;
        // Text is out of the table either by itself or because its parent was moved: after TABLE
        // and B, the B is fostered and the text goes into it in the ordinary way. Blanks moved out
        // show nothing and are not noted.
        if (count > 0 && (where.fostered || node(where.parent).fostered)) {
            note(html_parse_note::kind::moved_out_of_table, token.begin, moved_text(text));
        }
        // Neighbouring texts are kept as one node. Its begin stays that of the first piece, so the
        // range from begin to end may also cover tags that were ignored between the pieces.
        if (previous != no_node && node(previous).is == html_node::kind::text) {
            node(previous).text += text;
            node(previous).end = token.end;
            return;
        }
        html_node n;
        n.is = html_node::kind::text;
        n.text = text;
        n.begin = token.begin;
        n.end = token.end;
        tree_.nodes.push_back(std::move(n));
        flags_.push_back({false, 0});
        insert(where.parent, tree_.nodes.size() - 1, before);
        node(tree_.nodes.size() - 1).fostered = where.fostered;
    }

    // The first few characters of text moved out of a table, for its warning.
    static std::string moved_text(std::string_view text) {
        // Skips leading blanks and takes up to ten characters of the first line, counted as
        // characters so that none of two bytes is cut in half. "ABCDEFGHIJKL" gives
        // "ABCDEFGHIJ..."; a text that ends, or a line that ends, by the tenth character gets no
        // dots.
        std::size_t at = 0;
        while (at < text.size() && is_blank(text[at])) ++at;
        std::string out;
        std::size_t characters = 0;
        while (at < text.size() && characters < 10 && text[at] != '\n') {
            const html_character c = html_character_at(text, at);
            // A character written as a reference that is not ASCII has a code point here instead
            // of bytes, and is shown as a question mark.
            if (c.code != 0) {
                out += '?';
            } else {
                out += c.bytes;
            }
            at += c.length;
            ++characters;
        }
        if (at < text.size() && text[at] != '\n') out += "...";
        return out;
    }

    // ---------------------------------------------------------------------------------------
    // Scopes, implied end tags

    bool boundary(std::size_t id, scope kind) const {
        // Reads the node's own tag, because tag_of() would answer t::other for each foreign
        // element.
        const html_node& n = tree_.nodes[id];
        // For foreign elements the kind of scope makes no difference. An end tag inside an SVG
        // thus cannot close an element of HTML that was opened outside it.
        if (n.foreign) {
            return one_of(n.tag, {t::svg, t::math}) || n.name == "foreignobject" ||
                   n.name == "desc" || n.name == "title" || n.name == "mi" || n.name == "mo" ||
                   n.name == "mn" || n.name == "ms" || n.name == "mtext" ||
                   n.name == "annotation-xml";
        }
        // Cells and captions do not stop this kind, so the end tag of a TABLE written inside a TD
        // finds its table.
        if (kind == scope::table) return one_of(n.tag, {t::html, t::table, t::template_});
        // A cell does stop the other kinds: an end tag of DIV in a TD leaves a DIV around the
        // table open.
        if (one_of(n.tag, {t::applet, t::caption, t::html, t::table, t::td, t::th, t::marquee,
                           t::object, t::template_})) {
            return true;
        }
        if (kind == scope::list_item) return one_of(n.tag, {t::ol, t::ul});
        if (kind == scope::button) return n.tag == t::button;
        return false;
    }

    // The topmost element that `matches` in the scope, as a place on the stack; none if a
    // boundary comes first.
    template <class F>
    std::size_t find_in_scope(F matches, scope kind = scope::normal) {
        // The result is a place on the stack, not the id of a node. The test comes before the
        // boundary, so an element that is itself a boundary can be found, as a TABLE is in table
        // scope. A spent budget gives the same answer as no match.
        for (std::size_t k = stack_.size(); k-- > 0;) {
            if (!spend()) return no_node;
            const std::size_t id = stack_[k];
            if (matches(id)) return k;
            if (boundary(id, kind)) return no_node;
        }
        return no_node;
    }

    bool in_scope(html_tag tag, scope kind = scope::normal) {
        return find_in_scope([&](std::size_t id) { return is(id, tag); }, kind) != no_node;
    }

    // Closes the elements on top whose end tags may be left out, and stops at the first other one.
    // `except` stays open for the caller to close: with LI and then P on top and t::li given, the
    // P is popped and the LI stays.
    void generate_implied_end_tags(html_tag except = t::other) {
        while (stack_.size() > 1) {
            const html_tag tag = tag_of(current());
            if (tag == except || !one_of(tag, {t::dd, t::dt, t::li, t::optgroup, t::option, t::p,
                                               t::rb, t::rp, t::rt, t::rtc})) {
                return;
            }
            pop();
        }
    }

    // Needs a P on the stack, as pop_until_tag() would otherwise close everything down to the
    // root. The callers either test the scope or have just inserted one.
    void close_p() {
        generate_implied_end_tags(t::p);
        pop_until_tag(t::p);
    }

    // Called before elements that cannot stand in a paragraph. A P outside the nearest BUTTON or
    // cell is left open, since it is not the one being written in.
    void close_p_in_button_scope() {
        if (in_scope(t::p, scope::button)) close_p();
    }

    // ---------------------------------------------------------------------------------------
    // The list of active formatting elements

    // The key of the elements that Noah's ark takes as alike: the name and the attributes, in
    // any order.
    std::string alike_key(std::size_t id) const {
        // Sorting makes the order of writing irrelevant: FONT with SIZE=2 COLOR=red and FONT with
        // COLOR=red SIZE=2 both give the name, then color=red, then size=2, with a zero byte
        // before each part.
        const html_node& n = tree_.nodes[id];
        std::vector<std::string> parts;
        parts.reserve(n.attributes.size());
        for (const html_attribute& a : n.attributes) parts.push_back(a.name + '=' + a.value);
        std::sort(parts.begin(), parts.end());
        std::string key = n.name;
        for (const std::string& part : parts) {
            key += '\0';
            key += part;
        }
        return key;
    }

    // The element must already be in tree_.nodes, since its name and attributes make up the entry.
    void push_formatting(std::size_t id) { list_.push(id, node(id).name, alike_key(id)); }

    // Takes one element out of the middle of the stack. Unlike after pop_until(), the elements
    // above it stay open. Nothing happens if it is not there.
    void remove_from_stack(std::size_t id) {
        for (std::size_t k = stack_.size(); k-- > 0;) {
            if (!spend()) return;
            if (stack_[k] == id) {
                stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(k));
                flags_[id].open = false;
                closed(id);
                return;
            }
        }
    }

    // Set at a cell, a caption, a TEMPLATE, APPLET, MARQUEE or OBJECT. reconstruct() does not look
    // past a marker, so formatting listed before it is not reopened inside.
    void insert_marker() { list_.push_marker(); }

    // The counterpart of insert_marker(), called when such an element closes, so that formatting
    // begun in a cell does not run on into the next one.
    void clear_list_to_last_marker() {
        list_.clear_to_last_marker([](std::size_t) {});
    }

    void reconstruct() {
        if (list_.empty()) return;
        std::size_t entry = list_.last();
        // If the newest entry is open or a marker there is nothing to reopen, which is the usual
        // case.
        if (list_.is_marker(entry) || flags_[list_.element(entry)].open) return;
        // Goes back to the oldest entry of the unbroken run of closed ones, as the elements must
        // be reopened from the outside in.
        for (;;) {
            if (!spend()) return;
            const std::size_t previous = list_.previous(entry);
            if (previous == formatting_list::none || list_.is_marker(previous) ||
                flags_[list_.element(previous)].open) {
                break;
            }
            entry = previous;
        }
        // Each copy is pushed before the next is inserted, so they nest in the order of the list.
        // The copy takes over the entry, and end tags met later then act on the element that is
        // really open.
        for (; entry != formatting_list::none; entry = list_.next(entry)) {
            if (!spend()) return;
            const std::size_t copy = copy_of(list_.element(entry));
            insert_at_place(copy);
            push(copy);
            list_.replace(list_.element(entry), copy);
        }
    }

    // The topmost place of an element on the stack; none where it is not there.
    std::size_t stack_place(std::size_t id) {
        for (std::size_t k = stack_.size(); k-- > 0;) {
            if (!spend()) return no_node;
            if (stack_[k] == id) return k;
        }
        return no_node;
    }

    // The adoption agency algorithm for an end tag of `name`.
    void adoption_agency(const html_token& token) {
        // Ends formatting that overlaps a block. For B, "x", P, "y" and the end tag of B: the P is
        // moved out to stand after the B, a copy of the B takes over the P's content and is put
        // into the P. The stack is then root, P, copy. The second round finds the copy with no
        // block above it, pops it and takes it off the list, and text that follows is in the P but
        // no longer bold.
        const std::string_view name = token.name;
        // The element on top has the name but no entry in the list, so there is nothing to split
        // or reopen and popping it is enough.
        if (node(current()).name == name && !node(current()).foreign && !list_.listed(current())) {
            pop();
            return;
        }
        // Each round lifts one block out of the formatting. HTML's standard sets the limit of
        // eight, which bounds the copies that one end tag can cause.
        for (int outer = 0; outer < 8; ++outer) {
            const std::size_t element = list_.last_named(name);
            if (element == formatting_list::none) {
                any_other_end_tag(token);
                return;
            }
            // Listed but closed already, by the end of an element around it. Dropping the entry
            // keeps reconstruct() from opening it again.
            if (!flags_[element].open) {
                list_.remove(element);
                return;
            }
            const std::size_t element_place =
                find_in_scope([&](std::size_t id) { return id == element; });
            if (element_place == no_node) return;  // open, but not in scope: ignored

            // The special element nearest above the formatting element: the outermost block that
            // was opened within it.
            std::size_t furthest_place = no_node;
            for (std::size_t k = element_place + 1; k < stack_.size(); ++k) {
                if (!spend()) return;
                if (special(tag_of(stack_[k]))) {
                    furthest_place = k;
                    break;
                }
            }
            // Only inline elements stand above, so all of them are popped together with the
            // formatting element. Those still listed are reopened by the next reconstruct().
            if (furthest_place == no_node) {
                while (stack_.size() > element_place) pop();
                list_.remove(element);
                return;
            }
            const std::size_t furthest = stack_[furthest_place];
            // There is an element below, because the root at place 0 is not a formatting element.
            const std::size_t common_ancestor = stack_[element_place - 1];
            // The bookmark: where the formatting element is listed, or after this element.
            std::size_t bookmark = no_node;
            // Walks down from the block to the formatting element and rebuilds the formatting
            // between them: each listed element is replaced by a copy, and what has been rebuilt
            // so far, `last`, goes into it.
            std::size_t last = furthest;
            std::size_t k = furthest_place;
            for (int inner = 1;; ++inner) {
                if (!spend()) return;
                --k;
                const std::size_t here = stack_[k];
                if (here == element) break;
                bool listed = list_.listed(here);
                // From the fourth element on, even listed ones are given up. One round thus makes
                // at most three copies in this walk.
                if (inner > 3 && listed) {
                    list_.remove(here);
                    listed = false;
                }
                if (!listed) {
                    // The entries above move down by one, so the next --k still arrives at the
                    // element just below. closed() is not needed: only elements that are not
                    // special stand between the two, and TITLE and TEMPLATE are special.
                    stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(k));
                    flags_[here].open = false;
                    continue;
                }
                const std::size_t copy = copy_of(here);
                list_.replace(here, copy);
                // The copy takes the old element's place on the stack and its count of text, so
                // end_of_listing() still sees text inserted before the split.
                flags_[here].open = false;
                stack_[k] = copy;
                flags_[copy].open = true;
                flags_[copy].text_when_opened = flags_[here].text_when_opened;
                // True only for the first copy, the one nearest the block. The new formatting
                // element is to be listed right after it, to match the order of nesting.
                if (last == furthest) bookmark = copy;
                insert(copy, last, no_node);
                last = copy;
            }
            // The last node goes into the common ancestor (or before the table it stands in).
            const place where = place_for(common_ancestor);
            insert(where.parent, last, where.before);

            // The block's whole content goes into a new copy, which then becomes the block's only
            // child. What was written in the block so keeps its formatting.
            const std::size_t copy = copy_of(element);
            // insert() detaches the child from the block, so first_child moves on each time and
            // the loop ends.
            while (node(furthest).first_child != no_node) {
                insert(copy, node(furthest).first_child, no_node);
            }
            insert(furthest, copy, no_node);

            if (bookmark == no_node) {
                // Nothing was copied in between, so the copy can take over the old element's entry
                // as it stands.
                list_.replace(element, copy);
            } else {
                list_.remove(element);
                list_.insert_after(list_.entry_of(bookmark), copy, node(copy).name,
                                   alike_key(copy));
            }
            // The walk above may have erased entries, so the places found earlier no longer hold
            // and are looked up again.
            const std::size_t element_on_stack = stack_place(element);
            if (element_on_stack != no_node) {
                stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(element_on_stack));
                flags_[element].open = false;
            }
            const std::size_t furthest_now = stack_place(furthest);
            if (furthest_now == no_node) return;
            // Directly above the block, as the copy is its child in the tree. The next round finds
            // this copy by its name and either splits it again at a deeper block or closes it.
            stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(furthest_now + 1), copy);
            flags_[copy].open = true;
            flags_[copy].text_when_opened = flags_[element].text_when_opened;
        }
    }

    void any_other_end_tag(const html_token& token) {
        // Closes the nearest element of that name with everything above it, but does not reach
        // through a special element: an end tag of SPAN within a DIV leaves a SPAN around the DIV
        // open. The root at place 0 is not looked at.
        for (std::size_t k = stack_.size(); k-- > 1;) {
            if (!spend()) return;
            const std::size_t id = stack_[k];
            if (node(id).name == token.name && !node(id).foreign) {
                generate_implied_end_tags(tag_of(id) == t::other ? t::html : tag_of(id));
                pop_until(id);
                return;
            }
            if (special(tag_of(id))) return;
        }
    }

    // ---------------------------------------------------------------------------------------
    // Notes

    void note(html_parse_note::kind kind, std::size_t at, std::string subject) {
        // Each note carries fostered_from_ as it stands now; it is 0, the root's index, until
        // something has been placed before a table.
        tree_.notes.push_back({kind, at, std::move(subject), fostered_from_});
    }

    // "<NAME>" with the name as the HTML writes it.
    std::string start_tag_as_written(std::size_t id) {
        // Cut from the HTML and not from the node, whose name is in lower case. A copy gives the
        // same result, having the begin of its original.
        const html_node& n = tree_.nodes[id];
        return tag_as_written(n.begin, n.name.size(), false);
    }

    std::string tag_as_written(std::size_t begin, std::size_t name_length, bool end) {
        // Past "<" or "</". The test that follows keeps substr() from throwing for a position
        // beyond the end.
        const std::size_t from = begin + (end ? 2 : 1);
        if (from > html_.size()) return {};
        return (end ? "</" : "<") + std::string(html_.substr(from, name_length)) + ">";
    }

    // ---------------------------------------------------------------------------------------
    // Tokens

    void process(html_token& token) {
        // Comments do not enter the tree and do not end a text being gathered in a table.
        if (token.is == token_kind::comment) {
            if (token.cut_off) cut_off(token);
            return;
        }
        // A line feed right after the start tag of PRE, LISTING or TEXTAREA is not part of the
        // text. One byte is enough, as the tokenizer has already turned CR LF into LF.
        if (token.is == token_kind::text && skip_line_feed_) {
            if (token.text.starts_with('\n')) token.text.erase(0, 1);
        }
        skip_line_feed_ = false;
        // Before the rules are applied, because they may ignore the tag, and start_tag_in_body()
        // renames IMAGE.
        if (token.is == token_kind::start_tag) noted_tag(token, false);
        if (token.is == token_kind::end_tag) noted_tag(token, true);
        if (in_foreign_content(token)) {
            foreign_content(token);
            return;
        }
        // A TD directly in a TABLE takes three passes: in_table() adds a TBODY, in_table_body()
        // adds a TR, and in_row() inserts the TD and returns false.
        while (dispatch(token)) {
        }
    }

    void noted_tag(const html_token& token, bool end) {
        // Names within SVG or MathML are not HTML's and are not reported. IMAGE is let through
        // because it is read as IMG.
        if (!known_html_element(token.name) && token.name != "image" && !in_foreign()) {
            note(html_parse_note::kind::unknown_tag, token.begin,
                 tag_as_written(token.begin, token.name.size(), end));
        }
        if (!end) {
            // A quote left open takes the text up to the next quote into the value: a value over
            // a line end, or one that holds tags, is most likely such text.
            for (const html_attribute& a : token.attributes) {
                if (a.value.find('\n') != std::string::npos || holds_a_tag(a.value)) {
                    note(html_parse_note::kind::hides_text, token.begin,
                         tag_as_written(token.begin, token.name.size(), false));
                    // One note for a tag is enough, however many of its values look like this.
                    break;
                }
            }
        }
    }

    static bool holds_a_tag(std::string_view value) {
        // A "<" counts if a letter or "/" follows and a ">" comes anywhere later. "1 < 2 > 0"
        // holds no tag, because a blank follows the "<".
        for (std::size_t at = value.find('<'); at != std::string_view::npos;
             at = value.find('<', at + 1)) {
            const char next = at + 1 < value.size() ? value[at + 1] : '\0';
            if (((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/') &&
                value.find('>', at) != std::string_view::npos) {
                return true;
            }
        }
        return false;
    }

    // A comment or tag that the HTML ends inside hides the rest of it.
    void cut_off(const html_token& token) {
        // The subject is the start of the tag only: for a rest of "<FONT SIZE=2 and more" it is
        // "<FONT>", in the letters of the HTML. Where only blanks follow the name nothing is lost
        // and no note is made.
        const std::string_view rest = html_.substr(token.begin, token.end - token.begin);
        std::size_t at = 1;
        while (at < rest.size() && (rest[at] == '/' || rest[at] == '!' || rest[at] == '-')) ++at;
        std::size_t name = at;
        while (name < rest.size() && ((rest[name] >= 'a' && rest[name] <= 'z') ||
                                      (rest[name] >= 'A' && rest[name] <= 'Z') ||
                                      (rest[name] >= '0' && rest[name] <= '9'))) {
            ++name;
        }
        std::string subject(rest.substr(0, rest.starts_with("<!--") ? 4 : name));
        if (!rest.starts_with("<!--")) subject += '>';
        if (!all_blank(rest.substr(name))) {
            note(html_parse_note::kind::hides_text, token.begin, subject);
        }
    }

    bool in_foreign() const { return tree_.nodes[current()].foreign; }

    // Decided by the current node alone. A P opened in a foreignobject is an element of HTML, so
    // all that follows is read by HTML's rules until the P is closed.
    bool in_foreign_content(const html_token& token) const {
        if (!in_foreign()) return false;
        const html_node& n = tree_.nodes[current()];
        // Text and tags in an integration point are HTML's.
        const bool integration = n.name == "foreignobject" || n.name == "desc" || n.name == "mi" ||
                                 n.name == "mo" || n.name == "mn" || n.name == "ms" ||
                                 n.name == "mtext" || (n.name == "title" && n.tag != t::math);
        // An end tag is left to foreign_content(), which looks for its element among the foreign
        // ones; in this way the integration point itself can be closed.
        if (integration && token.is != token_kind::end_tag) return false;
        return true;
    }

    // Inside SVG or MathML: their own elements, until a tag of HTML breaks out.
    void foreign_content(html_token& token) {
        // No reconstruct() here, as HTML's formatting elements do not belong inside SVG or MathML.
        if (token.is == token_kind::text) {
            insert_text(token.text, token);
            return;
        }
        if (token.is == token_kind::start_tag) {
            const html_tag tag = html_tag_of(token.name);
            // Start tags that show that the page's own content goes on, mostly because the end tag
            // of the SVG or MATH was forgotten.
            bool breaks_out = one_of(
                tag, {t::b,      t::big,    t::blockquote, t::body,    t::br,    t::center, t::code,
                      t::dd,     t::div,    t::dl,         t::dt,      t::em,    t::embed,  t::h1,
                      t::h2,     t::h3,     t::h4,         t::h5,      t::h6,    t::head,   t::hr,
                      t::i,      t::img,    t::li,         t::listing, t::menu,  t::meta,   t::nobr,
                      t::ol,     t::p,      t::pre,        t::ruby,    t::s,     t::small,  t::span,
                      t::strong, t::strike, t::sub,        t::sup,     t::table, t::tt,     t::u,
                      t::ul,     t::var});
            // SVG has a FONT element of its own. Only the attributes of HTML's FONT show that this
            // one is meant for the page.
            if (tag == t::font) {
                breaks_out = std::any_of(
                    token.attributes.begin(), token.attributes.end(), [](const html_attribute& a) {
                        return a.name == "color" || a.name == "face" || a.name == "size";
                    });
            }
            // All foreign elements on top are closed first. The tag is then read as if it stood
            // after them.
            if (breaks_out) {
                while (stack_.size() > 1 && in_foreign()) pop();
                while (dispatch(token)) {
                }
                return;
            }
            insert_element(token, true);
            // A "/" at the end of the tag closes a foreign element. For HTML's own elements it is
            // not looked at.
            if (token.self_closing) pop();
            return;
        }
        // An end tag closes the foreign element of its name, or goes to HTML's rules.
        for (std::size_t k = stack_.size(); k-- > 1;) {
            if (!spend()) return;
            const std::size_t id = stack_[k];
            if (!node(id).foreign) break;
            if (node(id).name == token.name) {
                pop_until(id);
                return;
            }
        }
        while (dispatch(token)) {
        }
    }

    // The token by the rules of the insertion mode; true where it must be read again (in another
    // mode).
    bool dispatch(html_token& token) {
        // Only the table modes can ask for another reading. Before they return true they have
        // changed the stack or mode_, so the token meets other rules and the repetition ends.
        switch (mode_) {
            case mode::in_body:
                in_body(token);
                return false;
            case mode::in_table:
                return in_table(token);
            case mode::in_table_text:
                return in_table_text(token);
            case mode::in_caption:
                return in_caption(token);
            case mode::in_column_group:
                return in_column_group(token);
            case mode::in_table_body:
                return in_table_body(token);
            case mode::in_row:
                return in_row(token);
            case mode::in_cell:
                return in_cell(token);
        }
        return false;
    }

    // Opens an element whose content is text up to its own end tag. The tokenizer has to be told
    // before its next token is read, or tags in the content would come out as tags.
    void raw_text(const html_token& token, html_tokenizer::content how) {
        insert_element(token);
        tokens_.read_as(how, token.name);
        reading_text_of_ = current();
    }

    void in_body(html_token& token) {
        if (token.is == token_kind::text) {
            // The text of a STYLE or TEXTAREA goes straight into it. reconstruct() would put a
            // formatting element in between.
            if (reading_text_of_ != no_node && current() == reading_text_of_) {
                insert_text(token.text, token);
                return;
            }
            // Has to come first, as it changes the current node, and with it the place where the
            // text goes.
            reconstruct();
            insert_text(token.text, token);
            return;
        }
        const html_tag tag = html_tag_of(token.name);
        if (token.is == token_kind::start_tag) {
            start_tag_in_body(token, tag);
        } else {
            end_tag_in_body(token, tag);
        }
    }

    void start_tag_in_body(html_token& token, html_tag tag) {
        // The pattern of the cases: an element that cannot stand in a P closes it first, while
        // inline content first gets the open formatting back by reconstruct(). The table parts
        // listed first have a meaning only in the table modes, which take them before this method
        // is asked.
        switch (tag) {
            case t::html:
            case t::body:
            case t::frameset:
            case t::head:
            case t::caption:
            case t::col:
            case t::colgroup:
            case t::frame:
            case t::tbody:
            case t::td:
            case t::tfoot:
            case t::th:
            case t::thead:
            case t::tr:
                return;  // ignored in a listing's body
            case t::base:
            case t::basefont:
            case t::bgsound:
            case t::link:
            case t::meta:
                insert_void(token);
                return;
            case t::title:
                raw_text(token, html_tokenizer::content::rcdata);
                return;
            case t::noframes:
            case t::style:
                raw_text(token, html_tokenizer::content::rawtext);
                return;
            case t::script:
                raw_text(token, html_tokenizer::content::script);
                return;
            case t::template_:
                insert_element(token);
                insert_marker();
                return;
            case t::address:
            case t::article:
            case t::aside:
            case t::blockquote:
            case t::center:
            case t::details:
            case t::dialog:
            case t::dir:
            case t::div:
            case t::dl:
            case t::fieldset:
            case t::figcaption:
            case t::figure:
            case t::footer:
            case t::header:
            case t::hgroup:
            case t::main:
            case t::menu:
            case t::nav:
            case t::ol:
            case t::p:
            case t::search:
            case t::section:
            case t::summary:
            case t::ul:
                close_p_in_button_scope();
                insert_element(token);
                return;
            case t::h1:
            case t::h2:
            case t::h3:
            case t::h4:
            case t::h5:
            case t::h6:
                close_p_in_button_scope();
                // A heading does not hold another: an H2 written directly in an open H1 closes it
                // and stands beside it.
                if (heading(tag_of(current()))) pop();
                insert_element(token);
                return;
            case t::pre:
            case t::listing:
                close_p_in_button_scope();
                insert_element(token);
                // process() drops the line feed if the next text begins with one.
                skip_line_feed_ = true;
                return;
            case t::form:
                // form_ stays set until the end tag of FORM, even if the element has been closed
                // by other means. A FORM start tag met in that time is ignored, unless a template
                // is open.
                if (form_ != no_node && !template_open()) return;
                close_p_in_button_scope();
                form_ = insert_element(token);
                if (template_open()) form_ = no_node;
                return;
            case t::li:
            case t::dd:
            case t::dt:
                list_item(token, tag);
                return;
            case t::plaintext:
                close_p_in_button_scope();
                insert_element(token);
                tokens_.read_as(html_tokenizer::content::plaintext, token.name);
                return;
            case t::button:
                // Buttons do not nest either: an open one is closed with all that was left open in
                // it.
                if (in_scope(t::button)) {
                    generate_implied_end_tags();
                    pop_until_tag(t::button);
                }
                reconstruct();
                insert_element(token);
                return;
            case t::a: {
                const std::size_t element = list_.last_named("a");
                // Links do not nest, so a new A acts as the end tag of the one still listed.
                if (element != formatting_list::none) {
                    html_token end;
                    end.is = token_kind::end_tag;
                    end.name = "a";
                    end.begin = token.begin;
                    adoption_agency(end);
                    // adoption_agency() can return early, for instance when the old A is not in
                    // scope. The old link must then still leave the list and the stack, or the
                    // text of the new one would belong to both.
                    list_.remove(element);
                    if (flags_[element].open) remove_from_stack(element);
                }
                reconstruct();
                push_formatting(insert_element(token));
                return;
            }
            case t::b:
            case t::big:
            case t::code:
            case t::em:
            case t::font:
            case t::i:
            case t::s:
            case t::small:
            case t::strike:
            case t::strong:
            case t::tt:
            case t::u:
                reconstruct();
                push_formatting(insert_element(token));
                return;
            case t::nobr:
                // Reopening comes first so that the scope test also sees a NOBR that was listed
                // but closed.
                reconstruct();
                if (in_scope(t::nobr)) {
                    html_token end;
                    end.is = token_kind::end_tag;
                    end.name = "nobr";
                    adoption_agency(end);
                    // The end of the old NOBR may have closed other formatting with it, which the
                    // new one should stand in.
                    reconstruct();
                }
                push_formatting(insert_element(token));
                return;
            case t::applet:
            case t::marquee:
            case t::object:
                reconstruct();
                insert_element(token);
                insert_marker();
                return;
            case t::table:
                // A table closes an open P, as in a page that is not in quirks mode.
                close_p_in_button_scope();
                insert_element(token);
                // The former mode is not saved. When the table closes, reset_mode() works it out
                // from the stack.
                mode_ = mode::in_table;
                return;
            case t::area:
            case t::br:
            case t::embed:
            case t::img:
            case t::keygen:
            case t::wbr:
            case t::input:
                // These show in the line, so an IMG after a closed paragraph has to stand inside
                // the reopened formatting, such as an A around it.
                reconstruct();
                insert_void(token);
                return;
            case t::param:
            case t::source:
            case t::track:
                insert_void(token);
                return;
            case t::hr:
                close_p_in_button_scope();
                insert_void(token);
                return;
            case t::image:
                // IMAGE is another name for IMG. The renamed token goes through this method once
                // more and ends in the case above.
                token.name = "img";
                start_tag_in_body(token, t::img);
                return;
            case t::textarea:
                raw_text(token, html_tokenizer::content::rcdata);
                skip_line_feed_ = true;
                return;
            case t::xmp:
                close_p_in_button_scope();
                reconstruct();
                raw_text(token, html_tokenizer::content::rawtext);
                return;
            case t::iframe:
            case t::noembed:
            case t::noscript:
                // NOSCRIPT is read as where scripts run: its content is one text, and tags in it
                // make no elements.
                raw_text(token, html_tokenizer::content::rawtext);
                return;
            case t::select:
                // A SELECT start tag within an open SELECT works as its end tag, and the new tag
                // itself is dropped.
                if (in_scope(t::select)) {
                    pop_until_tag(t::select);
                    return;
                }
                reconstruct();
                insert_element(token);
                return;
            case t::optgroup:
            case t::option:
                // An OPTION on top ends where the next OPTION or OPTGROUP begins, so they become
                // siblings.
                if (is(current(), t::option)) pop();
                reconstruct();
                insert_element(token);
                return;
            case t::rb:
            case t::rtc:
                if (in_scope(t::ruby)) generate_implied_end_tags();
                insert_element(token);
                return;
            case t::rp:
            case t::rt:
                // An open RTC is kept, since RT and RP may stand in it; RB and RTC above close it.
                if (in_scope(t::ruby)) generate_implied_end_tags(t::rtc);
                insert_element(token);
                return;
            case t::math:
            case t::svg:
                reconstruct();
                // From here on the current node is foreign, so process() sends the next tokens to
                // foreign_content() until it closes.
                insert_element(token, true);
                if (token.self_closing) pop();
                return;
            // Unknown elements are inserted too, as inline ones that can hold content.
            default:
                reconstruct();
                insert_element(token);
                return;
        }
    }

    void list_item(const html_token& token, html_tag tag) {
        // Closes the item before this one, so that the items become siblings. The walk ends at a
        // special element other than ADDRESS, DIV or P: a UL in an LI stops it, and the inner LI
        // leaves the outer one open, while an LI within a DIV in an LI closes both.
        for (std::size_t k = stack_.size(); k-- > 1;) {
            if (!spend()) break;
            const std::size_t id = stack_[k];
            const html_tag here = tag_of(id);
            // DD and DT close each other; LI closes only LI.
            const bool matches = tag == t::li ? here == t::li : (here == t::dd || here == t::dt);
            if (matches) {
                generate_implied_end_tags(here);
                pop_until(id);
                break;
            }
            if (special(here) && !one_of(here, {t::address, t::div, t::p})) break;
        }
        close_p_in_button_scope();
        insert_element(token);
    }

    bool template_open() {
        return std::any_of(stack_.begin(), stack_.end(),
                           [&](std::size_t id) { return is(id, t::template_); });
    }

    void end_tag_in_body(const html_token& token, html_tag tag) {
        // The end of an element opened by raw_text(). With reading_text_of_ cleared, in_body()
        // again reopens formatting for the text that follows.
        if (reading_text_of_ != no_node && current() == reading_text_of_ &&
            node(current()).name == token.name) {
            reading_text_of_ = no_node;
            pop();
            return;
        }
        switch (tag) {
            case t::template_:
                if (!template_open()) return;
                generate_implied_end_tags();
                pop_until_tag(t::template_);
                clear_list_to_last_marker();
                // The template may have begun inside a table, so the mode is taken anew from the
                // elements around it.
                reset_mode();
                return;
            case t::body:
            case t::html:
                return;  // the listing's page goes on
            case t::address:
            case t::article:
            case t::aside:
            case t::blockquote:
            case t::button:
            case t::center:
            case t::details:
            case t::dialog:
            case t::dir:
            case t::div:
            case t::dl:
            case t::fieldset:
            case t::figcaption:
            case t::figure:
            case t::footer:
            case t::header:
            case t::hgroup:
            case t::listing:
            case t::main:
            case t::menu:
            case t::nav:
            case t::ol:
            case t::pre:
            case t::search:
            case t::section:
            case t::select:
            case t::summary:
            case t::ul:
                // Without such an element in scope the end tag is ignored. Otherwise what was left
                // open inside closes with it: for DIV, B, text and the end of DIV, the B closes
                // too but stays listed, and the next text is bold again.
                if (!in_scope(tag)) return;
                generate_implied_end_tags();
                pop_until_tag(tag);
                return;
            case t::form: {
                // Cleared before the search, so that a new FORM can begin even if this end tag
                // finds nothing to close.
                const std::size_t form = form_;
                form_ = no_node;
                if (form == no_node ||
                    find_in_scope([&](std::size_t id) { return id == form; }) == no_node) {
                    return;
                }
                generate_implied_end_tags();
                // Only the FORM leaves the stack. A DIV opened in it and not yet closed stays open
                // and takes what follows.
                remove_from_stack(form);
                return;
            }
            case t::p:
                // An end tag of P with no P open stands for an empty paragraph, so one is inserted
                // at the end tag's position and closed at once.
                if (!in_scope(t::p, scope::button)) {
                    html_token p;
                    p.is = token_kind::start_tag;
                    p.name = "p";
                    p.begin = token.begin;
                    p.end = token.end;
                    insert_element(p);
                }
                close_p();
                return;
            case t::li:
                // The narrower scope keeps an end tag in an inner UL from closing the LI that
                // holds that UL.
                if (!in_scope(t::li, scope::list_item)) return;
                generate_implied_end_tags(t::li);
                pop_until_tag(t::li);
                return;
            case t::dd:
            case t::dt:
                if (!in_scope(tag)) return;
                generate_implied_end_tags(tag);
                pop_until_tag(tag);
                return;
            case t::h1:
            case t::h2:
            case t::h3:
            case t::h4:
            case t::h5:
            case t::h6:
                // The end tag of any heading closes whichever heading is open: H1 is ended by the
                // end tag of H2.
                if (find_in_scope([&](std::size_t id) { return heading(tag_of(id)); }) == no_node) {
                    return;
                }
                generate_implied_end_tags();
                pop_until_one([&](std::size_t id) { return heading(tag_of(id)); });
                return;
            case t::a:
            case t::b:
            case t::big:
            case t::code:
            case t::em:
            case t::font:
            case t::i:
            case t::nobr:
            case t::s:
            case t::small:
            case t::strike:
            case t::strong:
            case t::tt:
            case t::u:
                adoption_agency(token);
                return;
            case t::applet:
            case t::marquee:
            case t::object:
                if (!in_scope(tag)) return;
                generate_implied_end_tags();
                pop_until_tag(tag);
                // Undoes the marker of the start tag; formatting begun inside does not go on after
                // the element.
                clear_list_to_last_marker();
                return;
            case t::br: {
                // "</BR>" breaks a line as "<BR>" does.
                html_token br = token;
                br.is = token_kind::start_tag;
                br.attributes.clear();
                reconstruct();
                insert_void(br);
                return;
            }
            default:
                any_other_end_tag(token);
                return;
        }
    }

    // ---------------------------------------------------------------------------------------
    // Tables

    void clear_stack_back_to(std::initializer_list<html_tag> tags) {
        while (stack_.size() > 1 && !one_of(tag_of(current()), tags)) pop();
    }

    // Finds the mode from the innermost element that decides one. After an inner table closes with
    // the stack at root, TABLE, TBODY, TR, TD, the TD gives in_cell, and the outer table goes on
    // where it was.
    void reset_mode() {
        for (std::size_t k = stack_.size(); k-- > 0;) {
            if (!spend()) break;
            const html_tag tag = tag_of(stack_[k]);
            if ((tag == t::td || tag == t::th) && k > 0) {
                mode_ = mode::in_cell;
                return;
            }
            switch (tag) {
                case t::tr:
                    mode_ = mode::in_row;
                    return;
                case t::tbody:
                case t::thead:
                case t::tfoot:
                    mode_ = mode::in_table_body;
                    return;
                case t::caption:
                    mode_ = mode::in_caption;
                    return;
                case t::colgroup:
                    mode_ = mode::in_column_group;
                    return;
                case t::table:
                    mode_ = mode::in_table;
                    return;
                case t::template_:
                case t::html:
                    mode_ = mode::in_body;
                    return;
                default:
                    // Any other element says nothing about the mode, and the walk goes on to the
                    // one below.
                    break;
            }
        }
        mode_ = mode::in_body;
    }

    // A start tag that the HTML leaves out, such as that of a TBODY. It begins where the tag that
    // called for it begins and covers no bytes.
    html_token implied(std::string_view name, const html_token& from) {
        html_token token;
        token.is = token_kind::start_tag;
        token.name = name;
        token.begin = from.begin;
        token.end = from.begin;
        return token;
    }

    // Whatever the table modes do not take: HTML's rules for the body, with foster parenting.
    void in_table_anything_else(html_token& token) {
        // Only for the length of this call. Left on, it would make place_for() move a TR in its
        // TBODY, or blanks between rows, out before the table.
        foster_ = true;
        in_body(token);
        foster_ = false;
    }

    bool in_table(html_token& token) {
        if (token.is == token_kind::text) {
            // Whether text may stay in the table can only be told once all of it is known. It is
            // therefore gathered, and this same token is read again by in_table_text(), which adds
            // its text.
            if (one_of(tag_of(current()),
                       {t::table, t::tbody, t::template_, t::tfoot, t::thead, t::tr})) {
                pending_.clear();
                pending_token_ = token;
                // Not necessarily in_table: in_table_body() and in_row() pass their text on to
                // this method with their own mode still set.
                original_mode_ = mode_;
                mode_ = mode::in_table_text;
                return true;
            }
            // The current node is something that was itself put before the table, such as a B, and
            // the text goes into that.
            in_table_anything_else(token);
            return false;
        }
        const html_tag tag = html_tag_of(token.name);
        if (token.is == token_kind::start_tag) {
            switch (tag) {
                case t::caption:
                    // Whatever was left open above the table is closed first, so that the new part
                    // becomes its direct child. The same holds for the cases below.
                    clear_stack_back_to({t::table, t::template_, t::html});
                    insert_marker();
                    insert_element(token);
                    mode_ = mode::in_caption;
                    return false;
                case t::colgroup:
                    clear_stack_back_to({t::table, t::template_, t::html});
                    insert_element(token);
                    mode_ = mode::in_column_group;
                    return false;
                case t::col:
                    clear_stack_back_to({t::table, t::template_, t::html});
                    // A COL has to stand in a COLGROUP. One is added, and in_column_group() then
                    // inserts the COL itself.
                    insert_element(implied("colgroup", token));
                    mode_ = mode::in_column_group;
                    return true;
                case t::tbody:
                case t::tfoot:
                case t::thead:
                    clear_stack_back_to({t::table, t::template_, t::html});
                    insert_element(token);
                    mode_ = mode::in_table_body;
                    return false;
                case t::td:
                case t::th:
                case t::tr:
                    clear_stack_back_to({t::table, t::template_, t::html});
                    // A row or cell needs a row group, so one is added and the tag is passed on to
                    // in_table_body().
                    insert_element(implied("tbody", token));
                    mode_ = mode::in_table_body;
                    return true;
                case t::table:
                    // A TABLE directly in a table and not in a cell ends the first one. The tag is
                    // read again outside it, which gives two tables in a row and not one in the
                    // other.
                    if (!in_scope(t::table, scope::table)) return false;
                    pop_until_tag(t::table);
                    reset_mode();
                    return true;
                case t::style:
                case t::script:
                case t::template_:
                    // These may stand in a table: in_body() is called without foster parenting, so
                    // they stay where they are.
                    in_body(token);
                    return false;
                case t::input: {
                    const bool hidden = std::any_of(
                        token.attributes.begin(), token.attributes.end(),
                        [](const html_attribute& a) {
                            return a.name == "type" && (a.value == "hidden" ||
                                                        a.value == "HIDDEN" || a.value == "Hidden");
                        });
                    // A hidden INPUT draws nothing and may stay in the table; any other leaves the
                    // switch and is put before it.
                    if (!hidden) break;
                    insert_void(token);
                    return false;
                }
                case t::form:
                    if (template_open() || form_ != no_node) return false;
                    form_ = insert_element(token);
                    // A FORM between the parts of a table stays empty and does not hold the rows.
                    // form_ remains set, so a further FORM is ignored until the end tag, which
                    // then only clears form_.
                    pop();
                    return false;
                default:
                    break;
            }
        } else {
            switch (tag) {
                case t::table:
                    if (!in_scope(t::table, scope::table)) return false;
                    pop_until_tag(t::table);
                    reset_mode();
                    return false;
                case t::body:
                case t::caption:
                case t::col:
                case t::colgroup:
                case t::html:
                case t::tbody:
                case t::td:
                case t::tfoot:
                case t::th:
                case t::thead:
                case t::tr:
                    return false;
                case t::template_:
                    in_body(token);
                    return false;
                default:
                    break;
            }
        }
        in_table_anything_else(token);
        return false;
    }

    // Collects the text up to the next tag or the end of the HTML and decides on it as a whole:
    // "\n  " stays in the table, while " x " goes before it together with its blanks.
    bool in_table_text(html_token& token) {
        if (token.is == token_kind::text) {
            pending_ += token.text;
            pending_token_.end = token.end;
            return false;
        }
        // Restored before anything is inserted, as the token that ended the text is to be read
        // again by the mode that was interrupted.
        mode_ = original_mode_;
        if (!pending_.empty()) {
            html_token text = pending_token_;
            text.text = std::move(pending_);
            // A string that was moved from has no certain content, so it is emptied for the next
            // use.
            pending_.clear();
            if (!all_blank(text.text)) {
                in_table_anything_else(text);
            } else {
                // foster_ is off here, so the blanks go into the table element itself.
                insert_text(text.text, text);
            }
        }
        return true;
    }

    bool in_caption(html_token& token) {
        const html_tag tag = html_tag_of(token.name);
        // The caption's own end tag, or a tag that can only belong to the table around it.
        const bool closes =
            (token.is == token_kind::end_tag && (tag == t::caption || tag == t::table)) ||
            (token.is == token_kind::start_tag &&
             one_of(tag, {t::caption, t::col, t::colgroup, t::tbody, t::td, t::tfoot, t::th,
                          t::thead, t::tr}));
        if (closes) {
            if (!in_scope(t::caption, scope::table)) return false;
            generate_implied_end_tags();
            pop_until_tag(t::caption);
            clear_list_to_last_marker();
            mode_ = mode::in_table;
            // The caption's end tag has done its work. Any other tag still has to be read by
            // in_table(), such as the TR that begins the first row.
            return !(token.is == token_kind::end_tag && tag == t::caption);
        }
        if (token.is == token_kind::end_tag &&
            one_of(tag, {t::body, t::col, t::colgroup, t::html, t::tbody, t::td, t::tfoot, t::th,
                         t::thead, t::tr})) {
            return false;
        }
        in_body(token);
        return false;
    }

    bool in_column_group(html_token& token) {
        const html_tag tag = html_tag_of(token.name);
        if (token.is == token_kind::text) {
            // Leading blanks stay in the column group and the rest leaves it. For " \nabc" two
            // blanks are inserted here, and the token that is read again holds only "abc".
            std::size_t blanks = 0;
            while (blanks < token.text.size() && is_blank(token.text[blanks])) ++blanks;
            if (blanks > 0) {
                insert_text(token.text.substr(0, blanks), token);
                token.text.erase(0, blanks);
            }
            if (token.text.empty()) return false;
        } else if (token.is == token_kind::start_tag && tag == t::col) {
            insert_void(token);
            return false;
        } else if (token.is == token_kind::end_tag && tag == t::colgroup) {
            if (is(current(), t::colgroup)) {
                pop();
                mode_ = mode::in_table;
            }
            return false;
        } else if (token.is == token_kind::end_tag && tag == t::col) {
            return false;
        } else if (tag == t::template_) {
            in_body(token);
            return false;
        }
        // Whatever else comes ends the column group and is read again by in_table(). If something
        // other than the COLGROUP is on top, the token is dropped.
        if (!is(current(), t::colgroup)) return false;
        pop();
        mode_ = mode::in_table;
        return true;
    }

    bool in_table_body(html_token& token) {
        const html_tag tag = html_tag_of(token.name);
        const bool row_group = one_of(tag, {t::tbody, t::tfoot, t::thead});
        if (token.is == token_kind::start_tag && tag == t::tr) {
            clear_stack_back_to({t::tbody, t::tfoot, t::thead, t::template_, t::html});
            insert_element(token);
            mode_ = mode::in_row;
            return false;
        }
        if (token.is == token_kind::start_tag && (tag == t::td || tag == t::th)) {
            clear_stack_back_to({t::tbody, t::tfoot, t::thead, t::template_, t::html});
            // A cell directly in a row group gets a row added, and in_row() then inserts the cell.
            insert_element(implied("tr", token));
            mode_ = mode::in_row;
            return true;
        }
        if (token.is == token_kind::end_tag && row_group) {
            if (!in_scope(tag, scope::table)) return false;
            clear_stack_back_to({t::tbody, t::tfoot, t::thead, t::template_, t::html});
            pop();
            mode_ = mode::in_table;
            return false;
        }
        if ((token.is == token_kind::start_tag &&
             one_of(tag, {t::caption, t::col, t::colgroup, t::tbody, t::tfoot, t::thead})) ||
            (token.is == token_kind::end_tag && tag == t::table)) {
            // The tag means the table or its next part, so the open row group has to close first.
            // If none is in scope the tag is ignored.
            if (find_in_scope(
                    [&](std::size_t id) {
                        return one_of(tag_of(id), {t::tbody, t::thead, t::tfoot});
                    },
                    scope::table) == no_node) {
                return false;
            }
            clear_stack_back_to({t::tbody, t::tfoot, t::thead, t::template_, t::html});
            pop();
            mode_ = mode::in_table;
            // in_table() takes the tag from here: a TBODY becomes the sibling of the one just
            // closed, and the end tag of TABLE goes on to close the table.
            return true;
        }
        if (token.is == token_kind::end_tag &&
            one_of(tag, {t::body, t::caption, t::col, t::colgroup, t::html, t::td, t::th, t::tr})) {
            return false;
        }
        // mode_ stays in_table_body, unless in_table() changes it.
        return in_table(token);
    }

    bool in_row(html_token& token) {
        const html_tag tag = html_tag_of(token.name);
        if (token.is == token_kind::start_tag && (tag == t::td || tag == t::th)) {
            clear_stack_back_to({t::tr, t::template_, t::html});
            insert_element(token);
            mode_ = mode::in_cell;
            // Set for each cell and removed when the cell closes, so that an unclosed B or FONT
            // colours no other cell.
            insert_marker();
            return false;
        }
        // Closes the open row with all that is in it. The result tells whether a row was closed
        // and thus whether the tag is to be read again by in_table_body(); without a row the tag
        // is dropped.
        const auto end_row = [&] {
            if (!in_scope(t::tr, scope::table)) return false;
            clear_stack_back_to({t::tr, t::template_, t::html});
            pop();
            mode_ = mode::in_table_body;
            return true;
        };
        if (token.is == token_kind::end_tag && tag == t::tr) {
            // The result is of no use here, as the end tag of TR is done with in either case.
            end_row();
            return false;
        }
        if ((token.is == token_kind::start_tag &&
             one_of(tag, {t::caption, t::col, t::colgroup, t::tbody, t::tfoot, t::thead, t::tr})) ||
            (token.is == token_kind::end_tag && tag == t::table)) {
            return end_row();
        }
        if (token.is == token_kind::end_tag && one_of(tag, {t::tbody, t::tfoot, t::thead})) {
            // An end tag for a kind of row group that is not open must not end the row.
            if (!in_scope(tag, scope::table)) return false;
            return end_row();
        }
        if (token.is == token_kind::end_tag &&
            one_of(tag, {t::body, t::caption, t::col, t::colgroup, t::html, t::td, t::th})) {
            return false;
        }
        return in_table(token);
    }

    // Closes the innermost TD or TH, whichever it is. The callers have found that there is one to
    // close, as the search would otherwise empty the stack down to the root.
    void close_cell() {
        generate_implied_end_tags();
        pop_until_one([&](std::size_t id) { return is(id, t::td) || is(id, t::th); });
        clear_list_to_last_marker();
        mode_ = mode::in_row;
    }

    bool in_cell(html_token& token) {
        const html_tag tag = html_tag_of(token.name);
        if (token.is == token_kind::end_tag && (tag == t::td || tag == t::th)) {
            // The end tag must match: that of TH does not close a TD.
            if (!in_scope(tag, scope::table)) return false;
            generate_implied_end_tags();
            pop_until_tag(tag);
            clear_list_to_last_marker();
            mode_ = mode::in_row;
            return false;
        }
        const auto cell_in_scope = [&] {
            return find_in_scope([&](std::size_t id) { return is(id, t::td) || is(id, t::th); },
                                 scope::table) != no_node;
        };
        if (token.is == token_kind::start_tag &&
            one_of(tag, {t::caption, t::col, t::colgroup, t::tbody, t::td, t::tfoot, t::th,
                         t::thead, t::tr})) {
            // A new cell or row ends the open cell without an end tag: for TD after TD the first
            // is closed, and in_row() then inserts the second beside it.
            if (!cell_in_scope()) return false;
            close_cell();
            return true;
        }
        if (token.is == token_kind::end_tag &&
            one_of(tag, {t::body, t::caption, t::col, t::colgroup, t::html})) {
            return false;
        }
        if (token.is == token_kind::end_tag &&
            one_of(tag, {t::table, t::tbody, t::tfoot, t::thead, t::tr})) {
            // Ignored unless that very element is open. The end tag of TABLE in a cell takes four
            // passes: it closes the cell here, then the row, then the row group, and last the
            // table in in_table().
            if (!in_scope(tag, scope::table)) return false;
            close_cell();
            return true;
        }
        // A cell's content follows the rules of the body, without foster parenting. A TABLE start
        // tag changes mode_ to in_table, and the cell's mode comes back through reset_mode().
        in_body(token);
        return false;
    }

    // ---------------------------------------------------------------------------------------
    // The end

    void end_of_listing() {
        // Text at the very end of a table is still held back. A default token is an end_of_file,
        // which in_table_text() takes as the end of that text.
        if (mode_ == mode::in_table_text) {
            html_token none;
            in_table_text(none);
        }
        // Several copies of one formatting element can be open at once. They share the begin of
        // their start tag, and the set lets only one of them be noted.
        std::unordered_set<std::size_t> noted;
        // Runs while the elements are still open, from the outermost in. Place 0 is the root and
        // is left out.
        for (std::size_t k = 1; k < stack_.size(); ++k) {
            const std::size_t id = stack_[k];
            const html_tag tag = tag_of(id);
            // No visible text was inserted since it opened, so leaving it open changed nothing
            // that shows.
            if (text_seen_ == flags_[id].text_when_opened) continue;
            const std::size_t begin = node(id).begin;
            if (!noted.insert(begin).second) continue;
            // The tokenizer took the rest of the HTML as the text of such an element, so it hides
            // that rest and does not merely style it.
            if (one_of(tag, {t::script, t::style, t::textarea, t::iframe, t::noembed, t::noframes,
                             t::noscript})) {
                note(html_parse_note::kind::hides_text, begin, start_tag_as_written(id));
            } else if (tag == t::title || tag == t::template_) {
                continue;  // noted where it closes
            } else if ((shows_when_left_open(tag) || styled(id)) && !node(id).foreign) {
                note(html_parse_note::kind::left_open, begin, start_tag_as_written(id));
            }
        }
        while (stack_.size() > 1) pop();
    }

    // A DIV, SPAN ... that aligns or styles what it holds.
    bool styled(std::size_t id) const {
        // Only asks whether the attribute is there, not what it says; attribute names come from
        // the tokenizer in lower case.
        return std::any_of(
            tree_.nodes[id].attributes.begin(), tree_.nodes[id].attributes.end(),
            [](const html_attribute& a) { return a.name == "align" || a.name == "style"; });
    }

    // A view, like the one in tokens_: the caller's HTML has to stay in place until run() has
    // returned.
    std::string_view html_;
    html_tokenizer tokens_;
    html_tree tree_;
    std::vector<flags> flags_;
    // Ids of the open elements, the outermost first. The order usually follows the tree, but
    // fostered elements and those beyond the greatest depth have another parent than the entry
    // below them.
    std::vector<std::size_t> stack_;
    formatting_list list_;
    mode mode_ = mode::in_body;
    // Holds only while mode_ is in_table_text.
    mode original_mode_ = mode::in_body;
    std::string pending_;
    // Gives the gathered text its position: the begin of its first piece and the end of its last.
    html_token pending_token_;
    bool foster_ = false;
    bool skip_line_feed_ = false;
    std::size_t form_ = no_node;
    std::size_t reading_text_of_ = no_node;
    // Only grows. Its use is in comparing it with flags::text_when_opened.
    std::size_t text_seen_ = 0;
    std::size_t fostered_from_ = 0;  // the last table that something was put before
    std::size_t budget_;
};

}  // namespace

html_tree build_html_tree(std::string_view html) {
    // A new builder for each call, so calls share nothing. Empty HTML gives a tree with the root
    // alone.
    return builder(html).run();
}

}  // namespace bidloom::text
