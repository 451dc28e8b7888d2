// The table of corvana-dialog's cases, dialog_cases.json, which the headless
// runs and the runs beside whiptail in tmux both read: each row a command
// line, its keys (the notation of --keys) and what the program must give.
// A row's name is the fault it guards.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "emulated.h"
#include "json_reader.h"

namespace corvana::testing {

struct DialogCase {
  std::string name;
  std::vector<std::string> args;  // @MENUS@ stands for the sample menu files' folder
  std::string keys;
  std::string input;  // standard input
  int status = 0;
  std::string err, fd3;                 // the bytes of standard error and of descriptor 3
  std::optional<std::string> out = "";  // of standard output; null in the table: not stated
  std::string shows;                    // a text the last screen holds (or a snapshot, with <snap>)
  std::string whiptail;                 // how whiptail differs, where it does on purpose
};

// A row as a failure names it.
inline void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

// The files the rows name, in the folder a row runs in: a text and a folder.
inline void write_dialog_files(const std::filesystem::path& folder) {
  std::ofstream(folder / "notes.txt") << "The first line\nThe second line\n";
  std::filesystem::create_directory(folder / "folder");
}

inline std::vector<DialogCase> dialog_cases() {
  const Json table = JsonReader(read_file(CORVANA_DIALOG_CASES)).document();
  std::vector<DialogCase> cases;
  for (const Json& row : table.items) {
    DialogCase& c = cases.emplace_back();
    const auto text = [&](const char* key) {
      return row.fields.count(key) ? row[key].s : std::string();
    };
    c.name = row["name"].s;
    for (const Json& a : row["args"].items) {
      std::string arg = a.s;
      if (arg.starts_with("@MENUS@")) arg.replace(0, 7, CORVANA_MENUS);
      c.args.push_back(arg);
    }
    c.keys = row["keys"].s;
    c.status = static_cast<int>(row["status"].n);
    c.input = text("stdin");
    c.err = text("err");
    c.fd3 = text("fd3");
    if (row.fields.count("out"))
      c.out = row["out"].type == Json::Type::null ? std::nullopt : std::optional(row["out"].s);
    c.shows = text("shows");
    c.whiptail = text("whiptail");
  }
  return cases;
}

}  // namespace corvana::testing
