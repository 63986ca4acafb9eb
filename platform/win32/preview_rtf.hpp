#pragma once
// The preview's document as RTF for the rich edit control: each line of a paragraph a paragraph of
// its own with the paragraph's alignment, indents and spacing; runs in their styles; rules as
// paragraphs with a bottom border; list items numbered by the control; tables as RTF table rows
// whose cell edges come from the widths of their cells' content, squeezed as a browser squeezes
// them into the width there is; images and text fields as pictures of a box with their text.

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "text/preview_document.hpp"

namespace bidloom::platform::win32 {

// How the RTF is laid out: the display's dots per inch that the preview is drawn at, the system's
// that the control converts twips at, and the width in CSS pixels that tables must fit in (0: as
// wide as they like).
struct rtf_layout {
    int dpi = 96;
    int system_dpi = 96;
    double available = 0.0;
};

// A paragraph whose alignment the layer sets after streaming: its characters from the first block
// drawn, its end not among them, and its alignment.
struct aligned_paragraph {
    std::size_t start = 0;
    std::size_t end = 0;
    text::preview_align align = text::preview_align::left;

    friend bool operator==(const aligned_paragraph&, const aligned_paragraph&) = default;
};

// The RTF of the blocks `from` to `to` of `document` (the whole document where `to` is its end),
// as one stream that replaces a selection or fills the control. Wine's rich edit reads a justified
// paragraph as left-aligned, and gives a paragraph that ends a table's cell the alignment of the
// last paragraph before it that did not: where `aligned` is given, it receives the paragraphs
// that it aligns otherwise than the stream says (none where their places cannot be known), for
// the layer to align them after streaming.
std::string preview_rtf(const std::vector<text::preview_block>& blocks, std::size_t from,
                        std::size_t to, const rtf_layout& layout,
                        std::vector<aligned_paragraph>* aligned = nullptr);

// Whether the first line of `next` has the paragraph format (alignment, indents, spacing,
// numbering, border) of the last line of `last`, neither a table. Wine's rich edit gives the
// paragraph after a stream that replaces a selection the format of the stream's last paragraph.
bool same_line_format(const text::preview_block& last, const text::preview_block& next,
                      const rtf_layout& layout);

// The characters that the rich edit of Wine holds for a block that preview_rtf drew (a paragraph
// end one, a table row's start and end two each, a cell's end one); the layer checks the sum
// against the control's count before it relies on it.
std::size_t drawn_length(const text::preview_block& block);

// RTF's own characters in `text` escaped, every character beyond ASCII as its UTF-16 code units.
void append_rtf_text(std::string& rtf, std::u16string_view text);

}  // namespace bidloom::platform::win32
