#include "platform/win32/fonts.hpp"

#include <map>

#include "platform/win32/display_scale.hpp"
#include "platform/win32/system_text.hpp"

namespace bidloom::platform::win32 {
namespace {

int CALLBACK note_found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool is_installed(const std::wstring& face) {
    if (face.empty() || face.size() >= LF_FACESIZE) return false;
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    face.copy(wanted.lfFaceName, face.size());
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, note_found, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

bool is_proportional(const std::wstring& face) {
    // "ＭＳ Ｐゴシック": the full-width P marks the proportional face.
    return face.find(L'\xFF30') != std::wstring::npos;
}

std::wstring first_installed_face(const std::wstring& described);

}  // namespace

std::wstring installed_face(const std::wstring& described) {
    // Enumerating fonts is slow under Wine; the answer does not change while the program runs.
    static std::map<std::wstring, std::wstring> known;
    if (auto found = known.find(described); found != known.end()) return found->second;
    return known[described] = first_installed_face(described);
}

namespace {

std::wstring first_installed_face(const std::wstring& described) {
    if (is_installed(described)) return described;
    // The gothic faces of fonts-ipafont, under their English and Japanese family names.
    static const wchar_t* const fixed_faces[] = {L"IPAGothic", L"IPA\x30B4\x30B7\x30C3\x30AF"};
    static const wchar_t* const proportional_faces[] = {L"IPAPGothic",
                                                        L"IPA\xFF30\x30B4\x30B7\x30C3\x30AF"};
    for (const wchar_t* candidate : is_proportional(described) ? proportional_faces : fixed_faces)
        if (is_installed(candidate)) return candidate;
    return described;
}

}  // namespace

int screen_pixel_height(int points) {
    HDC screen = GetDC(nullptr);
    const int vertical_pixels = GetDeviceCaps(screen, VERTRES);
    const int height_mm = GetDeviceCaps(screen, VERTSIZE);
    ReleaseDC(nullptr, screen);
    if (height_mm <= 0) return form::font_pixel_height(points, 96 * 10, 254);  // 96 dots an inch
    // The physical height follows the system's dots per inch; at 96 the same rows span
    // height_mm * dpi / 96 millimetres, which the formula takes unrounded as the ratio below.
    return form::font_pixel_height(points, vertical_pixels * described_dpi,
                                   height_mm * system_dpi());
}

int pixel_height_at(int points, int dpi) {
    return scaled(screen_pixel_height(points), dpi);
}

HFONT create_font(const form::font_description& font, int dpi) {
    const std::wstring face = installed_face(wide(font.face));
    // A negative height asks for the character height rather than the cell height.
    HFONT created = CreateFontW(-pixel_height_at(font.points, dpi), 0, 0, 0,
                                font.bold ? FW_BOLD : FW_NORMAL, font.italic ? TRUE : FALSE, FALSE,
                                FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    if (created == nullptr) throw last_error_failure();
    return created;
}

}  // namespace bidloom::platform::win32
