// How an install ends, run as the program: interrupted at a prompt by each
// signal, a lost terminal or keys that run out, and on a disk that fills. The
// user's files are whole after every ending, no temporary file stays, and a
// file that could not be written is named on standard error.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "emulated.h"
#include "headless_installer.h"
#include "pty_installer.h"

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;

class InstallEndings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(installer_program(), nullptr) << "CORVANA_INSTALL names the installer to run";
  }
  TempDir drive;
};

TEST_F(InstallEndings, AStoppedReinstallLeavesEveryFileAsItWas) {
  enum class End { ctrl_c, term, hup, quit, terminal_lost, keys_ran_out };
  struct Case {
    End end;
    int status;  // -1: either of the two a lost terminal gives
    const char* what;
  } cases[] = {
      {End::ctrl_c, 128 + SIGINT, "Ctrl-C at the graphics question emptied KESTO.BAT"},
      {End::term, 128 + SIGTERM, "SIGTERM left the launcher's temporary file"},
      {End::hup, 128 + SIGHUP, "SIGHUP left the launcher half-made"},
      {End::quit, 128 + SIGQUIT, "SIGQUIT left the launcher half-made"},
      {End::terminal_lost, -1, "a closed terminal window emptied KESTO.BAT"},
      {End::keys_ran_out, 3, "keys running out headless emptied KESTO.BAT"},
  };
  ASSERT_EQ(run_headless(drive.path(), whole_install).status, 253);
  const std::map<std::string, std::string> installed = files_of(drive.path());
  ASSERT_EQ(installed.size(), 4u);  // ATTRIB.DAT, KESTO, KESTO.BAT, KESTO/DOZIZ.ADA

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int status = 0;
    if (c.end == End::keys_ran_out) {
      status = run_headless(drive.path(), "<Enter><Enter>").status;
    } else {
      Installer installer(drive.path().string());
      ASSERT_TRUE(installer.started());
      ASSERT_TRUE(installer.answer("on?", "\r"));
      ASSERT_TRUE(installer.answer("directory?", "\r"));
      ASSERT_TRUE(installer.read_until("character version")) << installer.output;
      installer.settle();
      switch (c.end) {
        case End::ctrl_c:
          installer.type("\x03");
          break;
        case End::term:
          installer.signal(SIGTERM);
          break;
        case End::hup:
          installer.signal(SIGHUP);
          break;
        case End::quit:
          installer.signal(SIGQUIT);
          break;
        default:
          installer.hang_up();
          break;
      }
      status = installer.wait();
    }
    if (c.status == -1) {
      EXPECT_TRUE(status == 1 || status == 128 + SIGHUP) << status;
    } else {
      EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(files_of(drive.path()), installed);
  }
}

TEST_F(InstallEndings, AFullDiskLeavesNoHalfFileAndSaysWhichFile) {
  struct Case {
    rlim_t limit;  // bytes a file may grow to before the disk is full
    const char* keys;
    int status;
    const char* file;       // the one named on standard error, last
    const char* host_name;  // its name in the drive's folder
    const char* row_9;
    const char* what;
  } cases[] = {
      {0, whole_install, 0, "C:\\KESTO.BAT", "KESTO.BAT",
       "Unable to create file KESTO.BAT on hard disk",
       "a disk with no room for a byte: the settings file stops nothing, the launcher is told"},
      {8, "<Enter><Enter>Annabelle Smith<Enter><Enter><Enter>", 0, "C:\\KESTO.BAT", "KESTO.BAT",
       "Unable to create file KESTO.BAT on hard disk",
       "an owner file or launcher cut short was left at 0 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const Headless r = run_headless(d.path(), c.keys, c.limit);
    EXPECT_EQ(r.status, c.status);
    const std::string line = std::string("corvana-install: cannot write ") + c.file + " (" +
                             (fs::canonical(d.path()) / c.host_name).string() +
                             "): File too large\n";
    ASSERT_GE(r.errors.size(), line.size()) << r.errors;
    EXPECT_EQ(r.errors.substr(r.errors.size() - line.size()), line);
    EXPECT_EQ(screen_row(r.screen, 9), c.row_9);
    for (const auto& [name, bytes] : files_of(d.path())) {
      EXPECT_NE(bytes, "") << name << " left empty";
      EXPECT_EQ(name.find('$'), std::string::npos) << name << " left behind";
    }
  }
}

TEST_F(InstallEndings, AFileThatHoldsTheSameBytesIsLeftAsItIs) {
  // The settings file is rewritten at every start: putting an identical copy
  // in its place made the disk write it again each time.
  ASSERT_EQ(run_headless(drive.path(), whole_install).status, 253);
  const auto inode = [&](const char* name) {
    struct stat st {};
    return ::stat((drive.path() / name).c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const ino_t settings = inode("ATTRIB.DAT"), launcher = inode("KESTO.BAT");
  ASSERT_EQ(run_headless(drive.path(), "<Enter><Enter><Enter>").status, 253);
  EXPECT_EQ(inode("ATTRIB.DAT"), settings);
  EXPECT_EQ(inode("KESTO.BAT"), launcher);
  EXPECT_EQ(files_of(drive.path()).size(), 4u) << "no temporary file left";
}

TEST_F(InstallEndings, AnOwnerFileLostToAFullDiskIsAskedForAgain) {
  // The disk fills as the name is written: no owner file, and the next run
  // asks the name again instead of installing with an empty owner.
  Headless full =
      run_headless(drive.path(), "<Enter><Enter>Annabelle Smith<Enter><Enter><Enter>", 8);
  EXPECT_NE(full.errors.find("cannot write C:\\KESTO\\DOZIZ.ADA"), std::string::npos)
      << full.errors;
  EXPECT_FALSE(fs::exists(drive.path() / "KESTO" / "DOZIZ.ADA"));
  EXPECT_EQ(run_headless(drive.path(), whole_install).status, 253);
  EXPECT_EQ(read_file(drive.path() / "KESTO" / "DOZIZ.ADA").size(), 3u);

  // An empty owner file from an earlier install counts as none.
  TempDir damaged;
  fs::create_directory(damaged.path() / "KESTO");
  std::ofstream(damaged.path() / "KESTO" / "DOZIZ.ADA").flush();
  EXPECT_EQ(run_headless(damaged.path(), whole_install).status, 253);
  EXPECT_EQ(read_file(damaged.path() / "KESTO" / "DOZIZ.ADA").size(), 3u);
}

}  // namespace
}  // namespace corvana::testing
