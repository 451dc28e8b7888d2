// The installer run as a user runs it, seen from outside: how much of its key
// scripts it takes and at what cost, how its reports reach their names, and
// what its command line needs of the environment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emulated.h"
#include "headless_installer.h"
#include "json_reader.h"

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t mib = 1u << 20;

// How the installer is started, and what is done around it.
struct Start {
  std::vector<std::string> args = {};  // after the program's name
  std::optional<fs::path> input = {};  // standard input; /dev/null when none
  rlim_t file_size = RLIM_INFINITY;    // RLIMIT_FSIZE, SIGXFSZ at its default action
  bool yields = false;  // at the lowest priority: the test acts at once on what it sees
  std::optional<std::vector<std::string>> env = {};  // the environment; this one's when none
  std::function<void(pid_t)> before = {};  // once its process exists, before the program starts
  std::function<void(pid_t)> during = {};  // while it runs
};

// How it ended and what it left.
struct End {
  int status = -1;  // its exit status; -1 when a signal ended it
  int signal = 0;
  std::string out, err;
  long peak_kb = 0;  // its largest resident set, in KiB
};

End run_installer(const Start& start) {
  TempDir io;
  const fs::path out = io.path() / "out", err = io.path() / "err";
  std::vector<std::string> strings{installer_program()};
  strings.insert(strings.end(), start.args.begin(), start.args.end());
  std::vector<char*> argv, envp;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = start.env.value_or(std::vector<std::string>{});
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  int go[2];
  if (pipe(go) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(go[1]);
    char b;
    (void)!read(go[0], &b, 1);  // until the test has set the scene
    const int in = open(start.input ? start.input->c_str() : "/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, STDIN_FILENO);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{start.file_size, start.file_size};
    setrlimit(RLIMIT_FSIZE, &limit);
    if (start.yields) (void)!nice(19);
    alarm(30);  // a run that waits for good ends here, and fails its test
    if (start.env) {
      execve(argv[0], argv.data(), envp.data());
    } else {
      execv(argv[0], argv.data());
    }
    _exit(127);
  }
  close(go[0]);
  if (start.before) start.before(pid);
  close(go[1]);
  if (start.during) start.during(pid);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  End end;
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  end.out = read_file(out);
  end.err = read_file(err);
  end.peak_kb = usage.ru_maxrss;
  return end;
}

// A key script file: `head`, then `a` up to `size` bytes. Written a piece at
// a time, so that this process stays small (a child's peak counts its
// parent's pages at the fork).
fs::path script_file(const fs::path& path, std::string_view head, std::size_t size) {
  std::ofstream f(path, std::ios::binary);
  f << head;
  const std::string piece(64 * 1024, 'a');
  for (std::size_t left = size - head.size(); left > 0;) {
    const std::size_t n = std::min(left, piece.size());
    f.write(piece.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  return path;
}

std::string repeated(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The names in a folder.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class RunLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(installer_program(), nullptr) << "CORVANA_INSTALL names the installer to run";
  }
  TempDir files;
};

// A command line for a run on drive C at `drive`.
std::vector<std::string> on_drive(const TempDir& drive, std::vector<std::string> args) {
  args.insert(args.begin(), {"--drive", "C=" + drive.path().string()});
  return args;
}

// --- Key scripts -------------------------------------------------------------

TEST_F(RunLimits, KeyScriptsAreRefusedBeyond16MiBTogetherOrWhenNoRegularFile) {
  const fs::path dir = files.path();
  script_file(dir / "16m+1", whole_install, 16 * mib + 1);
  script_file(dir / "16m", whole_install, 16 * mib);
  script_file(dir / "8m", whole_install, 8 * mib);
  script_file(dir / "8m+1", "", 8 * mib + 1);
  std::ofstream(dir / "snaps") << repeated("<snap>", 1001) << whole_install;
  struct Case {
    const char* fault;
    std::vector<std::string> args;
    std::optional<fs::path> input;
    std::string said;
  };
  const std::string f = dir.string() + "/";
  const Case cases[] = {
      {"the cap let through by one byte", {"--keys-file", f + "16m+1"}, {}, "at most 16 MiB"},
      {"the cap counted per file",
       {"--keys-file", f + "8m", "--keys-file", f + "8m+1"},
       {},
       "at most 16 MiB"},
      {"six files each at the cap read whole",
       {"--keys-file", f + "16m", "--keys-file", f + "16m", "--keys-file", f + "16m", "--keys-file",
        f + "16m", "--keys-file", f + "16m", "--keys-file", f + "16m"},
       {},
       "at most 16 MiB"},
      {"keys on the line left out of the count",
       {"--keys-file", f + "16m", "--keys", "a"},
       {},
       "at most 16 MiB"},
      {"standard input read without end", {"--keys-file", "-"}, "/dev/zero", "at most 16 MiB"},
      {"a device read as a script",
       {"--keys-file", "/dev/zero"},
       {},
       "neither a regular file nor a pipe"},
      {"a folder read as a script", {"--keys-file", dir.string()}, {}, "Is a directory"},
      {"a snapshot for every <snap>, however many",
       {"--keys-file", f + "snaps"},
       {},
       "at most 1000 <snap>"},
  };
  for (const Case& c : cases) {
    TempDir drive;
    const End end = run_installer({.args = on_drive(drive, c.args), .input = c.input});
    EXPECT_EQ(end.status, 2) << c.fault << "\n" << end.err;
    EXPECT_NE(end.err.find(c.said), std::string::npos) << c.fault << "\n" << end.err;
    EXPECT_TRUE(fs::is_empty(drive.path())) << c.fault << ": nothing runs";
  }
}

TEST_F(RunLimits, KeyScriptsComeThroughPipesAndFifos) {
  // A writer whose reader has gone is told so by its write.
  std::signal(SIGPIPE, SIG_IGN);
  enum class Feed { whole, in_two_parts, without_end, fifo_without_writer };
  const struct {
    Feed feed;
    int status;
    const char* said;  // on standard error
    const char* fault;
  } cases[] = {
      {Feed::whole, 253, "", "a pipe, as <(printf ...) gives one, refused as no regular file"},
      {Feed::in_two_parts, 253, "", "a pipe read before its writer was done"},
      {Feed::without_end, 2, "at most 16 MiB", "a pipe read without end"},
      {Feed::fifo_without_writer, 3, "", "a FIFO with no writer waited on"},
  };
  const std::string keys = whole_install, chunk(64 * 1024, 'a');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir drive;
    // The read end is the program's, to open as /dev/fd/N; the write end
    // stays this test's alone.
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    fcntl(p[0], F_SETFD, 0);
    std::string file = "/dev/fd/" + std::to_string(p[0]);
    if (c.feed == Feed::fifo_without_writer) {
      file = (files.path() / "fifo").string();
      ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    }
    const auto give = [&](std::string_view bytes) {
      return write(p[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    };
    if (c.feed == Feed::whole) give(keys);
    if (c.feed == Feed::in_two_parts) give(keys.substr(0, 7));
    const End end = run_installer({.args = on_drive(drive, {"--keys-file", file}),
                                   .before = [&](pid_t) { close(p[0]); },
                                   .during =
                                       [&](pid_t) {
                                         if (c.feed == Feed::in_two_parts) give(keys.substr(7));
                                         while (c.feed == Feed::without_end && give(chunk)) {
                                         }
                                         close(p[1]);
                                       }});
    EXPECT_EQ(end.signal, 0) << "it waited until the alarm";
    EXPECT_EQ(end.status, c.status) << end.err;
    EXPECT_NE(end.err.find(c.said), std::string::npos) << end.err;
    fs::remove(files.path() / "fifo");
  }
}

TEST_F(RunLimits, SixteenMiBOfScriptPeaksBelow160MB) {
  const fs::path dir = files.path();
  script_file(dir / "16m", whole_install, 16 * mib);
  script_file(dir / "8m", whole_install, 8 * mib);
  script_file(dir / "8m-b", "", 8 * mib);
  const std::string snaps = repeated("<snap>", 1000);
  script_file(dir / "snaps", snaps + whole_install, 16 * mib);
  struct Case {
    const char* fault;
    std::vector<std::string> args;
    std::optional<fs::path> input;
    std::size_t snapshots;
  };
  const std::string f = dir.string() + "/";
  const Case cases[] = {
      {"every key stored several times over", {"--keys-file", f + "16m"}, {}, 0},
      {"standard input grown piece by piece", {"--keys-file", "-"}, dir / "16m", 0},
      {"each file's keys copied onto the last",
       {"--keys-file", f + "8m", "--keys-file", f + "8m-b"},
       {},
       0},
      {"a snapshot kept larger than the screen", {"--keys-file", f + "snaps"}, {}, 1000},
  };
  for (const Case& c : cases) {
    TempDir drive;
    std::vector<std::string> args = on_drive(drive, c.args);
    const fs::path dump = dir / "dump.json";
    args.insert(args.end(), {"--dump", dump.string()});
    const End end = run_installer({.args = args, .input = c.input});
    EXPECT_EQ(end.status, 253) << c.fault << "\n" << end.err;
    EXPECT_LE(end.peak_kb * 1024, 160'000'000) << c.fault;
    const Json d = JsonReader(read_file(dump)).document();
    EXPECT_EQ(d["snapshots"].items.size(), c.snapshots) << c.fault;
  }
}

// --- Reports -----------------------------------------------------------------

// The three reports of a whole install, each checked as a reader would.
const char* const reports[] = {"screen.txt", "screen.html", "dump.json"};

std::vector<std::string> report_options(const fs::path& dir) {
  return {"--screen", (dir / reports[0]).string(), "--screen-html", (dir / reports[1]).string(),
          "--dump",   (dir / reports[2]).string()};
}

void expect_whole_reports(const fs::path& dir, int status, const std::string& label) {
  const std::string text = read_file(dir / reports[0]);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25) << label;
  EXPECT_TRUE(read_file(dir / reports[1]).ends_with("</html>\n")) << label;
  EXPECT_EQ(JsonReader(read_file(dir / reports[2])).document()["status"].n, status) << label;
}

TEST_F(RunLimits, NothingPlantedAtAReportsTemporaryNameIsOpenedFollowedOrRemoved) {
  const fs::path victim = files.path() / "victim";
  struct Case {
    const char* planted;
    std::function<void(const fs::path&)> plant;
    std::function<bool(const fs::path&)> as_it_was;
    int names = 1;  // how many of the names a temporary tries in turn are taken
  };
  const auto link_to = [](fs::path target) {
    return
        [target](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == target; };
  };
  const Case cases[] = {
      {"a symlink to a file outside", [&](const fs::path& p) { fs::create_symlink(victim, p); },
       link_to(victim)},
      {"a dangling symlink",
       [&](const fs::path& p) { fs::create_symlink(files.path() / "made", p); },
       link_to(files.path() / "made")},
      {"a hard link to a file outside", [&](const fs::path& p) { fs::create_hard_link(victim, p); },
       [&](const fs::path& p) { return fs::equivalent(p, victim); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); },
       [](const fs::path& p) { return fs::is_directory(p) && fs::is_empty(p); }},
      {"a FIFO", [](const fs::path& p) { mkfifo(p.c_str(), 0600); },
       [](const fs::path& p) { return fs::is_fifo(p); }},
      {"a user's read-only file",
       [](const fs::path& p) {
         std::ofstream(p) << "MINE\n";
         fs::permissions(p, fs::perms::owner_read);
       },
       [](const fs::path& p) { return read_file(p) == "MINE\n"; }},
      {"symlinks at the first three names",
       [&](const fs::path& p) { fs::create_symlink(victim, p); }, link_to(victim), 3},
  };
  for (const Case& c : cases) {
    TempDir out;
    std::ofstream(victim) << "VICTIM\n";
    TempDir drive;
    std::vector<std::string> args = on_drive(drive, {"--keys", whole_install});
    for (const std::string& a : report_options(out.path())) args.push_back(a);
    std::vector<fs::path> planted;
    const End end = run_installer(
        {.args = args, .before = [&](pid_t pid) {
           // The names the reports' temporaries would take first.
           for (const char* r : reports) {
             const std::string first = std::string(r) + ".tmp" + std::to_string(pid);
             for (int n = 0; n < c.names; ++n) {
               planted.push_back(out.path() / (n ? first + "." + std::to_string(n) : first));
               c.plant(planted.back());
             }
           }
         }});
    EXPECT_EQ(end.status, 253) << c.planted << "\n" << end.err;
    expect_whole_reports(out.path(), 253, c.planted);
    EXPECT_EQ(read_file(victim), "VICTIM\n") << c.planted;
    EXPECT_FALSE(fs::exists(files.path() / "made")) << c.planted;
    std::set<std::string> expected(std::begin(reports), std::end(reports));
    for (const fs::path& p : planted) {
      EXPECT_TRUE(c.as_it_was(p)) << c.planted << ": " << p;
      expected.insert(p.filename().string());
    }
    EXPECT_EQ(names_in(out.path()), expected) << c.planted << ": no temporary left";
  }
}

TEST_F(RunLimits, AReportNamedByALinkReplacesWhatTheLinkLeadsTo) {
  struct Case {
    const char* fault;
    std::string name, link;  // the report's name, a link in the case's folder, and where it leads
    std::string report;      // the name that holds the report afterwards; empty: standard output
  };
  const Case cases[] = {
      {"the link replaced by the report", "link", "real", "real"},
      // as /dev/stdout leads there, with standard output sent to a file
      {"the link replaced, not the file standard output is sent to", "stdout", "/proc/self/fd/1",
       ""},
      {"a file made wherever a dangling link leads", "dangling", "made", "dangling"},
  };
  for (const Case& c : cases) {
    TempDir out, drive;
    const fs::path name = out.path() / c.name;
    fs::create_symlink(c.link, name);
    if (c.link == "real") std::ofstream(out.path() / "real") << "OLD\n";
    const End end = run_installer({.args = on_drive(drive, {"--keys=", "--screen", name})});
    EXPECT_EQ(end.status, 3) << c.fault << "\n" << end.err;
    const std::string report = c.report.empty() ? end.out : read_file(out.path() / c.report);
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 25) << c.fault;
    EXPECT_EQ(fs::is_symlink(name), c.report != c.name) << c.fault;
    EXPECT_FALSE(fs::exists(out.path() / "made")) << c.fault;
  }
}

TEST_F(RunLimits, AFileSizeLimitWhileAReportIsWrittenEndsTheRunWithFour) {
  struct Case {
    const char* option;
    std::string file;  // "-": standard output, itself a file under the limit
  };
  const Case cases[] = {
      {"--screen", "screen.txt"},
      {"--screen-html", "screen.html"},
      {"--dump", "dump.json"},
      {"--dump", "-"},
  };
  for (const Case& c : cases) {
    TempDir out;
    const fs::path report = out.path() / c.file;
    if (c.file != "-") std::ofstream(report) << "OLD\n";
    const std::string name = c.file == "-" ? "-" : report.string();
    // The keys run out at the first prompt: nothing on the drive comes near the limit.
    TempDir drive;
    const End end =
        run_installer({.args = on_drive(drive, {"--keys=", c.option, name}), .file_size = 1024});
    const std::string label = std::string(c.option) + " " + c.file;
    EXPECT_EQ(end.signal, 0) << label << ": not ended by SIGXFSZ";
    EXPECT_EQ(end.status, 4) << label << "\n" << end.err;
    EXPECT_NE(end.err.find("cannot write " + name + ": File too large"), std::string::npos)
        << label << "\n"
        << end.err;
    if (c.file == "-") continue;
    EXPECT_EQ(read_file(report), "OLD\n") << label << ": the old report as it was";
    EXPECT_EQ(names_in(out.path()), std::set<std::string>{c.file}) << label;
  }
}

TEST_F(RunLimits, AFileSizeLimitOnADriveWriteIsAFailedWrite) {
  // The launcher outgrows a limit of 1 KiB, SIGXFSZ at its default action:
  // the install stops at the launcher it could not write (status 0) and says
  // why. No report is asked for: standard output is a file under the limit.
  TempDir drive;
  const End end =
      run_installer({.args = on_drive(drive, {"--keys", whole_install}), .file_size = 1024});
  EXPECT_EQ(end.signal, 0) << "ended by SIGXFSZ";
  EXPECT_EQ(end.status, 0) << end.err;
  const std::string line = "corvana-install: cannot write C:\\KESTO.BAT (" +
                           (fs::canonical(drive.path()) / "KESTO.BAT").string() +
                           "): File too large\n";
  EXPECT_EQ(end.err, line);
  EXPECT_FALSE(fs::exists(drive.path() / "KESTO.BAT"));
}

TEST_F(RunLimits, ASignalWhileAReportIsWrittenWaitsUntilItIsWhole) {
  // A thousand snapshots make a dump of some 6 MB: the signal is sent as
  // soon as its temporary file appears. A run that ended before the signal
  // reached it is run again.
  const std::string keys = repeated("<snap>", 1000) + whole_install;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    int ended_by_it = 0;
    for (int attempt = 0; attempt < 10 && !ended_by_it; ++attempt) {
      TempDir out, drive;
      const fs::path dump = out.path() / "dump.json";
      const int watch = inotify_init1(IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      const End end = run_installer(
          {.args = on_drive(drive, {"--keys", keys, "--dump", dump.string()}),
           .yields = true,
           .before = [&](pid_t) { inotify_add_watch(watch, out.path().c_str(), IN_CREATE); },
           .during =
               [&](pid_t pid) {
                 alignas(inotify_event) char buf[4096];
                 pollfd p{watch, POLLIN, 0};
                 while (poll(&p, 1, 30000) == 1) {
                   const ssize_t n = read(watch, buf, sizeof buf);
                   for (ssize_t at = 0; at < n;) {
                     const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                     at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                     if (e->len && std::string_view(e->name).starts_with("dump.json.tmp")) {
                       kill(pid, sig);
                       return;
                     }
                   }
                 }
               }});
      close(watch);
      ended_by_it += end.signal == sig;
      EXPECT_TRUE(end.signal == sig || end.status == 253) << sig << ": " << end.err;
      EXPECT_EQ(names_in(out.path()), std::set<std::string>{"dump.json"}) << sig;
      EXPECT_EQ(JsonReader(read_file(dump)).document()["snapshots"].items.size(), 1000u) << sig;
    }
    EXPECT_TRUE(ended_by_it) << sig << ": the signal never came while the dump was written";
  }
}

// --- The command line --------------------------------------------------------

TEST_F(RunLimits, HelpAndVersionNeedNoHomeButARunOnTheDefaultDriveDoes) {
  struct Case {
    const char* fault;
    std::vector<std::string> args;
    int status;
    std::string said;
  };
  const Case cases[] = {
      {"help refused for want of a drive it does not use", {"--help"}, 0, "Usage:"},
      {"the version refused likewise", {"--version"}, 0, "corvana-install "},
      {"help stopped by a check only a run needs", {"--help", "--cwd", "D:\\"}, 0, "Usage:"},
      {"a run started with no drive C",
       {"--keys", whole_install},
       2,
       "neither XDG_DATA_HOME nor HOME is set"},
  };
  for (const Case& c : cases) {
    const End end = run_installer({.args = c.args, .env = std::vector<std::string>{}});
    EXPECT_EQ(end.status, c.status) << c.fault << "\n" << end.err;
    EXPECT_NE((end.out + end.err).find(c.said), std::string::npos) << c.fault;
  }
}

}  // namespace
}  // namespace corvana::testing
