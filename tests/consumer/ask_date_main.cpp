// ask_date: opens a window and asks for a date in a field, on a headless
// machine in this process, with the keys of a script; then checks the day
// number the field stored and what the screen showed, and asks once more in
// a menu of the boxes layer. Exit status 0 when all
// is as it should be, 1 with the reason on standard error when not.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "boxes/boxes.h"
#include "console/console.h"
#include "field/field.h"
#include "pc/headless_front_end.h"
#include "pc/key_notation.h"
#include "pc/machine.h"
#include "screen/screen_setup.h"
#include "window/window.h"

using namespace corvana;

namespace {

constexpr int16_t field_row = 12, field_col = 23;

// Asks for a date in a framed window: its day number (day 1 is 1 January
// 1800), or -1 after Esc.
int32_t ask_date() {
  open_window(8, 20, 14, 59, 1, 0x1F, 1, 2);  // explode, white on blue, shadow, double frame
  print_at(10, 23, "Date of purchase (m/d/yyyy):");
  field_value value{};
  value.day = date_to_day_number(1, 1, 2000);  // the date offered
  const int16_t key = edit_field(field_row, field_col, 10, 8, 0x70, 0, 0, &value);
  close_window(1);
  return key == key_esc ? -1 : value.day;
}

int fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "ask_date: %s: %s\n", what, detail.c_str());
  return 1;
}

// The typed date over the one offered, with a snapshot of the screen as the
// field waits for its last key, Enter.
int run(const std::filesystem::path& drive_c) {
  std::string error;
  auto keys = pc::parse_key_notation("7/4/1976<snap><Enter><Down><Enter>", &error);
  if (!keys) return fail("key script", error);

  pc::MachineDescription desc;
  desc.drives = {pc::Drive{'C', drive_c, std::nullopt}};
  pc::HeadlessFrontEnd front(std::move(*keys));
  pc::Machine machine(desc, front);
  pc::MachineScope scope(machine);

  reset_library_state();  // the library's statics as at a program's start
  if (!open_screen()) return fail("open_screen", "no save buffer");
  const int32_t day = ask_date();
  const std::string after = machine.row_text(field_row);
  const box_result kept = list_box(box_options{}, list_kind::menu, "Keep the date?", 0, 0, 0,
                                   {{"1", "Discard it"}, {"2", "Keep it"}});
  close_screen();

  if (day != date_to_day_number(7, 4, 1976)) return fail("stored day", std::to_string(day));
  if (front.snapshots.size() != 1) return fail("snapshots", std::to_string(front.snapshots.size()));
  // The field's ten cells, typed over the offered 1/1/2000 in its colours.
  std::string typed;
  for (int col = field_col; col < field_col + 10; ++col) {
    const std::size_t cell = static_cast<std::size_t>(field_row * 80 + col) * 2;
    typed += static_cast<char>(front.snapshots[0].cells[cell]);
    if (front.snapshots[0].cells[cell + 1] != 0x70) return fail("field colours", typed);
  }
  if (typed != "7/4/1976  ") return fail("field showed", typed);
  if (after.find_first_not_of(' ') != std::string::npos) return fail("window left", after);
  if (kept.answer != answer_ok || kept.index != 1)
    return fail("menu chose", std::to_string(kept.index));
  return 0;
}

}  // namespace

int main() {
  std::string folder = (std::filesystem::temp_directory_path() / "ask-date-XXXXXX").string();
  if (!mkdtemp(folder.data())) return fail("drive C", "mkdtemp failed");
  int status = 1;
  try {
    status = run(folder);
  } catch (const pc::KeysExhausted&) {
    status = fail("key script", "ran out while the program waited for a key");
  } catch (const pc::ProgramExit& e) {
    status = fail("program ended", std::to_string(e.code));
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (status == 0)
    std::puts("ask_date: 7/4/1976 stored as its day number, window closed, kept from the menu");
  return status;
}
