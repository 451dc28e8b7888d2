// corvana-floor: the least a program does to show the installer's first
// prompt as the installer shows it (grey on black, the drive letter bright,
// the blinking underline cursor on it) and wait for a key. The terminal
// database alone, as the installer's own front end uses; no emulated PC.
#include <stdio.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

static int out(int c) { return putchar(c); }
static void put(const char* cap) {
  if (cap && cap != (const char*)-1) tputs(cap, 1, out);
}
static void put_with(const char* cap, int n) {
  if (cap && cap != (const char*)-1) put(tiparm(cap, n));
}
static void move_to(int row, int col) { put(tiparm(cursor_address, row, col)); }

int main(void) {
  struct termios saved, raw;
  if (setupterm(NULL, STDOUT_FILENO, NULL) != 0 || tcgetattr(STDIN_FILENO, &saved) != 0) return 2;
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);

  put(enter_ca_mode);
  put_with(set_a_foreground, 7);
  put_with(set_a_background, 0);
  put(clear_screen);
  if (!back_color_erase)  // the clear leaves the terminal's own background
    for (int row = 0; row < 25; ++row) move_to(row, 0), printf("%80s", "");
  move_to(5, 0);
  fputs("Which drive do you want Corvana on?", stdout);
  move_to(5, 42);
  if (max_colors >= 16)
    put_with(set_a_foreground, 15);
  else
    put(enter_bold_mode);
  putchar('C');
  move_to(5, 42);
  put_with(tigetstr("Ss"), 3);
  put(cursor_normal);
  fflush(stdout);

  char key;
  const ssize_t n = read(STDIN_FILENO, &key, 1);
  put(tigetstr("Se"));
  put(exit_attribute_mode);
  put(exit_ca_mode);
  fflush(stdout);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return n == 1 ? 0 : 1;
}
