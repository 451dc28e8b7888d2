// The drive's files as an attacker or a careful user leaves them, run as the
// installer: leftovers at every temporary name, links in and out of the
// drive, pipes and sockets, read-only files and folders, files of gigabytes,
// full disks and two runs at once. Nothing outside the drive is touched, no
// run waits or ends for a file it could do without, and each file the user
// knows ends whole or as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "emulated.h"
#include "headless_installer.h"
#include "pty_installer.h"

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A socket bound at `p`, as a program listening there leaves one.
void make_socket(const fs::path& p) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << p;
  ::close(fd);
}

// What a folder holds, entry by entry and without following a link: a
// file's permission bits and bytes, a directory, a pipe, a socket, or where
// a link leads.
std::map<std::string, std::string> tree_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const fs::file_status st = e.symlink_status();
    std::string& what = out[e.path().lexically_relative(dir).string()];
    if (fs::is_symlink(st))
      what = "link to " + fs::read_symlink(e.path()).string();
    else if (fs::is_directory(st))
      what = "directory";
    else if (fs::is_fifo(st))
      what = "pipe";
    else if (fs::is_socket(st))
      what = "socket";
    else
      what = "mode " + std::to_string(mode_of(e.path())) + ": " + read_file(e.path());
  }
  return out;
}

// A line of the installer's standard error, as the host writes it.
std::string error_line(const std::string& text) { return "corvana-install: " + text + "\n"; }

// "C:\KESTO.BAT (/tmp/.../KESTO.BAT)": a DOS name on `drive` and its host path.
std::string named(const fs::path& drive, const std::string& dos) {
  std::string host = dos.substr(3);
  for (char& c : host) c = c == '\\' ? '/' : c;
  return dos + " (" + (fs::canonical(drive) / host).string() + ")";
}

// A mount for as long as this lives; mounted() is false where the host lets
// no test mount.
class Mount {
 public:
  Mount(const char* source, const fs::path& target, const char* type, unsigned long flags,
        const char* options = nullptr)
      : target_(target), mounted_(::mount(source, target.c_str(), type, flags, options) == 0) {}
  ~Mount() {
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool mounted() const { return mounted_; }
  // The mount, a bind mount, made read-only.
  bool remount_read_only() const {
    return ::mount(nullptr, target_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) ==
           0;
  }

 private:
  fs::path target_;
  bool mounted_;
};

// A tmpfs mounted on a fresh folder, with the mount's flags and options.
class Tmpfs {
 public:
  Tmpfs(unsigned long flags, const char* options)
      : mount_("tmpfs", dir_.path(), "tmpfs", flags, options) {}
  bool mounted() const { return mount_.mounted(); }
  const fs::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  Mount mount_;
};

// Fills the disk that holds `dir` to its last byte.
void fill_disk(const fs::path& dir) {
  const int fd = ::open((dir / "FILL").c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

class DriveFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(installer_program(), nullptr) << "CORVANA_INSTALL names the installer to run";
  }
  // A whole install on a drive of nothing but \KESTO: what every case that
  // should change nothing is compared with.
  Headless reference(std::map<std::string, std::string>* tree,
                     const std::string& keys = whole_install) {
    TempDir clean;
    fs::create_directory(clean.path() / "KESTO");
    Headless r = run_headless(clean.path(), keys);
    if (tree) *tree = tree_of(clean.path());
    return r;
  }
  TempDir drive;
};

// --- Leftovers at a temporary name -----------------------------------------

enum class Kind {
  file,
  read_only,
  directory,
  link_inside,
  dangling,
  link_out,
  hard_link_out,
  pipe
};

TEST_F(DriveFiles, ALeftoverAtATemporaryNameChangesNothing) {
  std::map<std::string, std::string> installed;
  const Headless clean = reference(&installed);
  ASSERT_EQ(clean.status, 253);
  ASSERT_EQ(clean.errors, "");

  const struct {
    Kind kind;
    const char* fault;
  } kinds[] = {
      {Kind::file, "the user's own file was overwritten and renamed into place"},
      {Kind::read_only, "a read-only file blocked the write"},
      {Kind::directory, "a directory blocked the write and the error named the wrong file"},
      {Kind::link_inside, "a link to a file of the drive turned that file into ours"},
      {Kind::dangling, "a dangling link was followed, or blocked the write"},
      {Kind::link_out, "a link out of the drive blocked the write or was followed"},
      {Kind::hard_link_out, "a hard link carried our bytes to a file outside the drive"},
      {Kind::pipe, "a pipe hung the run"},
  };
  const char* names[] = {"KESTO.$$$", "ATTRIB.$$$", "KESTO/DOZIZ.$$$"};
  for (const auto& k : kinds) {
    for (const char* name : names) {
      SCOPED_TRACE(std::string(name) + ": " + k.fault);
      TempDir d, out;
      fs::create_directory(d.path() / "KESTO");
      put(d.path() / "NOTES.TXT", "the user's notes\r\n");
      put(out.path() / "victim", "VICTIM\n");
      const fs::path at = d.path() / name;
      switch (k.kind) {
        case Kind::file:
          put(at, "my own file\r\n");
          break;
        case Kind::read_only:
          put(at, "kept\r\n");
          fs::permissions(at, fs::perms::owner_read | fs::perms::group_read);
          break;
        case Kind::directory:
          fs::create_directory(at);
          break;
        case Kind::link_inside:
          fs::create_symlink(fs::canonical(d.path()) / "NOTES.TXT", at);
          break;
        case Kind::dangling:
          fs::create_symlink(fs::canonical(d.path()) / "GONE.TXT", at);
          break;
        case Kind::link_out:
          fs::create_symlink(out.path() / "victim", at);
          break;
        case Kind::hard_link_out:
          fs::create_hard_link(out.path() / "victim", at);
          break;
        case Kind::pipe:
          ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
          break;
      }
      const std::map<std::string, std::string> outside = tree_of(out.path());
      std::map<std::string, std::string> expected = tree_of(d.path());
      for (const auto& [entry, what] : installed) expected[entry] = what;

      const Headless r = run_headless(d.path(), whole_install);
      EXPECT_EQ(r.status, 253);
      EXPECT_EQ(r.errors, "");
      EXPECT_EQ(r.screen, clean.screen);
      EXPECT_EQ(tree_of(d.path()), expected);
      EXPECT_EQ(tree_of(out.path()), outside) << "a file outside the drive was changed";
    }
  }
}

TEST_F(DriveFiles, AnInstallIntoADirectoryOfATemporarysNameWorks) {
  // The directory \KESTO.$$$ holds the launcher's first temporary name.
  const std::string keys = "<Enter><End>.$$$<Enter>Ann<Enter><Enter><Enter>";
  const Headless first = run_headless(drive.path(), keys);
  ASSERT_EQ(first.status, 253) << first.errors;
  EXPECT_EQ(screen_row(first.screen, 7), "In which directory?  \\KESTO.$$$");
  EXPECT_NE(read_file(drive.path() / "KESTO.BAT").find("cd \\KESTO.$$$\r\n"), std::string::npos);
  EXPECT_EQ(read_file(drive.path() / "KESTO.$$$" / "DOZIZ.ADA").size(), 3u);
  const Headless again = run_headless(drive.path(), "<Enter><End>.$$$<Enter><Enter>");
  EXPECT_EQ(again.status, 253) << "the directory blocked the next install";
  EXPECT_EQ(again.errors, "");
  EXPECT_EQ(tree_of(drive.path()).size(), 4u) << "ATTRIB.DAT, KESTO.$$$, its owner file, KESTO.BAT";
}

TEST_F(DriveFiles, AllTemporaryNamesTakenIsToldWithTheTemporary) {
  // A hundred leftovers: the launcher's file cannot be made beside it.
  take_temporary_names(drive.path() / "KESTO");
  put(drive.path() / "KESTO.BAT", "old launcher\r\n");
  const Headless r = run_headless(drive.path(), whole_install);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(screen_row(r.screen, 9), "Unable to create file KESTO.BAT on hard disk");
  EXPECT_EQ(r.errors, error_line("cannot write " + named(drive.path(), "C:\\KESTO.BAT") +
                                 ": its temporary file " + named(drive.path(), "C:\\KESTO.$99") +
                                 " cannot be made: File exists"));
  EXPECT_EQ(read_file(drive.path() / "KESTO.BAT"), "old launcher\r\n");
}

// --- Pipes, sockets and devices ----------------------------------------------

TEST_F(DriveFiles, APipeOrSocketIsRefusedAtOnceAsNoFile) {
  const struct {
    const char* name;
    bool socket;
    int status;
    const char* row_9;
    const char* dos;
    const char* fault;
  } cases[] = {
      {"ATTRIB.DAT", false, 0, "", "C:\\ATTRIB.DAT",
       "a pipe as the settings file hung every start"},
      {"ATTRIB.DAT", true, 0, "", "C:\\ATTRIB.DAT", "a socket as the settings file was not told"},
      {"KESTO.BAT", false, 0, "Unable to create file KESTO.BAT on hard disk", "C:\\KESTO.BAT",
       "a pipe as the launcher hung the install"},
      {"KESTO.BAT", true, 0, "Unable to create file KESTO.BAT on hard disk", "C:\\KESTO.BAT",
       "a socket as the launcher was written through"},
      {"KESTO/DOZIZ.ADA", false, 253, "", "C:\\KESTO\\DOZIZ.ADA",
       "a pipe as the owner file hung at the name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir d;
    fs::create_directory(d.path() / "KESTO");
    const fs::path at = d.path() / c.name;
    if (c.socket)
      make_socket(at);
    else
      ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
    const Headless r = run_headless(d.path(), whole_install);
    EXPECT_EQ(r.status, c.status) << "-1: it waited until it was ended";
    EXPECT_EQ(screen_row(r.screen, 9), c.row_9);
    EXPECT_EQ(r.errors,
              error_line("cannot write " + named(d.path(), c.dos) + ": Not a regular file"));
    EXPECT_EQ(tree_of(d.path()).at(c.name), c.socket ? "socket" : "pipe");
    for (const auto& [entry, what] : tree_of(d.path()))
      EXPECT_EQ(entry.find('$'), std::string::npos) << entry << " left behind";
  }
}

// --- Two runs at once ---------------------------------------------------------

TEST_F(DriveFiles, TwoRunsAtOnceEachLeaveWholeFiles) {
  // Both runs wait at the name, each with its launcher begun; one installs
  // into \KESTO, the other into \K, and they finish in either order.
  const std::string into_k = "<Enter><End><BS><BS><BS><BS><Enter>Bob<Enter><Enter><Enter>";
  std::map<std::string, std::string> in_kesto, in_k;
  ASSERT_EQ(reference(&in_kesto).status, 253);
  ASSERT_EQ(reference(&in_k, into_k).status, 253);

  for (const bool kesto_first : {true, false}) {
    SCOPED_TRACE(kesto_first ? "\\KESTO finished first" : "\\K finished first");
    TempDir d;
    Installer kesto(d.path().string()), k(d.path().string());
    ASSERT_TRUE(kesto.started() && k.started());
    ASSERT_TRUE(kesto.answer("on?", "\r"));
    ASSERT_TRUE(kesto.answer("directory?", "\r"));
    ASSERT_TRUE(k.answer("on?", "\r"));
    ASSERT_TRUE(k.answer("directory?", "\x1b[F\x7f\x7f\x7f\x7f\r"));
    ASSERT_TRUE(kesto.read_until("software:")) << kesto.output;
    ASSERT_TRUE(k.read_until("software:")) << k.output;
    const auto finish = [](Installer& run, const char* name) {
      EXPECT_TRUE(run.answer("software:", std::string(name) + "\r"));
      EXPECT_TRUE(run.answer("Confirm?", "\r"));
      EXPECT_TRUE(run.answer("character version", "\r"));
      EXPECT_EQ(run.wait(), 253) << name;
    };
    if (kesto_first) {
      finish(kesto, "Ann");
      finish(k, "Bob");
    } else {
      finish(k, "Bob");
      finish(kesto, "Ann");
    }
    const std::map<std::string, std::string> tree = tree_of(d.path());
    const std::map<std::string, std::string>& last = kesto_first ? in_k : in_kesto;
    EXPECT_EQ(tree.at("KESTO.BAT"), last.at("KESTO.BAT"))
        << "the launcher of the run that ended last";
    EXPECT_EQ(tree.at("ATTRIB.DAT"), in_kesto.at("ATTRIB.DAT"));
    EXPECT_EQ(tree.at("KESTO/DOZIZ.ADA"), in_kesto.at("KESTO/DOZIZ.ADA"));
    EXPECT_EQ(tree.at("K/DOZIZ.ADA"), in_k.at("K/DOZIZ.ADA"));
    EXPECT_EQ(tree.size(), 6u) << "no temporary file left";
  }
}

// --- Replacing a file ---------------------------------------------------------

TEST_F(DriveFiles, ReplacingAFileKeepsWhatTheHostKnewOfIt) {
  std::map<std::string, std::string> installed;
  ASSERT_EQ(reference(&installed).status, 253);
  const std::string& new_launcher = installed.at("KESTO.BAT");
  const std::string new_settings = installed.at("ATTRIB.DAT");

  struct Case {
    const char* fault;
    std::function<void(const fs::path& d, const fs::path& out)> make;
    int status;
    const char* row_9;
    const char* told;  // the file named on standard error, with Permission denied
    std::map<std::string, std::string> after;  // entries as they must end
  };
  const auto read_only = [](const fs::path& p, fs::perms perms) {
    fs::permissions(p, perms, fs::perm_options::replace);
  };
  const Case cases[] = {
      {"a read-only owner file was replaced and made writable",
       [&](const fs::path& d, const fs::path&) {
         put(d / "KESTO/DOZIZ.ADA", "");
         read_only(d / "KESTO/DOZIZ.ADA",
                   fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       253,
       "",
       "C:\\KESTO\\DOZIZ.ADA",
       {{"KESTO/DOZIZ.ADA", "mode 292: "}}},
      {"an owner file of mode 000 was replaced",
       [&](const fs::path& d, const fs::path&) {
         put(d / "KESTO/DOZIZ.ADA", "");
         read_only(d / "KESTO/DOZIZ.ADA", fs::perms::none);
       },
       253,
       "",
       "C:\\KESTO\\DOZIZ.ADA",
       {{"KESTO/DOZIZ.ADA", "mode 0: "}}},
      {"a read-only launcher was replaced",
       [&](const fs::path& d, const fs::path&) {
         put(d / "KESTO.BAT", "old\r\n");
         read_only(d / "KESTO.BAT", fs::perms::owner_read);
       },
       0,
       "Unable to create file KESTO.BAT on hard disk",
       "C:\\KESTO.BAT",
       {{"KESTO.BAT", "mode 256: old\r\n"}}},
      {"a read-only settings file was replaced",
       [&](const fs::path& d, const fs::path&) {
         put(d / "ATTRIB.DAT", "1 0 0");
         read_only(d / "ATTRIB.DAT", fs::perms::owner_read);
       },
       0,
       "",
       "C:\\ATTRIB.DAT",
       {{"ATTRIB.DAT", "mode 256: 1 0 0"}}},
      {"a launcher of mode 0600 became 0644",
       [&](const fs::path& d, const fs::path&) {
         put(d / "KESTO.BAT", "old\r\n");
         read_only(d / "KESTO.BAT", fs::perms::owner_read | fs::perms::owner_write);
       },
       253,
       "",
       nullptr,
       {{"KESTO.BAT", "mode 384" + new_launcher.substr(8)}}},
      {"a launcher linked to a file of the drive became a plain file",
       [&](const fs::path& d, const fs::path&) {
         fs::create_directory(d / "BATS");
         put(d / "BATS/REAL.BAT", "old\r\n");
         fs::create_symlink("BATS/REAL.BAT", d / "KESTO.BAT");
       },
       253,
       "",
       nullptr,
       {{"KESTO.BAT", "link to BATS/REAL.BAT"}, {"BATS/REAL.BAT", new_launcher}}},
      {"a settings file linked to a file of the drive became a plain file",
       [&](const fs::path& d, const fs::path&) {
         fs::create_directory(d / "CONF");
         put(d / "CONF/SETTINGS", "1 0 0");
         fs::create_symlink("CONF/SETTINGS", d / "ATTRIB.DAT");
       },
       253,
       "",
       nullptr,
       {{"ATTRIB.DAT", "link to CONF/SETTINGS"}, {"CONF/SETTINGS", new_settings}}},
      {"a launcher linked out of the drive was followed",
       [&](const fs::path& d, const fs::path& out) {
         put(out / "victim", "VICTIM\n");
         fs::create_symlink(out / "victim", d / "KESTO.BAT");
       },
       253,
       "",
       nullptr,
       {{"KESTO.BAT", new_launcher}}},
      {"a launcher hard-linked out of the drive carried the new bytes out",
       [&](const fs::path& d, const fs::path& out) {
         put(out / "second", "old\r\n");
         fs::create_hard_link(out / "second", d / "KESTO.BAT");
       },
       253,
       "",
       nullptr,
       {{"KESTO.BAT", new_launcher}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir d, out;
    fs::create_directory(d.path() / "KESTO");
    c.make(d.path(), out.path());
    const std::map<std::string, std::string> outside = tree_of(out.path());
    const Headless r = run_headless(d.path(), whole_install);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(screen_row(r.screen, 9), c.row_9);
    EXPECT_EQ(r.errors,
              c.told ? error_line("cannot write " + named(d.path(), c.told) + ": Permission denied")
                     : "");
    const std::map<std::string, std::string> tree = tree_of(d.path());
    for (const auto& [entry, what] : c.after) {
      ASSERT_TRUE(tree.count(entry)) << entry;
      EXPECT_EQ(tree.at(entry), what) << entry;
    }
    EXPECT_EQ(tree_of(out.path()), outside) << "a file outside the drive was changed";
  }
}

// --- Reads that take what they need ------------------------------------------

TEST_F(DriveFiles, AFileOfGigabytesCostsWhatASmallOneDoes) {
  // The settings file, the owner file and the launcher, each as a small file
  // and as the same start followed by four gigabytes the host keeps sparse.
  const auto drive_with = [](const fs::path& d, uintmax_t size) {
    fs::create_directory(d / "KESTO");
    const std::pair<const char*, const char*> starts[] = {
        {"ATTRIB.DAT", "3 1 0"}, {"KESTO/DOZIZ.ADA", "\xAC\xB0\xB9"}, {"KESTO.BAT", "echo off"}};
    for (const auto& [name, bytes] : starts) {
      put(d / name, bytes);
      if (size) fs::resize_file(d / name, size);
    }
  };
  TempDir small, large;
  drive_with(small.path(), 0);
  drive_with(large.path(), uintmax_t{4} << 30);
  const Headless a = run_headless(small.path(), "<Enter><Enter><Enter>");
  const Headless b = run_headless(large.path(), "<Enter><Enter><Enter>");
  ASSERT_EQ(a.status, 253);
  ASSERT_EQ(b.status, 253) << b.errors;
  EXPECT_EQ(b.screen, a.screen);
  EXPECT_EQ(read_file(large.path() / "ATTRIB.DAT"), "11 1 0");
  EXPECT_EQ(read_file(large.path() / "KESTO.BAT"), read_file(small.path() / "KESTO.BAT"));
  EXPECT_EQ(fs::file_size(large.path() / "KESTO/DOZIZ.ADA"), uintmax_t{4} << 30)
      << "an owner file is read, never rewritten";
  // ru_maxrss is in kilobytes: the files' gigabytes were never in memory.
  EXPECT_LT(b.usage.ru_maxrss - a.usage.ru_maxrss, 32 * 1024);
  EXPECT_LT(processor_seconds(b.usage) - processor_seconds(a.usage), 0.5)
      << "the gigabytes were read through";
}

// --- A settings file that cannot be kept --------------------------------------

TEST_F(DriveFiles, ASettingsFileWithNoRoomForItsTemporaryStopsNothing) {
  std::map<std::string, std::string> installed;
  ASSERT_EQ(reference(&installed).status, 253);
  const struct {
    const char* before;  // ATTRIB.DAT at the start, or null for none
    const char* after;   // its bytes at the end, or null for none
    bool told;
    const char* fault;
  } cases[] = {
      {"1 0 0", "11 0 0", false, "a settings file that could be rewritten in place ended the run"},
      {nullptr, nullptr, true, "a settings file that could not be made ended the run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir d;
    fs::create_directory(d.path() / "KESTO");
    if (c.before) put(d.path() / "ATTRIB.DAT", c.before);
    take_temporary_names(d.path() / "ATTRIB");
    const Headless r = run_headless(d.path(), whole_install);
    EXPECT_EQ(r.status, 253);
    EXPECT_EQ(read_file(d.path() / "KESTO.BAT"), read_file(d.path() / "KESTO.BAT"));
    EXPECT_EQ(tree_of(d.path()).at("KESTO.BAT"), installed.at("KESTO.BAT"));
    EXPECT_EQ(fs::exists(d.path() / "ATTRIB.DAT"), c.after != nullptr);
    if (c.after) {
      EXPECT_EQ(read_file(d.path() / "ATTRIB.DAT"), c.after);
    }
    EXPECT_EQ(r.errors,
              c.told ? error_line("cannot write " + named(d.path(), "C:\\ATTRIB.DAT") +
                                  ": its temporary file " + named(d.path(), "C:\\ATTRIB.$99") +
                                  " cannot be made: File exists")
                     : "");
  }
}

TEST_F(DriveFiles, AFullDriveCStopsNoInstallOntoDriveD) {
  // The settings file of six bytes is rewritten in place where its temporary
  // file finds no block; the owner file, on drive C too, is told and left.
  Tmpfs c(0, "size=64k");
  if (!c.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  put(c.path() / "ATTRIB.DAT", "1 0 0");
  fill_disk(c.path());
  TempDir d;
  const Headless r = run_headless(c.path(), "D<Enter><Enter>Ann<Enter><Enter><Enter>",
                                  RLIM_INFINITY, {"--drive", "D=" + d.path().string()});
  EXPECT_EQ(r.status, 320 - 'D');
  EXPECT_EQ(read_file(c.path() / "ATTRIB.DAT"), "11 0 0");
  EXPECT_EQ(r.errors, error_line("cannot write " + named(c.path(), "C:\\DOZIZ.ADA") +
                                 ": No space left on device"));
  EXPECT_NE(read_file(d.path() / "KESTO.BAT").find("cd \\KESTO\r\n"), std::string::npos);
  EXPECT_EQ(tree_of(c.path()).size(), 2u) << "ATTRIB.DAT and the filling, no temporary file";
}

// An install on `c`, whose folder is read-only and whose ATTRIB.DAT holds
// 1 0 0 and may be written: the settings are rewritten in place, and the run
// goes on to the launcher, which cannot be made.
void expect_settings_rewritten_in_place(const fs::path& c) {
  const Headless r = run_headless(c, whole_install);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(screen_row(r.screen, 9), "Unable to create file KESTO.BAT on hard disk");
  EXPECT_EQ(read_file(c / "ATTRIB.DAT"), "11 0 0");
}

TEST_F(DriveFiles, ASettingsFileInAReadOnlyFolderIsRewrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into a folder of mode 555";
  put(drive.path() / "ATTRIB.DAT", "1 0 0");
  fs::create_directory(drive.path() / "KESTO");
  fs::permissions(drive.path(), fs::perms::owner_read | fs::perms::owner_exec,
                  fs::perm_options::replace);
  expect_settings_rewritten_in_place(drive.path());
  fs::permissions(drive.path(), fs::perms::owner_all, fs::perm_options::replace);
}

TEST_F(DriveFiles, ASettingsFileOnAReadOnlyMountIsRewrittenInPlace) {
  // The folder seen through a read-only bind mount, its ATTRIB.DAT bound
  // writable over it: a read-only folder for the superuser too.
  put(drive.path() / "ATTRIB.DAT", "1 0 0");
  fs::create_directory(drive.path() / "KESTO");
  TempDir view;
  Mount folder(drive.path().c_str(), view.path(), nullptr, MS_BIND);
  if (!folder.mounted() || !folder.remount_read_only())
    GTEST_SKIP() << "no read-only bind mount can be made here: " << std::strerror(errno);
  Mount settings((drive.path() / "ATTRIB.DAT").c_str(), view.path() / "ATTRIB.DAT", nullptr,
                 MS_BIND);
  ASSERT_TRUE(settings.mounted()) << std::strerror(errno);
  expect_settings_rewritten_in_place(view.path());
}

// Where the settings file is rewritten in place: all its temporary names
// taken, drive C full, or its folder read-only.
enum class NoTemporary { names_taken, full_disk, read_only_mount };

TEST_F(DriveFiles, ASettingsFileWithOtherNamesIsNeverRewrittenInPlace) {
  const struct {
    NoTemporary where;
    int status;
    const char* fault;
  } cases[] = {
      {NoTemporary::names_taken, 253, "the rewrite followed a hard link out of the drive"},
      {NoTemporary::full_disk, 320 - 'D', "a full drive C let the rewrite follow a hard link out"},
      {NoTemporary::read_only_mount, 0,
       "a read-only folder let the rewrite follow a hard link out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // A hard link does not cross file systems: the file outside the drive
    // lies on the drive's own, beside its folder.
    Tmpfs disk(0, "size=64k");
    TempDir scratch, d_drive, view;
    const bool on_tmpfs = c.where == NoTemporary::full_disk;
    if (on_tmpfs && !disk.mounted()) {
      std::printf("skipped: no tmpfs can be mounted here: %s\n", std::strerror(errno));
      continue;
    }
    const fs::path root = on_tmpfs ? disk.path() : scratch.path();
    const fs::path folder = root / "drive", victim = root / "victim";
    fs::create_directories(folder / "KESTO");
    put(victim, "1 0 0");
    fs::create_hard_link(victim, folder / "ATTRIB.DAT");
    std::optional<Mount> read_only, settings;
    fs::path c_drive = folder;
    std::vector<std::string> more;
    if (c.where == NoTemporary::names_taken) take_temporary_names(folder / "ATTRIB");
    if (c.where == NoTemporary::full_disk) {
      fill_disk(root);
      more = {"--drive", "D=" + d_drive.path().string()};
    }
    if (c.where == NoTemporary::read_only_mount) {
      read_only.emplace(folder.c_str(), view.path(), nullptr, MS_BIND);
      if (!read_only->mounted() || !read_only->remount_read_only()) {
        std::printf("skipped: no read-only bind mount can be made here: %s\n",
                    std::strerror(errno));
        continue;
      }
      settings.emplace((folder / "ATTRIB.DAT").c_str(), view.path() / "ATTRIB.DAT", nullptr,
                       MS_BIND);
      ASSERT_TRUE(settings->mounted()) << std::strerror(errno);
      c_drive = view.path();
    }
    const Headless r = run_headless(c_drive, (on_tmpfs ? "D" : "") + std::string(whole_install),
                                    RLIM_INFINITY, more);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(read_file(victim), "1 0 0") << "the file outside the drive was written";
    const std::string line = error_line("cannot write " + named(c_drive, "C:\\ATTRIB.DAT") +
                                        ": The file has other names (hard links)");
    EXPECT_EQ(r.errors.substr(0, line.size()), line);
  }
}

TEST_F(DriveFiles, ASettingsFileThatCannotBeRewrittenInPlaceStaysAsItWas) {
  const struct {
    rlim_t size_limit;   // the file-size limit of the run
    bool sparse;         // five bytes on a full tmpfs that hold no block of it
    const char* reason;  // on standard error
    const char* fault;
  } cases[] = {
      {0, false, "File too large", "the rewrite emptied the file before its write failed"},
      {3, false, "File too large", "the new bytes written before the failure stayed"},
      {RLIM_INFINITY, true, "No space left on device", "a full drive cut the file to nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Tmpfs disk(0, "size=64k");
    TempDir scratch;
    if (c.sparse && !disk.mounted()) {
      std::printf("skipped: no tmpfs can be mounted here: %s\n", std::strerror(errno));
      continue;
    }
    const fs::path d = c.sparse ? disk.path() : scratch.path();
    const std::string before = c.sparse ? std::string(5, '\0') : "1 0 0";
    put(d / "ATTRIB.DAT", c.sparse ? "" : before);
    if (c.sparse) fs::resize_file(d / "ATTRIB.DAT", before.size());
    take_temporary_names(d / "ATTRIB");
    if (c.sparse) fill_disk(d);
    const Headless r = run_headless(d, whole_install, c.size_limit);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(d / "ATTRIB.DAT"), before);
    const std::string line =
        error_line("cannot write " + named(d, "C:\\ATTRIB.DAT") + ": " + c.reason);
    EXPECT_EQ(r.errors.substr(0, line.size()), line);
  }
}

TEST_F(DriveFiles, TheColourQuestionIsAskedOncePerSettingsFileThatCouldBeWritten) {
  const std::string question = "<Enter><Right><Enter>";
  const struct {
    const char* before;    // ATTRIB.DAT at the start, or null for none
    bool all_names_taken;  // ATTRIB.$01 to ATTRIB.$99 as well as ATTRIB.$$$
    bool asked_again;
    const char* after;
    const char* fault;
  } cases[] = {
      {"0 0 0", false, false, "3 1 0",
       "a leftover ATTRIB.$$$ ended every start after the question"},
      {"0 0 0", true, false, "3 1 0", "a file rewritten in place was asked at every start"},
      {nullptr, true, true, nullptr, "a question whose answer cannot be kept ended the run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir d;
    if (c.before) put(d.path() / "ATTRIB.DAT", c.before);
    if (c.all_names_taken)
      take_temporary_names(d.path() / "ATTRIB");
    else
      fs::create_directory(d.path() / "ATTRIB.$$$");
    const std::vector<std::string> cga = {"--adapter", "cga"};
    EXPECT_EQ(
        run_headless(d.path(), question + "<Enter><Enter>Ann<Enter><Enter>", RLIM_INFINITY, cga)
            .status,
        253);
    // Keys that run out, or are left over, when the question is or is not asked as it should.
    const Headless again = run_headless(
        d.path(), (c.asked_again ? question : "") + "<Enter><Enter>", RLIM_INFINITY, cga);
    EXPECT_EQ(again.status, 253);
    EXPECT_EQ(fs::exists(d.path() / "ATTRIB.DAT"), c.after != nullptr);
    if (c.after) {
      EXPECT_EQ(read_file(d.path() / "ATTRIB.DAT"), c.after);
    }
  }
}

// --- The owner's name ---------------------------------------------------------

TEST_F(DriveFiles, AConfirmedEmptyNameIsKeptEmptyAndAskedAgain) {
  // The name's one blank deleted and the empty name confirmed.
  ASSERT_EQ(run_headless(drive.path(), "<Enter><Enter><Del><Enter><Enter><Enter>").status, 253);
  EXPECT_EQ(tree_of(drive.path()).at("KESTO/DOZIZ.ADA"), "mode 420: ");
  const Headless again = run_headless(drive.path(), "<Enter><Enter><snap>");
  EXPECT_EQ(again.status, 3) << "the keys ran out at the name";
  EXPECT_EQ(screen_row(again.screen, 11),
            "Please enter your name to personalize your copy of the software:");
}

// --- A directory that cannot be made ------------------------------------------

TEST_F(DriveFiles, ADirectoryThatCannotBeMadeSaysWhy) {
  Tmpfs read_only(MS_RDONLY, "size=64k");
  const struct {
    const char* answer;  // typed over \KESTO at the directory question
    const char* dos;
    const char* reason;
    bool needs_mount;
    bool host_folder;  // a host folder of the name is there
    const char* fault;
  } cases[] = {
      {"CLOCK$", "C:\\CLOCK$", "The name of a device", false, false,
       "CLOCK$ was made as a directory"},
      {"CLOCK$", "C:\\CLOCK$", "The name of a device", false, true,
       "a host folder of a device's name became the install directory"},
      {"KESTO", "C:\\KESTO", "File exists", false, false,
       "a file holding the name stopped the install in silence"},
      {"KESTO", "C:\\KESTO", "Read-only file system", true, false,
       "a read-only drive stopped the install in silence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    if (c.needs_mount && !read_only.mounted()) {
      std::printf("skipped: no read-only tmpfs can be mounted here\n");
      continue;
    }
    TempDir scratch;
    const fs::path d = c.needs_mount ? read_only.path() : scratch.path();
    if (!c.needs_mount) put(d / "KESTO", "a file\r\n");
    if (c.host_folder) fs::create_directory(d / c.answer);
    // A small mount reports too little space for an install: it is told more.
    const Headless r =
        run_headless(d.string() + ",free=8000000",
                     std::string("<Enter><End><BS><BS><BS><BS><BS>") + c.answer + "<Enter>");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(screen_row(r.screen, 9), "Unable to change to the directory you chose.");
    const std::string line =
        error_line("cannot make the directory " + named(d, c.dos) + ": " + c.reason);
    ASSERT_GE(r.errors.size(), line.size()) << r.errors;
    EXPECT_EQ(r.errors.substr(r.errors.size() - line.size()), line);
    EXPECT_EQ(fs::is_directory(d / c.answer), c.host_folder);
    EXPECT_FALSE(fs::exists(d / c.answer / "DOZIZ.ADA"));
  }
}

}  // namespace
}  // namespace corvana::testing
