// A case that runs the library on the emulated machine: the save buffer the
// library took is given back before the machine goes, so that no case sees
// another's block.
#pragma once

#include "emulated.h"
#include "screen/screen_state.h"

namespace corvana::testing {

class LibraryCase : public Emulated {
 protected:
  void TearDown() override {
    give_back_save_buffer();
    Emulated::TearDown();
  }
  void give_back_save_buffer() {
    if (save_buffer) free_block(save_buffer, save_buffer_bytes);
    save_buffer = nullptr;
  }
};

}  // namespace corvana::testing
