// INT 10h: the video BIOS on the 80x25 text pages.
#include <algorithm>
#include <cstring>

#include "pc/machine.h"

namespace corvana::pc {

namespace {

constexpr uint16_t blank_cell = 0x0720;

// Where cell (row, col) of a page lies in screen memory; columns past 79 and
// rows past 24 go on in memory order, so the offset may lie beyond the block.
std::size_t cell_offset(std::size_t page, std::size_t row, std::size_t col) {
  return page * page_bytes + (row * 80 + col) * 2;
}

// Writes `count` cells from `at` in memory order, stopping at the end of the
// block; attr < 0 keeps the attributes on screen.
void write_run(std::array<uint8_t, video_memory_bytes>& vram, std::size_t at, std::size_t count,
               uint8_t ch, int attr) {
  for (std::size_t i = 0; i < count && at + 1 < vram.size(); ++i, at += 2) {
    vram[at] = ch;
    if (attr >= 0) vram[at + 1] = static_cast<uint8_t>(attr);
  }
}

uint16_t read_cell(const std::array<uint8_t, video_memory_bytes>& vram, std::size_t at) {
  if (at + 1 >= vram.size()) return blank_cell;
  return static_cast<uint16_t>(vram[at] | (vram[at + 1] << 8));
}

}  // namespace

// A program that paints an area cell by cell (a fill, the repaint of what a
// window covered) writes each single cell next to the last, along a row or a
// column, and goes on at the start of the next row or column; one that paints
// a row in runs (a background in bands) writes each run where the last ended.
// The video time of such a painting is that of one write, as of an area drawn
// at once, so that a window closes about as quickly as it opened. A write
// anywhere else, a scroll or any other call takes its own time.
bool Machine::continues_last_write(uint8_t page, Cursor at, uint16_t count) {
  const LastWrite& w = last_write_;
  auto next_to = [](int a, int b) { return a + 1 == b || b + 1 == a; };
  const bool single = w.valid && w.count == 1 && count == 1 && page == w.page;
  // Runs of cells go on along a row, each where the last ended.
  const bool next_run = w.valid && page == w.page && at.row == w.row && at.col == w.col + w.count;
  const bool next_cell =
      next_run || (single && ((at.row == w.row && next_to(at.col, w.col)) ||
                              (at.col == w.col && next_to(at.row, w.row)) ||
                              (at.col == w.start_col && next_to(at.row, w.row)) ||
                              (at.row == w.start_row && next_to(at.col, w.col))));
  const uint8_t start_row = next_cell ? w.start_row : at.row;
  const uint8_t start_col = next_cell ? w.start_col : at.col;
  last_write_ = {true, page, at.row, at.col, start_row, start_col, count};
  return next_cell;
}

void Machine::int10(Regs& r) {
  // Functions that take a page in BH; the BIOS keeps a cursor for pages 0 to 7 only.
  Cursor* page_cursor = r.bh() < page_count ? &cursor[r.bh()] : nullptr;
  auto at_cursor = [&] {
    return page_cursor ? cell_offset(r.bh(), page_cursor->row, page_cursor->col)
                       : video_memory_bytes;
  };
  bool paced = false;

  // A mode set, a page change or a scroll ends a painting under way.
  if (r.ah() == 0x00 || r.ah() == 0x05 || r.ah() == 0x06 || r.ah() == 0x07) last_write_ = {};
  switch (r.ah()) {
    case 0x00:  // set mode; bit 7 of AL keeps video memory as it is
      mode = (r.al() & 0x7F) == 7 ? 7 : 3;
      mode_kept_memory = (r.al() & 0x80) != 0;
      if (!mode_kept_memory) {
        // Four blank cells at a time.
        static constexpr uint8_t blanks[8] = {
            blank_cell & 0xFF, blank_cell >> 8, blank_cell & 0xFF, blank_cell >> 8,
            blank_cell & 0xFF, blank_cell >> 8, blank_cell & 0xFF, blank_cell >> 8};
        static_assert(video_memory_bytes % sizeof blanks == 0);
        for (std::size_t at = 0; at < vram.size(); at += sizeof blanks) {
          std::memcpy(&vram[at], blanks, sizeof blanks);
        }
      }
      cursor.fill(Cursor{});
      active_page = 0;
      cursor_start = mode == 7 ? 11 : 6;
      cursor_end = mode == 7 ? 12 : 7;
      break;
    case 0x01:  // cursor shape
      cursor_start = r.ch();
      cursor_end = r.cl();
      break;
    case 0x02:  // set cursor
      if (!page_cursor) return;
      *page_cursor = Cursor{r.dh(), r.dl()};
      break;
    case 0x03:  // read cursor
      if (page_cursor) {
        r.dh(page_cursor->row);
        r.dl(page_cursor->col);
      } else {
        r.dx = 0;
      }
      r.ch(cursor_start);
      r.cl(cursor_end);
      return;
    case 0x05:  // displayed page
      if (r.al() >= page_count) return;
      active_page = r.al();
      break;
    case 0x06:    // scroll up
    case 0x07: {  // scroll down
      int top = r.ch(), left = r.cl();
      int bottom = std::min<int>(r.dh(), 24), right = std::min<int>(r.dl(), 79);
      if (top > bottom || left > right) return;
      int height = bottom - top + 1;
      int lines = r.al() == 0 || r.al() >= height ? height : r.al();
      bool up = r.ah() == 0x06;
      for (int i = 0; i < height; ++i) {
        // Up fills from the top row down, so each source row is read before it is overwritten.
        int row = up ? top + i : bottom - i;
        int from = up ? row + lines : row - lines;
        bool copy = i < height - lines;
        for (int col = left; col <= right; ++col) {
          uint16_t cell = copy ? read_cell(vram, cell_offset(active_page, from, col))
                               : static_cast<uint16_t>(0x20 | (r.bh() << 8));
          write_run(vram, cell_offset(active_page, row, col), 1, cell & 0xFF, cell >> 8);
        }
      }
      paced = true;
      break;
    }
    case 0x08:  // read character and attribute
      r.ax = read_cell(vram, at_cursor());
      return;
    case 0x09:  // write character and attribute
    case 0x0A:  // write character only
      write_run(vram, at_cursor(), r.cx, r.al(), r.ah() == 0x09 ? r.bl() : -1);
      paced = page_cursor && !continues_last_write(r.bh(), *page_cursor, r.cx);
      break;
    case 0x0F:
      r.al(static_cast<uint8_t>(mode | (mode_kept_memory ? 0x80 : 0)));
      r.ah(80);
      r.bh(active_page);
      return;
    case 0x12:
      if (r.bl() == 0x10 && desc_.adapter.ega) {
        r.bh(desc_.adapter.ega_bh);
        r.bl(desc_.adapter.ega_bl);
        r.cl(desc_.adapter.ega_cl);
      }
      return;
    case 0x1A:
      if (r.al() == 0x00 && desc_.adapter.vga) {
        r.al(0x1A);
        r.bl(desc_.adapter.vga_code);
        r.bh(0);
      }
      return;
    default:
      return;
  }
  front_.video_changed(*this);
  if (paced && desc_.video_pace_us > 0) front_.pass_video_time(desc_.video_pace_us);
}

}  // namespace corvana::pc
