// What the terminal front end sends to a terminal, read on a pseudo-terminal
// of our own with the installer running in it: a typed character costs a
// byte or so, and a stopped program gives the terminal back and takes it
// over again when it continues.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "emulated.h"
#include "pty_installer.h"

namespace {

using corvana::testing::Installer;

TEST(TerminalOutput, ACharacterTypedIntoAFieldIsSentAsLittleMoreThanItself) {
  corvana::testing::TempDir drive;
  Installer installer(drive.path().string());
  ASSERT_TRUE(installer.started());
  ASSERT_TRUE(installer.read_until("on?"));
  installer.type("\r");
  ASSERT_TRUE(installer.read_until("directory?"));
  installer.settle();
  const std::size_t before = installer.output.size();
  installer.type("X");
  ASSERT_TRUE(installer.read_until("X"));
  installer.settle();
  const std::string echoed = installer.output.substr(before);
  EXPECT_LE(echoed.size(), 4u) << echoed;
  // Typed over the field's first character, the next one is left as it was.
  installer.type("Y");
  ASSERT_TRUE(installer.read_until("Y"));
  installer.settle();
  EXPECT_LE(installer.output.size() - before - echoed.size(), 4u);
}

TEST(TerminalOutput, AStoppedProgramGivesTheTerminalBackAndPaintsAnewWhenContinued) {
  corvana::testing::TempDir drive;
  Installer installer(drive.path().string());
  ASSERT_TRUE(installer.started());
  ASSERT_TRUE(installer.read_until("on?"));
  installer.settle();
  EXPECT_FALSE(installer.terminal_cooked());

  installer.signal(SIGTSTP);
  ASSERT_TRUE(installer.read_until("\x1b[?1049l"));  // out of the alternate screen
  EXPECT_TRUE(installer.terminal_cooked());

  const std::size_t stopped = installer.output.size();
  installer.signal(SIGCONT);
  ASSERT_TRUE(installer.read_until(
      [&] { return installer.output.find("on?", stopped) != std::string::npos; }));
  EXPECT_NE(installer.output.find("\x1b[?1049h", stopped), std::string::npos);
  EXPECT_FALSE(installer.terminal_cooked());
  // And it still takes keys.
  installer.type("\r");
  EXPECT_TRUE(installer.read_until("directory?"));
}

}  // namespace
