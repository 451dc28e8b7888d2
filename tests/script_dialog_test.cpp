// corvana-dialog run as a script runs it, headless from a key script: its
// exit status, the bytes of its answer on standard error, standard output or
// another descriptor, and the screen it leaves.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "case_names.h"
#include "dialog_cases.h"
#include "emulated.h"
#include "patience.h"
#include "terminal_tmux.h"

extern char** environ;

namespace corvana::testing {
namespace {

struct DialogRun {
  int status = -1;
  std::string out, err, fd3, screen;
  std::string dump;  // with the screens <snap> took while the box was open
};

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// corvana-dialog with `args` and the key script `keys`, its standard input
// from `input`, descriptor 3 open to a file, the last screen in --screen, in
// a folder of the files the table's rows name.
DialogRun run_dialog(std::vector<std::string> args, const std::string& keys,
                     const std::string& input = "") {
  TempDir dir;
  const auto file = [&](const char* name) { return (dir.path() / name).string(); };
  std::ofstream(file("in"), std::ios::binary) << input;
  write_dialog_files(dir.path());
  std::vector<std::string> command{CORVANA_DIALOG, "--keys", keys,        "--screen",
                                   file("screen"), "--dump", file("dump")};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 0, file("in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, file("out").c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, file("err").c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 3, file("fd3").c_str(), O_WRONLY | O_CREAT, 0600);
  DialogRun r;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_all(file("out"));
  r.err = read_all(file("err"));
  r.fd3 = read_all(file("fd3"));
  r.screen = read_all(file("screen"));
  r.dump = read_all(file("dump"));
  return r;
}

class DialogRuns : public ::testing::TestWithParam<DialogCase> {};

TEST_P(DialogRuns, GiveWhiptailsStatusAndAnswer) {
  const DialogCase& row = GetParam();
  const DialogRun r = run_dialog(row.args, row.keys, row.input);
  EXPECT_EQ(r.status, row.status);
  EXPECT_EQ(r.err, row.err);
  if (row.out) {
    EXPECT_EQ(r.out, *row.out);
  }
  EXPECT_EQ(r.fd3, row.fd3);
  EXPECT_NE((r.screen + r.dump).find(row.shows), std::string::npos) << r.screen;
}

INSTANTIATE_TEST_SUITE_P(Rows, DialogRuns, ::testing::ValuesIn(dialog_cases()), row_name);

// The gauge reads its percentages and XXX blocks from standard input, to its
// end, and answers nothing.
TEST(DialogGauge, ReadsStandardInputToItsEnd) {
  const DialogRun r =
      run_dialog({"--gauge", "Copying", "8", "40", "0"}, "", "10\nXXX\n50\nHalf done\nXXX\n100\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// A text box shows its file in code page 437, and refuses one it cannot
// read or one over 16 MiB before anything is drawn.
TEST(DialogTextbox, ShowsItsFileOrRefusesIt) {
  TempDir dir;
  const std::string text = (dir.path() / "text").string(), big = (dir.path() / "big").string();
  std::ofstream(text, std::ios::binary) << "caf\xc3\xa9 \xe2\x94\x80 \xe2\x82\xac\ntwo\n";
  std::ofstream(big, std::ios::binary).close();
  std::filesystem::resize_file(big, (16u << 20) + 1);
  const DialogRun shown = run_dialog({"--textbox", text, "10", "40"}, "<snap><Enter>");
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.err, "");
  EXPECT_NE(shown.dump.find("café ─ ?"), std::string::npos) << shown.dump;
  const DialogRun refused = run_dialog({"--textbox", big, "10", "40"}, "<Enter>");
  EXPECT_EQ(refused.status, 255);
  EXPECT_EQ(refused.err,
            "corvana-dialog: " + big + ": larger than the 16777216 bytes the program reads\n");
  EXPECT_EQ(refused.screen, "");
  std::filesystem::resize_file(big, 16u << 20);
  EXPECT_EQ(run_dialog({"--textbox", big, "10", "40"}, "<End><Enter>").status, 0);
}

// --version says the program's name and version on standard output; no
// box at all is whiptail's 255 with its usage pointed to.
TEST(DialogHelp, VersionAndNoBox) {
  const DialogRun version = run_dialog({"--version"}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("corvana-dialog ", 0), 0u) << version.out;
  const DialogRun none = run_dialog({}, "");
  EXPECT_EQ(none.status, 255);
  EXPECT_NE(none.err.find("no box given"), std::string::npos) << none.err;
  EXPECT_EQ(none.screen, "");
}

// A refusal draws nothing: no screen is written, as no terminal is touched.
TEST(DialogRefusals, LeaveNoScreen) {
  const DialogRun r = run_dialog({"--pop-effect", "8", "--msgbox", "Hello", "8", "40"}, "<Enter>");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.screen, "");
}

// --help shows the boxes, the options and the machine's options on standard
// output, with status 0.
TEST(DialogHelp, ShowsBoxesOptionsAndTheMachine) {
  const DialogRun r = run_dialog({"--help"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* line : {"\t--msgbox <text> <height> <width>\n",
                           "\t--checklist <text> <height> <width> <listheight> [tag item status]",
                           "--separate-output", "--datebox", "--keys TEXT", "--adapter NAME"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

// In a real terminal, as a script runs it there.
struct TerminalRow {
  const char* name;
  int width, height;
  std::string command;  // a shell command line; DIALOG stands for the program
  const char* keys;     // tmux send-keys, after `waits_for` shows
  const char* waits_for;
  int row, col;        // where `shows` stands on the terminal
  const char* shows;   // after the keys, once the command has ended
  const char* answer;  // what the command wrote to its file `answer`
  // Once the command has ended: the terminal's top row begins so, and no
  // frame of a box is left (empty: not checked).
  const char* left = "";
};

class DialogInATerminal : public ::testing::TestWithParam<TerminalRow> {};

TEST_P(DialogInATerminal, ShowsAndAnswersAsAScriptExpects) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is missing: not tested";
  const TerminalRow& t = GetParam();
  TempDir dir;
  const std::filesystem::path script = dir.path() / "run.sh", answer = dir.path() / "answer";
  std::string command = t.command;
  for (std::size_t at; (at = command.find("DIALOG")) != std::string::npos;)
    command.replace(at, 6, std::string("'") + CORVANA_DIALOG + "'");
  std::ofstream(script) << "export TERM=xterm-256color LC_ALL=C.UTF-8\ncd '" << dir.path().string()
                        << "'\n"
                        << command << " 2>answer.tmp\nmv answer.tmp answer\nsleep 600\n";
  Tmux tmux(std::string("corvana-dialog-") + t.name + "-" + std::to_string(getpid()));
  tmux.start(script.string(), t.width, t.height);
  ASSERT_TRUE(eventually([&] { return tmux.screen().find(t.waits_for) != std::string::npos; }))
      << tmux.screen();
  // The row's text from the cell `col` on, cells counted as the terminal
  // shows them (a UTF-8 character is several bytes, one cell).
  const auto shows_there = [&] {
    const std::string row = tmux.row(t.row);
    std::size_t byte = 0;
    for (int cell = 0; cell < t.col && byte < row.size(); ++cell) {
      do ++byte;
      while (byte < row.size() && (static_cast<unsigned char>(row[byte]) & 0xC0) == 0x80);
    }
    return row.compare(byte, std::strlen(t.shows), t.shows) == 0;
  };
  // A box is seen while it waits for its keys; what stays, once it has ended.
  if (*t.keys) {
    EXPECT_TRUE(eventually(shows_there)) << tmux.screen();
    tmux.run(std::string("send-keys -t 0 ") + t.keys);
  }
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(answer); })) << tmux.screen();
  EXPECT_EQ(read_all(answer), t.answer);
  if (!*t.keys) {
    EXPECT_TRUE(eventually(shows_there)) << tmux.screen();
  }
  if (*t.left) {
    EXPECT_TRUE(eventually([&] { return tmux.row(0).starts_with(t.left); })) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("│"), std::string::npos) << tmux.screen();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DialogInATerminal,
    ::testing::Values(
        // a larger terminal showed the screen at its top left corner
        TerminalRow{"CentredOnALargerTerminal", 100, 31,
                    "DIALOG --backtitle Setup --yesno 'Go on?' 8 40", "Enter", "Go on?", 3, 10,
                    "Setup", ""},
        TerminalRow{"BoxCentredOnALargerTerminal", 100, 31, "DIALOG --yesno 'Go on?' 8 40 ",
                    "Tab Enter", "Go on?", 13, 30, "│ Go on?", ""},
        // keys were read from a standard input that is a pipe
        TerminalRow{"KeysFromTheTerminalWhenInputIsAPipe", 80, 25,
                    "echo x | DIALOG --menu Pick 12 40 3 a one b two", "Down Enter", "Pick", 7, 20,
                    "│ Pick", "b"},
        // --stdout into a pipe or file: drawn on the terminal all the same
        TerminalRow{"StdoutReadByTheScriptDrawsOnTheTerminal", 80, 25,
                    "sh -c \"DIALOG --stdout --menu Pick 12 40 3 a one b two | cat >&2\"",
                    "Down Enter", "Pick", 7, 20, "│ Pick", "b"},
        TerminalRow{"GaugeReadsAPipe", 80, 25,
                    "(echo 40; echo XXX; echo 60; echo Copying; echo XXX; sleep 1) | DIALOG "
                    "--gauge Start 8 40 0 && echo ended",
                    "", "Copying", 0, 0, "ended", ""},
        // the box's last screen was written over what the terminal showed
        TerminalRow{"TerminalGivenBackAsItWas", 80, 25, "echo before; DIALOG --msgbox Hello 8 40",
                    "Enter", "Hello", 10, 20, "│ Hello", "", "before"},
        // the alternate screen took the box with it
        TerminalRow{"InfoboxStaysAfterItsEnd", 80, 25, "DIALOG --infobox 'Please wait' 8 40", "",
                    "Please wait", 9, 20, "│ Please wait", ""}),
    row_name);

}  // namespace
}  // namespace corvana::testing
