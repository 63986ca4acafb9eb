#pragma once
// The lines of one paragraph from its inline content, with the blanks collapsed as a browser
// collapses them in a line of normal white space (or kept, in preformatted text).

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/preview_document.hpp"

namespace bidloom::text {

class inline_builder {
  public:
    explicit inline_builder(bool preformatted) : preformatted_(preformatted) {}

    // Text of the parsed HTML (text/html_text.hpp).
    void text(std::string_view text, const preview_style& style);
    void image(const preview_image& image, const preview_style& style);
    void line_break();  // <BR>

    // Whether the paragraph draws anything: a character, an image or a line break.
    bool draws() const { return breaks_ > 0 || content_; }

    // The lines: one for each line break and one more, but for an empty last one after a line
    // break, which a browser does not draw; none where nothing is drawn.
    std::vector<preview_line> finish() &&;

    // The last line is empty and the paragraph ended in a line break: for the older view of the
    // preview, which counts that line (preview.hpp).
    bool ends_with_break() const { return breaks_ > 0 && lines_.back().empty(); }

  private:
    void blank(char c, const preview_style& style);
    void append_text(std::string_view character, const preview_style& style);
    void append(std::string_view bytes, const preview_style& style);
    void character(char32_t c, const preview_style& style);
    void flush_blank(bool zero_width_next);

    bool preformatted_;
    std::vector<preview_line> lines_ = std::vector<preview_line>(1);
    std::size_t breaks_ = 0;
    bool content_ = false;
    bool line_has_text_ = false;
    bool pending_ = false;
    bool pending_line_feed_ = false;
    preview_style pending_style_;
    bool last_zero_width_ = false;
};

}  // namespace bidloom::text
