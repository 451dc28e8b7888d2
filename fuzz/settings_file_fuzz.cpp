// Any bytes as C:\ATTRIB.DAT, on an adapter chosen by the first byte, with
// Enter pressed whenever the question waits: start-up takes exactly the
// display type the file and the adapter call for, the file is left alone when
// it pins the type and otherwise holds the three numbers written back, the
// drive holds nothing else, and a second start on the rewritten file agrees.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "fuzz_machine.h"

namespace fs = std::filesystem;
using namespace corvana;

namespace {

fs::path folder;

constexpr int16_t asks = -100;       // no BIOS query answers and the mode is not 7
constexpr int16_t enter_answer = 2;  // Enter takes the selected button, "Illegible"

struct AdapterCase {
  const char* name;
  int16_t found;  // what detection finds, or `asks`
};
const AdapterCase adapters[] = {
    {"vga", 11},      {"vga-mono", 12}, {"mcga", 11},  {"cga", asks},   {"mda", 0},
    {"hercules", 10}, {"ega64", 6},     {"ega256", 9}, {"ega-mono", 4}, {"ega-switch8", 5},
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file's text as a DOS program reads it in text mode: Ctrl-Z ends the
// text, CR LF is one line end; a NUL stops it as any other non-number stops
// the scan of the settings. Start-up reads no more than the first 4096 bytes.
std::string dos_text(const std::string& bytes) {
  std::string text;
  const std::size_t read = std::min<std::size_t>(bytes.size(), 4096);
  for (std::size_t i = 0; i < read && bytes[i] != 0x1A && bytes[i] != 0; ++i) {
    if (bytes[i] == '\r' && i + 1 < read && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

// The three numbers of the settings file.
struct Settings {
  int type = 0, asked = 0, fixed = 0;
};
Settings read_settings(const std::string& bytes) {
  const std::string text = dos_text(bytes);
  Settings s;
  if (std::sscanf(text.c_str(), "%d %d %d", &s.type, &s.asked, &s.fixed) < 3) s = Settings{};
  return s;
}

// One start-up on a fresh machine: the display type it chose.
int16_t start(const pc::Adapter& adapter) {
  pc::MachineDescription desc = fuzz::drive_c_on(folder);
  desc.adapter = adapter;
  fuzz::FuzzMachine machine(desc);
  try {
    if (!open_screen()) __builtin_trap();  // the heap is unbounded
  } catch (const pc::ProgramExit&) {
    __builtin_trap();  // the file is writable: start-up must not end the program
  }
  const int16_t type = display_type;
  fuzz::close_screen_clean(machine);
  return type;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = fuzz::make_folder("settings");
  return folder.empty() ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const AdapterCase& adapter = adapters[data[0] % std::size(adapters)];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  fs::remove_all(folder);
  fs::create_directory(folder);
  std::ofstream(folder / "ATTRIB.DAT", std::ios::binary) << bytes;

  const Settings before = read_settings(bytes);
  const int16_t type = start(*pc::adapter_by_name(adapter.name));
  const std::string after = slurp(folder / "ATTRIB.DAT");
  if (std::distance(fs::directory_iterator(folder), fs::directory_iterator()) != 1)
    __builtin_trap();  // a file written beside the settings file

  if (before.fixed != 0) {
    if (type != static_cast<int16_t>(before.type)) __builtin_trap();
    if (after != bytes) __builtin_trap();  // a pinned file is never rewritten
    return 0;
  }
  int16_t want = adapter.found;
  int asked = before.asked;
  if (want == asks) {
    want = asked == 0 ? enter_answer : static_cast<int16_t>(before.type);
    if (asked == 0) asked = 1;
  }
  if (type != want) __builtin_trap();
  std::ostringstream rewritten;
  rewritten << type << ' ' << asked << " 0";
  // A file whose text already reads so (a Ctrl-Z and anything after it, a
  // CR LF) is left as it is.
  if (after != rewritten.str() && dos_text(after) != rewritten.str()) __builtin_trap();
  if (start(*pc::adapter_by_name(adapter.name)) != type) __builtin_trap();  // the next start agrees
  if (slurp(folder / "ATTRIB.DAT") != after) __builtin_trap();
  return 0;
}
