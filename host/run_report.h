// What a run leaves behind for --screen, --screen-html and --dump: the screen
// as text, the screen as a web page, and the whole visible state of the
// machine as JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/headless_front_end.h"
#include "host/host_main.h"
#include "pc/machine.h"

namespace corvana::host {

// The displayed page: 25 lines of 80 characters, UTF-8, each ending in \n.
std::string screen_text(const pc::Machine& m);

// The displayed page as one self-contained HTML page titled `title`: 25 rows
// of 80 cells in the PC's colours (in mode 7 as a monochrome monitor shows
// them), blinking cells blinking, and the cursor unless it is hidden.
std::string screen_html(const pc::Machine& m, std::string_view title);

// Runs the program on `m`, made current for the run, and gives the exit
// status of how it ended: its exit code's low byte (0 when it returned),
// status_keys_ran_out (said on standard error) or status_input_ended.
int run_program(pc::Machine& m, const ProgramInfo& info);

// A JSON object: screen, attrs, cursor, page, mode, tones, snapshots, status.
std::string dump_json(const pc::Machine& m, const std::vector<pc::Snapshot>& snapshots, int status);

}  // namespace corvana::host
