#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "field/field.h"
#include "install/install.h"
#include "launcher.h"
#include "pc/pc.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"
#include "screen/whole_files.h"

namespace corvana::installer {

namespace {

constexpr double required_bytes = 4000000.0;
constexpr int16_t directory_width = 50;

// Every answer is a text field of type 1 in attribute 15.
void ask(int16_t row, int16_t col, int16_t width, char* answer) {
  field_value value;
  value.text = answer;
  edit_field(row, col, width, 1, 15, 0.0, 0.0, &value);
}

bool graphics_edition() { return display_type == 9 || display_type == 11; }

// The dialogue from the drive question to the launcher's last line; the
// exit code, 0 after an early stop.
int16_t run_dialogue() {
  char answer[directory_width + 1];

  print_at(5, 0, "Which drive do you want Corvana on? ");
  char drive;
  for (;;) {
    std::strcpy(answer, "C");
    ask(5, 42, 1, answer);
    drive = answer[0];
    if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 32);
    if (drive >= 'A' && drive <= 'Z') break;
    error_beep();
    print_at(4, 0, "Illegal drive letter.");
    print_at(5, 0, "                         Enter new drive: ");
  }

  if (lacks_disk_space(drive, required_bytes) == 1) {
    print_at(8, 0, "There is not enough space on your hard disk.");
    print_at(9, 0, "Corvana needs approximately 4 megabytes of disk space.");
    print_at(10, 0, "Please free up this space and re-install Corvana.");
    return 0;
  }

  print_at(7, 0, "In which directory?  ");
  std::strcpy(answer, "\\KESTO");
  char directory[64];
  bool made = false;
  for (;;) {
    ask(7, 21, directory_width, answer);
    std::snprintf(directory, sizeof directory, "%c:%s", drive, answer);
    made = pc::dos_mkdir(directory) == 0;
    if (made || errno == EACCES) break;
    error_beep();
    print_at(6, 0, "Unable to create the directory you chose.");
    print_at(7, 0, "Enter new directory: ");
  }

  if (pc::dos_chdir(directory) != 0) {
    // The make-directory step lets a name through that could not be made
    // (DOS's access denied, as for one that exists): why is told here.
    if (!made) pc::report_mkdir_failure(directory);
    print_at(9, 0, "Unable to change to the directory you chose.");
    return 0;
  }

  // The launcher is made under a temporary name and takes the place of any
  // KESTO.BAT only once its last line is written: an install stopped on the
  // way leaves the old launcher as it was.
  char launcher_path[16];
  std::snprintf(launcher_path, sizeof launcher_path, "%c:\\KESTO.BAT", drive);
  char temp_path[whole_file_name_bytes];
  std::FILE* launcher = begin_whole_file(launcher_path, "w", temp_path);
  if (!launcher) {
    print_at(9, 0, "Unable to create file KESTO.BAT on hard disk");
    return 0;
  }

  record_owner_name();

  if (graphics_edition() && offer_graphics_version() == 0) display_type = -1;

  // A launcher cut short by a full or failing disk would not start the
  // application: say so and end as any other early stop, never with the
  // drive's code that tells the caller the launcher is in place.
  const bool written = write_launcher(launcher, answer, graphics_edition());
  if (finish_whole_file(launcher, temp_path, launcher_path, written) == 0) {
    print_at(9, 0, "Unable to create file KESTO.BAT on hard disk");
    return 0;
  }
  return static_cast<int16_t>(320 - drive);
}

}  // namespace

void main() {
  if (open_screen() == 0) {
    // Without the save buffer no window could be opened safely.
    print_at(9, 0, "Not enough memory to run the installation.");
    close_screen();
    pc::dos_exit(0);
  }
  int16_t exit_code = run_dialogue();
  close_screen();
  pc::dos_exit(exit_code);
}

}  // namespace corvana::installer
