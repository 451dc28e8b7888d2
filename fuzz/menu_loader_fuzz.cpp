// Any bytes as a menu definition file, on a machine whose heap may be short:
// the loader reads them to a clean load or to its messages, every dialog is
// answered with Enter, and once the menus are released and the screen is
// closed, every window is closed and the heap holds nothing.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "console/console.h"
#include "menu/menu.h"
#include "pc/machine.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace fs = std::filesystem;
using namespace corvana;

namespace {

fs::path folder;

// A person who presses Enter whenever the program waits for a key.
class AnswersEveryDialog : public pc::FrontEnd {
 public:
  uint16_t wait_key(pc::Machine&) override { return 0x1C0D; }
  void poll_keys(pc::Machine&) override {}
  uint64_t now_us() override { return now_; }
  void pass_time(uint64_t us) override { now_ += us; }

 private:
  uint64_t now_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char temp[] = "/tmp/corvana-fuzz-menu-XXXXXX";
  if (!mkdtemp(temp)) return 1;
  folder = temp;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sizes the heap: 0 leaves it unbounded, any other value
  // leaves that many times 8 bytes beside the save buffer.
  pc::MachineDescription desc;
  desc.drives = {pc::Drive{'C', folder, std::nullopt}};
  if (data[0] != 0) desc.heap_limit = save_buffer_bytes + data[0] * 8u;
  std::ofstream(folder / "menu.mnu", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

  AnswersEveryDialog front;
  pc::Machine machine(desc, front);
  pc::MachineScope scope(machine);
  reset_console_state();
  reset_screen_state();
  clear_menus();
  reset_window_state();
  if (!open_screen()) return 0;

  const int16_t n = load_menu("C:\\MENU.MNU");
  if (n < 0 || n > menu_slots) __builtin_trap();
  if (const menu_record* m = get_menu(1)) {
    if (m->numitems < 0 || m->numitems > menu_items) __builtin_trap();
  }
  release_all_menus();
  for (int16_t k = 1; k <= menu_slots; ++k)
    if (get_menu(k)) __builtin_trap();
  if (free_windows != window_stack_size) __builtin_trap();
  close_screen();
  save_buffer = nullptr;
  if (machine.heap_in_use != 0) __builtin_trap();  // some block was never given back
  return 0;
}
