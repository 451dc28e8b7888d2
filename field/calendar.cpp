// The calendar behind the date fields: a date is kept as its day number,
// day 1 being 1 January 1800, in the Gregorian calendar up to the year 9999.
#include "field/field.h"

namespace corvana {

namespace {

constexpr int16_t first_year = 1800, last_year = 9999;
constexpr int16_t month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int16_t month_length(int month, int16_t year) {
  return static_cast<int16_t>(month_days[month - 1] + (month == 2 && is_leap_year(year)));
}

// Leap days from year 1 up to and including `year`.
int32_t leap_days_through(int32_t year) { return year / 4 - year / 100 + year / 400; }

// The days of the years from 1800 up to year - 1, counted at once rather
// than year by year, so that converting every day of the calendar stays fast.
int32_t days_before_year(int16_t year) {
  return 365 * (year - first_year) + leap_days_through(year - 1) -
         leap_days_through(first_year - 1);
}

}  // namespace

int16_t is_leap_year(int16_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int32_t date_to_day_number(int16_t month, int16_t day, int16_t year) {
  if (month < 1 || month > 12 || year < first_year || year > last_year || day < 1 || day > 31)
    return -1;
  if (month == 2 && day > 28 && !is_leap_year(year)) return -1;
  int32_t n = days_before_year(year);
  for (int m = 1; m < month; ++m) n += month_length(m, year);
  return n + day;
}

int16_t day_number_to_date(int32_t day_number, int16_t* month, int16_t* day, int16_t* year) {
  // The year is the first from 1800 whose end reaches the day number; 9999
  // takes every day number beyond the years before it.
  int16_t low = first_year, high = last_year;
  while (low < high) {
    const auto mid = static_cast<int16_t>((low + high) / 2);
    if (days_before_year(static_cast<int16_t>(mid + 1)) >= day_number) {
      high = mid;
    } else {
      low = static_cast<int16_t>(mid + 1);
    }
  }
  int32_t rest = day_number - days_before_year(low);
  int m = 1;
  for (; m < 12 && rest > month_length(m, low); ++m) rest -= month_length(m, low);
  if (month) *month = static_cast<int16_t>(m);
  if (day) *day = static_cast<int16_t>(rest < 1 || rest > 31 ? 31 : rest);
  if (year) *year = low;
  return 1;
}

}  // namespace corvana
