// The DOS file layer as a program sees it: paths on drives and current
// directories, names cut and refused as DOS does, directories made and
// entered, text and binary streams, the drive's walls and the free space.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "emulated.h"
#include "pc/dos_disk.h"
#include "pc/dos_path.h"
#include "pc/pc.h"
#include "screen/whole_files.h"

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Host entries of a folder, sorted, so that a second casing or a stray file shows.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Everything a stream gives back through fgetc, until its end.
std::string read_all(const char* path, const char* mode) {
  std::FILE* f = pc::dos_fopen(path, mode);
  if (!f) return "(no file)";
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
  std::fclose(f);
  return out;
}

// Drive C with \KESTO current, drive D with \DATA current; C is the current drive.
class DosFiles : public Emulated {
 protected:
  void SetUp() override {
    Emulated::SetUp();
    fs::create_directory(c() / "KESTO");
    fs::create_directory(d() / "DATA");
    desc.drives.push_back(pc::Drive{'D', drive_d.path(), std::nullopt});
    desc.current_dir = "\\KESTO";
    boot();
    machine->current_dirs['D' - 'A'] = "\\DATA";
  }
  fs::path c() const { return drive_c.path(); }
  fs::path d() const { return drive_d.path(); }

  // Creates the file through DOS; true when it opened and closed cleanly.
  static bool create(const char* path, const std::string& text = "", const char* mode = "w") {
    std::FILE* f = pc::dos_fopen(path, mode);
    if (!f) return false;
    std::fputs(text.c_str(), f);
    return std::fclose(f) == 0;
  }

  TempDir drive_d;
};

struct Created {
  const char* dos;   // the path a program gives
  const char* host;  // where the file lands ("D/..." on drive D); null: refused with ENOENT
};

TEST_F(DosFiles, PathsLandWhereDosPutsThem) {
  fs::create_directories(c() / "AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA");
  const Created cases[] = {
      {"c:\\kesto\\doziz.ada", "KESTO/DOZIZ.ADA"},  // drive and names ignore case, stored upper
      {"ONE.TXT", "KESTO/ONE.TXT"},                 // relative to the drive's current directory
      {"C:TWO.TXT", "KESTO/TWO.TXT"},               // drive without a root is relative too
      {"\\THREE.TXT", "THREE.TXT"},                 // a leading backslash starts at the root
      {"/kesto/four.txt", "KESTO/FOUR.TXT"},        // forward slashes separate as well
      {".\\X\\..\\FIVE.TXT", "KESTO/FIVE.TXT"},     // . and .. fold before the lookup
      {"..\\..\\..\\SIX.TXT", "SIX.TXT"},           // .. at the root stays at the root
      {"LONGFILENAME.TEXT", "KESTO/LONGFILE.TEX"},  // name and extension cut to 8.3
      {"SEVEN  .T  ", "KESTO/SEVEN.T"},             // trailing blanks of both parts dropped
      {"EIGHT.", "KESTO/EIGHT"},                    // an empty extension leaves no dot
      {"\x82T.TXT", "KESTO/\xc3\xa9T.TXT"},         // 80h..FFh become their glyph's UTF-8
      {"D:NINE.TXT", "D/DATA/NINE.TXT"},            // another drive has its own current dir
      {"d:\\TEN.TXT", "D/TEN.TXT"},                 // another drive's root
      {"E:\\X.TXT", nullptr},                       // a drive that does not exist
      {"", nullptr},                                // an empty path names nothing
      {"A*B", nullptr},                             // wildcards are refused
      {"A?B", nullptr},                             // wildcards are refused
      {"A+B", nullptr},                             // + , ; = are refused
      {"A,B", nullptr},                             // + , ; = are refused
      {"A;B", nullptr},                             // + , ; = are refused
      {"A=B", nullptr},                             // + , ; = are refused
      {"A<B>", nullptr},                            // redirection characters are refused
      {"A|B", nullptr},                             // the pipe is refused
      {"A[B]", nullptr},                            // brackets are refused
      {"A\"B", nullptr},                            // the quote is refused
      {"C:\\A:B", nullptr},                         // a colon inside a name is refused
      {"A\x01"
       "B",
       nullptr},                      // control codes are refused
      {"A.B.C", nullptr},             // a second dot is refused
      {"...", nullptr},               // a name of dots only is refused
      {".TXT", nullptr},              // an extension without a name is refused
      {"\\KESTO\\\\X", nullptr},      // an empty component is refused
      {"\\NEW\\", nullptr},           // a trailing backslash is an empty name
      {"\\NOWHERE\\X.TXT", nullptr},  // a missing directory on the way
      {"\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\BBBBBB.BB",
       "AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/BBBBBB.BB"},  // 64 characters fit
      {"\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\BBBBBB.BBB",
       nullptr},  // 65 characters are more than DOS holds
  };
  for (const Created& t : cases) {
    SCOPED_TRACE(t.dos);
    errno = 0;
    bool made = create(t.dos);
    if (!t.host) {
      EXPECT_FALSE(made);
      EXPECT_EQ(errno, ENOENT);
      continue;
    }
    EXPECT_TRUE(made);
    std::string host = t.host;
    fs::path where = host.rfind("D/", 0) == 0 ? d() / host.substr(2) : c() / host;
    EXPECT_TRUE(fs::is_regular_file(where)) << where;
  }
  // Nothing landed anywhere else: C holds only what the rows put there.
  EXPECT_EQ(entries(c() / "KESTO"),
            (std::vector<std::string>{"DOZIZ.ADA", "EIGHT", "FIVE.TXT", "FOUR.TXT", "LONGFILE.TEX",
                                      "ONE.TXT", "SEVEN.T", "TWO.TXT", "\xc3\xa9T.TXT"}));
  EXPECT_EQ(entries(c()), (std::vector<std::string>{"AAAAAAAA", "KESTO", "SIX.TXT", "THREE.TXT"}));
}

TEST_F(DosFiles, LookupsIgnoreCaseAndSeeHostChangesAtOnce) {
  fs::create_directory(c() / "Kesto2");
  put(c() / "Kesto2/Doziz.Ada", "owner");
  EXPECT_EQ(read_all("\\KESTO2\\DOZIZ.ADA", "r"), "owner");

  // Writing an existing name empties that entry; no second casing appears.
  ASSERT_TRUE(create("\\kesto2\\DOZIZ.ADA", "new"));
  EXPECT_EQ(entries(c() / "Kesto2"), std::vector<std::string>{"Doziz.Ada"});
  EXPECT_EQ(read_file(c() / "Kesto2/Doziz.Ada"), "new");

  // Two casings on the host: the upper-case one is the DOS file.
  put(c() / "readme.txt", "lower");
  put(c() / "README.TXT", "upper");
  EXPECT_EQ(read_all("\\ReadMe.Txt", "r"), "upper");

  // A file the host adds after a failed open is there at the next one.
  EXPECT_EQ(pc::dos_fopen("\\LATE.TXT", "r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  put(c() / "late.txt", "here");
  EXPECT_EQ(read_all("\\LATE.TXT", "r"), "here");
}

struct MkdirCase {
  const char* path;
  int errno_wanted;  // 0: made
};

TEST_F(DosFiles, MkdirAnswersAsDos) {
  fs::create_directory(c() / "lower");
  put(c() / "FILE.TXT", "");
  const MkdirCase cases[] = {
      {"\\NEWDIR", 0},                // a new directory, at the root
      {"sub", 0},                     // relative to the current directory, stored upper case
      {"c:\\kesto", EACCES},          // an existing directory, as DOS's access denied
      {"\\LOWER", EACCES},            // an existing directory in another casing
      {"\\FILE.TXT", EACCES},         // a file holds the name
      {"C:\\", EACCES},               // the root always exists
      {"\\NONE\\SUB", ENOENT},        // the parent does not exist
      {"\\FILE.TXT\\SUB", ENOENT},    // the parent is a file
      {"\\A*B", ENOENT},              // a name DOS refuses
      {"Q:\\DIR", ENOENT},            // a drive that does not exist
      {"\\CON", EACCES},              // a device's name, as DOS refuses it
      {"\\kesto\\nul.txt", EACCES},   // with an extension, in any folder
      {"\\LPT3", EACCES},             // each printer port
      {"\\COM4.X", EACCES},           // each serial port
      {"\\COM5", 0},                  // not a device: DOS has four serial ports
      {"\\CLOCK$", EACCES},           // the clock is a device too
      {"\\KESTO\\clock$.x", EACCES},  // in any folder, with any extension
  };
  for (const MkdirCase& t : cases) {
    SCOPED_TRACE(t.path);
    errno = 0;
    int result = pc::dos_mkdir(t.path);
    EXPECT_EQ(result, t.errno_wanted ? -1 : 0);
    if (t.errno_wanted) {
      EXPECT_EQ(errno, t.errno_wanted);
    }
  }
  EXPECT_TRUE(fs::is_directory(c() / "NEWDIR"));
  EXPECT_TRUE(fs::is_directory(c() / "KESTO/SUB"));
  EXPECT_EQ(entries(c()),
            (std::vector<std::string>{"COM5", "FILE.TXT", "KESTO", "NEWDIR", "lower"}));
  for (const char* device : {"\\AUX", "PRN.TXT", "\\KESTO\\CON.BAT"}) {
    EXPECT_EQ(pc::dos_fopen(device, "w"), nullptr) << device << ": no file under a device's name";
  }
  EXPECT_EQ(entries(c() / "KESTO"), (std::vector<std::string>{"SUB"}));
}

TEST_F(DosFiles, ChdirChangesOnlyItsOwnDrive) {
  fs::create_directories(d() / "DATA/inner");
  EXPECT_EQ(pc::dos_chdir("d:\\data\\inner"), 0);
  EXPECT_EQ(machine->current_drive, 'C');
  EXPECT_EQ(machine->current_dirs['D' - 'A'], "\\DATA\\INNER");
  EXPECT_EQ(machine->current_dirs['C' - 'A'], "\\KESTO");
  ASSERT_TRUE(create("D:NOTE.TXT"));
  EXPECT_TRUE(fs::exists(d() / "DATA/inner/NOTE.TXT"));
  ASSERT_TRUE(create("NOTE.TXT"));
  EXPECT_TRUE(fs::exists(c() / "KESTO/NOTE.TXT"));

  EXPECT_EQ(pc::dos_chdir(".."), 0);
  EXPECT_EQ(machine->current_dirs['C' - 'A'], "\\");
  EXPECT_EQ(pc::dos_chdir("D:.."), 0);
  EXPECT_EQ(machine->current_dirs['D' - 'A'], "\\DATA");

  // Host folders under devices' names, which DOS never enters.
  fs::create_directories(c() / "CON/SUB");
  fs::create_directory(c() / "CLOCK$");
  fs::create_directory(c() / "AUX");
  put(c() / "AUX/X.TXT", "x");
  for (const char* refused :
       {"\\KESTO\\NOTE.TXT", "\\MISSING", "Q:\\", "\\A?", "\\CLOCK$", "\\con\\sub"}) {
    SCOPED_TRACE(refused);
    errno = 0;
    EXPECT_EQ(pc::dos_chdir(refused), -1);
    EXPECT_EQ(errno, ENOENT);
  }
  EXPECT_EQ(pc::dos_fopen("\\AUX\\X.TXT", "r"), nullptr) << "a device's name on the way";
  EXPECT_EQ(pc::dos_mkdir("\\CON\\NEW"), -1);
  EXPECT_FALSE(fs::exists(c() / "CON/NEW"));
  EXPECT_EQ(machine->current_dirs['C' - 'A'], "\\");
}

TEST_F(DosFiles, TextModeWritesCrLf) {
  for (const char* mode : {"w", "wt"}) {
    SCOPED_TRACE(mode);
    std::FILE* f = pc::dos_fopen("\\ATTRIB.DAT", mode);
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%d %d %d\n", 3, 1, 0);
    std::fputs("echo off\n\ncls\n", f);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(read_file(c() / "ATTRIB.DAT"), "3 1 0\r\necho off\r\n\r\ncls\r\n");
  }
  ASSERT_TRUE(create("\\BIN.DAT", "a\nb\r\n\x1a", "wb"));
  EXPECT_EQ(read_file(c() / "BIN.DAT"), "a\nb\r\n\x1a");
}

// A program that ends without closing a file (its key script ran out while
// the launcher was open) leaves the file whole, as DOS closes it.
TEST_F(DosFiles, AProgramStoppedMidWriteLeavesNoFileItWasMaking) {
  put(c() / "LOG.TXT", "old\r\n");
  std::FILE* appended = pc::dos_fopen("\\LOG.TXT", "a");
  std::FILE* made = pc::dos_fopen("\\KESTO.$$$", "w");
  ASSERT_TRUE(appended && made);
  std::fputs("new\n", appended);  // still in the streams' buffers
  std::fputs("echo off\n", made);
  scope.reset();
  machine.reset();
  EXPECT_EQ(read_file(c() / "LOG.TXT"), "old\r\nnew\r\n") << "a file that was there is closed";
  EXPECT_FALSE(fs::exists(c() / "KESTO.$$$")) << "a file made and never closed is removed";
}

TEST_F(DosFiles, AFileOfOtherNamesIsNeverWrittenThrough) {
  const struct {
    const char* mode;
    const char* after;  // the drive's file at the end; null: refused, as it was
    const char* fault;
  } cases[] = {
      {"w", "new\r\n", "a text file truncated through its hard link out"},
      {"wb", "new\n", "a binary file (a window's save file) written through its hard link out"},
      {"a", nullptr, "an append reached the file outside the drive"},
      {"ab", nullptr, "a binary append reached the file outside the drive"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.fault);
    TempDir out;
    const fs::path victim = out.path() / "victim", file = c() / "WND19.SAV";
    put(victim, "VICTIM\n");
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    fs::create_hard_link(victim, file);
    errno = 0;
    std::FILE* f = pc::dos_fopen("\\WND19.SAV", k.mode);
    EXPECT_EQ(f != nullptr, k.after != nullptr);
    if (f) {
      std::fputs("new\n", f);
      EXPECT_EQ(std::fclose(f), 0);
    } else {
      EXPECT_EQ(errno, EACCES);
    }
    EXPECT_EQ(read_file(victim), "VICTIM\n");
    EXPECT_EQ(read_file(file), k.after ? k.after : "VICTIM\n");
    EXPECT_EQ(fs::hard_link_count(file), k.after ? 1u : 2u);
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the file made anew lost the old one's mode";
    fs::remove(file);
  }
}

TEST_F(DosFiles, ExitClosesAndKeepsEveryFile) {
  std::FILE* made = pc::dos_fopen("\\KESTO.BAT", "w");
  ASSERT_NE(made, nullptr);
  std::fputs("echo off\n", made);
  EXPECT_THROW(pc::dos_exit(0), pc::ProgramExit);
  scope.reset();
  machine.reset();
  EXPECT_EQ(read_file(c() / "KESTO.BAT"), "echo off\r\n");
}

TEST_F(DosFiles, RenameReplacesInOneStepAndRemoveDeletes) {
  put(c() / "KESTO.BAT", "old");
  put(c() / "KESTO.$$$", "new");
  EXPECT_EQ(pc::dos_rename("c:\\kesto.$$$", "\\Kesto.Bat"), 0);
  EXPECT_EQ(entries(c()), (std::vector<std::string>{"KESTO", "KESTO.BAT"}));
  EXPECT_EQ(read_file(c() / "KESTO.BAT"), "new");

  struct Case {
    const char *from, *to;
    int error;
  } refused[] = {
      {"\\NONE.TXT", "\\KESTO.BAT", ENOENT},      // no source: nothing replaced
      {"\\KESTO.BAT", "D:\\KESTO.BAT", EXDEV},    // DOS renames within one drive only
      {"\\KESTO.BAT", "\\KESTO", EACCES},         // a directory is never replaced
      {"\\KESTO.BAT", "\\NODIR\\X.BAT", ENOENT},  // a missing directory on the way
  };
  for (const Case& r : refused) {
    errno = 0;
    EXPECT_EQ(pc::dos_rename(r.from, r.to), -1) << r.from << " -> " << r.to;
    EXPECT_EQ(errno, r.error) << r.from << " -> " << r.to;
  }
  EXPECT_EQ(read_file(c() / "KESTO.BAT"), "new");

  EXPECT_EQ(pc::dos_access("\\KESTO.BAT", 2), 0);
  EXPECT_EQ(pc::dos_access("\\KESTO", 0), 0);
  EXPECT_EQ(pc::dos_access("\\KESTO", 2), -1) << "a directory cannot be written as a file";
  EXPECT_EQ(pc::dos_access("\\NONE.TXT", 0), -1);
  EXPECT_EQ(pc::dos_remove("\\KESTO"), -1) << "remove takes files only";
  EXPECT_EQ(pc::dos_remove("\\KESTO.BAT"), 0);
  EXPECT_EQ(entries(c()), (std::vector<std::string>{"KESTO"}));
}

TEST_F(DosFiles, AWriteFailureIsReportedWithTheHostsPathAndReason) {
  fs::create_directory(c() / "KESTO" / "DOZIZ.ADA");
  EXPECT_EQ(pc::dos_fopen("doziz.ada", "w"), nullptr);
  pc::report_write_failure("doziz.ada");
  ASSERT_EQ(machine->error_lines.size(), 1u);
  EXPECT_EQ(machine->error_lines[0], "cannot write C:\\KESTO\\DOZIZ.ADA (" +
                                         (fs::canonical(c()) / "KESTO" / "DOZIZ.ADA").string() +
                                         "): Is a directory");
}

TEST_F(DosFiles, TextModeReadsCrLfAndStopsAtCtrlZ) {
  put(c() / "MENU.TXT",
      "Title\r\nlone\rcr\r\n\r\nlast\x1a"
      "after");
  EXPECT_EQ(read_all("\\MENU.TXT", "r"), "Title\nlone\rcr\n\nlast");
  EXPECT_EQ(read_all("\\MENU.TXT", "rt"), "Title\nlone\rcr\n\nlast");
  EXPECT_EQ(read_all("\\MENU.TXT", "rb"),
            "Title\r\nlone\rcr\r\n\r\nlast\x1a"
            "after");

  put(c() / "ATTRIB.DAT", "3 1 0\r\n");
  std::FILE* f = pc::dos_fopen("C:\\attrib.dat", "rt");
  ASSERT_NE(f, nullptr);
  int a = 0, b = 0, c3 = 0;
  EXPECT_EQ(std::fscanf(f, "%d %d %d", &a, &b, &c3), 3);
  EXPECT_EQ(a * 100 + b * 10 + c3, 310);
  std::fclose(f);

  // fgets sees one line end per CR LF, as a line-by-line reader counts them.
  f = pc::dos_fopen("\\MENU.TXT", "r");
  ASSERT_NE(f, nullptr);
  char line[81];
  std::vector<std::string> lines;
  while (std::fgets(line, sizeof line, f)) lines.emplace_back(line);
  std::fclose(f);
  EXPECT_EQ(lines, (std::vector<std::string>{"Title\n", "lone\rcr\n", "\n", "last"}));
}

TEST_F(DosFiles, LowLevelTransfersMoveBinaryBytesUntouched) {
  std::string cells;
  for (int i = 0; i < 4000; ++i) cells += static_cast<char>(i * 7);  // every byte, \n and 1Ah too
  std::FILE* f = pc::dos_fopen("WND19.SAV", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pc::dos_write(f, cells.data(), 4000), 4000);
  char byte = 0;
  EXPECT_EQ(pc::dos_read(f, &byte, 1), -1);  // not open for reading
  EXPECT_EQ(std::fclose(f), 0);
  EXPECT_EQ(read_file(c() / "KESTO/WND19.SAV"), cells);

  f = pc::dos_fopen("wnd19.sav", "rb");
  ASSERT_NE(f, nullptr);
  std::string back(4000, '\0');
  EXPECT_EQ(pc::dos_read(f, back.data(), 4000), 4000);
  EXPECT_EQ(back, cells);
  EXPECT_EQ(pc::dos_read(f, back.data(), 10), 0);  // at the end: nothing more
  EXPECT_EQ(pc::dos_write(f, "x", 1), -1);         // not open for writing
  std::fclose(f);

  // A short file gives what it holds.
  put(c() / "KESTO/SHORT.SAV", "abcd");
  f = pc::dos_fopen("SHORT.SAV", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pc::dos_read(f, back.data(), 4000), 4);
  std::fclose(f);

  // Buffered text and a low-level write keep their order.
  f = pc::dos_fopen("MIXED.SAV", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("AB", f);
  EXPECT_EQ(pc::dos_write(f, "CD", 2), 2);
  std::fputs("EF", f);
  std::fclose(f);
  EXPECT_EQ(read_file(c() / "KESTO/MIXED.SAV"), "ABCDEF");
}

struct OpenRefusal {
  const char* path;
  const char* mode;
  int errno_wanted;
};

TEST_F(DosFiles, OpenRefusals) {
  const OpenRefusal cases[] = {
      {"\\MISSING.TXT", "r", ENOENT},  // reading a file that is not there
      {"\\KESTO", "r", EACCES},        // a directory is no file to read
      {"\\kesto", "w", EACCES},        // nor one to write
      {"C:", "w", EACCES},             // the current directory itself
      {"\\A.TXT", "rw", EINVAL},       // modes beyond r, w, a with t or b
      {"\\A.TXT", "x", EINVAL},        // modes beyond r, w, a with t or b
      {"\\A.TXT", "", EINVAL},         // an empty mode
      {"\\A.TXT", "rx", EINVAL},       // x makes a file new: only with w
      {"\\RO.TXT", "w", EACCES},       // a file none may write, for the superuser too
      {"\\RO.TXT", "a", EACCES},       // nor appended to
      {"\\RO.TXT", "wx", EEXIST},      // x makes no file where one is
      {"\\KESTO", "wx", EEXIST},       // nor where a directory is
      {"\\LINK.TXT", "wx", EEXIST},    // nor through a dangling link
  };
  put(c() / "RO.TXT", "kept");
  fs::permissions(c() / "RO.TXT", fs::perms::owner_read, fs::perm_options::replace);
  fs::create_symlink(fs::canonical(c()) / "NEW.TXT", c() / "LINK.TXT");
  for (const OpenRefusal& t : cases) {
    SCOPED_TRACE(std::string(t.path) + " " + t.mode);
    errno = 0;
    EXPECT_EQ(pc::dos_fopen(t.path, t.mode), nullptr);
    EXPECT_EQ(errno, t.errno_wanted);
  }
  EXPECT_FALSE(fs::exists(c() / "A.TXT"));
  EXPECT_EQ(read_file(c() / "RO.TXT"), "kept");
  EXPECT_FALSE(fs::exists(c() / "NEW.TXT")) << "the dangling link was followed";
  EXPECT_EQ(read_all("\\RO.TXT", "r"), "kept") << "a read-only file is read";
  ASSERT_TRUE(create("\\NEW.TXT", "new", "wx"));
  EXPECT_EQ(read_file(c() / "NEW.TXT"), "new");
}

TEST_F(DosFiles, OnlyRegularFilesOpenAndNoneIsWaitedOn) {
  // A pipe with a reader waiting on it, so that opening it to write would
  // succeed; a socket; a device where the host lets one be made.
  ASSERT_EQ(::mkfifo((c() / "PIPE").c_str(), 0666), 0);
  const int reader = ::open((c() / "PIPE").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::mkfifo((c() / "LONELY").c_str(), 0666), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (c() / "SOCKET").c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const bool device = ::mknod((c() / "NULL.DEV").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  std::vector<const char*> names = {"\\PIPE", "\\LONELY", "\\SOCKET"};
  if (device) names.push_back("\\NULL.DEV");
  for (const char* name : names) {
    for (const char* mode : {"r", "rb", "w", "a"}) {
      SCOPED_TRACE(std::string(name) + " " + mode);
      errno = 0;
      EXPECT_EQ(pc::dos_fopen(name, mode), nullptr);
      EXPECT_EQ(errno, EACCES);
      pc::report_write_failure(name);
      EXPECT_EQ(machine->error_lines.back().substr(machine->error_lines.back().rfind(": ")),
                ": Not a regular file");
    }
  }
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the pipe";
  ::close(reader);
  ::close(sock);
}

TEST_F(DosFiles, AFileIsReadAsItIsTakenAndNoFurther) {
  // A line end split across the reading's 4096-byte steps, and a lone CR
  // that ends one of them.
  const std::string step(4095, 'a');
  put(c() / "LINES.TXT", step + "\r\nb" + std::string(4093, 'c') + "\rd\x1a" + "after");
  EXPECT_EQ(read_all("\\LINES.TXT", "r"), step + "\nb" + std::string(4093, 'c') + "\rd");
  EXPECT_EQ(read_all("\\LINES.TXT", "rb").size(), 4095u + 2 + 1 + 4093 + 2 + 1 + 5);

  // A reader's limit ends the file there.
  std::FILE* f = pc::dos_fopen("\\LINES.TXT", "rb");
  ASSERT_NE(f, nullptr);
  pc::dos_read_limit(f, 10);
  std::string back(100, '\0');
  EXPECT_EQ(pc::dos_read(f, back.data(), 100), 10);
  EXPECT_EQ(pc::dos_read(f, back.data(), 100), 0);
  std::fclose(f);
  // Set after a read, it counts from there, what was read ahead included.
  f = pc::dos_fopen("\\LINES.TXT", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pc::dos_read(f, back.data(), 1), 1);
  pc::dos_read_limit(f, 5000);
  back.assign(9000, '\0');
  EXPECT_EQ(pc::dos_read(f, back.data(), 9000), 5000);
  EXPECT_EQ(back.substr(4093, 4), "a\r\nb") << "the bytes that follow the first";
  std::fclose(f);
}

TEST_F(DosFiles, FcloseReportsAFailedHostWrite) {
  // The host refuses to let the file grow past 16 bytes.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &small);
  std::FILE* f = pc::dos_fopen("\\KESTO.BAT", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("echo off\ncls\necho Loading Corvana . . .\n", f);
  int closed = std::fclose(f);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(closed, EOF);
  EXPECT_LE(fs::file_size(c() / "KESTO.BAT"), 16u);
}

TEST_F(DosFiles, SymlinksOutOfTheDriveAreAbsent) {
  TempDir outside;
  put(outside.path() / "SECRET.TXT", "secret");
  fs::create_directory_symlink(outside.path(), c() / "OUT");
  fs::create_symlink(outside.path() / "SECRET.TXT", c() / "LEAK.TXT");
  fs::create_directory_symlink(c() / "KESTO", c() / "IN");

  EXPECT_EQ(read_all("\\OUT\\SECRET.TXT", "r"), "(no file)");
  EXPECT_EQ(read_all("\\LEAK.TXT", "r"), "(no file)");
  EXPECT_FALSE(create("\\LEAK.TXT", "overwritten"));
  EXPECT_FALSE(create("\\OUT\\NEW.TXT"));
  EXPECT_EQ(pc::dos_mkdir("\\OUT\\NEWDIR"), -1);
  EXPECT_EQ(pc::dos_chdir("\\OUT"), -1);
  EXPECT_EQ(entries(outside.path()), std::vector<std::string>{"SECRET.TXT"});
  EXPECT_EQ(read_file(outside.path() / "SECRET.TXT"), "secret");

  // A link into a directory the drive does not hold leads nowhere inside it:
  // it is absent too, and a file renamed onto its name takes the link's place.
  fs::create_symlink(fs::canonical(c()) / "NODIR/X.TXT", c() / "NOWHERE.TXT");
  EXPECT_FALSE(create("\\NOWHERE.TXT", "through"));
  ASSERT_TRUE(create("\\HERE.TXT", "here"));
  EXPECT_EQ(pc::dos_rename("\\HERE.TXT", "\\NOWHERE.TXT"), 0);
  EXPECT_EQ(fs::symlink_status(c() / "NOWHERE.TXT").type(), fs::file_type::regular);
  EXPECT_EQ(read_file(c() / "NOWHERE.TXT"), "here");
  EXPECT_FALSE(fs::exists(c() / "NODIR"));

  // A link that stays inside the drive is followed.
  ASSERT_TRUE(create("\\IN\\VIA.TXT", "via"));
  EXPECT_EQ(read_file(c() / "KESTO/VIA.TXT"), "via");
  EXPECT_EQ(pc::dos_chdir("\\in"), 0);
  EXPECT_EQ(machine->current_dirs['C' - 'A'], "\\IN");
}

// --- A directory swapped for a link out of the drive --------------------------

// \KESTO moved to \OLD and a symlink to a folder outside the drive put at its
// name, as another process does in the instant between two calls.
void swap_for_link_out(const fs::path& drive, const fs::path& outside) {
  fs::rename(drive / "KESTO", drive / "OLD");
  fs::create_directory_symlink(outside, drive / "KESTO");
}

TEST_F(DosFiles, ADirectorySwappedForALinkOutBetweenTwoCallsKeepsBothInside) {
  struct Case {
    const char* fault;
    std::function<void()> before;            // the first call, \KESTO still a directory
    std::function<void()> after;             // the second, \KESTO now a link out
    std::map<std::string, std::string> old;  // \OLD at the end, the swapped directory
  };
  std::FILE* f = nullptr;
  char temp[whole_file_name_bytes];
  const Case cases[] = {
      {"the file being made was removed through the link, outside the drive, on a signal",
       [&] { f = pc::dos_fopen("\\KESTO\\DOZIZ.$$$", "wb"); },
       [&] {
         pc::remove_unfinished_files();
         std::fclose(f);
       },
       {{"DOZIZ.ADA", "old"}}},
      {"the file being made was removed through the link, outside the drive, on a stop",
       [&] { f = pc::dos_fopen("\\KESTO\\DOZIZ.$$$", "wb"); },
       [&] {
         scope.reset();
         machine.reset();
       },
       {{"DOZIZ.ADA", "old"}}},
      // The finish looks both names up afresh: the temporary is no longer
      // found, and stays where it was made.
      {"a whole file finished after the swap was renamed or written outside the drive",
       [&] {
         f = begin_whole_file("\\KESTO\\DOZIZ.ADA", "wb", temp);
         std::fputs("new", f);
       },
       [&] {
         EXPECT_EQ(finish_whole_file(f, temp, "\\KESTO\\DOZIZ.ADA", true), 0);
         EXPECT_EQ(machine->error_lines,
                   std::vector<std::string>{
                       "cannot write \\KESTO\\DOZIZ.ADA: No such file or directory"});
       },
       {{"DOZIZ.ADA", "old"}, {"DOZIZ.$$$", "new"}}},
      {"the current directory followed the link out of the drive",
       [&] { ASSERT_EQ(pc::dos_chdir("\\KESTO"), 0); },
       [&] {
         EXPECT_FALSE(create("DOZIZ.ADA", "new"));
         EXPECT_EQ(pc::dos_remove("DOZIZ.ADA"), -1);
         EXPECT_EQ(pc::dos_mkdir("NEW"), -1);
       },
       {{"DOZIZ.ADA", "old"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir drive, outside;
    desc.drives = {pc::Drive{'C', drive.path(), std::nullopt}};
    boot();
    fs::create_directory(drive.path() / "KESTO");
    put(drive.path() / "KESTO/DOZIZ.ADA", "old");
    put(outside.path() / "DOZIZ.ADA", "victim");
    put(outside.path() / "DOZIZ.$$$", "victim");
    const std::map<std::string, std::string> outside_before = files_of(outside.path());
    c.before();
    swap_for_link_out(drive.path(), outside.path());
    c.after();
    EXPECT_EQ(files_of(outside.path()), outside_before) << "a file outside the drive was changed";
    EXPECT_EQ(files_of(drive.path() / "OLD"), c.old);
  }
}

TEST_F(DosFiles, TheDriveStaysTheFolderItStartedOn) {
  // The drive's folder moved away and a link out put at its name once the
  // machine runs: the drive's files go on landing in the folder it was.
  TempDir outside;
  const fs::path moved = c().string() + ".moved";
  fs::rename(c(), moved);
  fs::create_directory_symlink(outside.path(), c());
  EXPECT_TRUE(create("\\NEW.TXT", "new"));
  EXPECT_EQ(pc::dos_mkdir("\\KESTO\\SUB"), 0);
  EXPECT_EQ(read_all("\\NEW.TXT", "r"), "new");
  const std::map<std::string, std::string> landed = files_of(moved);
  fs::remove(c());
  fs::rename(moved, c());
  EXPECT_EQ(files_of(outside.path()), (std::map<std::string, std::string>{}));
  EXPECT_EQ(landed, (std::map<std::string, std::string>{
                        {"KESTO", "/"}, {"KESTO/SUB", "/"}, {"NEW.TXT", "new"}}));
}

TEST_F(DosFiles, ASwapRacingEachCallNeverLeadsOutside) {
  // Another thread swaps \KESTO with a link out of the drive, back and forth
  // as fast as the host lets it, while files are made, read, renamed and
  // removed under it: whatever instant a swap falls in, nothing lands outside.
  TempDir outside;
  fs::create_directory_symlink(outside.path(), c() / "SWAP");
  const std::string kesto = c() / "KESTO", swap = c() / "SWAP";
  std::atomic<bool> stop = false;
  std::thread swapper([&] {
    while (!stop) ::renameat2(AT_FDCWD, kesto.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
  });
  const auto open_descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto descriptors_before = open_descriptors();
  int made = 0;
  for (int i = 0; i < 2000; ++i) {
    made += create("\\KESTO\\NEW.TXT", "new");
    pc::dos_rename("\\KESTO\\NEW.TXT", "\\KESTO\\DOZIZ.ADA");
    read_all("\\KESTO\\DOZIZ.ADA", "r");
    pc::dos_remove("\\KESTO\\DOZIZ.ADA");
    pc::dos_mkdir("\\KESTO\\DIR");
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(files_of(outside.path()), (std::map<std::string, std::string>{}));
  EXPECT_GT(made, 0) << "no call found the directory: the test showed nothing";
  EXPECT_EQ(open_descriptors(), descriptors_before) << "a directory opened on the way stayed open";
}

uint64_t product(const pc::DiskFree& f) {
  return uint64_t{f.sectors_per_cluster} * f.free_clusters * f.bytes_per_sector;
}

// Whether some a x b x c, each 1..65535, makes n: checked the slow way.
bool representable(uint64_t n) {
  for (uint64_t a = 1; a <= 65535; ++a) {
    if (n % a) continue;
    uint64_t m = n / a;
    for (uint64_t b = std::max<uint64_t>(1, (m + 65534) / 65535); b <= 65535; ++b)
      if (m % b == 0) return true;
  }
  return false;
}

struct FreeCase {
  uint64_t bytes;
  uint64_t reported;  // 0: the largest product below `bytes`
};

TEST(DiskFree, BytesAsDosReportsThem) {
  // FFFFh sectors a cluster is DOS's answer for no such drive: the most a
  // drive can report keeps one word below it.
  constexpr uint64_t top = 65534ull * 65535 * 65535;
  const FreeCase cases[] = {
      {4000000, 4000000},               // the installer's need, exactly
      {3999999, 3999999},               // an odd count just below the need
      {2147450880, 2147450880},         // the largest count a real DOS drive gave
      {4294967311, 0},                  // a prime above 65535 squared: the next product below
      {top, top},                       // the largest the three words hold
      {top + 1, top},                   // above that: capped
      {65535ull * 65535 * 65535, top},  // three FFFFh words would read as no drive
      {1000000000000000, top},          // a petabyte: capped, not refused
      {UINT64_MAX, top},                // far above: capped without overflow
  };
  for (const FreeCase& t : cases) {
    SCOPED_TRACE(t.bytes);
    pc::DiskFree f = pc::disk_free_from_bytes(t.bytes);
    EXPECT_GE(f.sectors_per_cluster, 1);
    EXPECT_GE(f.bytes_per_sector, 1);
    EXPECT_EQ(f.total_clusters, 65535);
    EXPECT_NE(f.sectors_per_cluster, 0xFFFF) << "reads as no such drive";
    if (t.reported) {
      EXPECT_EQ(product(f), t.reported);
      continue;
    }
    EXPECT_LT(product(f), t.bytes);
    for (uint64_t n = product(f) + 1; n < t.bytes; ++n) EXPECT_FALSE(representable(n)) << n;
  }
  EXPECT_EQ(product(pc::disk_free_from_bytes(0)), 0u);
}

TEST_F(DosFiles, HostFreeSpaceIsCappedAsDosCapsIt) {
  pc::DiskFree f = pc::dos_disk_free(*machine->drive('C'));
  EXPECT_EQ(f.sectors_per_cluster, 64);
  EXPECT_EQ(f.bytes_per_sector, 512);
  EXPECT_EQ(f.total_clusters, 65535);
  uint64_t clusters = fs::space(c()).available / 32768;
  if (clusters > 65535 + 64) {
    EXPECT_EQ(f.free_clusters, 65535);
  } else {
    EXPECT_NEAR(f.free_clusters, static_cast<double>(clusters), 64);  // others write meanwhile
  }
}

}  // namespace
}  // namespace corvana::testing
