#include <cstdio>

#include "console/console.h"
#include "pc/pc.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"

namespace corvana {

char settings_dir[30] = "C:\\";

namespace {

// Until the colour-word question can be shown in a dialog, a machine that
// answers no BIOS query in a colour mode is taken for a colour display, and
// the question stays unasked so that it is put once it can be.
int16_t answer_without_question() { return 1; }

}  // namespace

int16_t detect_display() {
  char name[80];
  std::snprintf(name, sizeof name, "%sattrib.dat", settings_dir);

  int stored_type = 0, question_asked = 0, type_fixed = 0;
  display_type = 0;
  if (std::FILE* f = pc::dos_fopen(name, "rt")) {
    if (std::fscanf(f, "%d %d %d", &stored_type, &question_asked, &type_fixed) < 3) {
      stored_type = question_asked = type_fixed = 0;
    }
    std::fclose(f);
  }
  display_type = static_cast<int16_t>(stored_type);
  if (type_fixed != 0) return display_type;

  std::FILE* out = pc::dos_fopen(name, "wt");
  if (!out) {
    error_beep();
    pc::dos_exit(0);
  }

  int16_t found = probe_vga();
  if (found == -1) {
    found = probe_ega();
    if (found == 0) {
      if (vid_get_mode() == 7) {
        found = probe_hercules();
      } else if (question_asked == 0) {
        found = answer_without_question();
      } else {
        found = display_type;
      }
    }
  }
  display_type = found;

  std::fprintf(out, "%d %d %d", display_type, question_asked, 0);
  std::fclose(out);
  return display_type;
}

}  // namespace corvana
