// Input fields: the field driver `edit_field`, its line editor, the character
// classes of the field types, and the two conversions between a field's
// value and the text the user edits.
//
// Field types: 1 text, 2 path text (letters, digits and path characters),
// 3 integer, 4 whole amount, 5 amount with cents, 6..9 dates.
#pragma once

#include <cstdint>

namespace corvana {

// The value a field edits; the driver copies it whole.
union field_value {
  char* text;       // types 1, 2: caller's buffer of at least width + 1 bytes
  int16_t integer;  // type 3
  double number;    // types 4, 5
  int32_t day;      // types 6..9: day 1 is 1 January 1800
};
static_assert(sizeof(field_value) == 8);

inline constexpr int16_t field_text_bytes = 100;  // the driver's text
inline constexpr int16_t line_buffer_bytes = 80;  // the line editor's text
inline constexpr int16_t max_field_width = 78;

// Leave codes of the line editor.
enum leave_code : int16_t {
  leave_back = 1,   // Shift-Tab
  leave_next = 2,   // Tab
  leave_enter = 3,  // Enter, Up, Down
  leave_esc = 4,    // Esc: nothing is stored
};

// Edits the field of `width` cells at (row, col) until a value is accepted
// or the user gives up with Esc, and leaves the field showing the value kept.
// Returns the key that left the field (9, 143, 13, 141, 142 or 27), or 0
// when the type has no conversion, or for a number or date field when the
// screen is not open (its refusals need it). min and max bound number
// fields.
int16_t edit_field(int16_t row, int16_t col, int16_t width, int16_t type, uint8_t attr, double min,
                   double max, field_value* value);

// How the line editor starts: the library's fields on the text's first
// character, overwriting; an input line of a script's dialog after its text,
// inserting; either may show each character as '*' (a password), may
// take more characters than it has cells, up to the editor's buffer,
// scrolling as it does for a long starting text, and may make every letter
// typed a capital.
enum line_start : int16_t {
  line_at_start = 0,
  line_after_text = 1,  // flag
  line_masked = 2,      // flag
  line_long = 4,        // flag
  line_upper = 8,       // flag
};

// Edits `text` in the field; unless the user leaves with Esc the edited text
// is copied back, so text must hold width + 1 bytes or its starting text,
// whichever is more. A text longer than the field scrolls to keep the
// cursor's cell in view, with an arrow in the first or last cell where text
// lies beyond it. Stores the leave code in *leave and returns the key.
int16_t edit_line(char* text, int16_t row, int16_t col, int16_t width, int16_t type, uint8_t attr,
                  int16_t* leave, int16_t start = line_at_start);

// Writes text at (row, col) as a field of `width` cells shows it when it is
// not being edited, keeping the attributes on screen: whole when it fits;
// a grouped number too long for the field without its commas; and what is
// still too long as its first width - 1 characters and the cut mark (the
// arrow, 1Ah) in the last cell. A field's text never reaches past its cells
// and never shows another value than its own.
void print_field_text(int16_t row, int16_t col, int16_t width, const char* text);

// Changes the line editor's buffer (line_buffer_bytes long) at pos: mode 1
// inserts ch, 2 deletes, 3 writes '-', 4 overwrites with ch; any other mode
// sounds error_beep. Returns 1.
int16_t edit_buffer(char* buf, int16_t pos, int16_t len, char ch, int16_t mode);

// Character classes: 1 when the key code may be typed into the field type.
int16_t is_text_char(int16_t key);     // type 1
int16_t is_path_char(int16_t key);     // type 2
int16_t is_integer_char(int16_t key);  // type 3
int16_t is_amount_char(int16_t key);   // type 4
int16_t is_decimal_char(int16_t key);  // type 5
int16_t is_date_char(int16_t key);     // types 6..9 and any other
using char_class = int16_t (*)(int16_t key);
char_class char_class_for_type(int16_t type);

// Value to text: writes the text (at most field_text_bytes with its NUL) and
// sets *century (0, or the century of a two-digit-year date). 0 for a type
// outside 1..9.
int16_t format_field_value(char* text, const field_value* value, int16_t type, int16_t width,
                           int16_t* century);
// Text to value: 1 when the value is accepted and stored, 0 when refused
// (the user has been told why).
int16_t parse_field_value(char* text, field_value* value, int16_t type, double min, double max,
                          const int16_t* century);

// The conversions of the number and date types 3..9, called by the two
// above; 0 for any type they do not know.
int16_t format_number_or_date(char* text, const field_value* value, int16_t type, int16_t width,
                              int16_t* century);
int16_t parse_number_or_date(char* text, field_value* value, int16_t type, double min, double max,
                             const int16_t* century);

// Number text of the amount types 4 and 5: takes the sign off, drops every
// comma and puts the sign back to give *conv, the text to convert; then
// rewrites text with a comma between groups of three digits, the last three
// characters taken for a point and two decimals when the text holds a point.
// Both buffers are field_text_bytes long. Returns 1.
int16_t normalise_number_text(char* text, char* conv);

// Tells the user, in the "Error" dialog, that a number must lie between min
// and max (whole numbers for types 3 and 4, two decimals otherwise).
// Returns 0: the value is refused.
int16_t show_range_error(double min, double max, int16_t type);
// The same for a date of type 6..9 outside the days first_day..last_day,
// both written as the field of that type writes them.
int16_t show_date_range_error(int32_t first_day, int32_t last_day, int16_t type);

// Reads month, day and year out of a date text of type 6..9 (the month
// types 7 and 9 have no day: it stays 1); the two-digit-year types 6 and 7
// add century to a year typed with one or two digits. 1 when the text has
// exactly the slashes its type needs.
int16_t split_date_text(const char* text, int16_t type, int16_t* month, int16_t* day, int16_t* year,
                        int16_t century);

// The calendar of the date fields: day 1 is 1 January 1800, Gregorian, years
// 1800..9999. date_to_day_number gives -1 for a date it refuses; days past
// the end of a month run on into the next one.
int32_t date_to_day_number(int16_t month, int16_t day, int16_t year);
// Day numbers before day 1 give 31 January 1800, those after 31 December
// 9999 that date. Returns 1.
int16_t day_number_to_date(int32_t day_number, int16_t* month, int16_t* day, int16_t* year);
int16_t is_leap_year(int16_t year);

}  // namespace corvana
