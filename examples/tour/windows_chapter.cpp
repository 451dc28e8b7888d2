// The windows chapter: what open_window and close_window do with each pop
// effect, frame style and shadow; how deep the window stack goes; windows on
// the display pages; and the save file a window falls back to when the heap
// runs out.
#include <cstdio>

#include "console/console.h"
#include "tour.h"
#include "pc/pc.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana::tour {

namespace {

constexpr uint8_t window_attr = 0x1F;  // bright white on blue

// Closes the `count` windows this chapter has open, the newest first, as
// every caller of the window stack must.
void close_windows(int count, int16_t effect) {
  for (int i = 0; i < count; ++i) close_window(effect);
}

// --- Pop effects, frame styles and shadows ---------------------------------

// What each pop effect does, in three lines that fit a sample window.
const char* const effect_notes[8][3] = {
    {"Keeps a heap copy in column order,", "fills the window, then frames it.",
     "Closes only with 0 (save mode 0)."},
    {"As 0: column-order copy, filled,", "framed; but save mode 1, so it",
     "closes like 2, 3 and 6."},
    {"Keeps a heap copy in row order,", "clears the window by scrolling,", "then frames it."},
    {"Keeps a row-order copy, clears,", "explodes the window open; the", "close implodes it."},
    {"Copies the page to the next one,", "shows it and explodes there; the",
     "close shows the page below."},
    {"Keeps a copy and draws nothing", "but the shadow: the caller paints.",
     "Its close repaints nothing."},
    {"Explodes like 3 but keeps the", "covered area in the save buffer",
     "only; nothing may open meanwhile."},
    {"Copies the page to the next one", "and clears the window there; no",
     "frame, whatever the frame style."},
};

// The frame styles: none (a frame of blanks), single line, double line, and
// any other value is the character to frame with.
const int16_t frame_styles[4] = {0, 1, 2, '*'};
const char* const frame_names[4] = {"none", "single line", "double line", "'*'"};

// One sample window per frame style, each in its own quarter of the screen:
// before the next one opens elsewhere, the last must have given back every
// cell it covered.
struct place {
  int16_t top, left;
};
const place places[4] = {{1, 1}, {1, 41}, {12, 1}, {12, 41}};
constexpr int16_t sample_height = 10, sample_width = 38;

// Opens one sample window, explains it, waits, and closes it again with the
// same pop effect.
answer show_sample(int16_t effect, int style_index, int16_t shadow) {
  const place& p = places[style_index];
  int16_t top = p.top, left = p.left;
  int16_t bottom = top + sample_height - 1, right = left + sample_width - 1;
  int16_t style = frame_styles[style_index];

  open_window(top, left, bottom, right, effect, window_attr, shadow, style);

  // The window is open: whatever is written now goes on top of it (for the
  // page effects, onto the page that is now shown).
  int16_t col = left + 2;
  write_at(top + 1, col, window_attr, "Pop effect %d", effect);
  write_at(top + 2, col, window_attr, "open_window(%d, %d, %d, %d,", top, left, bottom, right);
  if (style == '*') {
    write_at(top + 3, col, window_attr, "            %d, 0x%02X, %d, '*')", effect, window_attr,
             shadow);
  } else {
    write_at(top + 3, col, window_attr, "            %d, 0x%02X, %d, %d)", effect, window_attr,
             shadow, style);
  }
  for (int line = 0; line < 3; ++line) {
    write_at(static_cast<int16_t>(top + 5 + line), col, window_attr, "%s",
             effect_notes[effect][line]);
  }
  write_at(top + 8, col, window_attr, "Frame %s, shadow %s", frame_names[style_index],
           shadow ? "on" : "off");

  char what[80];
  std::snprintf(what, sizeof what, "Effect %d, frame %s, shadow %s; PgDn: next effect", effect,
                frame_names[style_index], shadow ? "on" : "off");
  answer a = wait_step(what);

  if (effect == 5) {
    // close_window(5) only brings the covered area back into the save
    // buffer; painting it is left to the caller, over the rectangle the
    // stack entry recorded (the window and its shadow).
    window_entry w = window_stack[free_windows];
    close_window(5);
    repaint_rows(w.top, w.left, w.bottom, w.right);
  } else {
    close_window(effect);
  }
  return a;
}

// Every pop effect with every frame style, without and with a shadow.
bool pop_effects() {
  paint_background();
  if (wait_step("The background: every window must give back what it covers") == answer::quit)
    return false;
  for (int16_t effect = 0; effect <= 7; ++effect) {
    for (int i = 0; i < 8; ++i) {
      answer a = show_sample(effect, i / 2, static_cast<int16_t>(i % 2));
      if (a == answer::quit) return false;
      if (a == answer::skip) break;
    }
  }
  return true;
}

// --- The window stack: twenty windows and the twenty-first -----------------

// The cascade fills each window at once: twenty explodes and implodes in one
// step would keep the person waiting most of a second.
constexpr int16_t cascade_effect = 1;

bool nested_windows() {
  paint_background();
  // A cascade of twenty windows, each opened over the last.
  for (int16_t n = 0; n < window_stack_size; ++n) {
    int16_t top = static_cast<int16_t>(1 + n * 16 / 19), left = static_cast<int16_t>(n * 3);
    uint8_t attr = static_cast<uint8_t>(((n % 7 + 1) << 4) | 0x0F);
    open_window(top, left, top + 4, left + 21, cascade_effect, attr, 1, 1);
    // The top entry is window_stack[free_windows]; the first window is 19.
    write_at(top + 2, left + 1, attr, "%2d  free_windows %d", n + 1, free_windows);
  }
  if (wait_step("Twenty windows open: the stack is full") == answer::quit) {
    close_windows(window_stack_size, cascade_effect);
    return false;
  }

  // A twenty-first is refused: the message goes at the cursor, straight
  // onto the screen, and open_window gives 0.
  vid_set_cursor(23, 1);
  int16_t opened = open_window(3, 50, 9, 75, cascade_effect, window_attr, 1, 1);
  write_at(23, 32, 0x70, " open_window returned %d ", opened);
  answer a = wait_step("The twenty-first window overflows the stack");
  close_windows(window_stack_size, cascade_effect);
  if (a == answer::quit) return false;

  return wait_step("All twenty closed, newest first; the message stays") != answer::quit;
}

// --- Windows on the display pages ------------------------------------------

bool page_windows() {
  paint_background();
  for (int16_t n = 0; n < 4; ++n) {
    int16_t top = 2 + 3 * n, left = 3 + 11 * n;
    open_window(top, left, top + 8, left + 37, 4, window_attr, 1, 2);
    int16_t col = left + 2;
    write_at(top + 1, col, window_attr, "Pop effect 4, window %d", n + 1);
    write_at(top + 2, col, window_attr, "displayed_page is now %d", displayed_page);
    write_at(top + 3, col, window_attr, "save mode %u", window_stack[free_windows].save_mode);
    if (n < 3) {
      write_at(top + 5, col, window_attr, "Page %d was copied to page %d,", n, n + 1);
      write_at(top + 6, col, window_attr, "shown, and the window exploded.");
    } else {
      write_at(top + 5, col, window_attr, "There is no page above 3: this");
      write_at(top + 6, col, window_attr, "one keeps its area in memory");
      write_at(top + 7, col, window_attr, "and closes as effect 3.");
    }

    char what[80];
    if (n < 3) {
      std::snprintf(what, sizeof what, "Page window %d: display page %d is shown", n + 1,
                    displayed_page);
    } else {
      std::snprintf(what, sizeof what, "The fourth page window falls back to memory");
    }
    if (wait_step(what) == answer::quit) {
      close_windows(n + 1, 4);
      return false;
    }
  }
  // The fourth closes as effect 3 whatever it is given; the three below
  // each show the page under them again.
  close_windows(4, 4);

  char what[80];
  std::snprintf(what, sizeof what, "All four closed: display page %d is shown again",
                displayed_page);
  return wait_step(what) != answer::quit;
}

// --- The save file ---------------------------------------------------------

// Size in bytes of a save file, or -1 when it cannot be opened. DOS streams
// here read front to back, so the bytes are counted as they come.
long file_size(const char* name) {
  std::FILE* f = pc::dos_fopen(name, "rb");
  if (!f) return -1;
  long size = 0;
  char chunk[512];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    size += static_cast<long>(n);
  std::fclose(f);
  return size;
}

bool save_file_window() {
  paint_background();
  const int16_t top = 4, left = 8, bottom = 15, right = 71;
  // The covered area includes the shadow: one row and one column more.
  const uint16_t size = (bottom + 1 - top + 1) * (right + 1 - left + 1) * 2;

  // Is the heap short? Ask it for as much as the window will keep, and give
  // it back at once.
  void* trial = alloc_block(size);
  bool heap_short = trial == nullptr;
  if (trial) free_block(trial, size);

  open_window(top, left, bottom, right, 3, window_attr, 1, 2);
  int16_t col = left + 3, row = top + 2;
  if (heap_short) {
    // The save file is numbered by the window's stack entry.
    char name[16];
    std::snprintf(name, sizeof name, "wnd%d.sav", free_windows);
    long written = file_size(name);
    write_at(row++, col, window_attr, "The heap could not give %u bytes, so open_window kept",
             size);
    write_at(row++, col, window_attr, "the area this window covers in a save file instead:");
    if (written >= 0) {
      write_at(row++, col, window_attr, "  %s, %ld bytes, in the current directory.", name,
               written);
    } else {
      write_at(row++, col, window_attr, "  %s, which cannot be opened.", name);
    }
    write_at(row++, col, window_attr, "Closing the window reads it back; the file stays.");
  } else {
    write_at(row++, col, window_attr, "The heap had room: the area this window covers is in");
    write_at(row++, col, window_attr, "a heap block of %u bytes. When the heap runs out, a", size);
    write_at(row++, col, window_attr, "window keeps it in a save file, wnd<N>.sav. To see it,");
    write_at(row++, col, window_attr,
             "start the tour with a small heap:  corvana-tour --heap 4500");
  }
  ++row;
  write_at(row++, col, window_attr, "--heap BYTES caps how much memory the emulated PC hands");
  write_at(row++, col, window_attr, "out at once. The save buffer takes %u bytes at start-up,",
           save_buffer_bytes);
  write_at(row++, col, window_attr, "so --heap 4500 leaves 500: too few for this window.");

  answer a = wait_step(heap_short ? "The heap ran out: the covered area went to a save file"
                                  : "A save file when the heap runs out (try --heap 4500)");
  close_window(3);
  return a != answer::quit;
}

}  // namespace

bool windows_chapter() {
  return pop_effects() && nested_windows() && page_windows() && save_file_window();
}

}  // namespace corvana::tour
