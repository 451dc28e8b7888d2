// A case that runs the library on the emulated machine as a program does: a
// fresh machine typing the case's keys, the library's static state as at a
// program's start, the screen opened and, where the case asks, painted. The
// save buffer is given back before the machine goes, so that no case sees
// another's block.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "emulated.h"
#include "pc/key_notation.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"

namespace corvana::testing {

// The key events of `notation`; none, and a failure, when it does not parse.
inline std::vector<pc::KeyEvent> keys_of(const std::string& notation) {
  std::string error;
  std::optional<std::vector<pc::KeyEvent>> keys = pc::parse_key_notation(notation, &error);
  EXPECT_TRUE(keys) << notation << ": " << error;
  return keys.value_or(std::vector<pc::KeyEvent>{});
}

// Every cell blank in the attribute of a cleared screen.
inline void paint_blank() { vid_scroll_rect(0, 0, 24, 79, 0x07, 0, 0); }

class LibraryCase : public Emulated {
 protected:
  void TearDown() override {
    give_back_save_buffer();
    Emulated::TearDown();
  }

  // A fresh machine typing the keys of `notation`, or on a front end of the
  // case's own, with the library's state reset and the screen not opened: a
  // case may start again, the save buffer of its last start given back first.
  void boot_library(const std::string& notation = "") {
    boot_library(std::make_unique<pc::HeadlessFrontEnd>(keys_of(notation)));
  }
  void boot_library(std::unique_ptr<pc::HeadlessFrontEnd> own) {
    give_back_save_buffer();
    boot(std::move(own));
    reset_library_state();
  }

  // The same with the screen opened, and then `paint` run when given.
  void start(const std::string& notation = "", void (*paint)() = nullptr) {
    boot_library(notation);
    open(paint);
  }
  void start(std::unique_ptr<pc::HeadlessFrontEnd> own, void (*paint)() = nullptr) {
    boot_library(std::move(own));
    open(paint);
  }

  void give_back_save_buffer() {
    if (save_buffer) free_block(save_buffer, save_buffer_bytes);
    save_buffer = nullptr;
  }

 private:
  void open(void (*paint)()) {
    ASSERT_EQ(open_screen(), 1);
    if (paint) paint();
  }
};

}  // namespace corvana::testing
