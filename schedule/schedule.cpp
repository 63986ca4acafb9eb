#include "schedule/schedule.hpp"

#include <cstdio>

#include "schedule/day_words.hpp"

namespace bidloom::schedule {
namespace {

// Division and remainder rounded toward minus infinity, so that the weekday stays right for years
// before 1 as well.
int floor_div(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int floor_mod(int a, int b) {
    return a - floor_div(a, b) * b;
}

int month_length(int year, int month) {
    int length = 31;
    if (month == 4 || month == 6 || month == 9 || month == 11) length = 30;
    if (month == 2) {
        length = 28;
        if (year % 4 == 0) length = 29;
    }
    if (length == 29 && year % 100 == 0 && year % 400 != 0) length = 28;
    return length;
}

// 0 = Sunday ... 6 = Saturday; January and February count as months 13 and 14 of the year before.
int weekday(int year, int month, int day) {
    int y = year;
    int m = month;
    if (month < 3) {
        m = month + 12;
        y = year - 1;
    }
    int sum = y + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400) +
              floor_div(13 * m + 8, 5) + day;
    return floor_mod(sum, 7);
}

// Right-aligned in two byte places; only the last two bytes are kept, whatever the number's width.
std::string two_place(int number) {
    std::string padded = "   " + std::to_string(number);
    return padded.substr(padded.size() - 2);
}

// The decimal number at the leading digits of the bytes; 0 when there are none.
int read_number(std::string_view bytes) {
    int number = 0;
    for (char c : bytes) {
        if (c < '0' || c > '9') break;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::string_view bytes_at(std::string_view text, std::size_t first, std::size_t count) {
    if (first >= text.size()) return {};
    return text.substr(first, count);
}

}  // namespace

std::string clock_date_text(calendar_date date) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04u/%02u/%02u", static_cast<unsigned>(date.year),
                  static_cast<unsigned>(date.month), static_cast<unsigned>(date.day));
    return buffer;
}

calendar_date read_clock_date_text(std::string_view text) {
    return {read_number(bytes_at(text, 0, 4)), read_number(bytes_at(text, 5, 2)),
            read_number(bytes_at(text, 8, 2))};
}

std::string date_label(int year, int month, int day) {
    // One step over the month's end is enough for auction lengths up to 10 days.
    int length = month_length(year, month);
    if (day > length) {
        day -= length;
        ++month;
    }
    if (month > 12) {
        month = 1;
        ++year;
    }
    int w = weekday(year, month, day);
    std::string label = two_place(month);
    label += schedule::month_word;
    label += two_place(day);
    label += schedule::day_open;
    label += schedule::weekday_names.substr(static_cast<std::size_t>(w) * 2, 2);
    label += schedule::day_close;
    return label;
}

std::string length_label(int days) {
    std::string label = two_place(days);
    label += schedule::days_word;
    return label;
}

int next_auction_days(int days) {
    int next = days + 1;
    if (next > 10) next -= 9;
    return next;
}

schedule_labels labels_for(calendar_date today, int days) {
    calendar_date read = read_clock_date_text(clock_date_text(today));
    return {date_label(read.year, read.month, read.day),
            date_label(read.year, read.month, read.day + days), length_label(days)};
}

}  // namespace bidloom::schedule
