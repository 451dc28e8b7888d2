// corvana-dialog run as a script runs it, headless from a key script: its
// exit status, the bytes of its answer on standard error, standard output or
// another descriptor, and the screen it leaves.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "emulated.h"

extern char** environ;

namespace corvana::testing {
namespace {

struct DialogRun {
  int status = -1;
  std::string out, err, fd3, screen;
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
  std::vector<std::string> command{CORVANA_DIALOG, "--keys", keys, "--screen", file("screen")};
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
  EXPECT_NE(r.screen.find(row.shows), std::string::npos) << r.screen;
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
            "corvana-dialog: --output-fd 9: no such open file descriptor\n"},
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

}  // namespace
}  // namespace corvana::testing
