/*
 * Turns the parsed HTML tree into the blocks of the preview: paragraphs, rules and tables, each
 * with the lines of the HTML it comes from. lay_out makes one layout object, whose run() walks the
 * tree, takes a style for each element and gathers inline content in an inline_builder until a
 * block boundary ends the paragraph. flow_, context_ and paragraph_ say where blocks go, how they
 * are set and what is gathered so far; with_flow swaps all three for the page, a cell or a
 * caption. end_paragraph reads flow_ and context_, so it must run before either changes. Vertical
 * margins wait in the flow until the next block takes them.
 */
#include "text/preview_layout.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "text/html_colours.hpp"
#include "text/html_text.hpp"
#include "text/preview_inline.hpp"

namespace bidloom::text {

// Keeps the position of the line feed of each CR LF, in rising order, which the binary search in
// line_of needs. For "a\r\nb" that is 2. A CR or a line feed alone ends no line.
box_lines::box_lines(std::string_view html) : html_(html) {
    for (std::size_t at = html.find("\r\n"); at != std::string_view::npos;
         at = html.find("\r\n", at + 2)) {
        line_ends_.push_back(at + 1);
    }
}

std::size_t box_lines::line_of(std::size_t byte) const {
    return static_cast<std::size_t>(std::lower_bound(line_ends_.begin(), line_ends_.end(), byte) -
                                    line_ends_.begin()) +
           1;
}

std::size_t box_lines::first_drawn_line(std::size_t begin, std::size_t end) const {
    std::size_t at = begin;
    while (at + 1 < end && at < html_.size() &&
           (html_[at] == ' ' || html_[at] == '\t' || html_[at] == '\r' || html_[at] == '\n')) {
        ++at;
    }
    return line_of(at);
}

namespace {

using t = html_tag;

constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Brings an attribute's value into the form in which keywords are compared: lower case, without
// blanks at either end, so " LEFT " equals "left".
std::string plain_lower(std::string_view value) {
    std::string out;
    for (std::size_t at = 0; at < value.size();) {
        const html_character c = html_character_at(value, at);
        at += c.length;
        if (c.code != 0) {
            // The placeholder keeps a character known only by its code from vanishing, which could
            // turn a broken word into a valid keyword.
            out += '?';
        } else {
            for (const char b : c.bytes) out += lower(b);
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n')) {
        out.pop_back();
    }
    std::size_t start = 0;
    while (start < out.size() && (out[start] == ' ' || out[start] == '\t' || out[start] == '\n')) {
        ++start;
    }
    return out.substr(start);
}

// An attribute's whole number by HTML's rules for integers (leading blanks, a sign, digits);
// nothing where it has none.
std::optional<long> integer_attribute(const std::string* value) {
    // A null pointer means the element lacks the attribute, so callers can pass the result of
    // attribute() straight on.
    if (value == nullptr) return std::nullopt;
    const std::string v = plain_lower(*value);
    std::size_t at = 0;
    bool negative = false;
    if (at < v.size() && (v[at] == '-' || v[at] == '+')) negative = v[at++] == '-';
    long number = 0;
    const std::size_t digits = at;
    while (at < v.size() && v[at] >= '0' && v[at] <= '9') {
        // Held at a million after each digit, so that the next step stays near ten million and a
        // long row of digits cannot overflow: "5000000" gives 1000000.
        number = std::min(number * 10 + (v[at] - '0'), 1'000'000L);
        ++at;
    }
    // A sign alone or a word gives nothing. What follows the digits is ignored: "12px" gives 12,
    // "-3" gives -3.
    if (at == digits) return std::nullopt;
    return negative ? -number : number;
}

// Text of the parsed HTML as code page 932, a character beyond it as its reference.
std::string cp932_text(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const html_character c = html_character_at(text, at);
        at += c.length;
        if (c.code != 0) {
            // Decimal reference, so U+2665 becomes "&#9829;" and the result stays within the code
            // page.
            out += "&#" + std::to_string(static_cast<unsigned long>(c.code)) + ";";
        } else {
            out += c.bytes;
        }
    }
    return out;
}

// Takes over only what concerns a run of text; margins and alignment go to the block. The preview
// knows bold or not bold, so the weight is cut at 600: 400 is plain, 700 is bold.
preview_style run_style(const css_style& s) {
    preview_style out;
    out.bold = s.weight >= 600;
    out.italic = s.italic;
    out.underline = s.underline;
    out.strike = s.strike;
    out.monospace = s.monospace;
    out.link = s.link;
    out.baseline = s.baseline;
    out.size = s.drawn_size();
    out.colour = s.colour;
    out.background = s.background;
    out.face = s.face;
    return out;
}

// For the text of a paragraph or cell the webkit values act like the plain ones. The difference
// matters to tables, so the context keeps the css_align and converts it only when a block is made.
preview_align block_align(css_align align) {
    switch (align) {
        case css_align::right:
        case css_align::webkit_right:
            return preview_align::right;
        case css_align::center:
        case css_align::webkit_center:
            return preview_align::center;
        case css_align::justify:
            return preview_align::justify;
        default:
            return preview_align::left;
    }
}

// Text of CSS blanks alone, which draws nothing where no line has begun (a form feed is drawn).
bool is_blank_text(std::string_view text) {
    // True for empty text as well, which therefore begins no paragraph either.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Where the blocks of one flow go (the page, a cell, a caption), with the margin that waits for
// the next block.
struct flow {
    // Not owned. It points into the result, a caption or a cell under construction, which must
    // stay where it is until with_flow returns.
    std::vector<preview_block>* blocks;
    // The greatest margin since the last block. The next block takes it as its space before; if
    // none comes, with_flow gives it to the last block as space after.
    double pending_space = 0;
    std::size_t lines = 0;
};

// The block element whose inline content makes the paragraphs being built.
struct block_context {
    // The defaults are where a page, cell or caption starts: no indent and no background from what
    // surrounds it. Nested blocks then add to the indents.
    css_align align = css_align::start;
    double indent = 0;
    double right_indent = 0;
    std::optional<preview_colour> background;
    bool preformatted = false;
};

// Serves one call of run(). It keeps references to the tree and the lines, so both must outlive
// it.
class layout {
  public:
    layout(const html_tree& tree, const box_lines& lines) : tree_(tree), lines_(lines) {}

    preview_layout run() && {
        preview_layout out;
        flow page{&out.blocks};
        const css_style style = page_style();
        block_context context;
        // The children of node 0 are the page. with_flow also ends the last paragraph, so what it
        // leaves in ends_with_break_ and unknown_ may be read only afterwards.
        with_flow(page, context, [&] { children(0, style); });
        out.ends_with_break = ends_with_break_;
        out.unknown_colours = std::move(unknown_);
        return out;
    }

  private:
    // The paragraph being gathered, and the bytes of the HTML it covers. No builder means that
    // none is open.
    struct paragraph_state {
        std::optional<inline_builder> builder;
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    // Runs body with a flow, a context and an empty paragraph of its own, then puts the outer ones
    // back. The outer paragraph is set aside and not ended, so a line can go on after a floating
    // table whose cells were laid out in between.
    template <class F>
    void with_flow(flow& f, const block_context& context, F&& body) {
        flow* saved_flow = flow_;
        block_context saved_context = context_;
        paragraph_state saved_paragraph = std::move(paragraph_);
        paragraph_ = {};
        flow_ = &f;
        context_ = context;
        body();
        // Must come before the outer flow and context return, or the last paragraph would land in
        // the wrong place with the wrong alignment.
        end_paragraph();
        if (!f.blocks->empty()) {
            preview_block& last = f.blocks->back();
            // Only the last block of a flow gets a space after; between two blocks the gap is the
            // space before the second.
            if (last.is == preview_block::kind::paragraph)
                last.paragraph.space_after = f.pending_space;
            if (last.is == preview_block::kind::rule) last.rule.space_after = f.pending_space;
            if (last.is == preview_block::kind::table) last.table[0].space_after = f.pending_space;
        }
        flow_ = saved_flow;
        context_ = saved_context;
        paragraph_ = std::move(saved_paragraph);
    }

    void children(std::size_t id, const css_style& style) {
        for (std::size_t child = tree_.nodes[id].first_child; child != no_node;
             child = tree_.nodes[child].next) {
            node(child, style);
        }
    }

    // Opens a paragraph at its first inline content, so an element without any makes none. The
    // range grows both ways because moved nodes may come out of the order of the HTML: bytes 10 to
    // 14 and then 2 to 6 give 2 to 14.
    inline_builder& paragraph(std::size_t begin, std::size_t end) {
        if (!paragraph_.builder) {
            paragraph_.builder.emplace(context_.preformatted);
            paragraph_.begin = begin;
        }
        paragraph_.begin = std::min(paragraph_.begin, begin);
        paragraph_.end = std::max(paragraph_.end, end);
        return *paragraph_.builder;
    }

    void add_block(preview_block block, std::size_t begin, std::size_t end) {
        block.first_line = lines_.first_drawn_line(begin, end);
        // The end is one past the last byte, so the byte before it decides the line; otherwise a
        // block ending in CR LF would reach into the next line. An empty range uses its beginning.
        block.last_line = std::max(block.first_line, lines_.line_of(end > begin ? end - 1 : begin));
        flow_->blocks->push_back(std::move(block));
    }

    void end_paragraph() {
        if (!paragraph_.builder) return;
        // The builder is taken out and the state cleared first, so that no paragraph is open any
        // more, whichever way this returns.
        inline_builder builder = std::move(*paragraph_.builder);
        paragraph_.builder.reset();
        // A paragraph that draws nothing leaves the waiting margin and list marker untouched for
        // the next one.
        if (!builder.draws()) return;
        // Asked before finish(), which removes the empty last line this looks for. Each paragraph
        // that draws overwrites it, so the last one decides.
        ends_with_break_ = builder.ends_with_break();
        preview_block block;
        block.is = preview_block::kind::paragraph;
        preview_paragraph& p = block.paragraph;
        p.align = block_align(context_.align);
        p.indent = context_.indent;
        p.right_indent = context_.right_indent;
        p.preformatted = context_.preformatted;
        p.background = context_.background;
        p.space_before = take_space();
        // The first paragraph of a list item takes the marker and clears it; later paragraphs of
        // the same item have none.
        if (marker_pending_) {
            p.marker = marker_;
            p.marker_number = marker_number_;
            marker_pending_ = false;
        }
        p.lines = std::move(builder).finish();
        add_block(std::move(block), paragraph_.begin, paragraph_.end);
    }

    // Hands over the waiting margin and clears it, so that no gap counts twice.
    double take_space() {
        const double space = flow_->pending_space;
        flow_->pending_space = 0;
        return space;
    }

    // Adjoining margins collapse to the greater one: 16 below one block and 24 above the next make
    // 24, not 40.
    void add_space(double space) { flow_->pending_space = std::max(flow_->pending_space, space); }

    void node(std::size_t id, const css_style& parent) {
        const html_node& n = tree_.nodes[id];
        if (n.is == html_node::kind::text) {
            // Blanks between two blocks must not open a paragraph. Once one is open they go in, as
            // they may part two words, and the builder collapses them.
            if (context_.preformatted || !is_blank_text(n.text) || paragraph_.builder) {
                paragraph(n.begin, n.end).text(n.text, run_style(parent));
            }
            return;
        }
        const css_style s = style_of(tree_, id, parent, unknown_);
        if (s.display == css_display::none) return;
        // A foreign element keeps its display but loses its tag here, so none of the cases for
        // single tags applies to it.
        const html_tag tag = n.foreign ? t::other : n.tag;
        // These elements are drawn by their tag, whatever their display, as long as it is not
        // none.
        switch (tag) {
            case t::br:
                paragraph(n.begin, n.end).line_break();
                return;
            case t::wbr:
                return;
            case t::img:
                paragraph(n.begin, n.end).image(image_of(n), run_style(s));
                return;
            case t::textarea: {
                // A form's field: black in the small monospace face of form controls.
                preview_style field = run_style(s);
                field.colour = 0x000000;
                field.size = 13.333333333333334;
                field.monospace = true;
                field.face.clear();
                paragraph(n.begin, n.end).image(field_of(id), field);
                return;
            }
            case t::hr:
                rule(id, s);
                return;
            default:
                break;
        }
        switch (s.display) {
            case css_display::inline_:
            case css_display::column:
                // The presence of OPEN decides, not its value.
                if (tag == t::details && attribute(n, "open") == nullptr) {
                    summary_only(id, s);
                    return;
                }
                // An inline element ends nothing: its content joins the paragraph already open, in
                // the style passed down.
                children(id, s);
                return;
            case css_display::table:
                table(id, s);
                return;
            // List items come here, and so do rows, cells and captions met outside a table, whose
            // content then makes ordinary paragraphs.
            default:
                block(id, s, tag);
                return;
        }
    }

    // A block element: its inline content makes paragraphs of its own.
    void block(std::size_t id, const css_style& s, html_tag tag) {
        // What came before belongs to the surrounding element and must be finished with its
        // context, before the lines below change it.
        end_paragraph();
        add_space(s.margin_top);
        const block_context saved = context_;
        context_.align = s.align;
        // Indents add up with depth: margins of 40 in two nested lists give 80.
        context_.indent += s.margin_left;
        context_.right_indent += s.margin_right;
        context_.preformatted = s.preformatted;
        // Without a background of its own the element keeps the one around it, which its
        // paragraphs then carry.
        if (s.own_background) context_.background = s.own_background;
        const bool list = tag == t::ul || tag == t::ol || tag == t::menu || tag == t::dir;
        // Every list gets its own counter, so a nested one does not disturb the numbers outside.
        // Only OL reads START; the others begin at 1.
        if (list) {
            long start = 1;
            if (tag == t::ol)
                start = integer_attribute(attribute(tree_.nodes[id], "start")).value_or(1);
            counters_.push_back(start);
        }
        if (s.display == css_display::list_item) {
            // An item outside any list starts a counter that stays, so further such items count
            // on: 1, 2, 3.
            if (counters_.empty()) counters_.push_back(1);
            // VALUE sets the counter itself, and the items after it go on from there: 5, then 6.
            if (const auto value = integer_attribute(attribute(tree_.nodes[id], "value"))) {
                counters_.back() = *value;
            }
            // Only noted here, as the item's first paragraph does not exist yet; end_paragraph
            // attaches it.
            marker_pending_ = true;
            marker_ = s.list_marker;
            marker_number_ = static_cast<int>(counters_.back());
            ++counters_.back();
        }
        if (tag == t::details && attribute(tree_.nodes[id], "open") == nullptr) {
            summary_only(id, s);
        } else {
            children(id, s);
        }
        // Ends the element's last paragraph while its own alignment and indents still hold.
        end_paragraph();
        // An item that drew no paragraph drops its marker here, or the first paragraph after it
        // would show it.
        if (s.display == css_display::list_item) marker_pending_ = false;
        if (list) counters_.pop_back();
        context_ = saved;
        add_space(s.margin_bottom);
    }

    // A closed DETAILS: only SUMMARY elements directly inside it are laid out, the rest is passed
    // over.
    void summary_only(std::size_t id, const css_style& s) {
        for (std::size_t child = tree_.nodes[id].first_child; child != no_node;
             child = tree_.nodes[child].next) {
            if (tree_.nodes[child].tag == t::summary) node(child, s);
        }
    }

    preview_image image_of(const html_node& n) {
        preview_image image;
        const preview_length width = attribute_length(attribute(n, "width"));
        const preview_length height = attribute_length(attribute(n, "height"));
        // A percentage has no size in pixels here and counts as not given.
        const auto pixels = [](const preview_length& l) {
            return l.in == preview_length::unit::pixels ? l.value : 0.0;
        };
        image.width = pixels(width);
        image.height = pixels(height);
        // A single given side is used for both: WIDTH=40 alone makes 40 by 40. With neither, both
        // stay 0.
        if (image.width == 0) image.width = image.height;
        if (image.height == 0) image.height = image.width;
        if (const std::string* alt = attribute(n, "alt")) image.alt = cp932_text(*alt);
        return image;
    }

    // A TEXTAREA: a box of COLS by ROWS of its monospace face, with its text.
    preview_image field_of(std::size_t id) {
        const html_node& n = tree_.nodes[id];
        // Without COLS and ROWS the box has 20 by 2 characters, which gives 182 by 36 pixels. Zero
        // and negative numbers are raised to 1.
        const long columns =
            std::clamp(integer_attribute(attribute(n, "cols")).value_or(20), 1L, 1000L);
        const long rows =
            std::clamp(integer_attribute(attribute(n, "rows")).value_or(2), 1L, 1000L);
        preview_image field;
        field.field = true;
        field.width = static_cast<double>(columns) * 8 + 22;
        field.height = static_cast<double>(rows) * 15 + 6;
        for (std::size_t child = n.first_child; child != no_node; child = tree_.nodes[child].next) {
            if (tree_.nodes[child].is == html_node::kind::text) {
                field.alt += cp932_text(tree_.nodes[child].text);
            }
        }
        return field;
    }

    void rule(std::size_t id, const css_style& s) {
        const html_node& n = tree_.nodes[id];
        end_paragraph();
        preview_block block;
        block.is = preview_block::kind::rule;
        preview_rule& r = block.rule;
        // Other words, or no ALIGN, leave the alignment the rule starts with.
        const std::string align = attribute(n, "align") ? plain_lower(*attribute(n, "align")) : "";
        if (align == "left") r.align = preview_align::left;
        if (align == "right") r.align = preview_align::right;
        r.width = attribute_length(attribute(n, "width"));
        // Zero, a negative number or no number leaves the default size; large ones stop at 1000.
        if (const auto size = integer_attribute(attribute(n, "size")); size && *size > 0) {
            r.size = static_cast<double>(std::min(*size, 1000L));
        }
        if (attribute(n, "noshade") != nullptr) r.shade = false;
        if (const std::string* colour = attribute(n, "color")) {
            r.colour = legacy_colour(*colour);
            // A colour switches the shading off, just as NOSHADE does.
            if (r.colour) r.shade = false;
            if (legacy_colour_unknown(*colour)) unknown_.push_back({n.begin, cp932_text(*colour)});
        }
        r.indent = context_.indent;
        // The rule's own margin must join the waiting one before it is taken, so that the two
        // collapse; the margin below then waits for the next block.
        add_space(s.margin_top);
        r.space_before = take_space();
        add_block(std::move(block), n.begin, n.end);
        add_space(s.margin_bottom);
    }

    // ---------------------------------------------------------------------------------------
    // Tables

    struct row_source {
        // row and group are node numbers. For a row directly in the table, group is the table
        // itself, which row_of recognises by its tag.
        std::size_t row;
        css_style style;
        css_style group_style;
        std::size_t group;
    };

    void table(std::size_t id, const css_style& s) {
        const html_node& n = tree_.nodes[id];
        // A table that floats stands beside the line it is written in, which goes on after it.
        if (!s.floats) end_paragraph();
        preview_block block;
        block.is = preview_block::kind::table;
        block.table.emplace_back();
        preview_table& table = block.table.back();
        const std::string align = attribute(n, "align") ? plain_lower(*attribute(n, "align")) : "";
        // Its own ALIGN, else where the text around moves it (CENTER, ALIGN on a DIV).
        const bool own = align == "left" || align == "right" || align == "center";
        // Only the webkit values move a table. Under a plain center or right the text in it may
        // shift, but the table stays left.
        if (align == "right" || (!own && context_.align == css_align::webkit_right)) {
            table.align = preview_align::right;
        } else if (align == "center" || (!own && context_.align == css_align::webkit_center)) {
            table.align = preview_align::center;
        }
        if (const std::string* border = attribute(n, "border")) {
            // BORDER without a number means 1, and a negative number means 0.
            const auto number = integer_attribute(border);
            table.border = number ? static_cast<int>(std::clamp(*number, 0L, 1000L)) : 1;
        }
        // Unlike the size of a rule, 0 is accepted here; only a negative or missing number keeps
        // the default.
        if (const auto padding = integer_attribute(attribute(n, "cellpadding"));
            padding && *padding >= 0) {
            table.padding = static_cast<double>(std::min(*padding, 1000L));
        }
        if (const auto spacing = integer_attribute(attribute(n, "cellspacing"));
            spacing && *spacing >= 0) {
            table.spacing = static_cast<double>(std::min(*spacing, 1000L));
        }
        table.width = attribute_length(attribute(n, "width"));
        table.background = s.own_background;
        if (const std::string* colour = attribute(n, "bordercolor")) {
            table.border_colour = legacy_colour(*colour);
        }
        table.indent = context_.indent;
        // A floating table takes no part in the collapsing: the waiting margin is left for the
        // next block in the flow.
        if (!s.floats) add_space(s.margin_top);
        table.space_before = s.floats ? 0 : take_space();

        std::size_t end = n.end;
        std::vector<row_source> head;
        std::vector<row_source> body;
        std::vector<row_source> foot;
        bool head_taken = false;
        bool foot_taken = false;
        for (std::size_t child = n.first_child; child != no_node; child = tree_.nodes[child].next) {
            const html_node& c = tree_.nodes[child];
            // The table's own end may lie before that of content inside it, so the children can
            // push it further.
            end = std::max(end, subtree_end(child));
            if (c.is != html_node::kind::element) continue;
            const css_style cs = style_of(tree_, child, s, unknown_);
            if (cs.display == css_display::caption) {
                flow caption{&table.caption};
                block_context context;
                context.align = cs.align;
                context.background = cs.own_background;
                // A flow of its own keeps the caption's paragraphs and margins out of the page
                // around the table.
                with_flow(caption, context, [&] { children(child, cs); });
            } else if (cs.display == css_display::row) {
                body.push_back({child, cs, s, id});
            } else if (cs.display == css_display::row_group ||
                       cs.display == css_display::header_group ||
                       cs.display == css_display::footer_group) {
                // The first header group goes to the top and the first footer group to the bottom,
                // wherever they are written; further ones count as body in their place. TFOOT,
                // TBODY, THEAD in the HTML are drawn as THEAD, TBODY, TFOOT.
                const bool header = cs.display == css_display::header_group && !head_taken;
                const bool footer = cs.display == css_display::footer_group && !foot_taken;
                head_taken = head_taken || header;
                foot_taken = foot_taken || footer;
                std::vector<row_source>& into = header ? head : footer ? foot : body;
                for (std::size_t row = c.first_child; row != no_node; row = tree_.nodes[row].next) {
                    if (tree_.nodes[row].is != html_node::kind::element) continue;
                    const css_style rs = style_of(tree_, row, cs, unknown_);
                    if (rs.display == css_display::row) into.push_back({row, rs, cs, child});
                }
            }
        }
        // The cells are laid out only now, so their content is visited in the order in which the
        // rows are drawn.
        for (auto* part : {&head, &body, &foot}) {
            for (const row_source& row : *part) table.rows.push_back(row_of(row));
        }
        // Added last, when the end is known and each caption and cell has put the outer flow back.
        add_block(std::move(block), n.begin, end);
        if (!s.floats) add_space(s.margin_bottom);
    }

    std::size_t subtree_end(std::size_t id) const {
        // The last node of the subtree stands last in the HTML: the parser appends in order, but
        // foster parenting and the adoption agency move nodes, so the end is the greatest.
        std::size_t end = tree_.nodes[id].end;
        // A list of nodes still to visit takes the place of recursion; the order does not matter
        // to a maximum.
        std::vector<std::size_t> pending{id};
        while (!pending.empty()) {
            const std::size_t at = pending.back();
            pending.pop_back();
            for (std::size_t child = tree_.nodes[at].first_child; child != no_node;
                 child = tree_.nodes[child].next) {
                end = std::max(end, tree_.nodes[child].end);
                pending.push_back(child);
            }
        }
        return end;
    }

    // The element's own VALIGN, else the one from around it, else middle. An unknown word counts
    // as none. row_of chains the calls, so a cell falls back on its row and the row on its group.
    static preview_vertical_align valign_of(const html_node& n,
                                            std::optional<preview_vertical_align> around) {
        if (const std::string* valign = attribute(n, "valign")) {
            const std::string v = plain_lower(*valign);
            if (v == "top") return preview_vertical_align::top;
            if (v == "middle" || v == "center") return preview_vertical_align::middle;
            if (v == "bottom") return preview_vertical_align::bottom;
            if (v == "baseline") return preview_vertical_align::baseline;
        }
        return around.value_or(preview_vertical_align::middle);
    }

    preview_row row_of(const row_source& source) {
        preview_row row;
        const html_node& r = tree_.nodes[source.row];
        const html_node& group = tree_.nodes[source.group];
        // VALIGN on the table itself is not handed down to the rows.
        const preview_vertical_align group_valign =
            group.tag == t::table ? preview_vertical_align::middle : valign_of(group, std::nullopt);
        const preview_vertical_align row_valign = valign_of(r, group_valign);
        // The row's background wins over its group's. That of the table is not copied into the
        // cells, since preview_table carries it.
        const std::optional<preview_colour> row_background =
            source.style.own_background
                ? source.style.own_background
                : (group.tag == t::table ? std::nullopt : source.group_style.own_background);
        for (std::size_t child = r.first_child; child != no_node; child = tree_.nodes[child].next) {
            const html_node& c = tree_.nodes[child];
            if (c.is != html_node::kind::element) continue;
            const css_style cs = style_of(tree_, child, source.style, unknown_);
            if (cs.display != css_display::cell) continue;
            preview_cell cell;
            cell.header = c.tag == t::th;
            // A missing, zero or negative span counts as 1, and a large one stops at the limit:
            // COLSPAN=5000 gives 1000.
            const auto span = [](std::optional<long> value, long most) {
                return static_cast<int>(value && *value >= 1 ? std::min(*value, most) : 1);
            };
            cell.column_span = span(integer_attribute(attribute(c, "colspan")), 1000);
            cell.row_span = span(integer_attribute(attribute(c, "rowspan")), 65534);
            cell.align = block_align(cs.align);
            cell.vertical_align = valign_of(c, row_valign);
            cell.background = cs.own_background ? cs.own_background : row_background;
            cell.width = attribute_length(attribute(c, "width"));
            cell.height = attribute_length(attribute(c, "height"));
            cell.no_wrap = attribute(c, "nowrap") != nullptr;
            flow cell_flow{&cell.blocks};
            // Indents and backgrounds from outside do not reach into a cell; its own background is
            // kept on the cell and not on each paragraph.
            block_context context;
            context.align = cs.align;
            context.preformatted = cs.preformatted;
            // In a list item that begins with a table the marker still waits. It is hidden from
            // the cells, whose first paragraph would take it, and brought back for the item's own
            // text after the table.
            const bool saved_marker = marker_pending_;
            marker_pending_ = false;
            with_flow(cell_flow, context, [&] { children(child, cs); });
            marker_pending_ = saved_marker;
            row.cells.push_back(std::move(cell));
        }
        return row;
    }

    const html_tree& tree_;
    const box_lines& lines_;
    std::vector<css_unknown_colour> unknown_;
    // Null until run() enters with_flow, so no block may be added before that.
    flow* flow_ = nullptr;
    block_context context_;
    paragraph_state paragraph_;
    // One counter for each open list, the innermost last; each holds the number of the next item.
    std::vector<long> counters_;
    bool marker_pending_ = false;
    preview_marker marker_ = preview_marker::none;
    int marker_number_ = 0;
    bool ends_with_break_ = false;
};

}  // namespace

preview_layout lay_out(const html_tree& tree, const box_lines& lines) {
    return layout(tree, lines).run();
}

}  // namespace bidloom::text
