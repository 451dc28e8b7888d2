// The boxes of fields: the input line, the number and date boxes and the
// form. The typed fields are the library's: its line editor, its character
// classes and conversions, its refusals in its own messages.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "box_frame.h"
#include "console/console.h"
#include "field/field.h"
#include "screen/screen_state.h"

namespace corvana {

using namespace box_parts;

namespace {

struct kind_name {
  const char* name;
  field_kind kind;
  int16_t type;   // the library's field type
  int16_t width;  // the cells a value of the kind needs
};
constexpr kind_name kinds[] = {
    {"text", field_kind::text, 1, 20},
    {"upper", field_kind::upper, 1, 20},
    {"integer", field_kind::integer, 3, 6},
    {"amount", field_kind::amount, 5, 16},
    {"m/d/yy", field_kind::date_mdyy, 6, 8},
    {"m/yy", field_kind::date_myy, 7, 5},
    {"m/d/yyyy", field_kind::date_mdyyyy, 8, 10},
    {"m/yyyy", field_kind::date_myyyy, 9, 7},
};
const kind_name& about(field_kind k) { return kinds[static_cast<std::size_t>(k)]; }
bool is_date(field_kind k) { return about(k).type >= 6; }
bool is_text(field_kind k) { return about(k).type == 1; }
bool has_day(field_kind k) { return k == field_kind::date_mdyy || k == field_kind::date_mdyyyy; }

// A two-digit year typed into a field with no date yet is of this century.
constexpr int16_t default_century = 2000;
// A typed field holds at most this many characters (the line editor's).
constexpr int most_chars = line_buffer_bytes - 1;

std::string trimmed(std::string s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A whole number of the text from `from` to `to`, digits only.
bool digits(const std::string& s, std::size_t from, std::size_t to, int* out) {
  if (from >= to || to - from > 4) return false;
  int n = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    n = n * 10 + (s[i] - '0');
  }
  *out = n;
  return true;
}

// A date of the kind, as the field writes it or as YYYY-MM-DD (YYYY-MM for
// a kind of months), to its day number; -1 when it is no date.
int32_t day_of(field_kind kind, const std::string& text, int16_t century) {
  int y = 0, m = 0, d = 1;
  const bool iso = text.size() >= 7 && text[4] == '-';
  if (iso) {
    const bool with_day = text.size() == 10 && text[7] == '-';
    if (!digits(text, 0, 4, &y) || !digits(text, 5, 7, &m)) return -1;
    if (with_day ? !digits(text, 8, 10, &d) : text.size() != 7) return -1;
    if (has_day(kind) && !with_day) return -1;
    return date_to_day_number(static_cast<int16_t>(m), static_cast<int16_t>(d),
                              static_cast<int16_t>(y));
  }
  if (text.empty() || text.size() > 10) return -1;
  for (char c : text)
    if (!is_date_char(static_cast<uint8_t>(c))) return -1;
  int16_t month = 0, day = 1, year = 0;
  if (!split_date_text(text.c_str(), about(kind).type, &month, &day, &year, century)) return -1;
  return date_to_day_number(month, day, year);
}

// The value of a text of the kind, read without a word to the user: false
// when it is none. An empty text is 0, or for a date no value (day -1).
bool read_value(field_kind kind, const std::string& given, field_value* v, int16_t* century) {
  const std::string text = trimmed(given);
  *century = default_century;
  if (is_date(kind)) {
    v->day = text.empty() ? -1 : day_of(kind, text, default_century);
    if (v->day != -1 && (kind == field_kind::date_mdyy || kind == field_kind::date_myy)) {
      int16_t m = 0, d = 0, y = 0;
      day_number_to_date(v->day, &m, &d, &y);
      *century = static_cast<int16_t>(y / 100 * 100);
    }
    return text.empty() || v->day != -1;
  }
  if (text.empty()) {
    if (kind == field_kind::integer) v->integer = 0;
    if (kind == field_kind::amount) v->number = 0;
    return true;
  }
  std::string plain;
  for (char c : text)
    if (c != ',' || kind != field_kind::amount) plain += c;
  char* end = nullptr;
  if (kind == field_kind::integer) {
    const long n = std::strtol(plain.c_str(), &end, 10);
    if (*end || n < INT16_MIN || n > INT16_MAX) return false;
    v->integer = static_cast<int16_t>(n);
    return true;
  }
  const double x = std::strtod(plain.c_str(), &end);
  if (*end || !std::isfinite(x) || plain.find_first_of("eEnNiIxX") != std::string::npos)
    return false;
  v->number = std::round(x * 100) / 100;
  return true;
}

// The field's text of a value, as it shows it.
std::string shown_text(field_kind kind, const field_value& v, int16_t* century) {
  char text[field_text_bytes] = {};
  if (is_date(kind) && v.day < 0) return "";
  format_field_value(text, &v, about(kind).type, max_field_width, century);
  // An amount shows grouped, as the field shows it once accepted.
  if (kind == field_kind::amount) {
    char conv[field_text_bytes];
    normalise_number_text(text, conv);
  }
  return trimmed(text);
}

// The answer of an accepted value: as the field shows it, or in ISO form.
std::string answer_of(field_kind kind, const field_value& v, const std::string& text, bool iso) {
  if (kind == field_kind::upper) {
    std::string up = text;
    for (char& c : up) c = static_cast<char>(upper(static_cast<uint8_t>(c)));
    return up;
  }
  if (!iso || is_text(kind) || kind == field_kind::integer) return text;
  char out[40];
  if (kind == field_kind::amount) {
    std::snprintf(out, sizeof out, "%.2f", v.number == 0 ? 0.0 : v.number);
    return out;
  }
  int16_t m = 0, d = 0, y = 0;
  day_number_to_date(v.day, &m, &d, &y);
  if (has_day(kind)) {
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d);
  } else {
    std::snprintf(out, sizeof out, "%04d-%02d", y, m);
  }
  return out;
}

// One field of a box: its place, its kind and bounds, its text and value.
struct field_slot {
  field_kind kind = field_kind::text;
  int16_t row = 0, col = 0, width = 1;
  double min = -1e300, max = 1e300;
  field_value value{};
  int16_t century = default_century;
  bool masked = false;                 // a password: '*' for each character
  int16_t start_mode = line_at_start;  // how the line editor starts
  char text[field_text_bytes] = {};    // as the field shows it

  bool start(const std::string& init) {
    if (is_text(kind)) {
      std::snprintf(text, sizeof text, "%.*s", most_chars, init.c_str());
      return true;
    }
    if (!read_value(kind, init, &value, &century)) return false;
    std::snprintf(text, sizeof text, "%s", shown_text(kind, value, &century).c_str());
    return true;
  }

  void draw(uint8_t attr) const {
    vid_write_run(row, col, width, ' ', attr);
    if (!masked) {
      print_field_text(row, col, width, text);
      return;
    }
    const auto stars = static_cast<int16_t>(std::min<std::size_t>(std::strlen(text), width));
    vid_write_run(row, col, stars, '*', attr);
  }

  // Edits the field until its value is accepted or Esc: the key that left
  // it. A value the library refuses, or a date outside the bounds, is told
  // in the library's message and the field is edited again, empty.
  int16_t edit(uint8_t attr) {
    const int16_t type = about(kind).type;
    for (;;) {
      int16_t leave = 0;
      const int16_t key = edit_line(text, row, col, width, type, attr, &leave, start_mode);
      if (leave == leave_esc) return key;
      if (accept()) {
        draw(attr);
        return key;
      }
      text[0] = '\0';
    }
  }

  // Every text is accepted (an upper-case field's in capitals); a number or
  // date as the library's conversion accepts it, within the bounds.
  bool accept() {
    const int16_t type = about(kind).type;
    if (kind == field_kind::upper)
      for (char* c = text; *c; ++c) *c = static_cast<char>(upper(static_cast<uint8_t>(*c)));
    if (is_text(kind)) return true;
    field_value v = value;
    if (!parse_field_value(text, &v, type, min, max, &century)) return false;
    if (is_date(kind) && (v.day < min || v.day > max)) {
      show_date_range_error(static_cast<int32_t>(std::max(min, 1.0)),
                            static_cast<int32_t>(std::min(max, 3000000.0)), type);
      return false;
    }
    value = v;
    std::snprintf(text, sizeof text, "%s", shown_text(kind, value, &century).c_str());
    return true;
  }

  std::string answer(bool iso) const { return answer_of(kind, value, trimmed(text), iso); }
};

int16_t start_mode_of(field_kind kind, bool password = false) {
  // The library's typed fields start as the library's do; a text line
  // starts after its text, inserting.
  if (!is_text(kind)) return line_at_start;
  return static_cast<int16_t>(line_after_text | (password ? line_masked : 0) |
                              (kind == field_kind::upper ? line_upper : 0));
}

// The key loop of the boxes of fields, for one field or a form of them, with
// `rows` of them in view from the field `first` (draw_rows shows those).
// Tab, Down and Enter leave a field, Shift-Tab and Up go back, each checked as
// the library's field checks it: Tab and Down from the last go to the
// buttons, Shift-Tab from the first to the last button, Enter to Ok. Tab from
// the buttons goes round to the first field, Shift-Tab to the last.
box_result run_fields(button_row& buttons, std::vector<field_slot>& slots, int rows,
                      const std::function<void(int first)>& draw_rows, uint8_t attr, bool iso) {
  const int count = static_cast<int>(slots.size());
  int focus = -1, current = 0, first = 0;
  draw_rows(first);
  buttons.draw(focus);
  flush_keys();
  for (;;) {
    uint8_t key = 0;
    if (focus < 0 && count > 0) {
      // The view moves as little as it takes to show the field.
      if (current < first || current >= first + rows) {
        first = current < first ? current : current - rows + 1;
        draw_rows(first);
      }
      field_slot& f = slots[static_cast<std::size_t>(current)];
      key = static_cast<uint8_t>(f.edit(attr));
      if (key == key_esc) return ended_by_esc();
      if (key == key_enter) {
        focus = 0;
      } else if (key == key_tab || key == key_down) {
        if (++current >= count) {
          current = count - 1;
          focus = 0;
        }
      } else if (key == key_shift_tab || key == key_up) {
        if (--current < 0) {
          current = 0;
          if (key == key_shift_tab) focus = buttons.count() - 1;
        }
      }
      buttons.draw(focus);
      if (key != key_enter) continue;
    } else {
      key = read_key();
    }
    if (key == key_esc) return ended_by_esc();
    const int lettered = buttons.chosen(key, focus);
    if (lettered >= 0) {
      box_result r = ended_by(lettered, key);
      if (r.answer == answer_ok)
        for (const field_slot& f : slots) r.fields.push_back(f.answer(iso));
      return r;
    }
    const int moved = next_focus(key, focus, buttons.count(), count > 0);
    if (moved != focus) {
      if (moved < 0) current = key == key_shift_tab ? count - 1 : 0;
      focus = moved;
      buttons.draw(focus);
    }
  }
}

// A field under a text with Ok and Cancel: the input, number and date boxes.
box_result run_field_box(const box_options& options, const std::string& text, int height, int width,
                         field_slot& field, bool iso) {
  const std::vector<text_line> lines = box_text_lines(text, width);
  const int for_buttons = buttons_width(options, ok_cancel_labels(options));
  if (width <= 0)
    width =
        std::max({widest(text, lines) + 8, is_text(field.kind) ? 0 : field.width + 6, for_buttons});
  if (height <= 0) height = static_cast<int>(lines.size()) + 7;
  const box_rect rect = place_box(options, height, width, 7, for_buttons);
  const box_window window(options, rect);
  if (!window.is_open()) return failed("the window stack is full");
  const box_palette& p = palette_of(options);
  button_row buttons(options, rect, ok_cancel_labels(options));
  // The field a blank row below the text (the text cut where the field
  // would not fit above the buttons), two columns in; a text line as wide as
  // the box allows.
  field.row = draw_box_text(rect, text, lines, buttons.content_bottom(), p.window);
  field.col = s16(rect.left + 2);
  field.width = s16(std::clamp<int>(is_text(field.kind) ? rect.width() - 4 : field.width, 1,
                                    std::min<int>(rect.width() - 4, max_field_width)));
  std::vector<field_slot> slots{field};
  box_result r = run_fields(
      buttons, slots, 1, [&](int) { slots[0].draw(p.list); }, p.list, iso);
  if (!r.fields.empty()) r.text = r.fields[0];
  r.fields.clear();
  return r;
}

}  // namespace

bool field_kind_named(const std::string& name, field_kind* kind) {
  for (const kind_name& k : kinds) {
    if (name == k.name) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}

bool date_bound(field_kind kind, const std::string& text, double* day) {
  if (!is_date(kind)) return false;
  const int32_t d = day_of(kind, trimmed(text), default_century);
  if (d < 0) return false;
  *day = d;
  return true;
}

box_result input_box(const box_options& options, const std::string& text, int16_t height,
                     int16_t width, const std::string& init, bool password) {
  if (!save_buffer) return failed("the screen is not open");
  const cursor_guard cursor(cursor_guard::kind_then_position);
  field_slot field;
  field.masked = password;
  // A script's input line takes more than its cells, as far as the line
  // editor holds; a form's text field no more than its width.
  field.start_mode = static_cast<int16_t>(start_mode_of(field_kind::text, password) | line_long);
  field.start(init);
  return run_field_box(options, text, height, width, field, false);
}

box_result number_box(const box_options& options, const number_request& request) {
  if (!save_buffer) return failed("the screen is not open");
  const cursor_guard cursor(cursor_guard::kind_then_position);
  field_slot field;
  field.kind = request.kind;
  field.width = about(request.kind).width;
  field.min = request.min;
  field.max = request.max;
  field.start_mode = start_mode_of(request.kind);
  if (!field.start(request.init)) return failed("the starting value is none of the box's kind");
  return run_field_box(options, request.text, request.height, request.width, field, request.iso);
}

box_result form_box(const box_options& options, const std::string& text, int16_t height,
                    int16_t width, int16_t form_height, const std::vector<form_field>& fields,
                    bool iso) {
  if (!save_buffer) return failed("the screen is not open");
  const cursor_guard cursor(cursor_guard::kind_then_position);
  std::vector<field_slot> slots(fields.size());
  int label_width = 0, field_width = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    slots[i].kind = fields[i].kind;
    slots[i].start_mode = start_mode_of(fields[i].kind);
    slots[i].width = s16(std::clamp<int>(fields[i].width, 1, max_field_width));
    if (!slots[i].start(fields[i].init))
      return failed("a field's starting value is none of its kind");
    label_width = std::max(label_width, static_cast<int>(fields[i].label.size()));
    field_width = std::max<int>(field_width, slots[i].width);
  }
  const std::vector<text_line> lines = box_text_lines(text, width);
  const int count = static_cast<int>(fields.size());
  const int wanted = form_height > 0 ? form_height : std::max(count, 1);
  const int for_buttons = buttons_width(options, ok_cancel_labels(options));
  const int w =
      width > 0 ? width
                : std::max({widest(text, lines) + 8, label_width + field_width + 7, for_buttons});
  int h = height > 0 ? height : static_cast<int>(lines.size()) + wanted + 6;
  const box_rect rect = place_box(options, h, w, 7, for_buttons);
  const box_window window(options, rect);
  if (!window.is_open()) return failed("the window stack is full");
  const box_palette& p = palette_of(options);
  button_row buttons(options, rect, ok_cancel_labels(options));

  const int16_t form_top = draw_box_text(rect, text, lines, buttons.content_bottom(), p.window);
  const int room = std::max(1, buttons.content_bottom() - form_top + 1);
  const int rows = std::clamp(wanted, 1, room);
  const int label_room = std::min(label_width, std::max(0, rect.width() - 8));
  const auto field_col = s16(rect.left + 2 + label_room + (label_room ? 1 : 0));
  const int field_room = std::max(1, rect.right - 1 - field_col);
  for (field_slot& f : slots) f.width = s16(std::min<int>(f.width, field_room));

  // The rows in view, from the field `first`: a label and its field each.
  auto draw_rows = [&](int first) {
    for (int r = 0; r < rows; ++r) {
      const int i = first + r;
      const auto row = s16(form_top + r);
      vid_write_run(row, s16(rect.left + 1), s16(rect.width() - 2), ' ', p.window);
      if (i >= count) continue;
      draw_text(row, s16(rect.left + 2), label_room, fields[static_cast<std::size_t>(i)].label,
                p.window);
      field_slot& f = slots[static_cast<std::size_t>(i)];
      f.row = row;
      f.col = field_col;
      f.draw(p.list);
    }
  };
  return run_fields(buttons, slots, rows, draw_rows, p.list, iso);
}

}  // namespace corvana
