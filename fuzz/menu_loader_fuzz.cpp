// Any bytes as a menu definition file, on a machine whose heap may be short:
// the loader reads them to a clean load or to its messages, every dialog is
// answered with Enter, and once the menus are released and the screen is
// closed, every window is closed and the heap holds nothing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_machine.h"
#include "menu/menu.h"

namespace fs = std::filesystem;
using namespace corvana;

namespace {
fs::path folder;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = fuzz::make_folder("menu");
  return folder.empty() ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sizes the heap: 0 leaves it unbounded, any other value
  // leaves that many times 8 bytes beside the save buffer.
  pc::MachineDescription desc = fuzz::drive_c_on(folder);
  if (data[0] != 0) desc.heap_limit = save_buffer_bytes + data[0] * 8u;
  std::ofstream(folder / "menu.mnu", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

  fuzz::FuzzMachine machine(desc);
  if (!open_screen()) return 0;

  const int16_t n = load_menu("C:\\MENU.MNU");
  if (n < 0 || n > menu_slots) __builtin_trap();
  if (const menu_record* m = get_menu(1)) {
    if (m->numitems < 0 || m->numitems > menu_items) __builtin_trap();
  }
  release_all_menus();
  for (int16_t k = 1; k <= menu_slots; ++k)
    if (get_menu(k)) __builtin_trap();
  fuzz::close_screen_clean(machine);
  return 0;
}
