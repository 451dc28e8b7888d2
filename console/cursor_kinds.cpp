// Cursor kinds: the scan lines of each kind depend on the cursor group of the
// display type at the moment of the call.
#include "console/console.h"
#include "pc/pc.h"
#include "screen/screen_state.h"

namespace corvana {

namespace {

struct Lines {
  uint8_t start, end;
};

// Kinds 1 to 3 (underline, thick, half block) of each group.
constexpr Lines mono_lines[3] = {{12, 13}, {10, 12}, {4, 9}};
constexpr Lines small_lines[3] = {{7, 7}, {6, 7}, {2, 5}};
constexpr Lines large_lines[3] = {{6, 7}, {5, 7}, {4, 5}};

constexpr uint8_t hide_bit = 0x20;

enum class Group { mono, small, large };

Group cursor_group() {
  if (display_type == 0 || display_type == 10) return Group::mono;
  return display_type < 4 ? Group::small : Group::large;
}

const Lines* group_lines(Group g) {
  switch (g) {
    case Group::mono:
      return mono_lines;
    case Group::small:
      return small_lines;
    case Group::large:
      break;
  }
  return large_lines;
}

void set_shape(uint8_t start, uint8_t end) {
  pc::Regs r;
  r.ah(0x01);
  r.ch(start);
  r.cl(end);
  pc::int10(r);
}

void set_kind_lines(int kind) {
  const Lines& l = group_lines(cursor_group())[kind - 1];
  set_shape(l.start, l.end);
}

// The kind of the first pair in `lines` that the shape matches, or 0.
int16_t match(const Lines* lines, uint8_t start, uint8_t end) {
  for (int16_t k = 0; k < 3; ++k) {
    if (lines[k].start == start && lines[k].end == end) return static_cast<int16_t>(k + 1);
  }
  return 0;
}

}  // namespace

void hide_cursor() { set_shape(hide_bit | 12, 13); }
void cursor_underline() { set_kind_lines(1); }
void cursor_thick() { set_kind_lines(2); }
void cursor_half_block() { set_kind_lines(3); }

int16_t get_cursor_kind() {
  pc::Regs r;
  r.ah(0x03);
  r.bh(static_cast<uint8_t>(current_page));
  pc::int10(r);
  if (r.ch() & hide_bit) return 0;
  // A shape made in another group still reads back as a kind: the small
  // group falls back on the large pairs, and every group on the mono pairs.
  Group g = cursor_group();
  int16_t kind = match(group_lines(g), r.ch(), r.cl());
  if (!kind && g == Group::small) kind = match(large_lines, r.ch(), r.cl());
  if (!kind && g != Group::mono) kind = match(mono_lines, r.ch(), r.cl());
  return kind ? kind : 3;
}

int16_t set_cursor_kind(int16_t kind) {
  switch (kind) {
    case 0:
      hide_cursor();
      break;
    case 1:
      cursor_underline();
      break;
    case 2:
      cursor_thick();
      break;
    case 3:
      cursor_half_block();
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace corvana
