// Whole runs of the installer and the tour against the dumps they gave when
// recorded: every screen, attribute, cursor and tone of each step must come
// out the same, so that a change meant to keep behaviour does keep it.
//
// To record again after a change of behaviour that is meant:
//   CORVANA_RECORD=1 ctest --test-dir build -R RecordedRuns
// and read the difference in tests/recorded/ before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulated.h"
#include "run_program.h"

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Recorded {
  std::string name;  // file under tests/recorded/
  const char* program;
  std::vector<std::string> options;
  std::string keys;
};

std::vector<Recorded> recorded_runs() {
  const std::string install =
      "<snap><Enter><snap><Enter><snap>Ann<Enter><snap><Enter><snap>"
      "<Enter><snap>";
  // A wrong drive, an Esc in the directory, a name refused once, the offer declined.
  const std::string mistakes =
      "<snap>1<Enter><snap><Enter><snap>XYZ<Esc><snap>Ann<Enter><snap>N<Enter><snap>Bob<Enter>"
      "<snap><Enter><snap>N<Enter><snap>";
  // The display question's two dialogs come first where the BIOS answers neither query.
  const std::string question = "<snap><Enter><snap><Right><Enter>";
  std::vector<Recorded> runs;
  for (const char* adapter : {"vga", "vga-mono", "mcga", "mcga-mono", "ega64", "ega128", "ega192",
                              "ega256", "ega-mono", "ega-switch8", "cga", "mda", "hercules"}) {
    const std::string first = std::string(adapter) == "cga" ? question : "";
    runs.push_back({std::string("install-") + adapter,
                    std::getenv("CORVANA_INSTALL"),
                    {"--adapter", adapter},
                    first + install});
  }
  runs.push_back({"install-mistakes", std::getenv("CORVANA_INSTALL"), {}, mistakes});

  const char* tour = CORVANA_TOUR;
  const std::string whole = repeat("<snap><Space>", 170) + "<snap><Esc><snap><Esc>";
  runs.push_back({"tour-whole", tour, {}, whole});
  runs.push_back({"tour-whole-heap-4500", tour, {"--heap", "4500"}, whole});
  runs.push_back({"tour-whole-mda", tour, {"--adapter", "mda"}, whole});
  runs.push_back({"tour-fields",
                  tour,
                  {},
                  "4<Enter><snap>600<Enter><snap><Enter><Tab><Tab><Tab>" + repeat("<Del>", 8) +
                      "2/30/89<Enter><snap><Enter><snap><Esc><snap><Esc>"});
  runs.push_back({"tour-escapes",
                  tour,
                  {},
                  "<Enter><snap><Space><snap><Esc><snap>2<Enter><snap><Esc><snap>3<Enter><snap>"
                  "<Space><snap><Esc><snap><Down><Enter><snap><Esc><snap><Esc>"});
  return runs;
}

// The first place two dumps differ, for the failure message.
std::string first_difference(const std::string& want, const std::string& got) {
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  const std::size_t from = at < 120 ? 0 : at - 120;
  return "at byte " + std::to_string(at) + "\nrecorded: ..." + want.substr(from, 240) +
         "\nnow:      ..." + got.substr(from, 240);
}

TEST(RecordedRuns, EveryStepComesOutAsRecorded) {
  const bool record = std::getenv("CORVANA_RECORD") != nullptr;
  const fs::path folder = fs::path(CORVANA_RECORDED);
  for (const Recorded& r : recorded_runs()) {
    SCOPED_TRACE(r.name);
    ASSERT_NE(r.program, nullptr);
    TempDir drive, out;
    const fs::path dump = out.path() / "dump.json";
    std::vector<std::string> args = {r.program, "--drive", "C=" + drive.path().string()};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.insert(args.end(), {"--keys", r.keys, "--dump", dump.string()});
    run_program(args, true);
    const std::string now = read_file(dump);
    ASSERT_FALSE(now.empty()) << "no dump written";
    const fs::path file = folder / (r.name + ".json");
    if (record) {
      std::ofstream(file, std::ios::binary) << now;
      continue;
    }
    const std::string then = read_file(file);
    ASSERT_FALSE(then.empty()) << file << " is missing: record it";
    EXPECT_TRUE(now == then) << first_difference(then, now);
  }
}

}  // namespace
}  // namespace corvana::testing
