// The editing keys as each terminal sends them: a field edited in a
// pseudo-terminal under a terminal type ends exactly as the headless run of
// the same keys, on terminals whose keys differ most from the common ones.
#include <gtest/gtest.h>
#include <term.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "emulated.h"
#include "pty_installer.h"
#include "run_program.h"

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;

// The strings terminal `term` sends for the editing keys, by capability;
// nullopt when this machine has no description of it.
std::optional<std::map<std::string, std::string>> keys_of(const char* term) {
  int status = 0;
  if (setupterm(const_cast<char*>(term), STDOUT_FILENO, &status) != 0) return std::nullopt;
  std::map<std::string, std::string> keys;
  for (const char* cap : {"kcbt", "kdch1", "kich1", "khome", "kend"}) {
    const char* s = tigetstr(const_cast<char*>(cap));
    keys[cap] = s && s != reinterpret_cast<char*>(-1) ? s : "";
  }
  del_curterm(cur_term);
  // A description without a back-tab key leaves the common ESC [ Z.
  if (keys["kcbt"].empty()) keys["kcbt"] = "\x1b[Z";
  return keys;
}

TEST(TerminalKeys, AFieldEditsAsHeadlessUnderEachTerminal) {
  const char* program = std::getenv("CORVANA_INSTALL");
  ASSERT_NE(program, nullptr);
  // In the directory field: Home, Del takes the backslash, Ins, X, End, Y,
  // and Shift-Tab leaves the field with what was typed.
  TempDir headless;
  ASSERT_EQ(run_program({program, "--drive", "C=" + headless.path().string(), "--keys",
                         "<Enter><Home><Del><Ins>X<End>Y<S-Tab>Ann<Enter><Enter><Enter>"},
                        true),
            253);
  const std::map<std::string, std::string> want = files_of(headless.path());

  struct Case {
    const char* term;
    const char* what;
  } cases[] = {
      {"linux", "the console's Shift-Tab (ESC TAB) was Esc then Tab"},
      {"sun", "sun's Delete (7Fh) acted as Backspace, its Ins and Home did nothing"},
      {"cons25", "cons25's Delete acted as Backspace"},
      {"xterm", "the common keys still work"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + ": " + c.what);
    std::optional<std::map<std::string, std::string>> keys = keys_of(c.term);
    if (!keys) continue;  // Debian's ncurses-term holds the rarer descriptions
    TempDir drive;
    Installer installer(drive.path().string(), c.term);
    ASSERT_TRUE(installer.started());
    ASSERT_TRUE(installer.answer("on?", "\r"));
    auto& k = *keys;
    ASSERT_TRUE(installer.answer(
        "directory?", k["khome"] + k["kdch1"] + k["kich1"] + "X" + k["kend"] + "Y" + k["kcbt"]));
    ASSERT_TRUE(installer.answer("personalize", "Ann\r"));
    ASSERT_TRUE(installer.answer("Confirm?", "\r"));
    ASSERT_TRUE(installer.answer("character version", "\r"));
    EXPECT_EQ(installer.wait(), 253);
    EXPECT_EQ(files_of(drive.path()), want);
  }
}

}  // namespace
}  // namespace corvana::testing
