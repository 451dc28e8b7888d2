// What a run leaves behind for --screen and --dump: the screen as text, and
// the whole visible state of the machine as JSON.
#pragma once

#include <string>
#include <vector>

#include "pc/headless_front_end.h"
#include "pc/machine.h"

namespace corvana::pc {

// The displayed page: 25 lines of 80 characters, UTF-8, each ending in \n.
std::string screen_text(const Machine& m);

// A JSON object: screen, attrs, cursor, page, mode, tones, snapshots, status.
std::string dump_json(const Machine& m, const std::vector<Snapshot>& snapshots, int status);

}  // namespace corvana::pc
