/*
 * Generates repeatable Japanese sample text by picking phrases, marks and line lengths with a
 * small fixed-seed generator. The generator is created anew in each call, so equal arguments give
 * equal text.
 */
#include "bench/listing.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/characters.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::bench {

namespace {

// A fixed sequence, so that every run measures the same text.
struct random_numbers {
    // The seed must not be zero: shifting and XORing zero gives zero again, and every draw would
    // then be the same.
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    std::uint32_t next(std::uint32_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Gives 0 to bound - 1, so bound must be at least 1.
        return static_cast<std::uint32_t>(state % bound);
    }
};

constexpr std::array<std::string_view, 14> phrases = {
    "本日限りの特価です。",
    "送料無料でお届けします。",
    "未開封の新品です。",
    "動作確認済み、美品です。",
    "ご入札をお待ちしております。",
    "サイズ：幅３０ｃｍ×高さ２０ｃｍ",
    "中古品のため、多少の傷があります。",
    "ノークレーム・ノーリターンでお願いします。",
    "発送は入金確認後、２日以内に行います。",
    "ご質問はお気軽にどうぞ。",
    "ソフトウェア付属、表示価格は税込みです。",
    "ｶﾗｰ：ﾌﾞﾗｯｸ　型番ABC-1234",
    "～　お取り置きはできません　～",
    "状態：Ａランク（ほぼ新品）",
};

}  // namespace

std::string make_listing(std::size_t size, bool blank_lines) {
    std::vector<std::string> words;
    words.reserve(std::size(phrases));
    for (std::string_view phrase : phrases) words.push_back(testing::cp932(phrase));
    const auto word_count = static_cast<std::uint32_t>(words.size());
    const std::string red = testing::cp932("［赤");
    const std::string blue = testing::cp932("［青");
    const std::string close = testing::cp932("］");
    const std::string hash = testing::cp932("＃");
    const std::string plus = testing::cp932("＋");

    random_numbers random;
    std::string text;
    text.reserve(size + 256);
    while (text.size() < size) {
        // One draw from 0 to 99 settles the line's form: below 5 it starts with a plus mark, 5 to
        // 14 colour the first phrase, 15 to 24 put it between hash marks, and the rest are plain.
        // 99 is a plain line with a long run of hash marks added.
        const std::uint32_t kind = random.next(100);
        if (kind < 5) {
            text += plus;
        }
        const std::uint32_t count = 1 + random.next(3);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::string& word = words[random.next(word_count)];
            if (kind >= 5 && kind < 15 && i == 0) {
                // Of the kinds 5 to 14, the five odd ones are red and the five even ones blue.
                text += (kind & 1) ? red : blue;
                text += word;
                text += close;
            } else if (kind >= 15 && kind < 25 && i == 0) {
                text += hash;
                text += word;
                text += hash;
            } else {
                text += word;
            }
        }
        if (kind == 99) {
            // Many "＃" in one line.
            for (int i = 0; i < 200; ++i) {
                text += hash;
                text += text::characters_at(words[random.next(word_count)], 1, 2);
            }
        }
        text += "\r\n";
        // Without blank_lines no number is drawn here, so the two settings part ways after the
        // first line instead of differing only in the empty lines.
        if (blank_lines && random.next(10) == 0) text += "\r\n";
    }
    // Lines are never cut, so the text may run past size by part of its last line and ends with CR
    // LF; a size of 0 gives an empty text.
    return text;
}

}  // namespace bidloom::bench
