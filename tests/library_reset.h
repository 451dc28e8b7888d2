#pragma once
namespace corvana::testing {
// Puts the library's static state back to its start values.
void reset_library();
}  // namespace corvana::testing
