// The lists: a menu, a check list and a radio list in a box, with a scroll
// bar where the list is longer than its rows. A key redraws only the rows in
// view and finds a letter's next item in an index made at the start, so its
// cost does not grow with the list.
#include <algorithm>
#include <array>

#include "box_frame.h"
#include "console/console.h"
#include "menu/menu.h"
#include "screen/screen_state.h"

namespace corvana {

using namespace box_parts;

namespace {

// Columns the list takes besides its items: a mark, the gaps, the bar.
constexpr int mark_cells = 4;  // "[*] " or "(*) "
constexpr int bar_gap = 2;

struct list_columns {
  int tag = 0, item = 0;  // widest tag and item shown
  int gap = 1;            // between tag and item
  int marks = 0;          // mark_cells for check and radio lists
  int content() const { return marks + tag + (tag && item ? gap : 0) + item; }
};

list_columns measure(const box_options& options, list_kind kind,
                     const std::vector<list_item>& items) {
  list_columns c;
  if (kind != list_kind::menu) {
    c.marks = mark_cells;
    c.gap = 2;
  }
  for (const list_item& it : items) {
    if (!options.no_tags) c.tag = std::max(c.tag, static_cast<int>(it.tag.size()));
    if (!options.no_item) c.item = std::max(c.item, static_cast<int>(it.item.size()));
  }
  return c;
}

// The first character a letter finds an item by: its tag's, or its item's
// where the tags are not shown.
uint8_t lead(const box_options& options, const list_item& it) {
  const std::string& s = options.no_tags ? it.item : it.tag;
  const auto at = s.find_first_not_of(' ');
  return at == std::string::npos ? 0 : upper(static_cast<uint8_t>(s[at]));
}

// Items a menu shows but does not let be chosen, and their colour.
struct unavailable_items {
  std::vector<char> flags;  // empty: every item may be chosen
  uint8_t attr = 0;
  bool has(int64_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < flags.size() &&
           flags[static_cast<std::size_t>(i)];
  }
};

class list_view {
 public:
  list_view(const box_options& options, list_kind kind, const std::vector<list_item>& items,
            const list_columns& columns, const unavailable_items& unavailable, int16_t top,
            int16_t left, int rows, int width)
      : options_(options),
        palette_(palette_of(options)),
        kind_(kind),
        items_(items),
        columns_(columns),
        unavailable_(unavailable),
        top_(top),
        left_(left),
        rows_(std::max(rows, 1)),
        width_(width),
        count_(static_cast<int64_t>(items.size())) {
    if (kind_ == list_kind::check) {
      marks_.resize(items.size());
      for (std::size_t i = 0; i < items.size(); ++i) marks_[i] = items[i].on;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (kind_ == list_kind::radio && items[i].on) marked_ = static_cast<int64_t>(i);
      if (!options.default_item.empty() && current_ == 0 && items[i].tag == options.default_item)
        current_ = static_cast<int64_t>(i);
      by_lead_[lead(options, items[i])].push_back(static_cast<int32_t>(i));
    }
    show_current();
  }

  void draw(bool focused) {
    for (int r = 0; r < rows_; ++r) draw_row(first_ + r, focused);
    if (count_ > rows_)
      draw_scroll_bar(top_, s16(left_ + width_ - 1), rows_, current_, count_, palette_.list);
  }

  // Moves, marks or finds for the key: true when the key is one of the list's.
  bool take(uint8_t key) {
    const int64_t last = std::max<int64_t>(count_ - 1, 0);
    switch (key) {
      case key_up:
        move_to(current_ - 1);
        return true;
      case key_down:
        move_to(current_ + 1);
        return true;
      case key_pgup:
        first_ = std::max<int64_t>(first_ - rows_, 0);
        move_to(current_ - rows_);
        return true;
      case key_pgdn:
        first_ = std::min<int64_t>(first_ + rows_, std::max<int64_t>(count_ - rows_, 0));
        move_to(current_ + rows_);
        return true;
      case key_home:
        move_to(0);
        return true;
      case key_end:
        move_to(last);
        return true;
      case ' ':
        if (count_ == 0) return true;
        if (kind_ == list_kind::check) marks_[static_cast<std::size_t>(current_)] ^= 1;
        if (kind_ == list_kind::radio) marked_ = current_;
        draw(true);
        return true;
      default:
        break;
    }
    if (!is_letter_or_digit(key)) return false;
    // The next item after the current one whose tag starts with the letter,
    // round to the first.
    const std::vector<int32_t>& found = by_lead_[upper(key)];
    if (!found.empty()) {
      auto next = std::upper_bound(found.begin(), found.end(), current_);
      move_to(next == found.end() ? found.front() : *next);
    }
    return true;
  }

  bool may_choose() const { return !unavailable_.has(current_); }

  box_result answer(box_result r) const {
    if (kind_ == list_kind::menu && count_ > 0) r.index = static_cast<int32_t>(current_);
    if (kind_ == list_kind::radio) r.index = static_cast<int32_t>(marked_);
    for (std::size_t i = 0; i < marks_.size(); ++i)
      if (marks_[i]) r.chosen.push_back(static_cast<int32_t>(i));
    return r;
  }

 private:
  void move_to(int64_t i) {
    current_ = std::clamp<int64_t>(i, 0, std::max<int64_t>(count_ - 1, 0));
    show_current();
    draw(true);
  }

  // The view scrolls as little as it takes to show the current item.
  void show_current() {
    if (current_ < first_) first_ = current_;
    if (current_ >= first_ + rows_) first_ = current_ - rows_ + 1;
  }

  // Every cell of the row once, in its colour: a row costs the same whatever
  // its item holds.
  void draw_row(int64_t i, bool focused) {
    const int16_t row = s16(top_ + (i - first_));
    const int cells = width_ - bar_gap;
    std::string shown;
    if (i < count_) {
      const list_item& it = items_[static_cast<std::size_t>(i)];
      if (kind_ != list_kind::menu) {
        const bool on =
            kind_ == list_kind::check ? marks_[static_cast<std::size_t>(i)] != 0 : i == marked_;
        shown = kind_ == list_kind::check ? (on ? "[*] " : "[ ] ") : (on ? "(*) " : "( ) ");
      }
      if (!options_.no_tags) {
        shown += it.tag;
        if (!options_.no_item) shown.append(columns_.tag - it.tag.size() + columns_.gap, ' ');
      }
      if (!options_.no_item) shown += it.item;
    }
    shown.resize(static_cast<std::size_t>(std::max(cells, 0)), ' ');
    const uint8_t plain = unavailable_.has(i) ? unavailable_.attr : palette_.list;
    // The current item's tag and item stand out, brighter while the list has
    // the focus.
    const uint8_t lit = focused ? palette_.highlight : palette_.window;
    const int from = i == current_ ? columns_.marks : cells;
    const int to = std::min(cells, columns_.content());
    for (int c = 0; c < cells; ++c)
      vid_write_run(row, s16(left_ + c), 1,
                    static_cast<uint8_t>(shown[static_cast<std::size_t>(c)]),
                    c >= from && c < to ? lit : plain);
  }

  const box_options& options_;
  const box_palette& palette_;
  list_kind kind_;
  const std::vector<list_item>& items_;
  list_columns columns_;
  const unavailable_items& unavailable_;
  int16_t top_, left_;
  int rows_, width_;
  int64_t count_;
  int64_t current_ = 0, first_ = 0, marked_ = -1;
  std::vector<char> marks_;
  std::array<std::vector<int32_t>, 256> by_lead_;
};

box_result run_list(const box_options& options, list_kind kind, const std::string& text,
                    int16_t height, int16_t width, int16_t list_height,
                    const std::vector<list_item>& items, const unavailable_items& unavailable) {
  const list_columns columns = measure(options, kind, items);
  const int content = columns.content() + bar_gap + 1;
  const std::vector<text_line> lines = box_text_lines(text, width);
  const auto count = static_cast<int>(std::min<std::size_t>(items.size(), screen_rows));
  const int wanted_rows = list_height > 0 ? list_height : std::max(count, 1);
  int w = width;
  const int for_buttons = buttons_width(options, ok_cancel_labels(options));
  if (w <= 0) w = std::max({widest(text, lines) + 8, columns.content() + 10, for_buttons});
  int h = height;
  if (h <= 0) h = static_cast<int>(lines.size()) + wanted_rows + 7;
  const box_rect rect = place_box(options, h, w, 5, for_buttons);
  const box_window window(options, rect);
  if (!window.is_open()) return failed("the window stack is full");
  button_row buttons(options, rect, ok_cancel_labels(options));

  const box_palette& p = palette_of(options);
  const int inner = rect.width() - 2;
  // The list a blank row below the text, as many rows as asked and the box
  // has.
  const int16_t list_top = draw_box_text(rect, text, lines, buttons.content_bottom(), p.window);
  const int room = buttons.content_bottom() - list_top + 1;
  const int rows = std::clamp(list_height > 0 ? int{list_height} : room, 1, std::max(room, 1));
  // A menu stands centred in the box; a check or radio list takes its width.
  const int list_width = kind == list_kind::menu ? std::min(content, inner - 2) : inner - 5;
  const auto list_left =
      s16(rect.left + 1 + (kind == list_kind::menu ? (inner - list_width + 1) / 2 : 2));
  list_view list(options, kind, items, columns, unavailable, list_top, list_left, rows, list_width);

  int focus = -1;
  list.draw(true);
  buttons.draw(focus);
  flush_keys();
  for (;;) {
    const uint8_t key = read_key();
    if (key == key_esc) return list.answer(ended_by_esc());
    if (key == key_enter) {
      // An item not available is not chosen: Ok stays as it was.
      if (focus <= 0 && !list.may_choose()) {
        reject_beep();
        continue;
      }
      return list.answer(ended_by(std::max(focus, 0), key));
    }
    if (focus < 0 && list.take(key)) continue;
    const int lettered = focus < 0 ? -1 : buttons.chosen(key, focus);
    if (lettered == 0 && !list.may_choose()) {
      reject_beep();
      continue;
    }
    if (lettered >= 0) return list.answer(ended_by(lettered, key));
    const int moved = next_focus(key, focus, buttons.count(), true);
    if (moved != focus) {
      focus = moved;
      list.draw(focus < 0);
      buttons.draw(focus);
    } else if (is_function_key(key)) {
      handle_function_key(key);
    }
  }
}

}  // namespace

box_result list_box(const box_options& options, list_kind kind, const std::string& text,
                    int16_t height, int16_t width, int16_t list_height,
                    const std::vector<list_item>& items) {
  if (!save_buffer) return failed("the screen is not open");
  const cursor_guard cursor(cursor_guard::kind_then_position);
  if (kind != list_kind::menu)
    return run_list(options, kind, text, height, width, list_height, items, {});
  // A menu's rows stand in the box's own colour, a check or radio list's in
  // the list's.
  box_options own = options;
  box_palette colours = palette_of(options);
  colours.list = colours.window;
  own.palette = &colours;
  return run_list(own, kind, text, height, width, list_height, items, {});
}

box_result menu_file_box(const box_options& options, const std::string& file_name) {
  if (!save_buffer) return failed("the screen is not open");
  const cursor_guard cursor(cursor_guard::kind_then_position);
  // A file that is not read whole leaves its menu in the table as far as it
  // was read, under a number the loader does not tell: the slot that was
  // empty before and is taken after is given back.
  bool taken[menu_slots + 1] = {};
  for (int16_t k = 1; k <= menu_slots; ++k) taken[k] = get_menu(k) != nullptr;
  const int16_t n = load_menu(file_name.c_str());
  if (n == 0) {
    for (int16_t k = 1; k <= menu_slots; ++k)
      if (!taken[k] && get_menu(k)) release_menu(k);
    return failed("the menu file could not be loaded");
  }
  const menu_record* menu = get_menu(n);
  // The menu in its own colours: its items, its bar, its items not available.
  box_options own = options;
  const std::string title = menu->strings[0];
  const auto from = title.find_first_not_of(' ');
  own.title =
      from == std::string::npos ? "" : title.substr(from, title.find_last_not_of(' ') - from + 1);
  box_palette colours = palette_of(options);
  colours.list = menu->attributes[0];
  colours.highlight = menu->attributes[1];
  own.palette = &colours;
  own.no_tags = true;
  unavailable_items unavailable;
  unavailable.attr = menu->attributes[2];
  std::vector<list_item> items;
  const int count = std::clamp<int>(menu->numitems, 0, menu_items);
  for (int k = 0; k < count; ++k) {
    items.push_back({"", menu->strings[k + 1]});
    unavailable.flags.push_back(menu->avail[k] == 0);
  }
  box_result r = run_list(own, list_kind::menu, "", 0, 0, 0, items, unavailable);
  release_menu(n);
  if (r.index >= 0) ++r.index;
  return r;
}

}  // namespace corvana
