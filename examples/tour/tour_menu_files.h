// The sample menu definition files of examples/menus, built into the tour
// byte for byte: the menus chapter puts them on drive C before loading them.
#pragma once

#include <cstddef>

namespace corvana::tour {

struct menu_file {
  const char* name;  // the file's DOS name, e.g. ACCOUNTS.MNU
  const unsigned char* bytes;
  std::size_t size;
};

extern const menu_file menu_files[];
extern const std::size_t menu_file_count;

}  // namespace corvana::tour
