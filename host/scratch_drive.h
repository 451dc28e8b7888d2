// A drive C of a run's own: a fresh temporary folder, removed when the run
// ends, however it ends.
#pragma once

#include <filesystem>
#include <optional>

namespace corvana::host {

// Makes the folder; nullopt when no temporary folder can be made.
std::optional<std::filesystem::path> make_scratch_drive();

// Removes the folder and all in it. Async-signal-safe: the fatal-signal
// handlers call it too. Does nothing when there is none, or it is gone.
void remove_scratch_drive();

}  // namespace corvana::host
