// A text longer than a dialog line, cut into line slots so that the whole of
// it is shown: a message with a file name breaks inside the path rather than
// losing its end.
#include <cstring>

#include "dialog/dialog.h"

namespace corvana {

int16_t wrap_dialog_text(const char* text, char (*slots)[dialog_line_bytes], int16_t most) {
  constexpr std::size_t room = dialog_line_bytes - 1;
  int16_t lines = 0;
  while (text && *text && lines < most) {
    std::size_t take = strnlen(text, room + 1);
    if (take > room) {
      // Words stay whole where they can; a path longer than a line is cut
      // after one of its backslashes, any other such word at the slot's end.
      std::size_t blank = room, slash = room;
      while (blank > 0 && text[blank] != ' ') --blank;
      while (slash > 0 && text[slash - 1] != '\\') --slash;
      take = blank ? blank : slash ? slash : room;
    }
    std::memcpy(slots[lines], text, take);
    slots[lines][take] = '\0';
    ++lines;
    text += take;
    if (*text == ' ') ++text;
  }
  return lines;
}

}  // namespace corvana
