// Pictures of bidloom.exe in each mode, for a look at fonts and layout: starts the program with a
// sample listing, takes the screen around its window in TEXT mode, after Execute (HTML mode),
// after the mark conversion and with the preview beside it, and the preview of a listing with a
// table and a tag left open, and writes them as BMP files into the folder given.
//   bidloom_screenshots.exe <folder> [bidloom.exe]

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "form/description/captions.hpp"
#include "tests/wine/driver.hpp"

namespace {

using namespace bidloom::wine_tests;

// The window (and the box in front of it, if any) with a margin around, as a 24-bit bottom-up BMP.
bool save_picture(HWND form, const fs::path& file, HWND box = nullptr) {
    RECT r{};
    GetWindowRect(form, &r);
    if (box != nullptr) {
        RECT box_rect{};
        GetWindowRect(box, &box_rect);
        UnionRect(&r, &r, &box_rect);
    }
    InflateRect(&r, 8, 8);
    // Wine copies nothing at all from a rectangle that reaches past the screen.
    const RECT screen_rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&r, &r, &screen_rect);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, previous);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    GetDIBits(memory, picture, 0, static_cast<UINT>(height), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file_header{};
    file_header.bfType = 0x4D42;  // "BM"
    file_header.bfOffBits = sizeof file_header + sizeof header;
    file_header.bfSize = file_header.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file_header), sizeof file_header);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    return static_cast<bool>(out);
}

std::string html_title() {
    return std::string(bidloom::form::title_base) + std::string(bidloom::form::html_mode_suffix);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bidloom_screenshots <folder> [bidloom.exe]\n");
        return 2;
    }
    const fs::path out = argv[1];
    if (argc > 2) set_built_program(argv[2]);
    fs::create_directories(out);

    scratch_folder folder(L"bidloom-screenshots");
    const fs::path sample = folder.path / L"sample.txt";
    // ［赤本日限り］の特価です。 / ＃送料無料＃でお届けします。 / 　＋［青新品］未開封＃美品＃ /
    // ｸﾘｯﾌﾟﾎﾞｰﾄﾞ
    write_file(sample, narrow(L"\xFF3B\x8D64\x672C\x65E5\x9650\x308A\xFF3D\x306E\x7279\x4FA1\x3067"
                              L"\x3059\x3002\r\n\xFF03\x9001\x6599\x7121\x6599\xFF03\x3067\x304A"
                              L"\x5C4A\x3051\x3057\x307E\x3059\x3002\r\n\x3000\xFF0B\xFF3B\x9752"
                              L"\x65B0\x54C1\xFF3D\x672A\x958B\x5C01\xFF03\x7F8E\x54C1\xFF03\r\n"
                              L"\xFF78\xFF98\xFF6F\xFF8C\xFF9F\xFF8E\xFF9E\xFF70\xFF84\xFF9E"));
    running_program bidloom(folder.path, sample.wstring());
    if (!bidloom.wait_started()) {
        std::fprintf(stderr, "bidloom.exe did not start\n");
        return 1;
    }
    bidloom.bring_to_front();
    Sleep(300);  // the first paint
    bool saved = save_picture(bidloom.form(), out / L"text-mode.bmp");

    click(bidloom.control("BT_1"));
    if (!wait_until([&] { return bidloom.title() == html_title(); })) return 1;
    Sleep(300);
    saved = save_picture(bidloom.form(), out / L"html-mode.bmp") && saved;

    const std::string before = bidloom.text("ED_FORM");
    click(bidloom.control("T_CNVGO"));
    if (!wait_until([&] { return bidloom.text("ED_FORM") != before; })) return 1;
    Sleep(300);
    saved = save_picture(bidloom.form(), out / L"html-mode-converted.bmp") && saved;

    choose_from_window_menu('P');
    if (!wait_until([&] { return bidloom.preview() != nullptr; })) return 1;
    Sleep(300);
    saved = save_picture(bidloom.form(), out / L"preview.bmp", bidloom.preview()) && saved;

    click(bidloom.control("BT_3"));
    if (HWND box = bidloom.wait_box()) {
        Sleep(300);
        saved = save_picture(bidloom.form(), out / L"cancel-question.bmp", box) && saved;
        running_program::answer(box, IDYES);
    }
    bidloom.wait_exit();

    // The preview of a listing loaded at start in TEXT mode: a heading, a table typed over lines
    // and a tag left open, with their warnings, for the README's section on the preview.
    const fs::path listing = folder.path / L"listing.txt";
    // 【新品】腕時計 (centred, large, red, bold) / a table: 状態 新品・未使用,
    // 送料 ［赤無料］（＃即日発送＃） / サイズは <S> <M> <L> の３種類です。
    write_file(listing,
               narrow(L"<CENTER><FONT SIZE=\"5\" COLOR=\"#CC0000\"><B>\x3010\x65B0\x54C1\x3011"
                      L"\x8155\x6642\x8A08</B></FONT></CENTER>\r\n"
                      L"<TABLE BORDER=\"1\" CELLPADDING=\"4\">\r\n"
                      L"<TR><TH BGCOLOR=\"#DDEEFF\">\x72B6\x614B</TH><TD>\x65B0\x54C1\x30FB\x672A"
                      L"\x4F7F\x7528</TD></TR>\r\n"
                      L"<TR><TH BGCOLOR=\"#DDEEFF\">\x9001\x6599</TH><TD>\xFF3B\x8D64\x7121\x6599"
                      L"\xFF3D\xFF08\xFF03\x5373\x65E5\x767A\x9001\xFF03\xFF09</TD></TR>\r\n"
                      L"</TABLE>\r\n"
                      L"\x30B5\x30A4\x30BA\x306F <S> <M> <L> \x306E\xFF13\x7A2E\x985E\x3067\x3059"
                      L"\x3002\r\n"));
    running_program listed(folder.path, listing.wstring());
    if (!listed.wait_started()) return 1;
    listed.bring_to_front();
    Sleep(300);
    choose_from_window_menu('P');
    if (!wait_until([&] { return listed.preview() != nullptr; })) return 1;
    SetWindowPos(listed.preview(), nullptr, 0, 0, 480, 420,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Wine leaves parts of the warnings list unpainted after the resize.
    RedrawWindow(listed.preview(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(800);
    saved = save_picture(listed.form(), out / L"preview-table.bmp", listed.preview()) && saved;
    return saved ? 0 : 1;
}
