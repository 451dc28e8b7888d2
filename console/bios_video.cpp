// The BIOS video services: cursor, cells, runs, rectangles, pages and mode,
// one INT 10h call per cell or run on `current_page`.
#include <cstddef>

#include "console/console.h"
#include "pc/pc.h"
#include "screen/screen_state.h"

namespace corvana {

namespace {

// Positions reach the BIOS as bytes, so a sum past 255 wraps as it would in
// DH and DL; the arithmetic itself is done in int and never overflows.
void set_cursor(int row, int col) {
  pc::Regs r;
  r.ah(0x02);
  r.bh(static_cast<uint8_t>(current_page));
  r.dh(static_cast<uint8_t>(row));
  r.dl(static_cast<uint8_t>(col));
  pc::int10(r);
}

// INT 10h AH=09h (attr >= 0) or AH=0Ah (attr < 0) at the cursor.
void write_at_cursor(int count, uint8_t ch, int attr) {
  pc::Regs r;
  // The sign alone picks the service, since 0 is a real attribute (black on black). AH=0Ah takes
  // no colour in text modes and leaves each cell the one it has.
  r.ah(attr >= 0 ? 0x09 : 0x0A);
  r.al(ch);
  r.bh(static_cast<uint8_t>(current_page));
  if (attr >= 0) r.bl(static_cast<uint8_t>(attr));
  r.cx = static_cast<uint16_t>(count);
  pc::int10(r);
}

void cursor_position(int& row, int& col) {
  pc::Regs r;
  r.ah(0x03);
  r.bh(static_cast<uint8_t>(current_page));
  pc::int10(r);
  row = r.dh();
  col = r.dl();
}

// The BIOS write leaves the cursor where it was, so the last step moves it past the run: 5 cells
// from column 10 end with it at column 15. A count of zero or less returns before the cursor
// moves.
void run(int row, int col, int count, uint8_t ch, int attr) {
  if (count <= 0) return;
  set_cursor(row, col);
  write_at_cursor(count, ch, attr);
  set_cursor(row, col + count);
}

void column(int row, int col, int count, uint8_t ch, int attr) {
  if (count <= 0) return;
  // The BIOS repeat count only goes across, so going down takes a cursor move and a write for each
  // cell. The cursor ends below the last cell, in the same column.
  for (int i = 0; i < count; ++i) {
    set_cursor(row + i, col);
    write_at_cursor(1, ch, attr);
  }
  set_cursor(row + count, col);
}

// Visits the rectangle's cells in row or column order, storing each at the
// next two bytes of the save buffer until the buffer is full.
void save_rect(int top, int left, int bottom, int right, bool by_rows) {
  if (!save_buffer) return;
  std::size_t at = 0;
  // For rows 2 to 3 and columns 5 to 6, row order visits (2,5), (2,6), (3,5), (3,6) and column
  // order visits (2,5), (3,5), (2,6), (3,6).
  int outer_first = by_rows ? top : left, outer_last = by_rows ? bottom : right;
  int inner_first = by_rows ? left : top, inner_last = by_rows ? right : bottom;
  for (int o = outer_first; o <= outer_last; ++o) {
    for (int i = inner_first; i <= inner_last; ++i) {
      // A cell is stored whole or not at all; the cells that no longer fit are dropped without a
      // report.
      if (at + 2 > save_buffer_bytes) return;
      if (by_rows) {
        set_cursor(o, i);
      } else {
        set_cursor(i, o);
      }
      uint16_t cell = vid_read_cell();
      // Character first, then attribute, the order vid_write_from_buffer reads back: 'A' in 0x17
      // arrives as 0x1741 and is stored as 0x41, 0x17.
      save_buffer[at++] = static_cast<uint8_t>(cell);
      save_buffer[at++] = static_cast<uint8_t>(cell >> 8);
    }
  }
}

}  // namespace

void vid_set_cursor(int16_t row, int16_t col) { set_cursor(row, col); }

void vid_get_cursor(int16_t* row, int16_t* col) {
  int r = 0, c = 0;
  cursor_position(r, c);
  if (row) *row = static_cast<int16_t>(r);
  if (col) *col = static_cast<int16_t>(c);
}

void vid_set_page_cursor(int16_t row, int16_t col, int16_t page) {
  // Later calls draw on this page too, while displayed_page and the page on view stay as they are.
  current_page = page;
  set_cursor(row, col);
}

uint16_t vid_read_cell() {
  pc::Regs r;
  r.ah(0x08);
  r.bh(static_cast<uint8_t>(current_page));
  pc::int10(r);
  return r.ax;
}

void vid_write_run(int16_t row, int16_t col, int16_t count, uint8_t ch, uint8_t attr) {
  run(row, col, count, ch, attr);
}

void vid_write_column(int16_t row, int16_t col, int16_t count, uint8_t ch, uint8_t attr) {
  column(row, col, count, ch, attr);
}

void vid_write_run_here(int16_t count, uint8_t ch, uint8_t attr) {
  int row = 0, col = 0;
  cursor_position(row, col);
  run(row, col, count, ch, attr);
}

void vid_write_column_here(int16_t count, uint8_t ch, uint8_t attr) {
  int row = 0, col = 0;
  cursor_position(row, col);
  column(row, col, count, ch, attr);
}

void vid_write_chars_here(int16_t count, uint8_t ch) {
  int row = 0, col = 0;
  cursor_position(row, col);
  // The -1 keeps the colours already on the screen.
  run(row, col, count, ch, -1);
}

void vid_write_chars_column_here(int16_t count, uint8_t ch) {
  int row = 0, col = 0;
  cursor_position(row, col);
  column(row, col, count, ch, -1);
}

void vid_recolour_run(int16_t row, int16_t col, int16_t count, uint8_t attr) {
  if (count <= 0) return;
  for (int i = 0; i < count; ++i) {
    set_cursor(row, col + i);
    // Reading does not move the cursor, so the write lands on the cell just read; the cast drops
    // the old attribute and keeps the character.
    write_at_cursor(1, static_cast<uint8_t>(vid_read_cell()), attr);
  }
  set_cursor(row, col + count);
}

void vid_scroll_rect(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr,
                     int16_t lines, int16_t direction) {
  // No page is passed, so current_page has no effect here. A line count of 0 blanks the whole
  // rectangle in attr.
  pc::Regs r;
  r.ah(direction == 0 ? 0x06 : 0x07);
  r.al(static_cast<uint8_t>(lines));
  r.bh(attr);
  r.ch(static_cast<uint8_t>(top));
  r.cl(static_cast<uint8_t>(left));
  r.dh(static_cast<uint8_t>(bottom));
  r.dl(static_cast<uint8_t>(right));
  pc::int10(r);
}

void save_rect_rows(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  save_rect(top, left, bottom, right, true);
}

void save_rect_columns(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  save_rect(top, left, bottom, right, false);
}

// The offset counts bytes, two to a cell: after an 80-column save by rows, the second row starts
// at 160. The caller places the cursor first.
void vid_write_from_buffer(int16_t offset, int16_t count) {
  if (count <= 0 || offset < 0 || !save_buffer) return;
  int row = 0, col = 0;
  cursor_position(row, col);
  for (int i = 0; i < count; ++i) {
    std::size_t at = static_cast<std::size_t>(offset) + 2 * static_cast<std::size_t>(i);
    if (at + 2 > save_buffer_bytes) return;
    write_at_cursor(1, save_buffer[at], save_buffer[at + 1]);
    set_cursor(row, col + i + 1);
  }
}

// Unlike a run, this leaves the cursor on the last cell filled, the bottom right one; an inverted
// rectangle draws nothing.
void vid_fill_rect(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr) {
  for (int col = left; col <= right; ++col) {
    for (int row = top; row <= bottom; ++row) {
      set_cursor(row, col);
      write_at_cursor(1, ' ', attr);
    }
  }
}

int16_t vid_set_page(int16_t page) {
  // A refused page changes neither displayed_page nor the screen.
  if (page < 0 || page > 3) return 0;
  displayed_page = page;
  pc::Regs r;
  r.ah(0x05);
  r.al(static_cast<uint8_t>(page));
  pc::int10(r);
  return 1;
}

void vid_set_mode(int16_t mode) {
  pc::Regs r;
  r.ah(0x00);
  r.al(static_cast<uint8_t>(mode));
  pc::int10(r);
}

int16_t vid_get_mode() {
  pc::Regs r;
  r.ah(0x0F);
  pc::int10(r);
  return r.al();
}

}  // namespace corvana
