#include "platform/posix/system_error.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <cstring>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "platform/failure.hpp"

namespace bidloom::platform::posix {
namespace {

// strerror answers in the encoding of the process's locale (UTF-8 on a Japanese desktop, ASCII in
// the C locale).
std::u16string from_locale(const char* message) {
    const std::size_t length = std::strlen(message);
    iconv_t decoder = iconv_open("UTF-16LE", nl_langinfo(CODESET));
    // iconv_open reports a failure as (iconv_t)-1.
    if (decoder == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
        std::u16string ascii(length, u'?');
        for (std::size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(message[i]);
            if (byte < 0x80) ascii[i] = byte;
        }
        return ascii;
    }
    std::vector<char> out(length * 4 + 4);
    char* in_p = const_cast<char*>(message);
    char* out_p = out.data();
    std::size_t in_left = length;
    std::size_t out_left = out.size();
    iconv(decoder, &in_p, &in_left, &out_p, &out_left);
    iconv_close(decoder);
    std::u16string text(static_cast<std::size_t>(out_p - out.data()) / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(out[2 * i]) |
                                        static_cast<unsigned char>(out[2 * i + 1]) << 8);
    }
    return text;
}

}  // namespace

std::string error_text(int number) {
    char buffer[256];
    // The GNU strerror_r, which may answer with a static text instead of the buffer.
    const char* message = strerror_r(number, buffer, sizeof buffer);
    return utf16_to_cp932(from_locale(message));
}

void fail(int number) {
    throw failure(number, error_text(number));
}

}  // namespace bidloom::platform::posix
