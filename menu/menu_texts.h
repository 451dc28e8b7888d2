// The heap copies that hold a menu's texts, shared by the store and the
// loader. Every string slot points to a copy of its own, to the shared empty
// text, or (after a failed allocation) to nothing.
#pragma once

#include <cstddef>

namespace corvana {

// A heap copy of the first `length` characters of text, or null when the
// heap is short or the copy would not fit one block.
char* copy_menu_text(const char* text, std::size_t length);

// Gives back the copy in slot, if it holds one, and points it to the shared
// empty text: false when the heap refused the release.
bool release_menu_text(char*& slot);

}  // namespace corvana
