// The preview window of the Win32 layer, opened from MAINFORM's window menu by real input: the
// window itself, what its rich edit control shows in which character format, how it follows the
// box and the title, and that MAINFORM's events and texts stay as they were.

#include <richedit.h>
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "form/description/captions.hpp"
#include "form/description/window_description.hpp"
#include "form/runtime.hpp"
#include "platform/win32/control_ids.hpp"
#include "platform/win32/fonts.hpp"
#include "platform/win32/preview_window.hpp"
#include "platform/win32/real_input.hpp"
#include "platform/win32/system_text.hpp"
#include "platform/win32/window.hpp"
#include "text/preview_document.hpp"

namespace bidloom::platform::win32 {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Answers with the HTML it is given to answer, and keeps every box text it was asked about.
class scripted_source final : public preview_source {
  public:
    std::string answer;  // empty: the box's text itself
    std::vector<std::string> asked;
    DWORD slow_ms = 0;  // how long each answer takes

    std::string preview_html(std::string_view box_text) override {
        asked.emplace_back(box_text);
        if (slow_ms > 0) Sleep(slow_ms);
        return answer.empty() ? std::string(box_text) : answer;
    }
};

// Every event that MAINFORM raises, the box's too, by name and kind.
class every_event final : public event_sink {
  public:
    std::vector<std::string> texts;

    void raise(handle, place from, event_kind kind) override {
        texts.push_back(std::string(form::name_at(form::mainform, from)) + " " +
                        std::string(form::event_word(kind)));
    }
};

std::vector<HWND> preview_windows() {
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM into) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (std::wstring(name) == preview_class)
                reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring window_text(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// What the rich edit control holds, a paragraph ending in CR.
std::wstring shown_text(HWND view) {
    GETTEXTLENGTHEX length_asked{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const auto length = static_cast<std::size_t>(
        SendMessageW(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length_asked), 0));
    std::wstring text(length + 1, L'\0');
    GETTEXTEX asked{static_cast<DWORD>(text.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr,
                    nullptr};
    text.resize(
        static_cast<std::size_t>(SendMessageW(view, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&asked),
                                              reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

// One stretch of the shown text with the format it must have throughout.
struct expected_run {
    std::wstring text;
    bool bold;
    COLORREF colour;
    LONG twips;
    LONG line;
};

// The page's own colour: the control's automatic one.
constexpr COLORREF black = 0xFF000000;

// A document of one paragraph of these lines.
text::preview_document document_of(std::vector<text::preview_line> lines) {
    text::preview_document document;
    if (lines.empty()) return document;
    text::preview_block block;
    block.paragraph.lines = std::move(lines);
    document.blocks.push_back(std::move(block));
    return document;
}

// The runs must lie in the shown text in this order, each uniform in its format.
void expect_runs(HWND view, const std::vector<expected_run>& runs) {
    const std::wstring shown = shown_text(view);
    std::size_t from = 0;
    for (const expected_run& run : runs) {
        SCOPED_TRACE(narrow(run.text));
        const std::size_t start = shown.find(run.text, from);
        ASSERT_NE(start, std::wstring::npos) << narrow(shown);
        from = start + run.text.size();
        CHARRANGE range{static_cast<LONG>(start), static_cast<LONG>(from)};
        SendMessageW(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        constexpr DWORD uniform = CFM_BOLD | CFM_COLOR | CFM_SIZE | CFM_FACE;
        EXPECT_EQ(format.dwMask & uniform, uniform) << "mixed formats in the run";
        EXPECT_EQ((format.dwEffects & CFE_BOLD) != 0, run.bold);
        EXPECT_FALSE(format.dwEffects & (CFE_ITALIC | CFE_UNDERLINE));
        if (run.colour == black) {
            EXPECT_TRUE(format.dwEffects & CFE_AUTOCOLOR);
        } else {
            EXPECT_FALSE(format.dwEffects & CFE_AUTOCOLOR);
            EXPECT_EQ(format.crTextColor, run.colour);
        }
        EXPECT_EQ(format.yHeight, run.twips);
        EXPECT_EQ(std::wstring(format.szFaceName), installed_face(wide(form::pgothic_face)));
        EXPECT_EQ(SendMessageW(view, EM_EXLINEFROMCHAR, 0, range.cpMin), run.line);
    }
}

class PreviewTest : public ::testing::Test {
  protected:
    // Made before the window and gone after it: the window raises events while it is destroyed.
    every_event sink;
    scripted_source source;
    window layer{form::mainform};
    real_input input{layer};

    void SetUp() override {
        layer.attach(sink);
        layer.attach_preview(source);
        layer.show_window(SW_SHOWNORMAL);
        SetForegroundWindow(form_window());
        layer.give_focus(layer.control("ED_FORM"));
        layer.process_pending();
        sink.texts.clear();
    }

    HWND form_window() { return reinterpret_cast<HWND>(layer.form()); }
    HWND control(std::string_view name) { return reinterpret_cast<HWND>(layer.control(name)); }

    // Chosen from the window menu by the keyboard; the one preview window there is.
    HWND open_preview() {
        input.choose_from_window_menu('P');
        const std::vector<HWND> previews = preview_windows();
        EXPECT_EQ(previews.size(), 1u);
        return previews.empty() ? nullptr : previews.front();
    }

    static HWND view_of(HWND preview) { return GetWindow(preview, GW_CHILD); }

    // Every text of MAINFORM: the title, then each control's.
    std::vector<std::string> mainform_texts() {
        std::vector<std::string> texts{layer.get_text(layer.form())};
        for (const form::control_description& d : form::mainform.controls)
            texts.push_back(layer.get_text(layer.control(d.name)));
        return texts;
    }
};

TEST_F(PreviewTest, WindowMenuItemAfterCopyOpensAnOwnedResizablePreviewOnce) {
    HMENU menu = GetSystemMenu(form_window(), FALSE);
    const int count = GetMenuItemCount(menu);
    wchar_t caption[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(count - 1), caption, 64, MF_BYPOSITION);
    EXPECT_EQ(narrow(caption), form::preview_item);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), preview_command);
    EXPECT_NE(GetSubMenu(menu, count - 2), nullptr);  // コピー(&Y) just before it

    const std::vector<std::string> texts_before = mainform_texts();
    HWND preview = open_preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(window_text(preview), wide(form::preview_title));
    EXPECT_EQ(GetWindow(preview, GW_OWNER), form_window());
    EXPECT_EQ(GetAncestor(preview, GA_PARENT), GetDesktopWindow());
    const LONG style = GetWindowLongW(preview, GWL_STYLE);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_FALSE(style & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(preview));
    HWND view = view_of(preview);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(GetWindowLongW(view, GWL_STYLE) & ES_READONLY);
    // Beside MAINFORM, to its right.
    RECT form_rect{}, preview_rect{};
    GetWindowRect(form_window(), &form_rect);
    GetWindowRect(preview, &preview_rect);
    EXPECT_GE(preview_rect.left, form_rect.right);
    // The seller goes on typing in the box.
    EXPECT_EQ(GetFocus(), control("ED_FORM"));

    // Chosen again it brings up the same window.
    EXPECT_EQ(open_preview(), preview);
    EXPECT_EQ(GetFocus(), control("ED_FORM"));
    EXPECT_THAT(sink.texts, IsEmpty());
    EXPECT_EQ(mainform_texts(), texts_before);

    // Also from the task bar. (Wine activates a window given back from there, whatever it is
    // asked; the focus is not checked here.)
    ShowWindow(preview, SW_SHOWMINNOACTIVE);
    layer.process_pending();
    EXPECT_EQ(open_preview(), preview);
    EXPECT_FALSE(IsIconic(preview));
    EXPECT_TRUE(IsWindowVisible(preview));
}

TEST_F(PreviewTest, FollowsTheBoxAndTheTitleOnceTheChangeIsHandled) {
    HWND view = view_of(open_preview());
    ASSERT_NE(view, nullptr);
    ASSERT_THAT(source.asked, ElementsAre(""));

    input.press('A');
    input.press('B');
    EXPECT_EQ(shown_text(view), L"ab");
    EXPECT_EQ(source.asked.back(), "ab");
    // The events are the box's own, as without the preview.
    EXPECT_THAT(sink.texts, ElementsAre("ED_FORM CHANGE", "ED_FORM CHANGE"));

    // The program's own changes: read again once the message handling is back at the queue, and
    // once however many changes came before.
    const std::size_t asked_before = source.asked.size();
    layer.set_text(layer.control("ED_FORM"), "xy\r\nz");
    layer.set_text(layer.form(), "mode");
    EXPECT_EQ(source.asked.size(), asked_before);
    layer.process_pending();
    EXPECT_EQ(source.asked.size(), asked_before + 1);
    EXPECT_EQ(source.asked.back(), "xy\r\nz");
    layer.set_text(layer.form(), "other mode");
    layer.process_pending();
    EXPECT_EQ(source.asked.size(), asked_before + 2);
    // A label is no part of what the preview shows.
    layer.set_text(layer.control("T_MSG"), "x");
    layer.process_pending();
    EXPECT_EQ(source.asked.size(), asked_before + 2);
    EXPECT_EQ(layer.get_text(layer.control("ED_FORM")), "xy\r\nz");
    EXPECT_EQ(layer.get_text(layer.form()), "other mode");
}

// While a drawing takes longer than keys come, the keys that come meanwhile are drawn together;
// once they end, the preview shows the box as it is, with nothing more to draw.
TEST_F(PreviewTest, KeysThatComeFasterThanADrawingAreDrawnTogether) {
    HWND preview = open_preview();
    HWND view = view_of(preview);
    ASSERT_NE(view, nullptr);
    source.slow_ms = 60;
    const std::size_t asked_before = source.asked.size();
    const std::string typed = "abcdefghij";
    for (const char c : typed) input.press(static_cast<WORD>(c - 'a' + 'A'));
    for (int wait = 0; wait < 5000 && SendMessageW(preview, preview_redraw_due_message, 0, 0) != 0;
         ++wait) {
        layer.process_pending();
        Sleep(1);
    }
    EXPECT_EQ(SendMessageW(preview, preview_redraw_due_message, 0, 0), 0);
    EXPECT_EQ(shown_text(view), wide(typed));
    EXPECT_EQ(source.asked.back(), typed);
    EXPECT_LT(source.asked.size() - asked_before, 1 + typed.size() / 2);
}

TEST_F(PreviewTest, DrawsEachRunInItsStyleAParagraphForEachLineAtTheDisplaysScale) {
    HWND view = view_of(open_preview());
    ASSERT_NE(view, nullptr);
    const auto style = [](bool bold, double size, std::optional<std::uint32_t> colour) {
        text::preview_style s;
        s.bold = bold;
        s.size = size;
        s.colour = colour;
        return s;
    };
    const auto run = [](const text::preview_style& s, std::string text, char32_t character) {
        text::preview_run r;
        r.style = s;
        r.text = std::move(text);
        r.character = character;
        return r;
    };
    const text::preview_style page{}, bold = style(true, 16, std::nullopt),
                                      red = style(false, 16, 0xFF0000),
                                      big_bold_blue = style(true, 16 * 1.2 * 1.2, 0x0000FF),
                                      big = style(false, 16 * 1.2, std::nullopt);
    const std::vector<text::preview_line> lines = {
        {run(page, "plain ", 0), run(bold, "bold", 0), run(red, " red", 0), run(big, "big", 0)},
        {},
        {run(big_bold_blue, "\x83\x75\x83\x8B\x81\x5B", 0) /* ブルー */,
         run(page, "", U'\U0001F600'), run(red, "", U'\xE9')},
    };
    // Twips at 96 dots an inch: 16 pixels are 12 points, each BIG 1.2 times more, to the nearest
    // half point.
    struct {
        int dpi;
        std::array<LONG, 3> twips_of_big;
    } const scales[] = {{96, {240, 290, 350}}, {144, {360, 430, 520}}};
    for (const auto& scale : scales) {
        SCOPED_TRACE(scale.dpi);
        show_preview_document(view, document_of(lines), scale.dpi, 0.0);
        EXPECT_EQ(shown_text(view), L"plain bold redbig\r\r\x30D6\x30EB\x30FC\U0001F600\xE9");
        const auto& twips = scale.twips_of_big;
        expect_runs(view, {
                              {L"plain ", false, black, twips[0], 0},
                              {L"bold", true, black, twips[0], 0},
                              {L" red", false, RGB(255, 0, 0), twips[0], 0},
                              {L"big", false, black, twips[1], 0},
                              {L"\x30D6\x30EB\x30FC", true, RGB(0, 0, 255), twips[2], 2},
                              {L"\U0001F600", false, black, twips[0], 2},
                              {L"\xE9", false, RGB(255, 0, 0), twips[0], 2},
                          });
    }
    // A listing that looks like RTF is text all the same.
    show_preview_document(view, document_of({{run(page, "{\\rtf1 x}", 0)}}), 96, 0.0);
    EXPECT_EQ(shown_text(view), L"{\\rtf1 x}");
    show_preview_document(view, {}, 96, 0.0);
    EXPECT_EQ(shown_text(view), L"");
}

TEST_F(PreviewTest, ShowsTheHtmlOfTheSourceAsABrowserDrawsIt) {
    // What the marks make, and by hand: a colour name in lower case, bold and colour crossed,
    // references, an empty line, and the line break at the end.
    source.answer = narrow(
        L"<FONT COLOR=\"#FF0000\">\x672C\x65E5\x9650\x308A</FONT>\x306E\x7279\x4FA1<BR>\r\n"
        L"<B>\x9001\x6599\x7121\x6599</B><BR>\r\n"
        L"<BIG>\x5927\x7279\x4FA1<b>\x592A<font color=blue>\x9752</font></b></BIG><BR>\r\n"
        L"<BR>\r\n"
        L"&lt;a&gt; &amp; &#128512;<BR>\r\n"
        L"<B>x<FONT COLOR=\"#00FF00\">y</B>z</FONT><SPAN>w</SPAN><BR>\r\n");
    HWND view = view_of(open_preview());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(shown_text(view),
              L"\x672C\x65E5\x9650\x308A\x306E\x7279\x4FA1\r"
              L"\x9001\x6599\x7121\x6599\r"
              L"\x5927\x7279\x4FA1\x592A\x9752\r"
              L"\r"
              L"<a> & \U0001F600\r"
              L"xyzw");
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    expect_runs(view, {
                          {L"\x672C\x65E5\x9650\x308A", false, red, 240, 0},
                          {L"\x306E\x7279\x4FA1", false, black, 240, 0},
                          {L"\x9001\x6599\x7121\x6599", true, black, 240, 1},
                          {L"\x5927\x7279\x4FA1", false, black, 290, 2},
                          {L"\x592A", true, black, 290, 2},
                          {L"\x9752", true, blue, 290, 2},
                          {L"<a> & ", false, black, 240, 4},
                          {L"\U0001F600", false, black, 240, 4},
                          {L"x", true, black, 240, 5},
                          {L"y", true, green, 240, 5},
                          {L"z", false, green, 240, 5},
                          {L"w", false, black, 240, 5},
                      });
}

// A listing of `parts` parts, each a paragraph, a table and a paragraph; the last paragraph of
// part `changed` otherwise.
std::string parts_listing(int parts, int changed = -1) {
    std::string html;
    for (int k = 0; k < parts; ++k) {
        const std::string n = std::to_string(k);
        html += "<P>part " + n + "</P><TABLE BORDER=1><TR><TD>a" + n + "</TD><TD>b</TD></TR>" +
                "</TABLE><P>" + (k == changed ? "changed " : "after ") + n + "</P>\r\n";
    }
    return html + "<P>end</P>";
}

// The same document drawn whole into a rich edit of its own, as the preview draws it anew.
std::wstring drawn_whole(const std::string& html) {
    HWND view = CreateWindowExW(0, rich_edit_class(), L"", ES_MULTILINE, 0, 0, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
    SendMessageW(view, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    show_preview_document(view, text::preview_document_of(html, preview_most_lines), 96, 380);
    std::wstring text = shown_text(view);
    DestroyWindow(view);
    return text;
}

TEST_F(PreviewTest, ALongListingWithTablesFollowsEachChangeAsItIsDrawnWhole) {
    HWND preview = open_preview();
    ASSERT_NE(preview, nullptr);
    const auto due = [&] { return SendMessageW(preview, preview_redraw_due_message, 0, 0) != 0; };
    const auto drawn = [&] {
        for (int wait = 0; wait < 3000 && due(); ++wait) {
            layer.process_pending();
            Sleep(1);
        }
        return shown_text(view_of(preview));
    };
    const auto paragraph_before_a_table_changed = [] {
        std::string html = parts_listing(200, 3);
        return html.replace(html.find("part 7<"), 4, "edit");
    };
    struct change {
        const char* what;
        std::string html;
    };
    const std::vector<change> changes = {
        {"a short listing", parts_listing(20)},
        {"a long one", parts_listing(200)},
        {"a paragraph changed, replaced in place", parts_listing(200, 3)},
        {"the paragraph before a table changed", paragraph_before_a_table_changed()},
        {"changed elsewhere", parts_listing(200, 190)},
        {"longer", parts_listing(250, 190)},
        {"short again", parts_listing(5, 1)},
    };
    for (std::size_t k = 0; k < changes.size(); ++k) {
        SCOPED_TRACE(changes[k].what);
        layer.process_pending();
        source.answer = changes[k].html;
        layer.set_text(layer.form(), "title " + std::to_string(k));
        EXPECT_EQ(drawn(), drawn_whole(changes[k].html));
    }
}

// Each paragraph as the HTML aligns it: in the cells of a table after a centred one, and justified
// ones; also after a changed paragraph is replaced in place, and one taken out, among them.
TEST_F(PreviewTest, AlignsEachParagraphInTablesAndJustifiedOnesAsTheHtmlSays) {
    HWND preview = open_preview();
    ASSERT_NE(preview, nullptr);
    struct paragraph {
        const wchar_t* text;
        WORD alignment;
    };
    struct step {
        const char* what;
        std::string last;  // the text of the paragraph after the lines "a" and "b"
        WORD last_alignment;
        bool right;  // whether a right-aligned paragraph follows it
    };
    for (const step& s : {step{"drawn whole", "xx", PFA_JUSTIFY, true},
                          step{"a paragraph replaced", "zz", PFA_JUSTIFY, true},
                          step{"one taken out", "zz", PFA_JUSTIFY, false},
                          step{"one aligned otherwise", "yy", PFA_RIGHT, false}}) {
        SCOPED_TRACE(s.what);
        source.answer =
            "<CENTER>top</CENTER><TABLE><TR><TD ALIGN=right>rr</TD><TD>ll<BR>l2</TD>"
            "<TD ALIGN=center>cc</TD></TR><TR ALIGN=right><TD>r2</TD><TD "
            "STYLE=\"text-align:left\">l3</TD></TR></TABLE><P ALIGN=justify>jj</P>a<BR>\r\nb<BR>"
            "\r\n<P ALIGN=" +
            std::string(s.last_alignment == PFA_RIGHT ? "right" : "justify") + ">" + s.last +
            "</P>" + (s.right ? "<P ALIGN=right>gone</P>" : "") + "<CENTER>end</CENTER>";
        layer.set_text(layer.form(), std::string("title ") + s.what);
        for (int wait = 0;
             wait < 3000 && SendMessageW(preview, preview_redraw_due_message, 0, 0) != 0; ++wait) {
            layer.process_pending();
            Sleep(1);
        }
        std::vector<paragraph> expected = {
            {L"top", PFA_CENTER}, {L"rr", PFA_RIGHT}, {L"ll", PFA_LEFT}, {L"l2", PFA_LEFT},
            {L"cc", PFA_CENTER},  {L"r2", PFA_RIGHT}, {L"l3", PFA_LEFT}, {L"jj", PFA_JUSTIFY},
            {L"a", PFA_LEFT},     {L"b", PFA_LEFT},
        };
        const std::wstring last = wide(s.last);
        expected.push_back({last.c_str(), s.last_alignment});
        if (s.right) expected.push_back({L"gone", PFA_RIGHT});
        expected.push_back({L"end", PFA_CENTER});
        HWND view = view_of(preview);
        const std::wstring shown = shown_text(view);
        EXPECT_EQ(shown.find(L"gone") != std::wstring::npos, s.right);
        std::size_t from = 0;
        for (const paragraph& p : expected) {
            SCOPED_TRACE(narrow(p.text));
            const std::size_t at = shown.find(p.text, from);
            ASSERT_NE(at, std::wstring::npos) << narrow(shown);
            from = at + 1;
            CHARRANGE range{static_cast<LONG>(at), static_cast<LONG>(at)};
            SendMessageW(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
            PARAFORMAT2 format{};
            format.cbSize = sizeof format;
            SendMessageW(view, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
            EXPECT_EQ(format.wAlignment, p.alignment);
        }
    }
}

// A long listing's cells are aligned a share at a time, the window answering between: once
// nothing is left to draw, every one as the HTML says, also after a change drawn in place.
TEST_F(PreviewTest, AlignsTheCellsOfALongListingAShareAtATime) {
    HWND preview = open_preview();
    ASSERT_NE(preview, nullptr);
    const auto listing = [](std::string_view first) {
        std::string html = std::string(first) + "<BR>\r\n";
        for (int k = 0; k < 200; ++k)
            html += "<P>p</P><TABLE><TR><TH>h</TH><TD>d</TD><TD ALIGN=right>r</TD></TR></TABLE>";
        return html;
    };
    for (const char* first : {"a", "b"}) {
        SCOPED_TRACE(first);
        source.answer = listing(first);
        layer.set_text(layer.form(), std::string("title ") + first);
        for (int wait = 0;
             wait < 20000 && SendMessageW(preview, preview_redraw_due_message, 0, 0) != 0; ++wait) {
            layer.process_pending();
            Sleep(1);
        }
        HWND view = view_of(preview);
        const std::wstring shown = shown_text(view);
        std::map<wchar_t, std::map<WORD, int>> found;
        for (std::size_t at = 0; at < shown.size(); ++at) {
            if (shown[at] != L'h' && shown[at] != L'd' && shown[at] != L'r' && shown[at] != L'p')
                continue;
            CHARRANGE range{static_cast<LONG>(at), static_cast<LONG>(at)};
            SendMessageW(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
            PARAFORMAT2 format{};
            format.cbSize = sizeof format;
            SendMessageW(view, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
            ++found[shown[at]][format.wAlignment];
        }
        using counts = std::map<WORD, int>;
        EXPECT_EQ(found[L'h'], (counts{{PFA_CENTER, 200}}));
        EXPECT_EQ(found[L'd'], (counts{{PFA_LEFT, 200}}));
        EXPECT_EQ(found[L'r'], (counts{{PFA_RIGHT, 200}}));
        EXPECT_EQ(found[L'p'], (counts{{PFA_LEFT, 200}}));
    }
}

TEST_F(PreviewTest, MovedToADisplayOfAnotherScaleThePreviewIsRedrawnAtItsScale) {
    source.answer = "a<BIG>b</BIG>";
    HWND preview = open_preview();
    ASSERT_NE(preview, nullptr);
    const std::size_t asked_before = source.asked.size();
    struct {
        int dpi;
        LONG twips, big_twips;
    } const scales[] = {{144, 360, 430}, {96, 240, 290}};
    for (const auto& [dpi, twips, big_twips] : scales) {
        SCOPED_TRACE(dpi);
        RECT suggested{300 + dpi, 200, 300 + 5 * dpi, 200 + 4 * dpi};
        SendMessageW(preview, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        RECT r{};
        GetWindowRect(preview, &r);
        EXPECT_TRUE(EqualRect(&r, &suggested));
        expect_runs(view_of(preview),
                    {{L"a", false, black, twips, 0}, {L"b", false, black, big_twips, 0}});
    }
    // Drawn again from what it had, the program not asked.
    EXPECT_EQ(source.asked.size(), asked_before);
    EXPECT_THAT(sink.texts, IsEmpty());
}

TEST_F(PreviewTest, ClosingThePreviewOnlyClosesIt) {
    HWND preview = open_preview();
    ASSERT_NE(preview, nullptr);
    const std::vector<std::string> texts_before = mainform_texts();
    const auto close_box = real_input::close_box(preview);
    ASSERT_TRUE(close_box.has_value());
    input.click_at(*close_box);
    EXPECT_FALSE(IsWindow(preview));
    EXPECT_THAT(preview_windows(), IsEmpty());
    ASSERT_TRUE(layer.form_exists());
    EXPECT_EQ(mainform_texts(), texts_before);
    EXPECT_THAT(sink.texts, IsEmpty());

    // Typing on, with no preview to follow it; then it opens again with the box as it is.
    layer.give_focus(layer.control("ED_FORM"));
    input.press('C');
    EXPECT_EQ(layer.get_text(layer.control("ED_FORM")), "c");
    HWND again = open_preview();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(shown_text(view_of(again)), L"c");
}

TEST_F(PreviewTest, ClosingMainformTakesThePreviewWithIt) {
    HWND preview = open_preview();
    ASSERT_NE(preview, nullptr);
    const auto close_box = real_input::close_box(form_window());
    ASSERT_TRUE(close_box.has_value());
    input.click_at(*close_box);
    EXPECT_FALSE(layer.form_exists());
    EXPECT_FALSE(IsWindow(preview));
    // As without the preview: the question, then the box losing the focus with the window.
    EXPECT_THAT(sink.texts, ElementsAre("MAINFORM QUERYCLOSE", "ED_FORM KILLFOCUS"));
}

}  // namespace
}  // namespace bidloom::platform::win32
