/*
 * Builds benchmark input by repeating one converted sample listing until the wanted size is
 * reached.
 */
#include "text/testing/listings.hpp"

#include "text/testing/cp932.hpp"

namespace bidloom::testing {

std::string seller_listing(std::size_t bytes) {
    const std::string part = cp932(
        "＋【新品】腕時計 ［赤本日限り］の特価です。⏎␊"
        "<CENTER><FONT SIZE=\"5\" COLOR=\"#FF0000\"><B>送料無料</B></FONT></CENTER>⏎␊"
        "＃美品＃です。ソフト・説明書付き　動作確認済み abc 123⏎␊"
        "<TABLE BORDER=\"1\" CELLPADDING=\"4\">⏎␊"
        "<TR><TH>色</TH><TD>黒</TD></TR>⏎␊"
        "<TR><TH>重さ</TH><TD>50g</TD></TR>⏎␊"
        "</TABLE>⏎␊"
        "<UL><LI>防水<LI>日付表示</UL>⏎␊"
        "<A HREF=\"https://example.com/\">ほかの出品</A>もご覧ください。⏎␊");
    // Whole copies only, so no character or tag is cut: the result can exceed `bytes` by less than
    // one copy, and 0 gives an empty text.
    std::string all;
    while (all.size() < bytes) all += part;
    return all;
}

}  // namespace bidloom::testing
