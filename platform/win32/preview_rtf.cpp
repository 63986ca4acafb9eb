// The preview's document as RTF. Lengths of the document are CSS pixels, which the display's scale
// makes device pixels and RTF wants in twips of the system's dots per inch (what the control
// converts them at); character heights in half points the same way.

#include "platform/win32/preview_rtf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include "form/description/captions.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/preview_text/preview_text.hpp"
#include "platform/win32/fonts.hpp"
#include "platform/win32/system_text.hpp"
#include "text/preview_table_grid.hpp"

namespace bidloom::platform::win32 {
namespace {

using text::preview_block;
using text::preview_cell;
using text::preview_paragraph;
using text::preview_run;
using text::preview_style;
using text::preview_table;

// The largest character height that a rich edit control takes: 1638 points.
constexpr long largest_half_points = 3276;
// The border that a bordered table draws around each of its cells, and a rule's colour where it
// has none of its own (a browser's groove).
constexpr double cell_border = 1.0;
// What the rich edit control keeps inside a cell beyond its gap, which a cell as wide as its text
// would otherwise wrap in.
constexpr double cell_slack = 4.0;
constexpr text::preview_colour rule_grey = 0x808080;
// The height of the empty paragraph that parts two tables, which RTF would join into one, and of
// a cell that only continues the one above it: 1 point.
constexpr int parting_half_points = 2;
// An image without a size or an ALT text of its own, as Chromium draws one that it could not load,
// and the margin around the ALT text of one without a size.
constexpr double image_empty_side = 16.0;
constexpr double image_alt_margin = 2.0;
constexpr double field_text_pixels = 13.333;
constexpr COLORREF image_frame = RGB(0xA0, 0xA0, 0xA0);

// ---- measuring text as the control draws it, for the widths of tables' columns ----

class measurer {
  public:
    explicit measurer(const rtf_layout& layout) : layout_(layout) {
        context_ = CreateCompatibleDC(nullptr);
    }
    ~measurer() {
        for (const auto& [key, font] : fonts_) DeleteObject(font);
        if (context_ != nullptr) DeleteDC(context_);
    }
    measurer(const measurer&) = delete;
    measurer& operator=(const measurer&) = delete;

    // The advance of each UTF-16 unit of `text` in `style`, in CSS pixels.
    std::vector<double> advances(std::u16string_view text, const preview_style& style,
                                 long half_points) {
        std::vector<double> out(text.size(), 0.0);
        if (text.empty() || context_ == nullptr) return out;
        SelectObject(context_, font(style, half_points));
        std::vector<int> ends(text.size());
        SIZE size{};
        if (!GetTextExtentExPointW(context_, reinterpret_cast<const wchar_t*>(text.data()),
                                   static_cast<int>(text.size()), 0, nullptr, ends.data(), &size)) {
            return out;
        }
        int before = 0;
        for (std::size_t k = 0; k < text.size(); ++k) {
            out[k] = css(ends[k] - before);
            before = ends[k];
        }
        return out;
    }

    // The height of a line of `style`, in CSS pixels.
    double line_height(const preview_style& style, long half_points) {
        if (context_ == nullptr) return style.size;
        SelectObject(context_, font(style, half_points));
        TEXTMETRICW metrics{};
        GetTextMetricsW(context_, &metrics);
        return css(metrics.tmHeight);
    }

    HFONT font(const preview_style& style, long half_points) {
        const auto key = std::make_tuple(half_points, style.bold, style.italic, style.monospace);
        const auto found = fonts_.find(key);
        if (found != fonts_.end()) return found->second;
        LOGFONTW asked{};
        asked.lfHeight = -static_cast<LONG>(std::lround(half_points * layout_.system_dpi / 144.0));
        asked.lfWeight = style.bold ? FW_BOLD : FW_NORMAL;
        asked.lfItalic = style.italic ? TRUE : FALSE;
        asked.lfCharSet = SHIFTJIS_CHARSET;
        const std::wstring face =
            installed_face(wide(style.monospace ? form::gothic_face : form::pgothic_face));
        face.copy(asked.lfFaceName, LF_FACESIZE - 1);
        HFONT made = CreateFontIndirectW(&asked);
        fonts_[key] = made;
        return made;
    }

  private:
    double css(int device_pixels) const {
        return device_pixels * 96.0 / static_cast<double>(layout_.dpi);
    }

    rtf_layout layout_;
    HDC context_ = nullptr;
    std::map<std::tuple<long, bool, bool, bool>, HFONT> fonts_;
};

// ---- a table's grid and its columns' widths, by HTML's rules (text/preview_table_grid.hpp) ----

using place = text::preview_table_grid::place;
using grid = text::preview_table_grid;
using text::preview_grid_of;
using content_width = text::preview_content_width;

// Where a line may break: after a blank, and around the characters of Japanese, which break
// anywhere.
bool breaks_around(char16_t unit) {
    return unit >= 0x2E80 && !(unit >= 0xD800 && unit <= 0xDFFF) && unit < 0xFF00;
}

// Whether a block draws anything: a paragraph without a line does not.
bool draws(const preview_block& block) {
    return block.is != preview_block::kind::paragraph || !block.paragraph.lines.empty();
}

// ---- the writer ----

class writer {
  public:
    explicit writer(const rtf_layout& layout) : layout_(layout), measure_(layout) {
        faces_.push_back(narrow(installed_face(wide(form::pgothic_face))));
        faces_.push_back(narrow(installed_face(wide(form::gothic_face))));
    }

    void blocks(const std::vector<preview_block>& blocks, std::size_t from, std::size_t to,
                int level, double available, bool ends_cell) {
        // In a cell, the last block that draws anything ends the cell; where that is a table or
        // there is none, an empty paragraph after it does.
        std::size_t last = to;
        for (std::size_t k = from; k < to; ++k)
            if (draws(blocks[k])) last = k;
        for (std::size_t k = from; k < to; ++k) {
            const preview_block& block = blocks[k];
            const bool ends = ends_cell && k == last;
            switch (block.is) {
                case preview_block::kind::paragraph:
                    paragraph(block.paragraph, level, ends);
                    break;
                case preview_block::kind::rule:
                    rule(block.rule, level, available, ends);
                    break;
                case preview_block::kind::table:
                    for (const preview_table& t : block.table) {
                        for (const preview_block& caption : t.caption) {
                            if (caption.is == preview_block::kind::paragraph)
                                paragraph(caption.paragraph, level, false);
                        }
                        // RTF joins the rows of two tables that follow each other into one.
                        if (after_table_) parting(level, false);
                        table(t, level + 1, available);
                    }
                    if (ends) parting(level, true);
                    break;
            }
            after_table_ = block.is == preview_block::kind::table;
        }
        if (ends_cell && last == to) parting(level, true);
    }

    // The paragraphs whose alignment the layer sets after streaming, as the control counts
    // characters from the first block.
    std::vector<aligned_paragraph> aligned() && { return std::move(aligned_); }
    std::size_t characters() const { return at_; }

    // The paragraph format of a block's first or last line, as the stream gives it.
    std::string line_format(const preview_block& block, bool last_line) {
        std::string body = std::move(body_);
        body_.clear();
        const std::vector<preview_block> alone{block};
        blocks(alone, 0, 1, 0, layout_.available, false);
        std::swap(body, body_);
        const std::size_t start = last_line ? body.rfind("\\pard") : body.find("\\pard");
        if (start == std::string::npos) return {};
        return body.substr(start, body.find("\\plain", start) - start);
    }

    std::string finish() {
        std::string rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1{\\fonttbl";
        for (std::size_t k = 0; k < faces_.size(); ++k) {
            rtf +=
                "{\\f" + std::to_string(k) + (k == 1 ? "\\fmodern" : "\\fnil") + "\\fcharset128 ";
            append_font_name(rtf, faces_[k]);
            rtf += ";}";
        }
        // Colour 0 is the page's own (the control's automatic colour).
        rtf += "}{\\colortbl;";
        for (const text::preview_colour rgb : colours_) {
            rtf += "\\red" + std::to_string((rgb >> 16) & 0xFF) + "\\green" +
                   std::to_string((rgb >> 8) & 0xFF) + "\\blue" + std::to_string(rgb & 0xFF) + ';';
        }
        rtf += "}\n";
        return rtf + body_ + '}';
    }

  private:
    long half_points(double css) const {
        const double pixels = css * layout_.dpi / 96.0;
        const double points = pixels * 72.0 / layout_.system_dpi;
        return std::clamp(std::lround(points * 2), 1L, largest_half_points);
    }
    long twips(double css) const {
        return std::lround(css * layout_.dpi / 96.0 * 1440.0 / layout_.system_dpi);
    }

    std::size_t colour(text::preview_colour rgb) {
        const auto found = std::find(colours_.begin(), colours_.end(), rgb);
        if (found != colours_.end()) return static_cast<std::size_t>(found - colours_.begin()) + 1;
        colours_.push_back(rgb);
        return colours_.size();
    }

    // FONT FACE: the first face named, CSS's generic names for what they stand for.
    std::size_t face(const preview_style& style) {
        if (style.monospace) return 1;
        std::string_view name = style.face;
        name = name.substr(0, name.find(','));
        while (!name.empty() &&
               (name.front() == ' ' || name.front() == '"' || name.front() == '\''))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '"' || name.back() == '\''))
            name.remove_suffix(1);
        if (name.empty()) return 0;
        std::string lower(name);
        for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        if (lower == "monospace") return 1;
        if (lower == "sans-serif") return 0;
        const auto found = std::find(faces_.begin(), faces_.end(), std::string(name));
        if (found != faces_.end()) return static_cast<std::size_t>(found - faces_.begin());
        faces_.emplace_back(name);
        return faces_.size() - 1;
    }

    static void append_font_name(std::string& rtf, std::string_view cp932) {
        constexpr char hex[] = "0123456789abcdef";
        for (const char c : cp932) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80 && byte >= 0x20 && c != '\\' && c != '{' && c != '}' && c != ';') {
                rtf += c;
            } else {
                rtf += "\\'";
                rtf += hex[byte >> 4];
                rtf += hex[byte & 0xF];
            }
        }
    }

    // The character format of a style, after \plain.
    std::string format(const preview_style& style) {
        std::string out = "\\f" + std::to_string(face(style));
        const long size = half_points(style.size);
        out += "\\fs" + std::to_string(size);
        if (style.bold) out += "\\b";
        if (style.italic) out += "\\i";
        if (style.underline) out += "\\ul";
        if (style.strike) out += "\\strike";
        out += "\\cf" + std::to_string(style.colour ? colour(*style.colour) : 0);
        if (style.background) out += "\\highlight" + std::to_string(colour(*style.background));
        // Raised or lowered by a share of the run's own height, in the size it has: the control's
        // own superscript would draw it smaller still.
        if (style.baseline == text::preview_baseline::super)
            out += "\\up" + std::to_string(std::max(1L, size / 3));
        if (style.baseline == text::preview_baseline::sub)
            out += "\\dn" + std::to_string(std::max(1L, size / 5));
        return out;
    }

    void paragraph_start(int level) {
        body_ += "\\pard";
        if (level > 0) body_ += "\\intbl";
        if (level > 1) body_ += "\\itap" + std::to_string(level);
    }

    // Wine's rich edit takes a paragraph's format from the stream where the paragraph ends with
    // \par (a justified one as left-aligned), and gives one that ends a cell a copy of the format
    // of the last that did.
    void paragraph_end(int level, bool ends_cell) {
        ++at_;
        if (!ends_cell) inherited_ = line_align_;
        if (!ends_cell) {
            body_ += "\\par\n";
        } else {
            body_ += level > 1 ? "\\nestcell\n" : "\\cell\n";
        }
    }

    static const char* alignment(text::preview_align align) {
        switch (align) {
            case text::preview_align::center:
                return "\\qc";
            case text::preview_align::right:
                return "\\qr";
            case text::preview_align::justify:
                return "\\qj";
            case text::preview_align::left:
                break;
        }
        return "\\ql";
    }

    static std::string numbering(const preview_paragraph& p) {
        switch (p.marker) {
            case text::preview_marker::disc:
                return "\\pnlvlblt{\\pntxtb\\u9679?}";
            case text::preview_marker::circle:
                return "\\pnlvlblt{\\pntxtb\\u9675?}";
            case text::preview_marker::square:
                return "\\pnlvlblt{\\pntxtb\\u9632?}";
            case text::preview_marker::decimal:
                return "\\pnlvlbody\\pndec{\\pntxta.}";
            case text::preview_marker::lower_alpha:
                return "\\pnlvlbody\\pnlcltr{\\pntxta.}";
            case text::preview_marker::upper_alpha:
                return "\\pnlvlbody\\pnucltr{\\pntxta.}";
            case text::preview_marker::lower_roman:
                return "\\pnlvlbody\\pnlcrm{\\pntxta.}";
            case text::preview_marker::upper_roman:
                return "\\pnlvlbody\\pnucrm{\\pntxta.}";
            case text::preview_marker::none:
                break;
        }
        return {};
    }

    void paragraph(const preview_paragraph& p, int level, bool ends_cell) {
        for (std::size_t line = 0; line < p.lines.size(); ++line) {
            const bool first = line == 0;
            const bool last = line + 1 == p.lines.size();
            paragraph_start(level);
            body_ += alignment(p.align);
            if (p.indent > 0) body_ += "\\li" + std::to_string(twips(p.indent));
            if (p.right_indent > 0) body_ += "\\ri" + std::to_string(twips(p.right_indent));
            if (first && p.space_before > 0)
                body_ += "\\sb" + std::to_string(twips(p.space_before));
            if (last && p.space_after > 0) body_ += "\\sa" + std::to_string(twips(p.space_after));
            if (first && p.marker != text::preview_marker::none) {
                // The marker stands in the indent, before the text, as a browser draws it.
                const long indent = std::min(twips(p.indent), twips(24));
                body_ += "\\fi-" + std::to_string(indent);
                body_ += "{\\*\\pn" + numbering(p) + "\\pnindent" + std::to_string(indent);
                if (p.marker_number > 1) body_ += "\\pnstart" + std::to_string(p.marker_number);
                body_ += '}';
            }
            const text::preview_line& runs = p.lines[line];
            // An empty line is as tall as the text it stands in.
            body_ += "\\plain" + format(runs.empty() ? preview_style{} : runs.front().style) + ' ';
            const std::size_t start = at_;
            for (const preview_run& run : runs) this->run(run);
            const bool ends = ends_cell && last;
            line_align_ =
                p.align == text::preview_align::justify ? text::preview_align::left : p.align;
            if ((ends ? inherited_ : line_align_) != p.align)
                aligned_.push_back({start, at_, p.align});
            paragraph_end(level, ends_cell && last);
        }
    }

    void run(const preview_run& run) {
        at_ += run.image ? 1 : preview_run_text(run).size();
        body_ += "{\\plain" + format(run.style) + ' ';
        if (run.image) {
            image(run);
        } else {
            append_rtf_text(body_, preview_run_text(run));
        }
        body_ += '}';
    }

    // An ALT text, its references to characters beyond code page 932 ("&#N;") as those characters.
    static std::u16string alt_text(std::string_view alt) {
        std::u16string out = cp932_to_utf16(alt);
        for (std::size_t at = out.find(u"&#"); at != std::u16string::npos;
             at = out.find(u"&#", at + 1)) {
            const std::size_t end = out.find(u';', at + 2);
            if (end == std::u16string::npos) break;
            std::uint32_t code = 0;
            bool number = end > at + 2;
            for (std::size_t k = at + 2; k < end && number; ++k) {
                number = out[k] >= u'0' && out[k] <= u'9' && code < 0x110000;
                code = code * 10 + (out[k] - u'0');
            }
            if (!number || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                continue;
            std::u16string character;
            if (code >= 0x10000) {
                character += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
                character += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                character += static_cast<char16_t>(code);
            }
            out.replace(at, end - at + 1, character);
        }
        return out;
    }

    // An image's box in CSS pixels: its size, else as large as its ALT text.
    std::pair<double, double> image_size(const preview_run& run) {
        const text::preview_image& image = *run.image;
        if (image.width > 0 || image.height > 0) return {image.width, image.height};
        const std::u16string alt = alt_text(image.alt);
        if (alt.empty()) return {image_empty_side, image_empty_side};
        preview_style look = run.style;
        if (image.field) {
            look.monospace = true;
            look.size = field_text_pixels;
        }
        double width = 0.0;
        for (const double advance : measure_.advances(alt, look, half_points(look.size)))
            width += advance;
        return {width + 2 * image_alt_margin,
                measure_.line_height(look, half_points(look.size)) + 2 * image_alt_margin};
    }

    // A picture of the box: a thin grey frame and the ALT text inside, clipped to it (a field's
    // text from its top left on white), as an enhanced metafile.
    void image(const preview_run& run) {
        const auto [width, height] = image_size(run);
        const int w = std::max(1, static_cast<int>(std::lround(width * layout_.dpi / 96.0)));
        const int h = std::max(1, static_cast<int>(std::lround(height * layout_.dpi / 96.0)));
        HDC screen = GetDC(nullptr);
        const int mm_x = GetDeviceCaps(screen, HORZSIZE) * 100;
        const int mm_y = GetDeviceCaps(screen, VERTSIZE) * 100;
        const int px_x = std::max(1, GetDeviceCaps(screen, HORZRES));
        const int px_y = std::max(1, GetDeviceCaps(screen, VERTRES));
        const RECT frame_himetric{0, 0, MulDiv(w, mm_x, px_x), MulDiv(h, mm_y, px_y)};
        HDC picture = CreateEnhMetaFileW(screen, nullptr, &frame_himetric, nullptr);
        ReleaseDC(nullptr, screen);
        if (picture == nullptr) return;
        const text::preview_image& image = *run.image;
        RECT box{0, 0, w, h};
        if (image.field) FillRect(picture, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HPEN pen = CreatePen(PS_SOLID, 1, image_frame);
        HGDIOBJ old_pen = SelectObject(picture, pen);
        HGDIOBJ old_brush = SelectObject(picture, GetStockObject(NULL_BRUSH));
        Rectangle(picture, 0, 0, w, h);
        preview_style look = run.style;
        if (image.field) {
            look.monospace = true;
            look.size = field_text_pixels;
            look.colour.reset();
        }
        HGDIOBJ old_font = SelectObject(picture, measure_.font(look, half_points(look.size)));
        SetBkMode(picture, TRANSPARENT);
        const text::preview_colour rgb = look.colour.value_or(0);
        SetTextColor(picture, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        const int margin =
            std::max(1, static_cast<int>(std::lround(image_alt_margin * layout_.dpi / 96.0)));
        RECT inside{margin, margin, w - margin, h - margin};
        std::u16string alt = alt_text(image.alt);
        if (!alt.empty()) {
            DrawTextW(picture, reinterpret_cast<const wchar_t*>(alt.data()),
                      static_cast<int>(alt.size()), &inside,
                      DT_WORDBREAK | DT_NOPREFIX | (image.field ? DT_EXPANDTABS : 0));
        }
        SelectObject(picture, old_font);
        SelectObject(picture, old_brush);
        SelectObject(picture, old_pen);
        DeleteObject(pen);
        HENHMETAFILE made = CloseEnhMetaFile(picture);
        if (made == nullptr) return;
        const UINT size = GetEnhMetaFileBits(made, 0, nullptr);
        std::vector<BYTE> bytes(size);
        GetEnhMetaFileBits(made, size, bytes.data());
        DeleteEnhMetaFile(made);
        body_ += "{\\pict\\emfblip\\picw" + std::to_string(frame_himetric.right) + "\\pich" +
                 std::to_string(frame_himetric.bottom) + "\\picwgoal" +
                 std::to_string(twips(width)) + "\\pichgoal" + std::to_string(twips(height)) + ' ';
        constexpr char hex[] = "0123456789abcdef";
        std::size_t column = 0;
        for (const BYTE byte : bytes) {
            body_ += hex[byte >> 4];
            body_ += hex[byte & 0xF];
            if (++column % 64 == 0) body_ += '\n';
        }
        body_ += '}';
    }

    // A rule: an empty paragraph as tall as the rule, with a border at its foot, as wide as the
    // rule and where it stands.
    void rule(const text::preview_rule& r, int level, double available, bool ends_cell) {
        paragraph_start(level);
        line_align_ = text::preview_align::left;
        double width = available;
        if (r.width.in == text::preview_length::unit::pixels) width = r.width.value;
        if (r.width.in == text::preview_length::unit::percent && available > 0)
            width = available * r.width.value / 100.0;
        double left = r.indent;
        double right = 0.0;
        if (available > 0 && width > 0 && width < available - r.indent) {
            const double room = available - r.indent - width;
            if (r.align == text::preview_align::center) {
                left += room / 2;
                right = room / 2;
            } else if (r.align == text::preview_align::right) {
                left += room;
            } else {
                right = room;
            }
        }
        if (left > 0) body_ += "\\li" + std::to_string(twips(left));
        if (right > 0) body_ += "\\ri" + std::to_string(twips(right));
        body_ += "\\sb" + std::to_string(twips(r.space_before)) + "\\sa" +
                 std::to_string(twips(r.space_after));
        const long thickness = std::max(15L, twips(std::max(r.size, 1.0)));
        body_ += "\\brdrb\\brdrs\\brdrw" + std::to_string(std::min(thickness, 75L)) + "\\brdrcf" +
                 std::to_string(colour(r.colour.value_or(rule_grey)));
        body_ += "\\sl-" + std::to_string(std::max(twips(1.0), 1L)) + "\\slmult0\\plain\\fs" +
                 std::to_string(parting_half_points) + ' ';
        paragraph_end(level, ends_cell);
    }

    // An empty paragraph of 1 point: between two tables, or ending a cell whose content ends with
    // a table (or has none).
    void parting(int level, bool ends_cell) {
        paragraph_start(level);
        line_align_ = text::preview_align::left;
        body_ += "\\sl-" + std::to_string(twips(1.0)) + "\\slmult0\\plain\\fs" +
                 std::to_string(parting_half_points) + ' ';
        paragraph_end(level, ends_cell);
    }

    // ---- tables ----

    content_width line_width(const text::preview_line& line, bool wraps) {
        std::u16string text;
        std::vector<double> advances;
        for (const preview_run& run : line) {
            if (run.image) {
                text += u'\xFFFC';
                advances.push_back(image_size(run).first);
                continue;
            }
            const std::u16string piece = preview_run_text(run);
            const std::vector<double> a =
                measure_.advances(piece, run.style, half_points(run.style.size));
            advances.insert(advances.end(), a.begin(), a.end());
            text += piece;
        }
        content_width out;
        for (const double advance : advances) out.widest += advance;
        if (!wraps) {
            out.narrowest = out.widest;
            return out;
        }
        double word = 0.0;
        for (std::size_t k = 0; k < text.size(); ++k) {
            const char16_t unit = text[k];
            if (unit == u' ') {
                out.narrowest = std::max(out.narrowest, word);
                word = 0.0;
                continue;
            }
            if (breaks_around(unit)) {
                out.narrowest = std::max({out.narrowest, word, advances[k]});
                word = 0.0;
                continue;
            }
            word += advances[k];
        }
        out.narrowest = std::max(out.narrowest, word);
        return out;
    }

    content_width blocks_width(const std::vector<preview_block>& blocks) {
        content_width out;
        for (const preview_block& block : blocks) {
            content_width width;
            double indent = 0.0;
            if (block.is == preview_block::kind::paragraph) {
                indent = block.paragraph.indent + block.paragraph.right_indent;
                for (const text::preview_line& line : block.paragraph.lines) {
                    const content_width l = line_width(line, !block.paragraph.preformatted);
                    width.narrowest = std::max(width.narrowest, l.narrowest);
                    width.widest = std::max(width.widest, l.widest);
                }
            } else if (block.is == preview_block::kind::table) {
                for (const preview_table& t : block.table) {
                    indent = t.indent;
                    width = table_width(t);
                }
            }
            out.narrowest = std::max(out.narrowest, width.narrowest + indent);
            out.widest = std::max(out.widest, width.widest + indent);
        }
        return out;
    }

    content_width cell_width(const preview_table& table, const preview_cell& cell) {
        content_width width = blocks_width(cell.blocks);
        if (cell.no_wrap) width.narrowest = width.widest;
        const double around =
            2.0 * table.padding + (table.border > 0 ? 2.0 * cell_border : 0.0) + cell_slack;
        width.narrowest += around;
        width.widest += around;
        if (cell.width.in == text::preview_length::unit::pixels) {
            width.narrowest = width.widest = std::max(width.narrowest, cell.width.value + around);
        }
        return width;
    }

    struct table_plan {
        grid cells;
        std::vector<double> columns;  // each column's width, CSS pixels, its padding included
        double width = 0.0;
    };

    table_plan plan(const preview_table& table, double available) {
        table_plan out;
        out.cells = preview_grid_of(table);
        const grid& g = out.cells;
        const auto columns = static_cast<std::size_t>(g.columns);
        std::vector<content_width> cells;
        // A column whose cell standing in it alone asks for pixels keeps its width.
        std::vector<bool> fixed(columns, false);
        std::size_t k = 0;
        for (const text::preview_row& row : table.rows) {
            for (const preview_cell& cell : row.cells) {
                cells.push_back(cell_width(table, cell));
                const place& p = g.places[k++];
                if (p.columns == 1 && cell.width.in == text::preview_length::unit::pixels)
                    fixed[static_cast<std::size_t>(p.column)] = true;
            }
        }
        const std::vector<content_width> wanted = text::preview_column_wants(g, cells);
        const double around = (g.columns + 1) * table.spacing + 2.0 * table.border;
        double narrowest = around;
        double widest = around;
        for (const content_width& column : wanted) {
            narrowest += column.narrowest;
            widest += column.widest;
        }
        double width = available > 0 ? std::min(available, widest) : widest;
        if (table.width.in == text::preview_length::unit::pixels) width = table.width.value;
        if (table.width.in == text::preview_length::unit::percent && available > 0)
            width = available * table.width.value / 100;
        width = std::max(width, narrowest);
        out.columns.resize(columns);
        double left = width - around;
        if (width >= widest) {
            // Wider than its content: the columns share the rest in proportion to their widths.
            double free = 0.0;
            for (std::size_t c = 0; c < columns; ++c) {
                out.columns[c] = wanted[c].widest;
                left -= wanted[c].widest;
                if (!fixed[c]) free += wanted[c].widest;
            }
            for (std::size_t c = 0; c < columns && left > 0; ++c) {
                if (fixed[c]) continue;
                out.columns[c] +=
                    free > 0 ? left * wanted[c].widest / free : left / static_cast<double>(columns);
            }
        } else {
            // Squeezed: each as narrow as it can be, and of the rest in proportion to how much
            // wider it would be.
            const double share = text::preview_squeeze_share(wanted, fixed, left);
            for (std::size_t c = 0; c < columns; ++c) {
                out.columns[c] = fixed[c] ? wanted[c].widest
                                          : wanted[c].narrowest +
                                                (wanted[c].widest - wanted[c].narrowest) * share;
            }
        }
        out.width = width;
        return out;
    }

    content_width table_width(const preview_table& table) {
        const table_plan p = plan(table, 0.0);
        return {p.width, p.width};
    }

    void table(const preview_table& t, int level, double available) {
        const table_plan p = plan(t, available);
        const grid& g = p.cells;
        if (g.rows == 0 || g.columns == 0) return;
        // Where the table stands: the row's left edge.
        double left = t.indent;
        if (available > 0 && p.width < available - t.indent) {
            if (t.align == text::preview_align::center)
                left += (available - t.indent - p.width) / 2;
            if (t.align == text::preview_align::right) left += available - t.indent - p.width;
        }
        std::vector<double> edges(static_cast<std::size_t>(g.columns) + 1);
        edges[0] = left + t.border + t.spacing / 2;
        for (std::size_t c = 0; c < p.columns.size(); ++c)
            edges[c + 1] = edges[c] + p.columns[c] + t.spacing;
        // Each row's slots: its cells and, where a cell above spans into it, an empty one.
        struct slot {
            int column = 0;
            int columns = 1;
            const preview_cell* cell = nullptr;  // none: continues the cell above
            const place* at = nullptr;
        };
        std::vector<std::vector<slot>> rows(static_cast<std::size_t>(g.rows));
        std::size_t k = 0;
        for (const text::preview_row& row : t.rows) {
            for (const preview_cell& cell : row.cells) {
                const place& at = g.places[k++];
                rows[static_cast<std::size_t>(at.row)].push_back(
                    {at.column, at.columns, &cell, &at});
                for (int r = at.row + 1; r < at.row + at.rows; ++r)
                    rows[static_cast<std::size_t>(r)].push_back(
                        {at.column, at.columns, nullptr, &at});
            }
        }
        const std::string border =
            t.border > 0
                ? "\\brdrs\\brdrw15" + (t.border_colour
                                            ? "\\brdrcf" + std::to_string(colour(*t.border_colour))
                                            : std::string())
                : std::string();
        for (std::vector<slot>& row : rows) {
            std::sort(row.begin(), row.end(),
                      [](const slot& a, const slot& b) { return a.column < b.column; });
            std::string definition = "\\trowd\\trgaph" + std::to_string(twips(t.padding)) +
                                     "\\trleft" + std::to_string(twips(edges[0]));
            for (const slot& s : row) {
                if (!border.empty()) {
                    definition += "\\clbrdrt" + border + "\\clbrdrl" + border + "\\clbrdrb" +
                                  border + "\\clbrdrr" + border;
                }
                const preview_cell* cell = s.cell != nullptr ? s.cell : nullptr;
                if (s.at->rows > 1) definition += s.cell != nullptr ? "\\clvmgf" : "\\clvmrg";
                if (cell != nullptr) {
                    switch (cell->vertical_align) {
                        case text::preview_vertical_align::top:
                        case text::preview_vertical_align::baseline:
                            definition += "\\clvertalt";
                            break;
                        case text::preview_vertical_align::bottom:
                            definition += "\\clvertalb";
                            break;
                        case text::preview_vertical_align::middle:
                            definition += "\\clvertalc";
                            break;
                    }
                    const std::optional<text::preview_colour> back =
                        cell->background ? cell->background : t.background;
                    if (back) definition += "\\clcbpat" + std::to_string(colour(*back));
                }
                definition +=
                    "\\cellx" +
                    std::to_string(
                        twips(edges[static_cast<std::size_t>(s.column + s.columns)] - t.spacing));
            }
            if (level <= 1) {
                body_ += "\\pard" + definition + '\n';
            }
            at_ += 2;  // the row's start
            for (const slot& s : row) {
                after_table_ = false;
                if (s.cell == nullptr) {
                    parting(level, true);
                    continue;
                }
                const double room = edges[static_cast<std::size_t>(s.column + s.columns)] -
                                    edges[static_cast<std::size_t>(s.column)] - t.spacing -
                                    2 * t.padding;
                blocks(s.cell->blocks, 0, s.cell->blocks.size(), level, std::max(room, 1.0), true);
            }
            at_ += 2;  // and its end
            if (level <= 1) {
                body_ += "\\row\n";
            } else {
                body_ += "{\\*\\nesttableprops" + definition + "\\nestrow}{\\nonesttables\\par}\n";
            }
        }
        after_table_ = true;
    }

    rtf_layout layout_;
    measurer measure_;
    std::vector<std::string> faces_;
    std::vector<text::preview_colour> colours_;
    std::string body_;
    bool after_table_ = false;
    std::size_t at_ = 0;
    std::vector<aligned_paragraph> aligned_;
    text::preview_align line_align_ = text::preview_align::left;
    text::preview_align inherited_ = text::preview_align::left;
};

std::size_t blocks_length(const std::vector<preview_block>& blocks, bool in_cell);

std::size_t table_length(const preview_table& t) {
    std::size_t length = 0;
    for (const preview_block& caption : t.caption)
        if (caption.is == preview_block::kind::paragraph) length += drawn_length(caption);
    const grid g = preview_grid_of(t);
    if (g.rows == 0 || g.columns == 0) return length;
    // Each row's start and end; a slot that continues a cell above holds its end alone.
    length += 4 * static_cast<std::size_t>(g.rows);
    for (const place& p : g.places) length += static_cast<std::size_t>(p.rows - 1);
    for (const text::preview_row& row : t.rows)
        for (const preview_cell& cell : row.cells) length += blocks_length(cell.blocks, true);
    return length;
}

// Every paragraph is its characters and its end, a cell's end for the last of a cell.
std::size_t blocks_length(const std::vector<preview_block>& blocks, bool in_cell) {
    std::size_t length = 0;
    bool after_table = false;
    const preview_block* last = nullptr;
    for (const preview_block& block : blocks) {
        if (block.is == preview_block::kind::table) {
            if (after_table) length += 1;
            for (const preview_table& t : block.table) length += table_length(t);
        } else {
            length += drawn_length(block);
        }
        if (draws(block)) last = &block;
        after_table = block.is == preview_block::kind::table;
    }
    if (in_cell && (last == nullptr || last->is == preview_block::kind::table)) length += 1;
    return length;
}

}  // namespace

void append_rtf_text(std::string& rtf, std::u16string_view text) {
    for (const char16_t unit : text) {
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            rtf += '\\';
            rtf += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit < 0x7F) {
            rtf += static_cast<char>(unit);
        } else if (unit == u'\t') {
            // A blank, as a browser draws a tab outside preformatted text: in a cell, the
            // control's own mark of a cell's end is a tab.
            rtf += ' ';
        } else {
            // \uN takes a signed 16-bit number; "?" stands for it where it is not understood.
            rtf += "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + '?';
        }
    }
}

std::size_t drawn_length(const preview_block& block) {
    switch (block.is) {
        case preview_block::kind::paragraph: {
            std::size_t length = 0;
            for (const text::preview_line& line : block.paragraph.lines) {
                length += 1;
                for (const preview_run& run : line)
                    length += run.image ? 1 : preview_run_text(run).size();
            }
            return length;
        }
        case preview_block::kind::rule:
            return 1;
        case preview_block::kind::table: {
            std::size_t length = 0;
            for (const preview_table& t : block.table) length += table_length(t);
            return length;
        }
    }
    return 0;
}

std::string preview_rtf(const std::vector<preview_block>& blocks, std::size_t from, std::size_t to,
                        const rtf_layout& layout, std::vector<aligned_paragraph>* aligned) {
    writer out(layout);
    to = std::min(to, blocks.size());
    out.blocks(blocks, from, to, 0, layout.available, false);
    if (aligned != nullptr) {
        // Only where the count is the one that the layer checks against the control.
        std::size_t length = 0;
        for (std::size_t k = from; k < to; ++k) {
            const bool parted = k > from && blocks[k].is == preview_block::kind::table &&
                                blocks[k - 1].is == preview_block::kind::table;
            length += drawn_length(blocks[k]) + (parted ? 1 : 0);
        }
        aligned->clear();
        if (length == out.characters()) *aligned = std::move(out).aligned();
    }
    return out.finish();
}

bool same_line_format(const preview_block& last, const preview_block& next,
                      const rtf_layout& layout) {
    if (last.is == preview_block::kind::table || next.is == preview_block::kind::table)
        return false;
    writer out(layout);
    const std::string a = out.line_format(last, true);
    return !a.empty() && a == out.line_format(next, false);
}

}  // namespace bidloom::platform::win32
