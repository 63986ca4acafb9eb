#pragma once
// The auction schedule's date arithmetic and label texts (code page 932).

#include <string>
#include <string_view>

namespace bidloom::schedule {

struct calendar_date {
    int year;
    int month;  // 1 to 12
    int day;    // 1 to 31
};

// The clock's date as the ten bytes "YYYY/MM/DD", and the date read back from bytes 1-4, 6-7 and
// 9-10.
std::string clock_date_text(calendar_date date);
calendar_date read_clock_date_text(std::string_view text);

// " 7月24日(火)": the day may run past the month's end by at most the next month's length.
std::string date_label(int year, int month, int day);

// " 5日", "10日".
std::string length_label(int days);

// The length that the update after one showing `days` shows: 2 to 10, round again.
int next_auction_days(int days);

// The three label texts of one schedule update: today, the end of an auction of `days` days that
// starts today, and its length. Today's date goes through its clock text, as the update reads it.
struct schedule_labels {
    std::string today;
    std::string end;
    std::string length;
};
schedule_labels labels_for(calendar_date today, int days);

}  // namespace bidloom::schedule
