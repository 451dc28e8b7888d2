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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "case_names.h"
#include "emulated.h"
#include "json_reader.h"
#include "patience.h"
#include "terminal_tmux.h"

namespace {

using corvana::testing::eventually;
using corvana::testing::read_file;
using corvana::testing::TempDir;
using corvana::testing::Tmux;

struct DialogCase {
  std::string name;
  std::vector<std::string> args;
  std::string keys;   // in the key notation of --keys
  std::string input;  // standard input, where the row gives it
  int status = 0;
  std::string err, out, fd3;  // the bytes of each, byte for byte
  std::string shows;          // a text the last screen holds
  std::string whiptail;       // how whiptail differs, where it does
};

std::vector<DialogCase> dialog_cases() {
  const corvana::testing::Json table =
      corvana::testing::JsonReader(read_file(CORVANA_DIALOG_CASES)).document();
  std::vector<DialogCase> cases;
  for (const auto& row : table.items) {
    DialogCase& c = cases.emplace_back();
    c.name = row["name"].s;
    for (const auto& a : row["args"].items) c.args.push_back(a.s);
    c.keys = row["keys"].s;
    c.status = static_cast<int>(row["status"].n);
    const auto text = [&](const char* key) {
      return row.fields.count(key) ? row[key].s : std::string();
    };
    c.input = text("stdin");
    c.err = text("err");
    c.out = text("out");
    c.fd3 = text("fd3");
    c.shows = text("shows");
    c.whiptail = text("whiptail");
  }
  return cases;
}

std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The keys of the notation as send-keys arguments, one a key; empty when a
// key has no name in tmux.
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
    const auto* found = std::find_if(std::begin(names), std::end(names),
                                     [&](const auto& n) { return name == n.first; });
    if (found == std::end(names)) return std::nullopt;
    out.push_back(found->second);
    i = end;
  }
  return out;
}

struct Outcome {
  int status = -1;  // -1: still running when the wait gave up
  std::string err, out, fd3;
  std::string screen;  // the last one seen
};

// Runs `program` with the row's command line in a tmux window of its own, in
// a folder holding the files the rows name, and types the row's keys, each
// once the screen has settled after the last.
Outcome run_in_tmux(const std::string& program, const DialogCase& c, const std::string& who) {
  TempDir dir;
  const auto& d = dir.path();
  std::ofstream(d / "notes.txt") << "The first line\nThe second line\n";
  std::filesystem::create_directory(d / "folder");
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
  auto settled = [&] {
    // The same screen twice, a while apart: the program has taken the key.
    const std::string before = tmux.screen();
    usleep(80000);
    o.screen = tmux.screen();
    return ended() ||
           (o.screen == before && o.screen.find_first_not_of(" \n") != std::string::npos);
  };
  const auto keys = tmux_keys(c.keys);
  EXPECT_TRUE(keys) << "a key of \"" << c.keys << "\" has no name in tmux";
  eventually(settled);
  for (const auto& key : keys.value_or(std::vector<std::string>{})) {
    tmux.run("send-keys " + key);
    eventually(settled);
  }
  if (eventually(ended)) {
    o.status = std::atoi(read_file(d / "status").c_str());
    o.err = read_file(d / "err");
    o.out = read_file(d / "out");
    o.fd3 = read_file(d / "fd3");
    o.screen = tmux.screen();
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
  EXPECT_EQ(ours.out, c.out) << ours.screen;
  EXPECT_EQ(ours.fd3, c.fd3) << ours.screen;
  EXPECT_NE(ours.screen.find(c.shows), std::string::npos) << ours.screen;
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

INSTANTIATE_TEST_SUITE_P(Rows, DialogBesideWhiptail, ::testing::ValuesIn(dialog_cases()),
                         corvana::testing::row_name);

}  // namespace
