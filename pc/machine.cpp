#include "pc/machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>

namespace corvana::pc {

Machine::Machine(MachineDescription desc, FrontEnd& front) : desc_(std::move(desc)), front_(front) {
  for (const Drive& d : desc_.drives) {
    std::error_code ec;
    std::filesystem::path root = std::filesystem::canonical(d.folder, ec);
    if (ec)
      roots_.emplace_back();
    else
      roots_.push_back({root, ::open(root.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)});
  }
  current_drive = static_cast<char>(std::toupper(static_cast<unsigned char>(desc_.current_drive)));
  current_dirs.fill("\\");
  if (current_drive >= 'A' && current_drive <= 'Z') {
    current_dirs[static_cast<std::size_t>(current_drive - 'A')] = desc_.current_dir;
  }
  // The machine comes up as after the BIOS set its start mode.
  Regs r;
  r.ax = desc_.adapter.mode;
  int10(r);
}

// DOS closes a program's files when it ends. One that never reached its own
// exit (a key script that ran out, a lost terminal) was stopped in the middle
// of what it wrote: the files it was making go with it.
Machine::~Machine() {
  discard_dos_streams();
  for (const Root& root : roots_) {
    if (root.dir >= 0) ::close(root.dir);
  }
}

namespace {
// Offset of a cell of the displayed page, or -1 when it lies off the screen.
int displayed_offset(uint8_t page, int row, int col) {
  if (row < 0 || row > 24 || col < 0 || col > 79) return -1;
  return static_cast<int>((page & 7u) * page_bytes) + (row * 80 + col) * 2;
}
}  // namespace

uint8_t Machine::char_at(int row, int col) const {
  int at = displayed_offset(active_page, row, col);
  return at < 0 ? 0 : vram[static_cast<std::size_t>(at)];
}

uint8_t Machine::attr_at(int row, int col) const {
  int at = displayed_offset(active_page, row, col);
  return at < 0 ? 0 : vram[static_cast<std::size_t>(at) + 1];
}

std::string Machine::row_text(int row) const {
  std::string text;
  for (int col = 0; col < 80; ++col) text += cp437_utf8(char_at(row, col));
  return text;
}

bool Machine::push_key(uint16_t word) {
  // The BIOS ring buffer has 16 slots and keeps one free to tell full from empty.
  if (keys.size() >= 15) return false;
  keys.push_back(word);
  return true;
}

const Machine::Root* Machine::root_of(const Drive& d) const {
  for (std::size_t i = 0; i < desc_.drives.size() && i < roots_.size(); ++i) {
    if (&desc_.drives[i] == &d) return &roots_[i];
  }
  return nullptr;
}

const std::filesystem::path& Machine::drive_root(const Drive& d) const {
  static const std::filesystem::path none;
  const Root* root = root_of(d);
  return root ? root->path : none;
}

int Machine::drive_root_dir(const Drive& d) const {
  const Root* root = root_of(d);
  return root ? root->dir : -1;
}

const Drive* Machine::drive(char letter) const {
  int want = std::toupper(static_cast<unsigned char>(letter));
  for (const Drive& d : desc_.drives) {
    if (std::toupper(static_cast<unsigned char>(d.letter)) == want) return &d;
  }
  return nullptr;
}

}  // namespace corvana::pc
