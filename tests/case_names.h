// Tables of cases: each row names the fault it guards, and that name, not the
// row's bytes, is the case's part of the test's name, the same in every build.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace corvana::testing {

// The name generator of INSTANTIATE_TEST_SUITE_P for rows with a `name`:
// letters and digits kept, anything else an underscore, so that a row named
// by the text it passes ("ega:1,2,9") names its case too (ega_1_2_9).
inline constexpr auto row_name = [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
};

}  // namespace corvana::testing
