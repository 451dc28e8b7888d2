// Moving a dialog's highlight by letter: the next button, after the current
// one and round again, whose label starts with the letter typed.
#include "console/console.h"
#include "dialog/dialog.h"

namespace corvana {

namespace {
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }
}  // namespace

int16_t next_button_by_letter(const char* const* labels, char letter, int16_t current,
                              int16_t count, const int16_t* enabled) {
  if (labels && count > 0) {
    // The current button is the last candidate, so a letter only it starts
    // with leaves the choice where it is.
    const int start = current + 1 >= 0 && current + 1 < count ? current + 1 : 0;
    for (int k = 0; k < count; ++k) {
      const int i = (start + k) % count;
      if (labels[i] && upper(labels[i][0]) == upper(letter) && (!enabled || enabled[i] != 0))
        return static_cast<int16_t>(i);
    }
  }
  reject_beep();
  return current;
}

}  // namespace corvana
