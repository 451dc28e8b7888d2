// The install dialogue, run headless on the emulated PC: what the user sees,
// the files it leaves on the drives and the exit code.
#include "install/install.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <fstream>

#include "library_case.h"
#include "screen/screen_state.h"

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;

// Cuts at each CR LF pair, so a lone LF or CR would stay inside its line and fail the comparison
// there. Empty text gives no lines.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // After the loop `start` is just past the last CR LF, so it equals the text size only when the
  // final line is closed as well. The check does not stop the test: the unfinished tail is
  // reported but left out of the result.
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

// Strips blanks only, so a row that was never written compares equal to "".
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Tests change `desc` before calling run(), which boots the emulated PC anew. The folder behind
// drive C lasts for the whole test, so a second run() meets the files of the first.
class Install : public LibraryCase {
 protected:
  // Runs the installer with the keys in `notation`; its exit code, or -1
  // when it wanted more keys than the script has.
  int run(const std::string& notation) {
    // The exit code also tells how far the dialogue went: a script with too few keys gives -1, so
    // a test that expects 0 or 253 proves no further question was asked.
    boot_library(notation);
    try {
      installer::main();
    } catch (const pc::ProgramExit& e) {
      return e.code;
    } catch (const pc::KeysExhausted&) {
      return -1;
    }
  }
  // Reads from the root of the fixture's drive C. A test that puts its own folder in `desc.drives`
  // has to read KESTO.BAT from that folder itself.
  std::vector<std::string> launcher() {
    return crlf_lines(read_file(drive_c.path() / "KESTO.BAT"));
  }
  // Looks through all the tones of the run, so other sounds before or after do not matter, but
  // pitch and length must both match exactly.
  bool tone_sounded(int hz, int ms) const {
    for (const pc::Tone& t : machine->tones) {
      if (t.hz == hz && t.ms == ms) return true;
    }
    return false;
  }
  std::string screen_row(int r) const { return rtrim(row(r)); }
};

// The keys answer in turn: drive, directory, name, confirmation of the name, and the graphics
// offer. A bare Enter takes the offered answer.
TEST_F(Install, WholeInstallOnVgaOffersAndWritesTheGraphicsEdition) {
  ASSERT_EQ(run("<Enter><Enter>Ann Owner<Enter><Enter><Enter>"), 253);
  EXPECT_EQ(screen_row(5), "Which drive do you want Corvana on?       C");
  EXPECT_EQ(screen_row(7), "In which directory?  \\KESTO");
  EXPECT_EQ(screen_row(13), "Your name will appear in the software as follows: Ann Owner");
  EXPECT_EQ(screen_row(21),
            "If you have a mouse, please remember to install the mouse driver before");
  EXPECT_EQ(screen_row(22), "running the program.");
  // The question is 35 characters and 7 blanks follow, so the answer stands in column 42, counted
  // from 0.
  EXPECT_EQ(attr(5, 42), 15) << "the answer field is drawn in attribute 15";

  std::vector<std::string> lines = launcher();
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0], "echo off");
  EXPECT_EQ(lines[1], "cls");
  EXPECT_EQ(lines[2], "echo Loading Corvana . . .");
  EXPECT_EQ(lines[3], "cd \\KESTO");
  EXPECT_EQ(lines[4], "pkesto.exe");
  EXPECT_EQ(lines[5], "cls");
  EXPECT_EQ(lines[6], "echo *********** THANKS FOR USING CORVANA BY KESTO MAGAZINE ************");
  EXPECT_EQ(lines[13],
            "echo ********************  GET YOUR FINANCIAL CHECKUP!  **********************");
  EXPECT_EQ(lines[27], "echo " + std::string(73, '*'));
  // Each banner line is "echo " (5 characters) and 73 columns of text, framed by at least three
  // stars on the left. An edited text must keep that width.
  for (int i = 7; i < 27; ++i) {
    EXPECT_EQ(lines[i].size(), 5u + 73u) << "banner line " << i + 1;
    EXPECT_EQ(lines[i].substr(0, 8), "echo ***") << "banner line " << i + 1;
  }
  EXPECT_EQ(lines[7], "echo ***" + std::string(67, ' ') + "***");
  EXPECT_EQ(lines[28], "cd \\");
  EXPECT_EQ(lines[29], "echo on");

  EXPECT_TRUE(fs::is_directory(drive_c.path() / "KESTO"));
  EXPECT_EQ(read_file(drive_c.path() / "ATTRIB.DAT"), "11 0 0");
  // The file holds one byte for each character of the name, 9 for "Ann Owner", with no line end or
  // terminator. The name comes back in capitals because scrambling drops the case.
  std::string scrambled = read_file(drive_c.path() / "KESTO" / "DOZIZ.ADA");
  ASSERT_EQ(scrambled.size(), 9u);
  char plain[32];
  installer::unscramble_owner_name(scrambled.c_str(), plain);
  EXPECT_STREQ(plain, "ANN OWNER");
}

// The script has one Enter fewer than on VGA. Had the offer been made, the keys would have run out
// and run() would have given -1.
TEST_F(Install, Ega64MakesNoOfferAndLaunchesTheCharacterEdition) {
  desc.adapter = *pc::adapter_by_name("ega64");
  ASSERT_EQ(run("<Enter><Enter>Ann<Enter><Enter>"), 253);
  std::vector<std::string> lines = launcher();
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[4], "ckesto.exe");
  EXPECT_EQ(screen_row(19), "");
  EXPECT_EQ(screen_row(21), "");
  EXPECT_EQ(read_file(drive_c.path() / "ATTRIB.DAT"), "6 0 0");
}

TEST_F(Install, RefusedGraphicsEditionLaunchesTheCharacterEdition) {
  ASSERT_EQ(run("<Enter><Enter>Ann<Enter><Enter>n<Enter>"), 253);
  EXPECT_EQ(launcher()[4], "ckesto.exe");
  EXPECT_EQ(screen_row(19), "Type Y to do so or N to install character version:");
  EXPECT_EQ(ch(20, 55), 'n');
  EXPECT_EQ(screen_row(21), "") << "no mouse reminder for the character edition";
  EXPECT_EQ(display_type, -1);
}

// The second question is drawn over the first in row 5, padded so that its answer stays in column
// 42. A small letter is accepted and shown as typed.
TEST_F(Install, DriveAnswerThatIsNoLetterIsAskedAgain) {
  ASSERT_EQ(run("1<Enter>c<Enter><Enter>Ann<Enter><Enter><Enter>"), 253);
  EXPECT_EQ(screen_row(4), "Illegal drive letter.");
  EXPECT_EQ(screen_row(5), "                         Enter new drive: c");
  EXPECT_TRUE(tone_sounded(493, 550)) << "the error tone";
}

// The blank replaces the offered C and is refused. The script ends at the second question, which
// is why -1 is the expected result here.
TEST_F(Install, RepromptShowsCAgain) {
  EXPECT_EQ(run(" <Enter><snap>"), -1);
  ASSERT_EQ(front->snapshots.size(), 1u);
  EXPECT_EQ(screen_row(5), "                         Enter new drive: C");
}

// Exit code 0 means the install stopped early; a finished one on drive C gives 253.
TEST_F(Install, DriveWithoutFolderStopsWithTheSpaceMessages) {
  ASSERT_EQ(run("d<Enter>"), 0);
  EXPECT_EQ(screen_row(8), "There is not enough space on your hard disk.");
  EXPECT_EQ(screen_row(9), "Corvana needs approximately 4 megabytes of disk space.");
  EXPECT_EQ(screen_row(10), "Please free up this space and re-install Corvana.");
  EXPECT_FALSE(fs::exists(drive_c.path() / "KESTO.BAT"));
}

TEST_F(Install, FreeSpaceBoundary) {
  struct Case {
    uint64_t free;
    int code;
  } cases[] = {
      {4000000, 253},  // exactly the required bytes are enough
      {3999999, 0},    // one byte short stops
  };
  // Each case needs its own folder: an owner file left by the case before would suppress the name
  // question and shift the meaning of the remaining keys.
  for (const Case& c : cases) {
    TempDir folder;
    desc.drives = {pc::Drive{'C', folder.path(), c.free}};
    EXPECT_EQ(run("<Enter><Enter>Ann<Enter><Enter><Enter>"), c.code) << c.free;
  }
}

TEST_F(Install, ExistingDirectoryIsAcceptedWithoutAMessage) {
  fs::create_directory(drive_c.path() / "KESTO");
  ASSERT_EQ(run("<Enter><Enter>Ann<Enter><Enter><Enter>"), 253);
  // Row 6 is where a refused directory is reported.
  EXPECT_EQ(screen_row(6), "");
}

// Typing overwrites the offered \KESTO: \A\B covers its first four characters and gives \A\BTO,
// and the two Del keys remove TO. \A\B is refused because \A does not exist. The second question
// starts from that refused answer, so End and two BS shorten it to \A, which can be made.
TEST_F(Install, DirectoryWithoutParentIsRefusedAndAskedAgain) {
  ASSERT_EQ(run("<Enter>\\A\\B<Del><Del><Enter><snap><End><BS><BS><Enter>Ann<Enter><Enter><Enter>"),
            253);
  ASSERT_EQ(front->snapshots.size(), 1u);
  EXPECT_TRUE(tone_sounded(493, 550));
  EXPECT_EQ(screen_row(6), "Unable to create the directory you chose.");
  EXPECT_EQ(screen_row(7), "Enter new directory: \\A");
  EXPECT_TRUE(fs::is_directory(drive_c.path() / "A"));
  EXPECT_EQ(launcher()[3], "cd \\A");
}

// Esc drops what was typed, brings back the offered answer and also finishes the question, so no
// Enter follows it. Without the restoring, the second answer would have made \KESTOXYZ.
TEST_F(Install, EscAtThePromptsShowsAndKeepsTheOfferedAnswers) {
  ASSERT_EQ(run("<End>Q<Esc><End>XYZ<Esc>Ann<Enter><Enter><Enter>"), 253);
  EXPECT_EQ(screen_row(5), "Which drive do you want Corvana on?       C");
  EXPECT_EQ(screen_row(7), "In which directory?  \\KESTO");
  EXPECT_EQ(launcher()[3], "cd \\KESTO");
  EXPECT_TRUE(fs::is_directory(drive_c.path() / "KESTO"));
  EXPECT_FALSE(fs::exists(drive_c.path() / "KESTOXYZ"));
}

// Making the directory fails here much as it does for one that already exists, so that step
// reports nothing. The trouble shows only when the installer changes to it.
TEST_F(Install, FileInTheDirectorysPlaceStopsAtTheChange) {
  std::ofstream(drive_c.path() / "KESTO") << "x";
  ASSERT_EQ(run("<Enter><Enter>"), 0);
  EXPECT_EQ(screen_row(6), "") << "make-directory answered access denied";
  EXPECT_EQ(screen_row(9), "Unable to change to the directory you chose.");
}

// A directory of that name keeps the file from being created. Two answers are enough to get there,
// so the launcher is opened before the name is asked.
TEST_F(Install, LauncherThatCannotBeCreatedStops) {
  fs::create_directory(drive_c.path() / "KESTO.BAT");
  ASSERT_EQ(run("<Enter><Enter>"), 0);
  EXPECT_EQ(screen_row(9), "Unable to create file KESTO.BAT on hard disk");
  EXPECT_TRUE(fs::is_directory(drive_c.path() / "KESTO")) << "a created directory stays";
}

TEST_F(Install, SecondInstallAsksNoNameAndKeepsTheFile) {
  ASSERT_EQ(run("<Enter><Enter>First<Enter><Enter><Enter>"), 253);
  std::string first = read_file(drive_c.path() / "KESTO" / "DOZIZ.ADA");
  // Three answers remain: drive, directory and graphics offer. The owner file from the first run
  // takes the place of the name and its confirmation.
  ASSERT_EQ(run("<Enter><Enter><Enter>"), 253);
  EXPECT_EQ(screen_row(11), "");
  EXPECT_EQ(read_file(drive_c.path() / "KESTO" / "DOZIZ.ADA"), first);
}

// The exit code depends on the drive chosen: 255 for A, where C gives 253.
TEST_F(Install, DriveAIsExitCode255) {
  TempDir a;
  desc.drives.push_back(pc::Drive{'A', a.path(), std::nullopt});
  ASSERT_EQ(run("a<Enter><Enter>Ann<Enter><Enter><Enter>"), 255);
  EXPECT_TRUE(fs::exists(a.path() / "KESTO.BAT"));
}

// In DOS, changing the directory on C does not make C the current drive. The launcher goes to the
// root of C, while the owner file ends up on D.
TEST_F(Install, StartFromAnotherDrive) {
  TempDir d;
  desc.drives.push_back(pc::Drive{'D', d.path(), std::nullopt});
  desc.current_drive = 'D';
  ASSERT_EQ(run("<Enter><Enter>Ann<Enter><Enter><Enter>"), 253);
  EXPECT_EQ(launcher()[3], "cd \\KESTO") << "the change-directory line names no drive";
  EXPECT_TRUE(fs::exists(drive_c.path() / "KESTO.BAT"));
  EXPECT_TRUE(fs::exists(d.path() / "DOZIZ.ADA")) << "the owner file lands on the current drive";
  EXPECT_FALSE(fs::exists(drive_c.path() / "KESTO" / "DOZIZ.ADA"));
}

// The empty script proves that the run ends before its first question, since any prompt would have
// given -1. One tone is the only sign to the user.
TEST_F(Install, SettingsFileThatCannotBeWrittenEndsAtOnce) {
  fs::create_directory(drive_c.path() / "ATTRIB.DAT");
  ASSERT_EQ(run(""), 0);
  ASSERT_EQ(machine->tones.size(), 1u);
  EXPECT_EQ(machine->tones[0].hz, 493);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(screen_row(r), "") << "row " << r;
}

TEST_F(Install, NoMemoryForTheSaveBufferStopsWithAMessage) {
  // One byte less than a text screen takes: 80 x 25 cells of 2 bytes, character and attribute, are
  // 4000.
  desc.heap_limit = 3999;
  ASSERT_EQ(run(""), 0);
  EXPECT_EQ(screen_row(9), "Not enough memory to run the installation.");
}

TEST_F(Install, OwnerNameIsAskedUntilConfirmed) {
  // The first name is refused with n and typed again, then confirmed with y; the last Enter
  // answers the graphics offer. The snapshot is taken between the two passes.
  ASSERT_EQ(run("<Enter><Enter>abc<Enter>n<Enter><snap>Abc<Enter>y<Enter><Enter>"), 253);
  ASSERT_EQ(front->snapshots.size(), 1u);
  // The second pass starts from one blank again.
  pc::Snapshot& s = front->snapshots[0];
  // A cell takes two bytes with the character first, so row 12, columns 0 and 1, are at offsets
  // 1920 and 1922.
  EXPECT_EQ(s.cells[(12 * 80 + 0) * 2], ' ');
  EXPECT_EQ(s.cells[(12 * 80 + 1) * 2], ' ');
  std::string scrambled = read_file(drive_c.path() / "KESTO" / "DOZIZ.ADA");
  // Room for the longest name, 19 characters, and its terminator.
  char lower[20], upper[20];
  installer::scramble_owner_name("abc", lower);
  installer::scramble_owner_name("ABC", upper);
  EXPECT_STREQ(lower, upper) << "case does not change the stored name";
  EXPECT_EQ(scrambled, std::string(upper));
}

TEST_F(Install, GraphicsOfferTests) {
  struct Case {
    const char* adapter;
    uint8_t dos_major;
    uint16_t memory_kb;
    const char* settings;  // attrib.dat before the run, or null
    const char* line5;
  } cases[] = {
      {"vga", 6, 640, nullptr, "pkesto.exe"},     // 655,360 bytes pass the memory test
      {"vga", 6, 625, nullptr, "ckesto.exe"},     // exactly 640,000 bytes fail it
      {"vga", 2, 640, nullptr, "ckesto.exe"},     // DOS 2 gets no offer
      {"ega256", 6, 640, nullptr, "pkesto.exe"},  // type 9 gets the offer too
      {"mda", 6, 640, "11 0 1", "ckesto.exe"},    // mode 7 gets no offer
  };
  // The memory cases follow from 1024 bytes to a KB: 625 x 1024 is exactly 640,000, so the
  // installer needs more than that, not just as much.
  for (const Case& c : cases) {
    TempDir folder;
    desc.drives = {pc::Drive{'C', folder.path(), std::nullopt}};
    desc.adapter = *pc::adapter_by_name(c.adapter);
    desc.dos_major = c.dos_major;
    desc.memory_kb = c.memory_kb;
    if (c.settings) std::ofstream(folder.path() / "ATTRIB.DAT") << c.settings;
    bool offered = std::string(c.line5) == "pkesto.exe";
    // The scripts differ by the Enter for the offer. An unexpected offer runs out of keys and
    // gives -1. A missing one would leave that Enter unread, and is caught by the launcher's fifth
    // line instead.
    ASSERT_EQ(
        run(offered ? "<Enter><Enter>Ann<Enter><Enter><Enter>" : "<Enter><Enter>Ann<Enter><Enter>"),
        253)
        << c.adapter << " " << int(c.dos_major) << " " << c.memory_kb;
    EXPECT_EQ(crlf_lines(read_file(folder.path() / "KESTO.BAT"))[4], c.line5) << c.adapter;
    if (!offered) {
      EXPECT_EQ(screen_row(16), "") << "nothing is shown when a test fails";
    }
  }
}

// The drive's folder lies inside another one, so that something made one level too high would be
// seen. At the root ".." stays at the root, and \..\..\OUT comes out as \OUT.
TEST_F(Install, DirectoryAnswerNeverLeavesTheDrive) {
  TempDir outer;
  fs::create_directory(outer.path() / "drive");
  desc.drives = {pc::Drive{'C', outer.path() / "drive", std::nullopt}};
  ASSERT_EQ(run("<Enter>\\..\\..\\OUT<Enter>Ann<Enter><Enter><Enter>"), 253);
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(outer.path())) beside.push_back(e.path().filename());
  EXPECT_EQ(beside, std::vector<std::string>{"drive"}) << "nothing made beside the drive's folder";
  EXPECT_TRUE(fs::is_directory(outer.path() / "drive" / "OUT"));
}

// A disk that fills while the launcher is written: the run must not report
// the launcher as written.
TEST_F(Install, FailedLauncherWriteIsNoSuccess) {
  // The size limit holds for the whole process and an ordinary user cannot raise the hard limit
  // again, so the run gets a child of its own.
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // By default this signal kills the process at the limit. When it is ignored, the write fails
    // with an error, which is what the installer has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // The settings and the name are a few bytes and fit. The 20 banner lines alone take 20 x 80 =
    // 1600 bytes with their line ends, so only the launcher hits the limit.
    rlimit limit{600, 600};
    setrlimit(RLIMIT_FSIZE, &limit);
    int code = run("<Enter><Enter>Ann<Enter><Enter><Enter>");
    // The emulated screen exists only in the child's memory, so it is checked here and the verdict
    // goes back as the exit status. _exit skips the exit handlers and buffered output inherited
    // from the test program.
    _exit(code == 0 && rtrim(row(9)) == "Unable to create file KESTO.BAT on hard disk" ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OwnerName, ScrambleRoundTripsEveryFieldCharacter) {
  for (int n = 1; n <= 19; ++n) {
    for (int first = 32; first <= 125; ++first) {
      char name[20], scrambled[20], back[20];
      // Steps by 7 through the 94 codes 32 to 125 and wraps round: with first = 125 the next
      // character is 32 + (93 + 7) % 94 = 38. As `first` runs over all 94 codes, every position
      // meets every character.
      for (int i = 0; i < n; ++i) name[i] = static_cast<char>(32 + (first - 32 + 7 * i) % 94);
      name[n] = '\0';
      installer::scramble_owner_name(name, scrambled);
      ASSERT_EQ(std::strlen(scrambled), static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        uint8_t c = static_cast<uint8_t>(scrambled[i]);
        // 0 would end the string early, 10 and 13 are line-end characters, and 26 is the
        // end-of-file mark of DOS text files.
        ASSERT_TRUE(c != 0 && c != 10 && c != 13 && c != 26) << "would break the text-mode file";
      }
      installer::unscramble_owner_name(scrambled, back);
      std::string upper(name);
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      ASSERT_EQ(std::string(back), upper);
    }
  }
}

}  // namespace
}  // namespace corvana::testing
