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
// from `input`, descriptor 3 open to a file, the last screen in --screen.
DialogRun run_dialog(std::vector<std::string> args, const std::string& keys,
                     const std::string& input = "") {
  TempDir dir;
  const auto file = [&](const char* name) { return (dir.path() / name).string(); };
  std::ofstream(file("in"), std::ios::binary) << input;
  std::vector<std::string> command{CORVANA_DIALOG, "--keys", keys,        "--screen",
                                   file("screen"), "--dump", file("dump")};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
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

struct Row {
  const char* name;
  std::vector<std::string> args;
  std::string keys;
  int status;
  std::string err;         // standard error, byte for byte
  std::string out = "";    // standard output
  std::string fd3 = "";    // descriptor 3
  std::string shows = "";  // a text the last screen holds
};

class DialogRuns : public ::testing::TestWithParam<Row> {};

TEST_P(DialogRuns, GiveWhiptailsStatusAndAnswer) {
  const Row& row = GetParam();
  const DialogRun r = run_dialog(row.args, row.keys);
  EXPECT_EQ(r.status, row.status);
  EXPECT_EQ(r.err, row.err);
  EXPECT_EQ(r.out, row.out);
  EXPECT_EQ(r.fd3, row.fd3);
  EXPECT_NE((r.screen + r.dump).find(row.shows), std::string::npos) << r.screen;
}

const std::vector<std::string> menu{"--menu", "Pick", "12",  "40", "4",    "a",
                                    "one",    "b",    "two", "c",  "three"};
const std::vector<std::string> checklist{"--checklist", "Pick", "12",  "40",  "4", "a",     "one",
                                         "on",          "b",    "two", "off", "c", "three", "ON"};

std::vector<std::string> with(std::vector<std::string> front, const std::vector<std::string>& box) {
  front.insert(front.end(), box.begin(), box.end());
  return front;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DialogRuns,
    ::testing::Values(
        Row{"MsgboxOkIsZero", {"--msgbox", "Hello", "8", "40"}, "<Enter>", 0, ""},
        Row{"MsgboxEscIs255", {"--msgbox", "Hello", "8", "40"}, "<Esc>", 255, ""},
        Row{"YesIsZero", {"--yesno", "Go on?", "8", "40"}, "<Enter>", 0, ""},
        Row{"NoIsOne", {"--yesno", "Go on?", "8", "40"}, "<Tab><Enter>", 1, ""},
        Row{"DefaultnoStartsOnNo",
            {"--defaultno", "--yesno", "Go on?", "8", "40"},
            "<Enter>",
            1,
            ""},
        Row{"MenuTagWithoutLineEnd", menu, "<Down><Enter>", 0, "b"},
        Row{"MenuCancelWritesNothing", menu, "<Tab><Right><Enter>", 1, ""},
        Row{"MenuEscWritesNothing", menu, "<Down><Esc>", 255, ""},
        Row{"ChecklistTagsQuotedAndSpaced", checklist, "<Enter>", 0, "\"a\" \"c\""},
        Row{"ChecklistSpaceToggles", checklist, "<Space><Down><Space><Enter>", 0, "\"b\" \"c\""},
        Row{"SeparateOutputOneTagALine", with({"--separate-output"}, checklist), "<Enter>", 0,
            "a\nc\n"},
        Row{"ChecklistNoneMarkedIsEmpty", checklist, "<Space><Down><Down><Space><Enter>", 0, ""},
        Row{"RadiolistLastMarkWins",
            {"--radiolist", "Pick", "12", "40", "3", "a", "one", "on", "b", "two", "on"},
            "<Enter>",
            0,
            "b"},
        Row{"OutputFdTakesTheAnswer", with({"--output-fd", "3"}, menu), "<Enter>", 0, "", "", "a"},
        Row{"StdoutTakesTheAnswer", with({"--stdout"}, menu), "<Enter>", 0, "", "a"},
        Row{"OutputFdNotOpenIsRefusedUndrawn", with({"--output-fd", "9"}, menu), "<Enter>", 255,
            "corvana-dialog: file descriptor 9 is not open\n"},
        Row{"TextboxMissingFile",
            {"--textbox", "/nonexistent/file", "10", "40"},
            "<Enter>",
            255,
            "corvana-dialog: /nonexistent/file: No such file or directory\n"},
        Row{"TextboxOfADirectory",
            {"--textbox", "/", "10", "40"},
            "<Enter>",
            255,
            "corvana-dialog: /: Is a directory\n"},
        Row{"InfoboxStaysOnTheScreen",
            {"--infobox", "Please wait", "8", "40"},
            "",
            0,
            "",
            "",
            "",
            "Please wait"},
        Row{"TextsShownInCodePage437",
            {"--infobox", "Café ½", "8", "40"},
            "",
            0,
            "",
            "",
            "",
            "Café ½"},
        Row{"BacktitleOnTheTopRow",
            {"--backtitle", "Setup", "--msgbox", "Hello", "8", "40"},
            "<Enter>",
            0,
            "",
            "",
            "",
            "Setup"},
        Row{"InputTypedAfterItsStartInInsertMode",
            {"--inputbox", "Name", "8", "40", "init"},
            "Ann<Enter>",
            0,
            "initAnn"},
        Row{"PasswordAnswerIsTheTextTyped",
            {"--passwordbox", "Key", "8", "40"},
            "pw<Enter>",
            0,
            "pw"},
        Row{"AmountAnswerGroupedAsTheFieldShowsIt",
            {"--amountbox", "Sum", "8", "40", "1234.5"},
            "<Enter>",
            0,
            "1,234.50"},
        Row{"DateAnswerInIsoForm",
            {"--iso", "--datebox", "Due", "8", "40", "2027-03-04"},
            "<Enter>",
            0,
            "2027-03-04"},
        Row{"FormAnswersOneALine",
            {"--form", "F", "0", "0", "2", "Name", "upper", "10", "ann", "N", "integer", "5", "7"},
            "<Enter>",
            0,
            "ANN\n7\n"},
        Row{"NumberOutsideItsBoundsRefusedAndTheFieldStays",
            {"--max", "10", "--integerbox", "Count", "8", "40"},
            "20<Enter><snap><Enter><BS><BS>7<Enter>",
            0,
            "7",
            "",
            "",
            "between -32768 and 10"},
        Row{"DateBeforeItsMinRefusedAndTheFieldStays",
            {"--min", "2027-01-01", "--datebox", "Due", "8", "40", "2026-12-31"},
            "<Enter><snap><Enter><Esc>",
            255,
            "",
            "",
            "",
            "the date must be between"},
        Row{"DefaultItemStartsTheBar", with({"--default-item", "c"}, menu), "<Enter>", 0, "c"},
        Row{"NocancelLeavesOnlyOk", with({"--nocancel"}, menu), "<Tab><Right><Enter>", 0, "a"},
        Row{"LetterMovesToItsTag", menu, "c<Enter>", 0, "c"},
        Row{"DashDashBeforeAListsItems",
            {"--menu", "Pick", "12", "40", "4", "--", "-a", "one", "-b", "two"},
            "<Down><Enter>",
            0,
            "-b"},
        Row{"MenuFileAnswersTheItemsNumber",
            {"--menu-file", CORVANA_MENUS "/accounts.mnu"},
            "<Down><Enter>",
            0,
            "2"},
        Row{"MenuFileThatDoesNotLoadIs255",
            {"--menu-file", CORVANA_MENUS "/badattr.mnu"},
            "<snap><Enter><Enter>",
            255,
            "corvana-dialog: --menu-file: the menu file could not be loaded\n",
            "",
            "",
            "Missing one of the attributes"},
        Row{"MenuFileMissingIs255",
            {"--menu-file", "/nonexistent.mnu"},
            "",
            255,
            "corvana-dialog: /nonexistent.mnu: No such file or directory\n"},
        Row{"UnknownOptionDrawsNothing",
            {"--bogus", "--msgbox", "Hello", "8", "40"},
            "",
            1,
            "corvana-dialog: --bogus: unknown option\nTry 'corvana-dialog --help'.\n"},
        Row{"MissingBoxArgumentIs255",
            {"--msgbox", "Hello", "8"},
            "",
            255,
            "corvana-dialog: --msgbox: needs width (--msgbox <text> <height> <width>)\nTry "
            "'corvana-dialog --help'.\n"}),
    row_name);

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
                    "", "Copying", 23, 0, "ended", ""},
        // the alternate screen took the box with it
        TerminalRow{"InfoboxStaysAfterItsEnd", 80, 25, "DIALOG --infobox 'Please wait' 8 40", "",
                    "Please wait", 9, 20, "│ Please wait", ""}),
    row_name);

}  // namespace
}  // namespace corvana::testing
