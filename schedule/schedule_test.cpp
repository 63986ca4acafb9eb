#include "schedule/schedule.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

namespace bidloom::schedule {
namespace {

// Readable UTF-8 to code page 932 for the few characters that the labels hold; ASCII passes
// through.
std::string cp932(std::string_view utf8) {
    static constexpr struct {
        std::string_view utf8;
        std::string_view cp932;
    } table[] = {
        {"日", "\x93\xFA"}, {"月", "\x8C\x8E"}, {"火", "\x89\xCE"}, {"水", "\x90\x85"},
        {"木", "\x96\xD8"}, {"金", "\x8B\xE0"}, {"土", "\x93\x79"},
    };
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        bool found = false;
        for (const auto& entry : table) {
            if (utf8.substr(i).starts_with(entry.utf8)) {
                out += entry.cp932;
                i += entry.utf8.size();
                found = true;
                break;
            }
        }
        if (!found) {
            EXPECT_LT(static_cast<unsigned char>(utf8[i]), 0x80)
                << "no code page 932 entry for the test text";
            out += utf8[i++];
        }
    }
    return out;
}

struct update_case {
    calendar_date today;
    int days;
    std::string_view today_label;
    std::string_view end_label;
    std::string_view length_label;
    int next_days;
};

// Named by the date, so that a failing case says which one it is.
void PrintTo(const update_case& c, std::ostream* out) {
    *out << clock_date_text(c.today) << " + " << c.days;
}

class schedule_update : public testing::TestWithParam<update_case> {};

TEST_P(schedule_update, shows_today_the_end_and_the_length) {
    const update_case& c = GetParam();
    schedule_labels labels = labels_for(c.today, c.days);
    EXPECT_EQ(labels.today, cp932(c.today_label));
    EXPECT_EQ(labels.end, cp932(c.end_label));
    EXPECT_EQ(labels.length, cp932(c.length_label));
    EXPECT_EQ(next_auction_days(c.days), c.next_days);
}

INSTANTIATE_TEST_SUITE_P(
    examples, schedule_update,
    testing::Values(update_case{{2001, 7, 24}, 5, " 7月24日(火)", " 7月29日(日)", " 5日", 6},
                    // The year rolls over, and the next year decides the weekday.
                    update_case{{2001, 12, 30}, 5, "12月30日(日)", " 1月 4日(金)", " 5日", 6},
                    update_case{{2000, 2, 27}, 3, " 2月27日(日)", " 3月 1日(水)", " 3日", 4},
                    update_case{{2100, 2, 27}, 3, " 2月27日(土)", " 3月 2日(火)", " 3日", 4},
                    update_case{{2024, 2, 20}, 10, " 2月20日(火)", " 3月 1日(金)", "10日", 2},
                    update_case{{2023, 1, 31}, 2, " 1月31日(火)", " 2月 2日(木)", " 2日", 3}),
    [](const testing::TestParamInfo<update_case>& param_info) {
        const calendar_date& d = param_info.param.today;
        return std::to_string(d.year) + "_" + std::to_string(d.month) + "_" +
               std::to_string(d.day) + "_plus_" + std::to_string(param_info.param.days);
    });

TEST(length_label, is_two_places_then_the_day_word) {
    EXPECT_EQ(length_label(5), cp932(" 5日"));
    EXPECT_EQ(length_label(10), cp932("10日"));
    EXPECT_EQ(length_label(2), cp932(" 2日"));
}

TEST(next_auction_days, cycles_from_five_through_ten_then_two_never_one) {
    const int expected[] = {5, 6, 7, 8, 9, 10, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3};
    int days = 5;
    for (int shown : expected) {
        EXPECT_EQ(days, shown);
        days = next_auction_days(days);
    }
}

TEST(clock_date_text, is_ten_bytes_with_leading_zeros_and_reads_back) {
    EXPECT_EQ(clock_date_text({2001, 7, 4}), "2001/07/04");
    EXPECT_EQ(clock_date_text({2024, 12, 31}), "2024/12/31");
    EXPECT_EQ(clock_date_text({999, 1, 2}), "0999/01/02");

    calendar_date read = read_clock_date_text("2001/07/04");
    EXPECT_EQ(read.year, 2001);
    EXPECT_EQ(read.month, 7);
    EXPECT_EQ(read.day, 4);
}

TEST(read_clock_date_text, takes_each_number_from_its_own_bytes) {
    // The separators are not looked at; a short text reads as zeros where its bytes are missing.
    calendar_date read = read_clock_date_text("1999-11-30");
    EXPECT_EQ(read.year, 1999);
    EXPECT_EQ(read.month, 11);
    EXPECT_EQ(read.day, 30);

    calendar_date short_text = read_clock_date_text("2001/07");
    EXPECT_EQ(short_text.year, 2001);
    EXPECT_EQ(short_text.month, 7);
    EXPECT_EQ(short_text.day, 0);
}

// The label that std::chrono gives for a date, built from readable parts (and kept, since the same
// few hundred labels come again and again).
const std::string& reference_label(std::chrono::year_month_day date) {
    static constexpr std::string_view names[] = {"日", "月", "火", "水", "木", "金", "土"};
    static std::string labels[13][32][7];
    const unsigned month = static_cast<unsigned>(date.month());
    const unsigned day = static_cast<unsigned>(date.day());
    const unsigned weekday = std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding();
    std::string& label = labels[month][day][weekday];
    if (label.empty()) {
        char numbers[32];
        std::snprintf(numbers, sizeof numbers, "%2u月%2u日(", month, day);
        label = cp932(std::string(numbers) + std::string(names[weekday]) + ")");
    }
    return label;
}

TEST(date_label, agrees_with_the_calendar_on_every_day_and_every_length) {
    using namespace std::chrono;
    // Every day of four centuries (leap rule of 100 and 400 included), each with the day itself and
    // the end dates that auctions of 1 to 10 days reach from it.
    const sys_days first{year{1900} / January / 1};
    const sys_days last{year{2300} / December / 31};
    int failures = 0;
    for (sys_days d = first; d <= last && failures < 10; d += days{1}) {
        const year_month_day ymd{d};
        const int y = static_cast<int>(ymd.year());
        const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
        const int day = static_cast<int>(static_cast<unsigned>(ymd.day()));
        for (int length = 0; length <= 10; ++length) {
            const std::string& expected = reference_label(year_month_day{d + days{length}});
            const std::string actual = date_label(y, m, day + length);
            if (actual != expected) {
                ADD_FAILURE() << y << "-" << m << "-" << day << " + " << length;
                ++failures;
            }
        }
    }
}

}  // namespace
}  // namespace bidloom::schedule
