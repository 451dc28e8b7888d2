// A fresh emulated machine for each test: drive C is a new temporary folder,
// the front end is headless, and the clock is the emulated one.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/headless_front_end.h"
#include "pc/machine.h"

namespace corvana::testing {

// A temporary host folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "corvana-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class Emulated : public ::testing::Test {
 protected:
  // A machine with drive C on a fresh folder; change `desc` before boot().
  void SetUp() override { desc.drives = {pc::Drive{'C', drive_c.path(), std::nullopt}}; }
  void TearDown() override {
    scope.reset();
    machine.reset();
  }

  // Starts the machine described by `desc`, with `keys` as its key script.
  void boot(std::vector<pc::KeyEvent> keys = {}) {
    boot(std::make_unique<pc::HeadlessFrontEnd>(std::move(keys)));
  }
  // The same with a front end of the test's own, one that watches the screen.
  void boot(std::unique_ptr<pc::HeadlessFrontEnd> own) {
    scope.reset();
    machine.reset();
    front = std::move(own);
    machine = std::make_unique<pc::Machine>(desc, *front);
    scope = std::make_unique<pc::MachineScope>(*machine);
  }

  // Screen of the displayed page.
  std::string row(int r) const { return machine->row_text(r); }
  uint8_t ch(int r, int c) const { return machine->char_at(r, c); }
  uint8_t attr(int r, int c) const { return machine->attr_at(r, c); }
  uint64_t now_us() const { return front->now_us(); }

  TempDir drive_c;
  pc::MachineDescription desc;
  std::unique_ptr<pc::HeadlessFrontEnd> front;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<pc::MachineScope> scope;
};

// Every file under a folder with its bytes ("/" for a folder), by its path
// from the folder.
inline std::map<std::string, std::string> files_of(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    out[std::filesystem::relative(e.path(), dir).string()] =
        e.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {}) : "/";
  }
  return out;
}

// Every byte of a host file; none when it cannot be read.
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Directories at all the hundred temporary names of a file written whole,
// `file` being its path without the extension: KESTO.$$$ and KESTO.$01 to
// KESTO.$99.
inline void take_temporary_names(const std::filesystem::path& file) {
  std::filesystem::create_directory(file.string() + ".$$$");
  for (int i = 1; i < 100; ++i) {
    char ext[8];
    std::snprintf(ext, sizeof ext, ".$%02d", i);
    std::filesystem::create_directory(file.string() + ext);
  }
}

// The processor time, the system's and the user's, of a resource usage.
inline double processor_seconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A key press as the key script gives it.
inline pc::KeyEvent key(uint16_t word) { return {pc::KeyEvent::Kind::key, word, false}; }

}  // namespace corvana::testing
