// The sample installer in shell, examples/shell/ledger-setup, run headless as
// a script's own tests run it: each of its boxes takes the keys its variable
// holds, and the test checks the script's exit status, what it says on
// standard error and every file it leaves in its folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "case_names.h"
#include "emulated.h"
#include "run_program.h"

namespace {

using corvana::testing::files_of;
using corvana::testing::read_file;
using corvana::testing::TempDir;

struct ScriptRow {
  const char* name;
  std::map<std::string, std::string> keys;  // by box: LEDGER_KEYS_<box>
  int status;
  std::map<std::string, std::string> files;  // the folder's, whole
  std::string says;                          // on standard error
};

// Every box answered, each the way a user would.
const std::map<std::string, std::string> whole_setup = {
    {"NAME", "Ann Smith<Enter>"},  {"START", "<Enter>"}, {"PARTS", "<Down><Down><Space><Enter>"},
    {"CURRENCY", "<Down><Enter>"}, {"GAUGE", ""},        {"DONE", "<Enter>"},
};
std::map<std::string, std::string> setup_with(const std::string& box, const std::string& keys) {
  auto all = whole_setup;
  all[box] = keys;
  return all;
}

class DialogScript : public ::testing::TestWithParam<ScriptRow> {};

TEST_P(DialogScript, LeavesItsFilesAndStatus) {
  const ScriptRow& row = GetParam();
  TempDir dir;
  const auto folder = dir.path() / "ledger";
  std::vector<std::string> args = {"/usr/bin/env", "CORVANA_DIALOG=" CORVANA_DIALOG,
                                   "HOME=" + dir.path().string(),
                                   "XDG_DATA_HOME=" + dir.path().string()};
  for (const auto& [box, keys] : row.keys) args.push_back("LEDGER_KEYS_" + box + "=" + keys);
  args.insert(args.end(), {"/bin/sh", CORVANA_LEDGER_SETUP, folder.string()});
  const auto errors = dir.path() / "errors";
  EXPECT_EQ(corvana::testing::run_program(args, false, errors), row.status);
  EXPECT_EQ(files_of(folder), row.files);
  EXPECT_NE(read_file(errors).find(row.says), std::string::npos) << read_file(errors);
}

const std::string chosen = "owner=Ann Smith\nstart=2027-01-01\ncurrency=GBP\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, DialogScript,
    ::testing::Values(
        ScriptRow{"AWholeSetupWritesEachPartChosenAndTheSettings",
                  whole_setup,
                  0,
                  {{"accounts.txt", "accounts of Ann Smith, from 2027-01-01, in GBP\n"},
                   {"budget.txt", "budget of Ann Smith, from 2027-01-01, in GBP\n"},
                   {"loans.txt", "loans of Ann Smith, from 2027-01-01, in GBP\n"},
                   {"ledger.conf", chosen + "parts=accounts budget loans\n"}},
                  ""},
        ScriptRow{"ADateRefusedByItsFieldIsAskedAgainAndKept",
                  setup_with("START", "13/45/2026<Enter><Enter>12/25/2026<Enter>"),
                  0,
                  {{"accounts.txt", "accounts of Ann Smith, from 2026-12-25, in GBP\n"},
                   {"budget.txt", "budget of Ann Smith, from 2026-12-25, in GBP\n"},
                   {"loans.txt", "loans of Ann Smith, from 2026-12-25, in GBP\n"},
                   {"ledger.conf",
                    "owner=Ann Smith\nstart=2026-12-25\ncurrency=GBP\n"
                    "parts=accounts budget loans\n"}},
                  ""},
        ScriptRow{"EscAtTheFirstBoxWritesNothing",
                  setup_with("NAME", "<Esc>"),
                  1,
                  {},
                  "stopped at the owner's name"},
        ScriptRow{"CancelAtTheMenuWritesNothing",
                  setup_with("CURRENCY", "<Tab><Tab><Enter>"),
                  1,
                  {},
                  "stopped at the currency"},
        ScriptRow{"NoPartChosenWritesNothing",
                  setup_with("PARTS", "<Space><Down><Space><Enter>"),
                  1,
                  {},
                  "no part chosen"},
        ScriptRow{"KeysThatRunOutInABoxStopTheScript",
                  setup_with("NAME", "Ann"),
                  1,
                  {},
                  "stopped at the owner's name"}),
    corvana::testing::row_name);

}  // namespace
