// corvana-dialog beside whiptail in a real terminal. Each row of the table of
// dialog cases (dialog_cases.json, which the headless runs read too: a
// command line, its keys, what it must give) runs through both programs in
// tmux at 80x25, its keys typed with send-keys one at a time. corvana-dialog
// must give the row's exit status, the bytes of standard error, of
// descriptor 3 and (with --stdout) of standard output, and leave the row's
// text in view; whiptail must give the same status and the same bytes. A
// refused command line's message is this program's own (it begins with the
// program's name): there the status alone is compared. A row that says how
// whiptail differs runs through corvana-dialog alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "case_names.h"
#include "dialog_cases.h"
#include "emulated.h"
#include "patience.h"
#include "terminal_tmux.h"

namespace {

using corvana::testing::DialogCase;
using corvana::testing::eventually;
using corvana::testing::read_file;
using corvana::testing::TempDir;
using corvana::testing::Tmux;

std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The keys of the notation as send-keys arguments, one a key; empty when a
// key has no name in tmux. A <snap>, no key but a report's mark, is left out.
std::optional<std::vector<std::string>> tmux_keys(const std::string& keys) {
  static const std::pair<const char*, const char*> names[] = {
      {"enter", "Enter"}, {"esc", "Escape"},  {"tab", "Tab"},    {"s-tab", "BTab"},
      {"bs", "BSpace"},   {"space", "Space"}, {"up", "Up"},      {"down", "Down"},
      {"left", "Left"},   {"right", "Right"}, {"pgup", "PPage"}, {"pgdn", "NPage"},
      {"home", "Home"},   {"end", "End"},     {"del", "DC"},     {"ins", "IC"},
      {"lt", "-l '<'"}};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '<') {
      out.push_back("-l " + quoted(std::string(1, keys[i])));
      continue;
    }
    const std::size_t end = keys.find('>', i);
    if (end == std::string::npos) return std::nullopt;
    std::string name = keys.substr(i + 1, end - i - 1);
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    i = end;
    if (name == "snap") continue;
    const auto* found = std::find_if(std::begin(names), std::end(names),
                                     [&](const auto& n) { return name == n.first; });
    if (found == std::end(names)) return std::nullopt;
    out.push_back(found->second);
  }
  return out;
}

// A file of /proc, read with stdio: a process that ends while its file is
// read fails the read, which a C++ stream would throw for.
std::string proc_file(const std::string& path) {
  char buf[256];
  std::size_t n = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
  }
  return std::string(buf, n);
}

// The first child of `parent`: the program the window's shell runs.
pid_t child_of(pid_t parent) {
  const std::string p = std::to_string(parent);
  return std::atoi(proc_file("/proc/" + p + "/task/" + p + "/children").c_str());
}

// Whether the process sleeps in a wait for input (poll, select or a read of
// the terminal), not in a pause of its own: a key typed during a pause may
// be thrown away by a program that empties its keyboard before it waits.
// Where the kernel does not say, the screen alone tells.
bool waits_for_input(pid_t pid) {
  const std::string where = proc_file("/proc/" + std::to_string(pid) + "/wchan");
  if (where.empty() || where == "0") return true;
  for (const char* wait : {"poll", "select", "tty_read", "wait_woken"})
    if (where.find(wait) != std::string::npos) return true;
  return false;
}

struct Outcome {
  int status = -1;  // -1: still running when the wait gave up
  std::string err, out, fd3;
  std::string screen;  // the last one seen
  std::string shown;   // each screen a key was typed at, and the last
};

// Runs `program` with the row's command line in a tmux window of its own, in
// a folder holding the files the rows name, and types the row's keys, each
// once the screen has settled after the last and the program waits for it.
Outcome run_in_tmux(const std::string& program, const DialogCase& c, const std::string& who) {
  TempDir dir;
  const auto& d = dir.path();
  corvana::testing::write_dialog_files(d);
  std::ofstream(d / "input", std::ios::binary) << c.input;
  // Standard output stays the terminal but where the answer goes there.
  const bool to_stdout = std::find(c.args.begin(), c.args.end(), "--stdout") != c.args.end();
  std::string line = "HOME=" + quoted(d) + " XDG_DATA_HOME=" + quoted(d) + " " + quoted(program);
  for (const auto& a : c.args) line += " " + quoted(a);
  if (!c.input.empty()) line += " <input";
  if (to_stdout) line += " >out";
  line += " 2>err 3>fd3";
  std::ofstream(d / "run.sh") << "cd " << quoted(d) << " || exit 1\n"
                              << line << "\n"
                              << "echo $? >status.part && mv status.part status\n"
                              << "sleep 600\n";
  Tmux tmux("corvana-dialog-" + std::to_string(getpid()) + "-" + who + "-" + c.name);
  tmux.start((d / "run.sh").string(), 80, 25);
  const auto ended = [&] { return std::filesystem::exists(d / "status"); };
  Outcome o;
  const pid_t shell = std::atoi(tmux.show("#{pane_pid}").c_str());
  auto settled = [&] {
    // The same screen twice, a while apart, and the program waiting at both
    // ends of the while: it has taken the last key and waits for the next.
    const pid_t running = child_of(shell);
    const bool waited = running > 0 && waits_for_input(running);
    const std::string before = tmux.screen();
    usleep(80000);
    o.screen = tmux.screen();
    return ended() || (waited && waits_for_input(running) && o.screen == before &&
                       o.screen.find_first_not_of(" \n") != std::string::npos);
  };
  const auto keys = tmux_keys(c.keys);
  EXPECT_TRUE(keys) << "a key of \"" << c.keys << "\" has no name in tmux";
  eventually(settled);
  for (const auto& key : keys.value_or(std::vector<std::string>{})) {
    o.shown += o.screen;
    tmux.run("send-keys " + key);
    eventually(settled);
  }
  if (eventually(ended)) {
    o.status = std::atoi(read_file(d / "status").c_str());
    o.err = read_file(d / "err");
    o.out = read_file(d / "out");
    o.fd3 = read_file(d / "fd3");
    o.screen = tmux.screen();
    o.shown += o.screen;
  }
  return o;
}

class DialogBesideWhiptail : public ::testing::TestWithParam<DialogCase> {};

TEST_P(DialogBesideWhiptail, SameStatusAndAnswer) {
  if (!corvana::testing::have_tmux()) GTEST_SKIP() << "tmux is not installed: nothing to run in";
  const DialogCase& c = GetParam();
  const Outcome ours = run_in_tmux(CORVANA_DIALOG, c, "ours");
  EXPECT_EQ(ours.status, c.status) << ours.screen;
  EXPECT_EQ(ours.err, c.err) << ours.screen;
  if (c.out) {
    EXPECT_EQ(ours.out, *c.out) << ours.screen;
  }
  EXPECT_EQ(ours.fd3, c.fd3) << ours.screen;
  // The row's text in view while the program waited for a key, or at its end.
  EXPECT_NE(ours.shown.find(c.shows), std::string::npos) << ours.shown;
  // The row of a difference kept on purpose pins this program's side alone.
  if (!c.whiptail.empty()) return;
  if (std::system("command -v whiptail >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "whiptail is not installed: nothing to compare with";
  const Outcome theirs = run_in_tmux("whiptail", c, "whiptail");
  EXPECT_EQ(ours.status, theirs.status) << "whiptail's screen:\n" << theirs.screen;
  if (c.err.starts_with("corvana-dialog: ")) return;
  EXPECT_EQ(ours.err, theirs.err) << "whiptail's screen:\n" << theirs.screen;
  EXPECT_EQ(ours.out, theirs.out) << "whiptail's screen:\n" << theirs.screen;
  EXPECT_EQ(ours.fd3, theirs.fd3) << "whiptail's screen:\n" << theirs.screen;
}

INSTANTIATE_TEST_SUITE_P(Rows, DialogBesideWhiptail,
                         ::testing::ValuesIn(corvana::testing::dialog_cases()),
                         corvana::testing::row_name);

}  // namespace
