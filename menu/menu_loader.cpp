// The menu file loader: a new menu read whole from a menu definition file,
// and a "System Message" naming the file for every part it lacks.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "dialog/dialog.h"
#include "menu/menu.h"
#include "menu_texts.h"
#include "pc/pc.h"
#include "screen/screen_state.h"

namespace corvana {

namespace {

constexpr int line_bytes = 81;  // one read takes at most 80 characters
constexpr int16_t flags_per_line = 10;
// The most of a file the loader can use: its title, the attribute line's
// rest, an item and a line of flags for each of the 30 items, each line at
// most 80 characters and its line end, with as much again for the white
// space around the nine numbers. A larger file is not read on.
constexpr uint64_t most_bytes = 2 * (2 + 2 * menu_items) * (line_bytes + 1);

// The next number in the stream as scanf reads one: white space skipped, an
// optional sign, then digits (for base 16 after an optional 0x). Arithmetic
// is 16-bit, so a number too large wraps as the system's integers do.
bool scan_number(std::FILE* f, int base, int16_t& value) {
  int c;
  do c = std::getc(f);
  while (c != EOF && std::isspace(c));
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = std::getc(f);
  bool digits = false;
  if (base == 16 && c == '0') {
    digits = true;
    c = std::getc(f);
    if (c == 'x' || c == 'X') c = std::getc(f);
  }
  uint16_t n = 0;
  for (; c != EOF && (base == 16 ? std::isxdigit(c) : std::isdigit(c)); c = std::getc(f)) {
    const int digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
    n = static_cast<uint16_t>(n * base + digit);
    digits = true;
  }
  if (c != EOF) std::ungetc(c, f);
  if (!digits) return false;
  value = static_cast<int16_t>(negative ? -n : n);
  return true;
}

// Three numbers in a row, as "%d %d %d" or "%x %x %x" takes them.
bool scan_three(std::FILE* f, int base, int16_t (&values)[3]) {
  return scan_number(f, base, values[0]) && scan_number(f, base, values[1]) &&
         scan_number(f, base, values[2]);
}

// The decimal number at p as the standard conversion takes it (leading white
// space, a sign, digits up to the first other character); 0 when none.
int16_t number_at(const char* p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint16_t n = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    n = static_cast<uint16_t>(n * 10 + (*p - '0'));
  return static_cast<int16_t>(negative ? -n : n);
}

// A line with its last character (normally the line end) taken off, copied
// into slot. A copy that cannot be made is told and the reading goes on.
void keep_line(char*& slot, const char* line, std::size_t length) {
  release_menu_text(slot);
  slot = copy_menu_text(line, length - 1);
  if (!slot) menu_error(2);
}

// Shows the pattern with the file name for %s in the "System Message" dialog,
// over as many lines as it takes: a path longer than what is left of a line
// breaks at a backslash, so the whole name is read.
void tell(const char* pattern, const char* file_name) {
  static const char labels[1][dialog_label_bytes] = {"Okay"};
  // The dialog's bottom edge, top + lines + 6 with its title, stays on the
  // last row: a name too long for the rows below the usual top moves it up.
  constexpr int message_top = 10, frame_rows = 6;
  constexpr int16_t most_lines = last_row - frame_rows;
  char text[most_lines * dialog_line_bytes];
  std::snprintf(text, sizeof text, pattern, file_name);
  char lines[most_lines][dialog_line_bytes];
  const int16_t count = wrap_dialog_text(text, lines, most_lines);
  const auto top = static_cast<int16_t>(std::min(message_top, last_row - frame_rows - count));
  button_dialog(top, 1, count, labels, lines, 1, 0x30, 1, 1, "System Message");
}

}  // namespace

int16_t read_menu_file(menu_record* menu, const char* file_name) {
  std::FILE* f = menu && file_name ? pc::dos_fopen(file_name, "r") : nullptr;
  if (!f) {
    menu_error(9);
    return 0;
  }
  pc::dos_read_limit(f, most_bytes);
  const char* problem = nullptr;  // the message, the file name for its %s
  char count_problem[48];
  char line[line_bytes];
  int16_t numbers[3];

  if (std::fgets(line, sizeof line, f)) {
    const std::size_t length = std::strlen(line);
    if (length == 0)
      problem = "No title entered in %s";
    else
      keep_line(menu->strings[0], line, length);
  }

  if (!problem) {
    if (!scan_three(f, 10, numbers)) {
      problem = "Missing numitems, dispnum, width in %s";
    } else if (numbers[0] < 0 || numbers[0] > menu_items) {
      // The record has room for so many items and no more: none is stored.
      std::snprintf(count_problem, sizeof count_problem,
                    "Item count %d out of range 0 to %d in %%s", numbers[0], menu_items);
      problem = count_problem;
    } else {
      menu->numitems = numbers[0];
      menu->dispnum = numbers[1];
      menu->width = numbers[2];
    }
  }

  if (!problem) {
    if (!scan_three(f, 10, numbers)) {
      problem = "Missing row col or base help in %s";
    } else {
      menu->row = numbers[0];
      menu->col = numbers[1];
      menu->base_help = numbers[2];
    }
  }

  if (!problem) {
    if (!scan_three(f, 16, numbers)) {
      problem = "Missing one of the attributes (hex) in %s";
    } else {
      for (int i = 0; i < 3; ++i) menu->attributes[i] = static_cast<uint8_t>(numbers[i]);
      // The rest of the attribute line is dropped.
      if (!std::fgets(line, sizeof line, f)) line[0] = '\0';
    }
  }

  for (int16_t k = 1; !problem && k <= menu->numitems; ++k) {
    if (!std::fgets(line, sizeof line, f)) {
      problem = "Empty string in %s";
    } else if (const std::size_t length = std::strlen(line); length == 0) {
      problem = "String length of 0 in %s";
    } else {
      keep_line(menu->strings[k], line, length);
    }
  }

  if (!problem) {
    for (int16_t& flag : menu->avail) flag = 0;
    for (int16_t item = 0; item < menu->numitems;) {
      if (!std::fgets(line, sizeof line, f)) {
        problem = "Not enough avail flags for load in %s";
        break;
      }
      // Each flag follows the next blank; without one, the last number
      // stands for every item left on this line.
      const char* at = line;
      for (int16_t i = 0; i < flags_per_line && item < menu->numitems; ++i, ++item) {
        menu->avail[item] = number_at(at);
        if (const char* blank = std::strchr(at, ' ')) at = blank + 1;
      }
    }
  }

  std::fclose(f);
  if (problem) {
    tell(problem, file_name);
    return 0;
  }
  return 1;
}

int16_t load_menu(const char* file_name) {
  const int16_t n = new_menu();
  if (n == 0) return 0;
  if (!read_menu_file(menu_table[n], file_name)) {
    menu_error(9);
    return 0;
  }
  return n;
}

}  // namespace corvana
