// The button dialog: a window centred across the screen with an optional
// title in its top edge, lines of text and a row of framed buttons. One
// button waits for an acknowledgement; two or more let the user move a
// highlight between the buttons and accept one.
#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "dialog/dialog.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana {

namespace {

constexpr char too_wide[] = "Too many boxes, or text too long for this function to work.";
constexpr double acknowledge_pause = 0.3;  // seconds the chosen button shows highlighted
constexpr int widest_inner = 78;

// More lines than the screen has rows cannot be shown; no more are read.
constexpr int most_lines = screen_rows;

// A slot's text, cut at the slot's end when the caller left out the NUL.
template <std::size_t N>
void copy_slot(const char (&slot)[N], char (&out)[N]) {
  std::size_t len = strnlen(slot, N - 1);
  std::memcpy(out, slot, len);
  out[len] = '\0';
}

bool is_letter(uint8_t key) { return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z'); }
uint8_t upper(uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - ('a' - 'A')) : key;
}

struct window_kind {
  int16_t frame_style, shadow;
};
window_kind kind_of(int16_t kind) {
  switch (kind) {
    case 0:
      return {1, 0};
    case 2:
      return {0, 1};
    case 3:
      return {0, 0};
    default:  // 1 and every unknown kind: framed, with a shadow
      return {1, 1};
  }
}

// The columns of the dialog, worked out as the layout rules give them.
struct layout {
  int width[dialog_max_buttons] = {};  // a button's box: the label and two cells each side
  int box[dialog_max_buttons] = {};    // the first inner column of each box
  int gap = 0, x0 = 0, left = 0, inner = 0, right = 0;
  int edge = 0;      // the window's right edge as opened
  int text_col = 0;  // where every text line starts
};

layout lay_out(int count, const char (*label)[dialog_label_bytes], int maxlen) {
  layout l;
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    l.width[i] = static_cast<int>(std::strlen(label[i])) + 4;
    sum += l.width[i] + 2;
  }
  l.gap = std::min(static_cast<int>((78.5 - sum) / (count + 1.0)), 2);
  int total = sum + (count + 1) * l.gap;
  l.x0 = static_cast<int>((80.5 - total) / 2.0);
  if (maxlen < total) {
    l.left = l.x0;
    l.inner = total;
    l.right = l.x0 + total;
  } else {
    l.left = static_cast<int>((80.5 - maxlen) / 2.0 - 2.0);
    l.inner = maxlen;
    l.right = l.left + maxlen + 3;
  }
  // Without a gap the last button's frame needs one column more.
  l.edge = l.gap == 0 ? l.right + 1 : l.right;
  l.text_col = static_cast<int>((80.5 - maxlen) / 2.0);
  // A longest line within a column or two of the button row's width would
  // touch or cover the frame: the window widens to keep a blank on each side.
  l.left = std::min(l.left, l.text_col - 2);
  l.edge = std::max(l.edge, l.text_col + maxlen + 1);
  l.box[0] = count == 1 ? l.right - l.width[0] - l.gap - 2 : l.x0 + l.gap + 2;
  for (int i = 1; i < count; ++i) l.box[i] = l.box[i - 1] + l.width[i - 1] + l.gap + 2;
  return l;
}

// A layout whose window would reach past the last column is refused like
// one wider than the screen: the window must stay on the screen.
bool fits(const layout& l) { return l.inner <= widest_inner && l.edge <= last_col; }

int16_t s16(int v) { return static_cast<int16_t>(v); }

}  // namespace

int16_t button_dialog(int16_t top, int16_t nbuttons, int16_t nlines,
                      const char (*labels)[dialog_label_bytes],
                      const char (*lines)[dialog_line_bytes], int16_t selected, uint8_t attr,
                      int16_t allow_esc, int16_t kind, const char* title) {
  // Without the screen there is nowhere to keep what the window covers:
  // refused before anything is drawn, a layout too wide included.
  if (!save_buffer) return -1;
  const int16_t caller_help = help_index;
  cursor_guard cursor;
  auto refuse = [] {
    vid_write_text(too_wide);
    return int16_t{-1};
  };
  // The table of box columns has room for five buttons.
  if (nbuttons < 1 || nbuttons > dialog_max_buttons || !labels) return refuse();

  const int count = nbuttons;
  char label[dialog_max_buttons][dialog_label_bytes];
  for (int i = 0; i < count; ++i) copy_slot(labels[i], label[i]);
  const int line_count = lines ? std::clamp<int>(nlines, 0, most_lines) : 0;
  int maxlen = 0;
  for (int i = 0; i < line_count; ++i) {
    // A slot with no NUL holds a text longer than a line can be: too wide.
    if (!std::memchr(lines[i], '\0', dialog_line_bytes)) return refuse();
    maxlen = std::max(maxlen, static_cast<int>(std::strlen(lines[i])));
  }

  const layout l = lay_out(count, label, maxlen);
  if (!fits(l)) return refuse();

  const bool titled = title && title[0] != '\0';
  const int t = titled ? top + 1 : top;  // the title takes the top edge's row
  const window_kind wk = kind_of(kind);
  if (!open_window(top, s16(l.left), s16(t + line_count + 5), s16(l.edge), dialog_pop_effect(),
                   attr, wk.shadow, wk.frame_style)) {
    // The stack is full and has said so: nothing of ours to draw or close.
    help_index = caller_help;
    return -1;
  }
  if (titled) show_centred_title(title, top, s16(l.edge - l.left));
  for (int i = 0; i < line_count; ++i) {
    char text[dialog_line_bytes];
    copy_slot(lines[i], text);
    vid_set_cursor(s16(t + i + 1), s16(l.text_col));
    vid_write_text(text);
  }
  const int button_row = t + line_count + 3;
  for (int i = 0; i < count; ++i) {
    draw_frame(s16(button_row - 1), s16(l.box[i] - 1), s16(button_row + 1),
               s16(l.box[i] + l.width[i]), attr, 1);
    print_at(s16(button_row), s16(l.box[i] + 2), label[i]);
  }
  flush_keys();

  auto highlight = [&](int i, bool on) {
    vid_recolour_run(s16(button_row), s16(l.box[i] + 1), s16(l.width[i] - 2),
                     on ? swap_attr(attr) : attr);
  };
  auto finish = [&](int16_t result) {
    close_window(dialog_pop_effect());
    help_index = caller_help;
    return result;
  };

  if (count == 1) {
    uint8_t key;
    for (;;) {
      key = upper(read_key());
      if (key == 0 || key == static_cast<uint8_t>(label[0][0]) || key == key_esc ||
          key == key_enter || key == ' ')
        break;
      reject_beep();
    }
    highlight(0, true);
    wait_seconds(acknowledge_pause);
    return finish(key == key_esc ? 0 : 1);
  }

  int chosen = selected >= 1 && selected <= count ? selected - 1 : 0;
  auto move_to = [&](int i) {
    highlight(chosen, false);
    chosen = i;
    highlight(chosen, true);
  };
  highlight(chosen, true);
  for (;;) {
    const uint8_t key = read_key();
    if (key == 0 || key == key_enter || key == ' ') return finish(s16(chosen + 1));
    if (is_letter(key)) {
      const char* names[dialog_max_buttons];
      int16_t enabled[dialog_max_buttons];
      for (int i = 0; i < count; ++i) {
        names[i] = label[i];
        enabled[i] = 1;
      }
      int next = next_button_by_letter(names, static_cast<char>(upper(key)), s16(chosen),
                                       s16(count), enabled);
      if (next != chosen && next >= 0 && next < count) move_to(next);
    } else if (key == key_backspace || key == key_left || key == key_up || key == key_shift_tab) {
      move_to((chosen + count - 1) % count);
    } else if (key == key_tab || key == key_down || key == key_right) {
      move_to((chosen + 1) % count);
    } else if (key == key_esc) {
      if (allow_esc) return finish(0);
      reject_beep();
    } else if (is_function_key(key)) {
      handle_function_key(key);
    } else {
      reject_beep();
    }
  }
}

}  // namespace corvana
