#pragma once
// The two encodings in which the conversions read a text: code page 932, the program's own, and
// UTF-8, which the converter keeps as it came. One conversion serves both; the encoding picks the
// reading of characters that it is built with.

namespace bidloom::text {

enum class encoding { cp932, utf8 };

}  // namespace bidloom::text
