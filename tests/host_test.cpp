// Headless runs from the host's side: the key notation, the machine options,
// the run report and the host entry point.
#include "host/host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "emulated.h"
#include "json_reader.h"
#include "pc/key_notation.h"
#include "pc/key_words.h"
#include "pc/pc.h"

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;
namespace bios = pc::bios;
using pc::KeyEvent;

// --- A reader for the HTML page of the screen -------------------------------

// Whether every element opened is closed in order (void elements aside).
bool tags_balanced(std::string_view html) {
  std::vector<std::string> open;
  for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at)) {
    std::size_t end = html.find('>', at);
    if (end == std::string_view::npos) return false;
    std::string_view tag = html.substr(at + 1, end - at - 1);
    at = end;
    if (tag.starts_with('!')) continue;
    bool closing = tag.starts_with('/');
    std::string name(tag.substr(closing, tag.find_first_of(" />", closing) - closing));
    if (name == "meta") continue;
    if (!closing) {
      open.push_back(name);
    } else if (open.empty() || open.back() != name) {
      return false;
    } else {
      open.pop_back();
    }
  }
  return open.empty();
}

// The inner HTML of each <div class="row">.
std::vector<std::string> html_rows(const std::string& html) {
  const std::string open = "<div class=\"row\">";
  std::vector<std::string> rows;
  for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
    at += open.size();
    rows.push_back(html.substr(at, html.find("</div>", at) - at));
  }
  return rows;
}

// The spans of a row: each one's class and its text, unescaped.
std::vector<std::pair<std::string, std::string>> html_spans(const std::string& row) {
  std::vector<std::pair<std::string, std::string>> spans;
  const std::string open = "<span class=\"";
  for (std::size_t at = row.find(open); at != std::string::npos; at = row.find(open, at)) {
    at += open.size();
    std::size_t quote = row.find('"', at), text = row.find('>', at) + 1;
    std::string escaped = row.substr(text, row.find("</span>", text) - text), plain;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
      std::size_t semi = escaped[i] == '&' ? escaped.find(';', i) : std::string::npos;
      if (semi == std::string::npos) {
        plain += escaped[i];
        continue;
      }
      static const std::map<std::string, char> entities{
          {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"#39", '\''}};
      plain += entities.at(escaped.substr(i + 1, semi - i - 1));
      i = semi;
    }
    spans.emplace_back(row.substr(at, quote - at), plain);
  }
  return spans;
}

std::size_t code_points(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A row's text, as the screen shows it.
std::string html_text(const std::string& row) {
  std::string text;
  for (const auto& span : html_spans(row)) text += span.second;
  return text;
}

// The class of the span that holds a row's cell.
std::string class_at(const std::string& row, int col) {
  std::size_t cells = 0;
  for (const auto& [cls, text] : html_spans(row)) {
    cells += code_points(text);
    if (cells > static_cast<std::size_t>(col)) return cls;
  }
  return "";
}

// The declarations of a CSS rule of the page's style sheet.
std::string css_rule(const std::string& html, const std::string& selector) {
  std::size_t at = html.find("\n" + selector + "{");
  if (at == std::string::npos) return "";
  at += selector.size() + 2;
  return html.substr(at, html.find('}', at) - at);
}

// One declaration's value ("color", "background") in a rule.
std::string css_value(const std::string& rule, const std::string& property) {
  std::size_t at = (";" + rule).find(";" + property + ":");
  if (at == std::string::npos) return "";
  at += property.size() + 1;
  return rule.substr(at, rule.find(';', at) - at);
}

// --- Helpers -----------------------------------------------------------------

// A command line as argv, argv[0] the program's name.
struct Args {
  explicit Args(std::vector<std::string> args) : strings(std::move(args)) {
    strings.insert(strings.begin(), "corvana-install");
    for (std::string& s : strings) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(strings.size()); }
  char** argv() { return ptrs.data(); }
  std::vector<std::string> strings;
  std::vector<char*> ptrs;
};

// Points XDG_DATA_HOME at a fresh folder for the test's lifetime.
class DataHome {
 public:
  DataHome() {
    const char* old = getenv("XDG_DATA_HOME");
    if (old) saved_ = old;
    setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
  }
  ~DataHome() {
    if (saved_) {
      setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  fs::path drive_c() const { return dir_.path() / "corvana" / "drive_c"; }
  bool written() const { return !fs::is_empty(dir_.path()); }

 private:
  TempDir dir_;
  std::optional<std::string> saved_;
};

std::vector<uint16_t> words(const std::vector<KeyEvent>& events) {
  std::vector<uint16_t> w;
  for (const KeyEvent& e : events) w.push_back(e.word);
  return w;
}

// Blanks the whole page through the BIOS, in grey on black.
void bios_clear() {
  pc::Regs r;
  r.ax = 0x0600;
  r.bx = 0x0700;
  r.cx = 0;
  r.dx = 0x184F;
  pc::int10(r);
}

// Writes text at a row through the BIOS, in one attribute.
void bios_print(int row, int col, std::string_view text, uint8_t attr) {
  for (char c : text) {
    pc::Regs r;
    r.ah(0x02);
    r.bh(0);
    r.dh(static_cast<uint8_t>(row));
    r.dl(static_cast<uint8_t>(col++));
    pc::int10(r);
    r.ax = static_cast<uint16_t>(0x0900 | static_cast<uint8_t>(c));
    r.bx = attr;
    r.cx = 1;
    pc::int10(r);
  }
}

uint16_t bios_read_key() {
  pc::Regs r;
  r.ah(0x00);
  pc::int16(r);
  return r.ax;
}

// --- Key notation ------------------------------------------------------------

TEST(KeyNotation, PrintableCharactersAreUsKeysWithTheirScanCodes) {
  // Each row of the keyboard, unshifted and shifted, against its scan codes.
  struct Row {
    std::string_view plain, shifted;
    std::vector<uint8_t> scans;
  };
  const Row rows[] = {
      {"`1234567890-=", "~!@#$%^&*()_+", {0x29, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"qwertyuiop[]\\",
       "QWERTYUIOP{}|",
       {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x2B}},
      {"asdfghjkl;'",
       "ASDFGHJKL:\"",
       {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28}},
      {"zxcvbnm,./", "ZXCVBNM<>?", {0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35}},
  };
  for (const Row& row : rows) {
    for (std::string_view text : {row.plain, row.shifted}) {
      std::vector<uint16_t> expected;
      for (std::size_t k = 0; k < text.size(); ++k) {
        expected.push_back(
            static_cast<uint16_t>(row.scans[k] << 8 | static_cast<uint8_t>(text[k])));
      }
      // `<` opens a name, so the shifted comma is typed as <lt>.
      std::string notation(text);
      if (std::size_t lt = notation.find('<'); lt != std::string::npos)
        notation.replace(lt, 1, "<lt>");
      auto keys = pc::parse_key_notation(notation, nullptr);
      ASSERT_TRUE(keys) << text;
      EXPECT_EQ(words(*keys), expected) << text;
    }
  }
  EXPECT_EQ(pc::key_word_for_char(' '), bios::Space);
  EXPECT_EQ(pc::key_word_for_char('<'), bios::Typed('<'));
}

TEST(KeyNotation, ControlCodesAreTypedOnTheirKeys) {
  using bios::ScanOf, bios::Word;
  struct Case {
    uint8_t code;
    uint16_t word;
  };
  const Case cases[] = {
      {0x01, Word(ScanOf('a'), 0x01)},   // Ctrl-A: a Ctrl-letter keeps its letter's scan code
      {0x1A, Word(ScanOf('z'), 0x1A)},   // Ctrl-Z, the last of them
      {0x00, Word(ScanOf('2'), 0x00)},   // 00h is Ctrl-2
      {0x1C, Word(ScanOf('\\'), 0x1C)},  // 1Ch is Ctrl-backslash
      {0x1D, Word(ScanOf(']'), 0x1D)},   // 1Dh is Ctrl-]
      {0x1E, Word(ScanOf('6'), 0x1E)},   // 1Eh is Ctrl-6
      {0x1F, Word(ScanOf('-'), 0x1F)},   // 1Fh is Ctrl-minus
      // the codes of keys of their own are those keys, not Ctrl-letters
      {0x08, bios::Backspace},
      {0x09, bios::Tab},
      {0x0D, bios::Enter},
      {0x1B, bios::Esc},
      {0x0A, Word(bios::Enter >> 8, 0x0A)},      // 0Ah is Ctrl-Enter
      {0x7F, Word(bios::Backspace >> 8, 0x7F)},  // 7Fh is Ctrl-Backspace
      {0xE1, 0xE1},  // from 80h up: typed with Alt on the keypad, no scan code
  };
  for (const Case& c : cases) EXPECT_EQ(pc::key_word_for_char(c.code), c.word) << int{c.code};
}

TEST(KeyNotation, NamedKeysAndSteps) {
  struct Case {
    std::string_view text;
    std::vector<uint16_t> words;
  };
  const Case cases[] = {
      // editing keys keep their ASCII character
      {"<Enter><Esc><Tab><BS><Space><lt>",
       {bios::Enter, bios::Esc, bios::Tab, bios::Backspace, bios::Space, bios::Typed('<')}},
      // Shift-Tab is extended: character 0
      {"<S-Tab>", {bios::ShiftTab}},
      // function keys: the first and last of each bank, so no bank is shifted by one
      {"<F1><F10><S-F1><S-F10><C-F1><C-F10><A-F1><A-F10>",
       {bios::F(1), bios::F(10), bios::ShiftF(1), bios::ShiftF(10), bios::CtrlF(1), bios::CtrlF(10),
        bios::AltF(1), bios::AltF(10)}},
      // the cursor block
      {"<Home><Up><PgUp><Left><Right><End><Down><PgDn><Ins><Del>",
       {bios::Home, bios::Up, bios::PgUp, bios::Left, bios::Right, bios::End, bios::Down,
        bios::PgDn, bios::Ins, bios::Del}},
      // Ctrl with the cursor block
      {"<C-Left><C-Right><C-End><C-PgDn><C-Home><C-PgUp><C-PrtSc>",
       {bios::CtrlLeft, bios::CtrlRight, bios::CtrlEnd, bios::CtrlPgDn, bios::CtrlHome,
        bios::CtrlPgUp, bios::CtrlPrtSc}},
      // Alt letters take the letter's scan code, Alt digits their own row
      {"<A-a><A-z><A-m><A-1><A-9><A-0><A-minus><A-equals>",
       {bios::Alt('a'), bios::Alt('z'), bios::Alt('m'), bios::Alt('1'), bios::Alt('9'),
        bios::Alt('0'), bios::Alt('-'), bios::Alt('=')}},
      // names are case-insensitive
      {"<eNTER><f1><a-X><PGDN><c-prtsc>",
       {bios::Enter, bios::F(1), bios::Alt('x'), bios::PgDn, bios::CtrlPrtSc}},
      // Alt and the keypad: the character alone, scan 0
      {"<Alt+225><Alt+0><Alt+7>", {0x00E1, 0x0000, 0x0007}},
      // raw words, hex in any case and 1 to 4 digits
      {"<key:1234><key:f><KEY:ABcd>", {0x1234, 0x000F, 0xABCD}},
      // CR and LF in a keys file are not keys
      {"a\r\nb\n", {bios::Typed('a'), bios::Typed('b')}},
      // characters of code page 437 beyond ASCII: é is 82h, ß E1h, ░ B0h
      {"\xC3\xA9\xC3\x9F\xE2\x96\x91", {0x0082, 0x00E1, 0x00B0}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto keys = pc::parse_key_notation(c.text, &error);
    ASSERT_TRUE(keys) << c.text << ": " << error;
    EXPECT_EQ(words(*keys), c.words) << c.text;
    for (const KeyEvent& e : *keys) EXPECT_EQ(e.kind, KeyEvent::Kind::key) << c.text;
  }
}

TEST(KeyNotation, AheadMarksTheNextKeyAndSnapIsAStep) {
  auto keys = pc::parse_key_notation("a<ahead>b<snap>c<Ahead><SNAP><Enter>", nullptr);
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 6u);
  const KeyEvent::Kind key = KeyEvent::Kind::key, snap = KeyEvent::Kind::snap;
  std::vector<std::tuple<KeyEvent::Kind, uint16_t, bool>> got;
  for (const KeyEvent& e : *keys) got.emplace_back(e.kind, e.kind == key ? e.word : 0, e.ahead);
  EXPECT_EQ(got,
            (std::vector<std::tuple<KeyEvent::Kind, uint16_t, bool>>{{key, bios::Typed('a'), false},
                                                                     {key, bios::Typed('b'), true},
                                                                     {snap, 0, false},
                                                                     {key, bios::Typed('c'), false},
                                                                     {snap, 0, false},
                                                                     {key, bios::Enter, true}}));
}

TEST(KeyNotation, RefusesWhatCannotBeTypedNamingIt) {
  struct Case {
    std::string_view text, named;
  };
  const Case cases[] = {
      {"ab<Foo>c", "<Foo>"},           // an unknown name
      {"<F11>", "<F11>"},              // one past the function keys
      {"<F0>", "<F0>"},                // one before them
      {"<A-F01>", "<A-F01>"},          // a function key number is not padded
      {"<Alt+256>", "<Alt+256>"},      // past the last character
      {"<Alt+>", "<Alt+>"},            // no number
      {"<key:12345>", "<key:12345>"},  // more than a word
      {"<key:12g>", "<key:12g>"},      // not hex
      {"<A-minuss>", "<A-minuss>"},    // a name is matched whole
      {"<A-->", "<A-->"},              // Alt with minus goes by its name, <A-minus>
      {"<A-!>", "<A-!>"},              // Alt with punctuation gives no key
      {"<C-Up>", "<C-Up>"},            // a Ctrl form a PC's keyboard read lacks
      {"x<", "<"},                     // a `<` at the end
      {"a<b c<Enter>", "<b c"},        // a `<` that is never closed before the next
      {"<Enter><ahead>", "<ahead>"},   // ahead of no key
      {"\xE2\x82\xAC", "U+20AC"},      // the euro sign is not in code page 437
      {"\xFF", "FFh"},                 // not UTF-8
      {"\xC3", "C3h"},                 // a sequence cut short
      {"\xC0\xAF", "C0h"},             // an overlong slash
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(pc::parse_key_notation(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.text << " -> " << error;
  }
}

// --- Machine options ---------------------------------------------------------

class MachineOptions : public ::testing::Test {
 protected:
  std::optional<host::HostOptions> parse(std::vector<std::string> args) {
    // {1} and {2} stand for the two folders.
    for (std::string& a : args) {
      if (std::size_t at = a.find("{1}"); at != std::string::npos) a.replace(at, 3, dir.path());
      if (std::size_t at = a.find("{2}"); at != std::string::npos) a.replace(at, 3, dir2.path());
    }
    Args argv(args);
    error.clear();
    return host::parse_machine_options(argv.argc(), argv.argv(), &error);
  }
  DataHome home;
  TempDir dir, dir2;
  std::string error;
};

TEST_F(MachineOptions, DefaultsAreOneDriveCOnTheDataFolderCreatedOnFirstUse) {
  ASSERT_FALSE(fs::exists(home.drive_c()));
  auto o = parse({});
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(fs::is_directory(home.drive_c()));
  ASSERT_EQ(o->machine.drives.size(), 1u);
  EXPECT_EQ(o->machine.drives[0].letter, 'C');
  EXPECT_EQ(o->machine.drives[0].folder, home.drive_c());
  EXPECT_FALSE(o->machine.drives[0].free_bytes);
  EXPECT_EQ(o->machine.current_drive, 'C');
  EXPECT_EQ(o->machine.current_dir, "\\");
  auto vga = pc::adapter_by_name("vga");
  ASSERT_TRUE(vga);
  EXPECT_EQ(o->machine.adapter.vga, vga->vga);
  EXPECT_EQ(o->machine.adapter.vga_code, vga->vga_code);
  EXPECT_EQ(o->machine.dos_major, 6);
  EXPECT_EQ(o->machine.dos_minor, 22);
  EXPECT_EQ(o->machine.memory_kb, 640);
  EXPECT_FALSE(o->machine.heap_limit);
  EXPECT_EQ(o->machine.video_pace_us, host::default_video_pace_us);
  EXPECT_FALSE(o->headless);
  EXPECT_TRUE(o->keys.empty());
  EXPECT_EQ(o->screen_file, "");
  EXPECT_EQ(o->dump_file, "");
  EXPECT_FALSE(o->help || o->version);
}

TEST_F(MachineOptions, EachOptionInBothSpellings) {
  using Check = std::function<void(const host::HostOptions&)>;
  struct Case {
    std::vector<std::string> args;
    Check check;
  };
  const Case cases[] = {
      // several drives, any case, free space in bytes; C stays current only if it exists
      {{"--drive", "d={1},free=12345", "--drive=E={2}"},
       [&](const host::HostOptions& o) {
         ASSERT_EQ(o.machine.drives.size(), 2u);
         EXPECT_EQ(o.machine.drives[0].letter, 'D');
         EXPECT_EQ(o.machine.drives[0].folder, dir.path());
         EXPECT_EQ(o.machine.drives[0].free_bytes, 12345u);
         EXPECT_EQ(o.machine.drives[1].letter, 'E');
         EXPECT_EQ(o.machine.drives[1].folder, dir2.path());
         EXPECT_FALSE(o.machine.drives[1].free_bytes);
         EXPECT_EQ(o.machine.current_drive, 'D');
       }},
      // the current directory in DOS form, upper case, either slash
      {{"--drive=C={1}", "--drive=D={2}", "--cwd", "d:/kesto\\Data\\"},
       [](const host::HostOptions& o) {
         EXPECT_EQ(o.machine.current_drive, 'D');
         EXPECT_EQ(o.machine.current_dir, "\\KESTO\\DATA");
       }},
      // a drive's root
      {{"--cwd=c:"}, [](const host::HostOptions& o) { EXPECT_EQ(o.machine.current_dir, "\\"); }},
      // the adapter by its name
      {{"--adapter", "cga"},
       [](const host::HostOptions& o) {
         auto cga = pc::adapter_by_name("cga");
         ASSERT_TRUE(cga);
         EXPECT_EQ(o.machine.adapter.vga, cga->vga);
         EXPECT_EQ(o.machine.adapter.ega, cga->ega);
         EXPECT_EQ(o.machine.adapter.mode, cga->mode);
       }},
      // DOS version, memory, heap and pace
      {{"--dos=3.30", "--memory", "512", "--heap=4096", "--video-pace", "250"},
       [](const host::HostOptions& o) {
         EXPECT_EQ(o.machine.dos_major, 3);
         EXPECT_EQ(o.machine.dos_minor, 30);
         EXPECT_EQ(o.machine.memory_kb, 512);
         EXPECT_EQ(o.machine.heap_limit, 4096u);
         EXPECT_EQ(o.machine.video_pace_us, 250u);
         EXPECT_FALSE(o.headless);
       }},
      // the edges of the numbers' ranges
      {{"--dos=0.255", "--memory=65535", "--heap=0", "--video-pace=1000000"},
       [](const host::HostOptions& o) {
         EXPECT_EQ(o.machine.dos_minor, 255);
         EXPECT_EQ(o.machine.memory_kb, 65535);
         EXPECT_EQ(o.machine.heap_limit, 0u);
         EXPECT_EQ(o.machine.video_pace_us, 1000000u);
       }},
      // keys from the line and from a file, in order; headless drops the pace
      {{"--keys", "ab", "--video-pace=9", "--keys-file", "{1}/keys.txt", "--keys=<Esc>"},
       [](const host::HostOptions& o) {
         EXPECT_TRUE(o.headless);
         EXPECT_EQ(words(o.keys),
                   (std::vector<uint16_t>{bios::Typed('a'), bios::Typed('b'), bios::Enter,
                                          bios::Typed('c'), bios::Esc}));
         EXPECT_EQ(o.machine.video_pace_us, 0u);
       }},
      // an empty script still runs headless
      {{"--keys="}, [](const host::HostOptions& o) { EXPECT_TRUE(o.headless); }},
      // report files, `-` kept as standard output
      {{"--screen", "-", "--dump=out.json", "--screen-html", "page.html"},
       [](const host::HostOptions& o) {
         EXPECT_EQ(o.screen_file, "-");
         EXPECT_EQ(o.dump_file, "out.json");
         EXPECT_EQ(o.screen_html_file, "page.html");
       }},
      // help and version
      {{"--help", "--version"},
       [](const host::HostOptions& o) { EXPECT_TRUE(o.help && o.version); }},
  };
  std::ofstream(dir.path() / "keys.txt", std::ios::binary) << "<Enter>\r\nc";
  fs::create_directories(dir2.path() / "kesto" / "data");  // found as DOS finds it, in any case
  for (const Case& c : cases) {
    auto o = parse(c.args);
    ASSERT_TRUE(o) << c.args[0] << ": " << error;
    c.check(*o);
  }
}

TEST_F(MachineOptions, HelpAndVersionCreateNoFolder) {
  ASSERT_TRUE(parse({"--help"}));
  ASSERT_TRUE(parse({"--version"}));
  EXPECT_FALSE(home.written());
}

TEST_F(MachineOptions, RefusalsNameTheFaultAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const Case cases[] = {
      {{"--colour"}, "--colour"},                         // an unknown option
      {{"install"}, "install"},                           // a word that is no option
      {{"--drive"}, "--drive"},                           // a missing value
      {{"--dump"}, "--dump"},                             // a missing file name
      {{"--screen-html="}, "--screen-html"},              // an empty file name
      {{"--help=yes"}, "--help"},                         // a flag given a value
      {{"--keys", "a<Nope>"}, "<Nope>"},                  // a `<` of no known name
      {{"--adapter=hgc9"}, "hgc9"},                       // an unknown adapter
      {{"--drive", "C"}, "\"C\""},                        // a drive without its folder
      {{"--drive", "1={1}"}, "1="},                       // a drive that is no letter
      {{"--drive", "C:{1}"}, "C:"},                       // the wrong separator
      {{"--drive", "C={1},free=lots"}, "free="},          // free space that is no number
      {{"--drive", "C={1}/none"}, "none"},                // a missing folder
      {{"--drive", "C={1}/keys.txt"}, "keys.txt"},        // a file, not a folder
      {{"--drive=C={1}", "--drive=c={2}"}, "twice"},      // a letter given twice
      {{"--keys-file", "{1}/absent.txt"}, "absent.txt"},  // an unreadable keys file
      {{"--keys-file", "{1}"}, "--keys-file"},            // a folder as keys file
      {{"--cwd", "D:\\"}, "drive D"},                     // --cwd on a drive that does not exist
      {{"--drive=D={1}", "--cwd=C:\\"}, "drive C"},       // ... once --drive named the drives
      {{"--cwd", "C:\\.."}, ".."},                        // above the root
      {{"--cwd", "\\KESTO"}, "--cwd"},                    // no drive letter
      {{"--drive=C={1}", "--cwd=C:\\NOPE"}, "no such directory"},      // a run in a missing folder
      {{"--drive=C={1}", "--cwd=C:\\KEYS.TXT"}, "no such directory"},  // a file, not a folder
      {{"--drive=C={1}", "--cwd=C:KESTO"}, "from the drive's root"},   // relative to nothing yet
      {{"--screen", "{1}/none/s.txt"}, "--screen"},    // a report into a missing folder
      {{"--dump", "{1}"}, "Is a directory"},           // a report onto a folder
      {{"--keys-file", "/dev/zero"}, "nor a pipe"},    // a device read as a script
      {{"--dos", "6"}, "--dos"},                       // no minor version
      {{"--dos", "256.0"}, "256.0"},                   // a major past a byte
      {{"--dos", "6.-1"}, "6.-1"},                     // a sign
      {{"--memory", "65536"}, "65536"},                // memory past 16 bits
      {{"--heap", "-1"}, "-1"},                        // a negative heap
      {{"--video-pace", "4294967296"}, "4294967296"},  // pace past 32 bits
      {{"--video-pace", "1000001"}, "0 to 1000000"},   // more than a second a write
  };
  std::ofstream(dir.path() / "keys.txt") << "a";
  for (const Case& c : cases) {
    auto o = parse(c.args);
    EXPECT_FALSE(o) << c.args[0];
    EXPECT_NE(error.find(c.named), std::string::npos) << c.args[0] << " -> " << error;
  }
  EXPECT_FALSE(home.written());
}

// Each row is an option whose default --help names as a value it takes; the
// fault guarded: a help naming another default than the machine starts with.
TEST_F(MachineOptions, TheDefaultsTheHelpNamesAreTheMachinesOwn) {
  for (const char* name : {"--cwd", "--adapter", "--dos", "--memory", "--video-pace"}) {
    const host::HostOption* option = host::find_host_option(name);
    ASSERT_TRUE(option && option->shown_default) << name;
    const std::string shown = option->shown_default(pc::MachineDescription{}, false);
    auto given = parse({std::string(name) + "=" + shown});
    ASSERT_TRUE(given) << name << ": " << error;
    auto none = parse({});
    ASSERT_TRUE(none) << error;
    EXPECT_EQ(given->machine, none->machine) << name << "=" << shown;
  }
}

// A program with options of its own passes the host's on by this lookup.
TEST(HostOptions, FoundByTheirWholeNameWithWhetherTheyTakeAValue) {
  struct Case {
    const char* name;
    bool found, takes_value;
  };
  const Case cases[] = {
      {"--keys", true, true},      // a run option with a value
      {"--drive", true, true},     // a machine option
      {"--help", true, false},     // a flag taken as wanting the next argument
      {"--key", false, false},     // a prefix taken for the option
      {"--keys=a", false, false},  // a name with its value taken for a name
      {"keys", false, false},      // a name without its dashes
      {"--colour", false, false},  // a name the host has not
  };
  for (const Case& c : cases) {
    const host::HostOption* option = host::find_host_option(c.name);
    EXPECT_EQ(option != nullptr, c.found) << c.name;
    if (option) {
      EXPECT_EQ(option->takes_value(), c.takes_value) << c.name;
    }
  }
  // No row is hidden behind an earlier one of the same name.
  for (const host::HostOption& o : host::host_options())
    EXPECT_EQ(host::find_host_option(o.name), &o) << o.name;
}

// --- The run report ----------------------------------------------------------

class RunReport : public Emulated {};

TEST_F(RunReport, ScreenTextIsTwentyFiveLinesOfEightyCharacters) {
  boot();
  bios_clear();
  bios_print(0, 0, "Corvana", 0x1F);
  bios_print(24, 78, "\xC9\xBB", 0x07);  // ╔╗ in the last cells
  std::string text = host::screen_text(*machine);
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // 78 one-byte characters and two of three bytes on the last line
    EXPECT_EQ(line.size(), count == 25 ? 78u + 6u : 80u) << count;
  }
  EXPECT_EQ(count, 25);
  EXPECT_EQ(text.substr(0, 8), "Corvana ");
  EXPECT_EQ(text.substr(text.size() - 7), "\xE2\x95\x94\xE2\x95\x97\n");
}

TEST_F(RunReport, DumpHoldsScreenAttributesCursorTonesSnapshotsAndStatus) {
  boot();
  bios_clear();
  bios_print(3, 10, "say \"hi\" \\ \x01", 0x4E);
  std::vector<pc::Snapshot> snaps{pc::take_snapshot(*machine)};
  std::string before = host::screen_text(*machine);
  bios_print(0, 0, "X", 0x70);
  pc::Regs r;
  r.ah(0x02);
  r.bh(0);
  r.dx = 0x0507;  // row 5, column 7
  pc::int10(r);
  r.ah(0x01);
  r.cx = 0x2607;  // hidden, scan lines 6 to 7
  pc::int10(r);
  // 1000 Hz for 100 ms on the speaker
  pc::outp(0x43, 0xB6);
  pc::outp(0x42, 1193 & 0xFF);
  pc::outp(0x42, 1193 >> 8);
  pc::outp(0x61, static_cast<uint8_t>(pc::inp(0x61) | 3));
  pc::delay_loop(pc::loops_per_10ms * 10);
  pc::outp(0x61, static_cast<uint8_t>(pc::inp(0x61) & ~3));

  Json dump = JsonReader(host::dump_json(*machine, snaps, 253)).document();
  ASSERT_EQ(dump["screen"].items.size(), 25u);
  ASSERT_EQ(dump["attrs"].items.size(), 25u);
  std::string row3 = dump["screen"][3].s;
  EXPECT_EQ(row3, std::string(10, ' ') + "say \"hi\" \\ \xE2\x98\xBA" + std::string(58, ' '));
  EXPECT_EQ(dump["screen"][0].s.substr(0, 2), "X ");
  std::string attrs3 = dump["attrs"][3].s;
  ASSERT_EQ(attrs3.size(), 160u);
  EXPECT_EQ(attrs3.substr(18, 6), "074E4E");
  EXPECT_EQ(dump["attrs"][0].s.substr(0, 4), "7007");
  const Json& cursor = dump["cursor"];
  EXPECT_EQ(cursor["row"].n, 5);
  EXPECT_EQ(cursor["col"].n, 7);
  EXPECT_EQ(cursor["start"].n, 6);
  EXPECT_EQ(cursor["end"].n, 7);
  EXPECT_TRUE(cursor["hidden"].b);
  EXPECT_EQ(dump["page"].n, 0);
  EXPECT_EQ(dump["mode"].n, 3);
  ASSERT_EQ(dump["tones"].items.size(), 1u);
  EXPECT_NEAR(dump["tones"][0][0].n, 1000, 1);
  EXPECT_NEAR(dump["tones"][0][1].n, 100, 1);
  ASSERT_EQ(dump["snapshots"].items.size(), 1u);
  const Json& snap = dump["snapshots"][0];
  EXPECT_EQ(snap["screen"][3].s, row3);
  EXPECT_EQ(snap["screen"][0].s, before.substr(0, before.find('\n')));
  EXPECT_EQ(snap["attrs"][3].s, attrs3);
  EXPECT_EQ(snap["cursor"]["row"].n, 3);  // where the text ended
  EXPECT_EQ(snap["cursor"]["col"].n, 21);
  EXPECT_FALSE(snap["cursor"]["hidden"].b);
  EXPECT_EQ(dump["status"].n, 253);
}

TEST_F(RunReport, ScreenHtmlIsOnePageOfTwentyFiveRowsHoldingEveryGlyph) {
  boot();
  bios_clear();
  // All 256 characters, 64 a row, in rows 2 to 5.
  for (int c = 0; c < 256; ++c)
    bios_print(2 + c / 64, c % 64, std::string(1, static_cast<char>(c)), 0x07);
  std::string html = host::screen_html(*machine, "Tom & <Jerry>");
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n"));
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("<title>Tom &amp; &lt;Jerry&gt;</title>"), std::string::npos);
  EXPECT_TRUE(tags_balanced(html));
  // Self-contained: nothing is fetched.
  for (const char* outside : {"<link", "<script", "<img", "src=", "url(", "@import"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;

  std::vector<std::string> rows = html_rows(html);
  ASSERT_EQ(rows.size(), 25u);
  for (int r = 0; r < 25; ++r) {
    std::string text = html_text(rows[static_cast<std::size_t>(r)]);
    EXPECT_EQ(code_points(text), 80u) << r;
    std::string expected(80, ' ');
    if (r >= 2 && r <= 5) {
      expected.clear();
      for (int c = (r - 2) * 64; c < (r - 1) * 64; ++c) {
        const char* g = pc::cp437_utf8(static_cast<uint8_t>(c));
        expected += c == 0 ? " " : g;  // character 0 shows as a blank
      }
      expected += std::string(16, ' ');
    }
    EXPECT_EQ(text, expected) << r;
  }
}

TEST_F(RunReport, ScreenHtmlColoursEachRunOfOneAttributeInOneSpan) {
  struct Case {
    uint8_t attr;
    std::string_view colour, background;
    bool blinks;
  };
  const Case cases[] = {
      {0x1E, "#FFFF55", "#0000AA", false},  // foreground low nibble, background bits 4..6
      {0x06, "#AA5500", "#000000", false},  // brown, not dark yellow
      {0x78, "#555555", "#AAAAAA", false},  // bright black is dark grey
      {0xCF, "#FFFFFF", "#AA0000", true},   // bit 7 blinks; it does not brighten the background
      {0x4C, "#FF5555", "#AA0000", false},  // a colour on a darker version of itself
  };
  boot();
  bios_clear();
  int r = 1;
  for (const Case& c : cases) bios_print(r++, 30, "<b&>", c.attr);
  pc::Regs cursor;
  cursor.ah(0x02);
  cursor.bh(0);
  cursor.dx = 0x1800;  // out of the rows looked at
  pc::int10(cursor);
  std::string html = host::screen_html(*machine, "t");
  std::vector<std::string> rows = html_rows(html);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(html_spans(rows[0]).size(), 1u);  // a blank row is one run
  r = 1;
  for (const Case& c : cases) {
    const std::string& row = rows[static_cast<std::size_t>(r++)];
    char cls[4];
    std::snprintf(cls, sizeof cls, "a%02X", c.attr);
    // blank, the word, blank: the word's four cells are one span
    auto spans = html_spans(row);
    ASSERT_EQ(spans.size(), 3u) << cls;
    EXPECT_EQ(spans[1], (std::pair<std::string, std::string>{cls, "<b&>"}));
    EXPECT_EQ(class_at(row, 29), "a07") << cls;
    std::string rule = css_rule(html, std::string(".") + cls);
    EXPECT_EQ(css_value(rule, "color"), c.colour) << cls;
    EXPECT_EQ(css_value(rule, "background"), c.background) << cls;
    EXPECT_EQ(css_value(rule, "animation").starts_with("blink "), c.blinks) << cls;
  }
  EXPECT_NE(html.find("@keyframes blink{"), std::string::npos);
}

TEST_F(RunReport, ScreenHtmlOnAMonochromeMonitorHasItsFiveLooks) {
  boot();
  pc::Regs r;
  r.ax = 0x0007;
  pc::int10(r);
  const uint8_t attrs[] = {0x07, 0x0F, 0x01, 0x09, 0x70, 0x00, 0x87, 0x1E};
  for (std::size_t i = 0; i < std::size(attrs); ++i)
    bios_print(static_cast<int>(i), 0, "Mono", attrs[i]);
  std::string html = host::screen_html(*machine, "t");
  auto look = [&](uint8_t a) {
    char cls[5];
    std::snprintf(cls, sizeof cls, ".a%02X", a);
    return css_rule(html, cls);
  };
  const std::string normal = look(0x07), fg = css_value(normal, "color"),
                    bg = css_value(normal, "background");
  EXPECT_NE(fg, bg);
  // bright: only the glow changes
  EXPECT_NE(css_value(look(0x0F), "color"), fg);
  EXPECT_EQ(css_value(look(0x0F), "background"), bg);
  // underline, plain and bright
  EXPECT_EQ(look(0x01), normal + ";text-decoration:underline");
  EXPECT_EQ(look(0x09), look(0x0F) + ";text-decoration:underline");
  // reverse
  EXPECT_EQ(css_value(look(0x70), "color"), bg);
  EXPECT_EQ(css_value(look(0x70), "background"), fg);
  // invisible, however it blinks
  EXPECT_EQ(css_value(look(0x00), "color"), bg);
  EXPECT_EQ(css_value(look(0x00), "background"), bg);
  EXPECT_TRUE(css_value(look(0x87), "animation").starts_with("blink "));
  // a colour attribute is a bright normal cell: the monitor has no colours
  EXPECT_EQ(look(0x1E), look(0x0F));
  EXPECT_EQ(html.find("#0000AA"), std::string::npos);
}

TEST_F(RunReport, ScreenHtmlDrawsTheCursorOverItsCellUnlessHidden) {
  struct Case {
    uint8_t mode, start, end;
    std::string_view top, height;  // empty: no cursor
  };
  const Case cases[] = {
      {3, 6, 7, "75.00%", "25.00%"},    // the colour underline: the last two of 8 lines
      {3, 0, 7, "0.00%", "100.00%"},    // a full block
      {7, 12, 13, "85.71%", "14.29%"},  // the monochrome underline: of 14 lines
      {3, 0x26, 7, "", ""},             // bit 5 hides it
      {3, 7, 6, "", ""},                // ends above its start: the adapter shows none
      {7, 14, 15, "", ""},              // starts below the cell
  };
  for (const Case& c : cases) {
    boot();
    pc::Regs r;
    r.ax = c.mode;
    pc::int10(r);
    bios_print(5, 0, "cursor here", 0x07);
    r.ah(0x02);
    r.bh(0);
    r.dx = 0x0503;  // row 5, column 3: the "s"
    pc::int10(r);
    r.ah(0x01);
    r.ch(c.start);
    r.cl(c.end);
    pc::int10(r);
    std::string html = host::screen_html(*machine, "t");
    EXPECT_TRUE(tags_balanced(html));
    std::vector<std::string> rows = html_rows(html);
    ASSERT_EQ(rows.size(), 25u);
    std::string rule = css_rule(html, ".cursor::after");
    const std::string label = std::to_string(c.start) + "-" + std::to_string(c.end);
    if (c.top.empty()) {
      EXPECT_EQ(html.find("cursor\""), std::string::npos) << label;
      EXPECT_EQ(rule, "") << label;
      continue;
    }
    EXPECT_EQ(class_at(rows[5], 3), "a07 cursor") << label;
    EXPECT_EQ(class_at(rows[5], 2), "a07") << label;
    EXPECT_EQ(class_at(rows[5], 4), "a07") << label;
    EXPECT_EQ(html_spans(rows[5]).size(), 3u) << label;  // before, the cursor's cell, after
    EXPECT_EQ(css_value(rule, "top"), c.top) << label;
    EXPECT_EQ(css_value(rule, "height"), c.height) << label;
  }
}

// --- The host entry point ----------------------------------------------------

// A program that shows the keys typed at it: Enter ends it with exit code
// 253, Esc returns from main, F1 stands for a terminal whose input ended.
void typing_program() {
  bios_clear();
  bios_print(0, 0, "Type:", 0x07);
  for (int col = 6;; ++col) {
    uint16_t k = bios_read_key();
    if (k == bios::Enter) pc::dos_exit(253);
    if (k == bios::Esc) return;
    if (k == bios::F(1)) throw pc::InputClosed{};
    bios_print(0, col, std::string(1, static_cast<char>(k & 0xFF)), 0x07);
  }
}

const host::ProgramInfo typing_info{"corvana-install", "9.9", "Types keys.", typing_program};

class HostMain : public ::testing::Test {
 protected:
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--drive", "C=" + drive.path().string()});
    Args argv(args);
    return host::host_main(argv.argc(), argv.argv(), typing_info);
  }
  DataHome home;
  TempDir drive, out;
  fs::path screen = out.path() / "screen.txt", dump = out.path() / "dump.json";
};

TEST_F(HostMain, StatusFollowsHowTheProgramEnded) {
  struct Case {
    std::string keys;
    int status;
  };
  const Case cases[] = {
      {"ab<Enter>", 253},  // the program's exit code
      {"ab<Esc>", 0},      // main returned
      {"a<F1>", 1},        // the terminal's input ended
      {"ab", 3},           // the keys ran out
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run({"--keys", c.keys, "--dump", dump.string()}), c.status) << c.keys;
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("keys ran out") != std::string::npos, c.status == 3)
        << c.keys << ": " << err;
    EXPECT_EQ(JsonReader(read_file(dump)).document()["status"].n, c.status) << c.keys;
  }
}

TEST_F(HostMain, WritesScreenAndDumpWithSnapshots) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--keys=ab<snap>c", "--screen", screen.string(), "--dump=" + dump.string()}), 3);
  ::testing::internal::GetCapturedStderr();
  std::string text = read_file(screen);
  ASSERT_EQ(text.size(), 25u * 81u);
  EXPECT_EQ(text.substr(0, 81), "Type: abc" + std::string(71, ' ') + "\n");
  Json d = JsonReader(read_file(dump)).document();
  EXPECT_EQ(d["screen"][0].s, text.substr(0, 80));
  ASSERT_EQ(d["snapshots"].items.size(), 1u);
  EXPECT_EQ(d["snapshots"][0]["screen"][0].s.substr(0, 10), "Type: ab  ");
}

TEST_F(HostMain, WritesTheScreenAsHtmlWhenTheRunEnds) {
  fs::path page = out.path() / "screen.html";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--keys=a<snap>b", "--screen-html", page.string()}), 3);
  ::testing::internal::GetCapturedStderr();
  std::string html = read_file(page);
  EXPECT_NE(html.find("<title>corvana-install</title>"), std::string::npos);
  std::vector<std::string> rows = html_rows(html);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(html_text(rows[0]), "Type: ab" + std::string(72, ' '));

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run({"--keys", "x<Enter>", "--screen-html", "-"}), 253);
  html = ::testing::internal::GetCapturedStdout();
  rows = html_rows(html);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(html_text(rows[0]).substr(0, 8), "Type: x ");
  EXPECT_TRUE(html.ends_with("</html>\n"));
}

TEST_F(HostMain, ScreenToStandardOutput) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run({"--keys", "x<Enter>", "--screen", "-"}), 253);
  std::string text = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(text.substr(0, 8), "Type: x ");
  EXPECT_EQ(text.size(), 25u * 81u);
}

TEST_F(HostMain, AReportThatCannotBeWrittenEndsTheRunWithFour) {
  // The disk fills as the report is written: the run must not read as success.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--keys", "x<Enter>", "--screen", "/dev/full", "--dump", dump.string()}), 4);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot write /dev/full: No space left on device"), std::string::npos) << err;
  EXPECT_EQ(JsonReader(read_file(dump)).document()["status"].n, 253) << "the other report is whole";
  for (const auto& e : fs::directory_iterator(out.path()))
    EXPECT_EQ(e.path().filename(), "dump.json") << "no temporary report left";
}

TEST_F(HostMain, RefusedOptionsExitTwoWithOneMessageAndNothingWritten) {
  ::testing::internal::CaptureStderr();
  Args argv({"--keys", "<Bogus>", "--screen", screen.string()});
  EXPECT_EQ(host::host_main(argv.argc(), argv.argv(), typing_info), 2);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("<Bogus>"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(screen));
  EXPECT_FALSE(home.written());
}

// A start refused says what is wrong and what would work instead, and writes
// nothing: a stream that is not a terminal named, a TERM the terminal database
// cannot use, a machine without the drive C that every program keeps its
// settings on.
TEST_F(HostMain, ARefusedStartSaysWhatWouldWork) {
  constexpr const char* instead =
      ": run it with standard input and output on a terminal, or run "
      "headless with --keys\n";
  constexpr const char* other_term =
      ": name the terminal in TERM (TERM=xterm-256color suits most), or run headless with --keys\n";
  const std::string program = "corvana-install: ";
  struct Case {
    bool input_terminal, output_terminal;
    const char* term;  // null: unset
    std::string message;
    std::vector<std::string> args = {};
  } const cases[] = {
      // output redirected to a file was told the program "needs a terminal"
      {true, false, "xterm-256color", program + "standard output is not a terminal" + instead},
      // input from a pipe or a cron job
      {false, true, "xterm-256color", program + "standard input is not a terminal" + instead},
      {false, false, "xterm-256color",
       program + "standard input and output are not a terminal" + instead},
      // an unknown TERM named with no word of what would work
      {true, true, "foo", program + "TERM=foo is not in the terminal database" + other_term},
      // a terminal that cannot place the cursor
      {true, true, "dumb", program + "TERM=dumb cannot place the cursor" + other_term},
      {true, true, nullptr, program + "TERM is not set" + other_term},
      // only drive D: "cannot write C:\attrib.dat: No such file or directory" once the run began
      {false,
       false,
       "xterm-256color",
       program + "there is no drive C, which the program needs for its settings: give one with " +
           "--drive C=DIR\nTry 'corvana-install --help'.\n",
       {"--drive", "D=" + drive.path().string(), "--keys", "x"}},
  };
  const char* term = std::getenv("TERM");
  const std::optional<std::string> saved_term =
      term ? std::optional<std::string>(term) : std::nullopt;
  const auto set_term = [](const char* value) {
    if (value) {
      setenv("TERM", value, 1);
    } else {
      unsetenv("TERM");
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const int null = open("/dev/null", O_RDWR);
    const int saved_in = dup(STDIN_FILENO), saved_out = dup(STDOUT_FILENO);
    std::fflush(stdout);
    dup2(c.input_terminal ? slave : null, STDIN_FILENO);
    dup2(c.output_terminal ? slave : null, STDOUT_FILENO);
    set_term(c.term);
    ::testing::internal::CaptureStderr();
    Args argv(c.args);
    const int status = host::host_main(argv.argc(), argv.argv(), typing_info);
    const std::string err = ::testing::internal::GetCapturedStderr();
    dup2(saved_in, STDIN_FILENO);
    dup2(saved_out, STDOUT_FILENO);
    for (int fd : {saved_in, saved_out, null, slave}) close(fd);
    // Nothing reached the terminal.
    const int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    char b;
    EXPECT_LE(read(master, &b, 1), 0);
    close(master);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err, c.message);
    EXPECT_FALSE(fs::exists(screen));
    EXPECT_TRUE(fs::is_empty(drive.path()));
  }
  set_term(saved_term ? saved_term->c_str() : nullptr);
}

// Whitespace and line ends as single blanks: the help's text as words, however wrapped.
std::string as_words(std::string_view text) {
  std::string words;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || (!words.empty() && words.back() != ' ')) words += blank ? ' ' : c;
  }
  return words;
}

// --help is made from the options' table: each option with its value and the
// default it names, every adapter, and no line past 80 columns, for a program
// on the user's drive and one on a scratch drive.
TEST_F(HostMain, HelpShowsTheOptionsTableWithinEightyColumns) {
  host::ProgramInfo scratch_info = typing_info;
  scratch_info.scratch_drive = true;
  for (const host::ProgramInfo* info :
       {&typing_info, const_cast<const host::ProgramInfo*>(&scratch_info)}) {
    SCOPED_TRACE(info->scratch_drive ? "scratch drive" : "user's drive");
    ::testing::internal::CaptureStdout();
    Args argv({"--help"});
    EXPECT_EQ(host::host_main(argv.argc(), argv.argv(), *info), 0);
    const std::string help = ::testing::internal::GetCapturedStdout();
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    const std::string words = as_words(help);
    for (const host::HostOption& o : host::host_options()) {
      std::string head = "\n  " + std::string(o.name);
      if (o.takes_value()) head += " " + std::string(o.value);
      EXPECT_NE(help.find(head + " "), std::string::npos) << o.name;
      if (o.shown_default) {
        const std::string shown =
            as_words(o.shown_default(pc::MachineDescription{}, info->scratch_drive));
        EXPECT_NE(words.find(shown), std::string::npos) << o.name << ": " << shown;
      }
    }
    for (const pc::AdapterName& a : pc::adapter_names())
      EXPECT_NE(words.find(std::string(" ") + std::string(a.name)), std::string::npos) << a.name;
  }
}

// A refused command line says what is wrong with it, exactly, and that --help
// says more, with status 2 and nothing written.
TEST_F(HostMain, RefusedCommandLinesSayWhyWithStatusTwo) {
  const std::string again = "\nTry 'corvana-install --help'.\n";
  const std::string twice = "c=" + drive.path().string();  // run() gives drive C first
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      // a missing value
      {{"--drive"}, "--drive needs a value"},
      // a number that is none
      {{"--dos=6.x"}, "--dos \"6.x\": expected MAJOR.MINOR, each 0 to 255"},
      {{"--heap", "-1"}, "--heap \"-1\": expected a number of bytes"},
      // out of range
      {{"--memory", "65536"}, "--memory \"65536\": expected KB, 0 to 65535"},
      {{"--video-pace=1000001"}, "--video-pace \"1000001\": expected microseconds, 0 to 1000000"},
      // an unknown option, named without the value given it
      {{"--colour=red"}, "unknown option \"--colour\""},
      // a flag given a value
      {{"--help=yes"}, "--help takes no value"},
      // a word that is no option
      {{"install"}, "unexpected argument \"install\""},
      // a drive given twice, whatever the letter's case
      {{"--drive", twice}, "--drive \"" + twice + "\": drive given twice"},
      // an adapter of no name
      {{"--adapter=hgc9"}, "--adapter \"hgc9\": unknown adapter"},
      // a key script's fault, without quoting the script
      {{"--keys", "a<Nope>"}, "--keys: unknown key name \"<Nope>\""},
      // a report without a file
      {{"--screen="}, "--screen \"\": needs a file name"},
      // a path above the root
      {{"--cwd=C:\\.."}, "--cwd \"C:\\..\": \"..\" leaves the root"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(c.args), 2) << c.message;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "corvana-install: " + c.message + again);
  }
  EXPECT_TRUE(fs::is_empty(drive.path()));
  EXPECT_FALSE(home.written());
}

TEST_F(HostMain, HelpListsEveryOptionAndTheExitStatuses) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run({"--help"}), 0);
  std::string help = ::testing::internal::GetCapturedStdout();
  for (const char* word :
       {"--drive",       "--cwd",        "--adapter",   "--dos",       "--memory",
        "--heap",        "--video-pace", "--keys ",     "--keys-file", "--screen",
        "--screen-html", "--dump",       "--help",      "--version",   "<Enter>",
        "<ahead>",       "<snap>",       "Types keys.", "130",         "at most 1000000",
        "16 MiB"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "corvana-install 9.9\n");
}

// --- A program with a command line of its own --------------------------------

// A program that shows its --greeting (its own option, with a value) and
// waits for a key; --usage and --wrong end it before the host reads a word.
std::string greeting;

void greeting_program() {
  bios_clear();
  bios_print(0, 0, greeting, 0x07);
  bios_read_key();
}

host::ProgramArguments greeting_command_line(int argc, char** argv) {
  host::ProgramArguments a;
  greeting.clear();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--greeting" && i + 1 < argc) {
      greeting = argv[++i];
    } else if (arg == "--usage") {
      a.status = 0;
      a.out = "Usage: greet [--greeting TEXT]\n";
    } else if (arg == "--wrong") {
      a.status = 255;
      a.err = "greet: --wrong is no option of mine\n";
    } else {
      a.host.emplace_back(arg);
    }
  }
  return a;
}

host::ProgramInfo greeting_info() {
  host::ProgramInfo info{"greet", "1.0", "Greets.", greeting_program};
  info.own_command_line = greeting_command_line;
  return info;
}

TEST_F(HostMain, AProgramTakesItsOwnArgumentsAndTheHostReadsTheRest) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string first_row, out, err;  // first_row empty: no screen written
  } const cases[] = {
      // the program's option handed to the host, which refuses it; or the host's lost
      {"OwnOptionAmongTheHosts",
       {"--keys", "x", "--greeting", "hello", "--screen", screen.string()},
       0,
       "hello",
       "",
       ""},
      // the host reading the command line after the program said it ends the run
      {"OwnUsageEndsTheRun",
       {"--keys", "x", "--usage", "--screen", screen.string()},
       0,
       "",
       "Usage: greet [--greeting TEXT]\n",
       ""},
      {"OwnRefusalEndsTheRunWithItsStatus",
       {"--wrong", "--keys", "x", "--screen", screen.string()},
       255,
       "",
       "",
       "greet: --wrong is no option of mine\n"},
      // the host's refusals lost for a program with its own arguments
      {"HostRefusalStillTheHosts",
       {"--greeting", "hi", "--keys", "<Bogus>", "--screen", screen.string()},
       2,
       "",
       "",
       "greet: --keys: unknown key name \"<Bogus>\"\nTry 'greet --help'.\n"},
  };
  const host::ProgramInfo info = greeting_info();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--drive", "C=" + drive.path().string()});
    Args argv(args);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = host::host_main(argv.argc(), argv.argv(), info);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(err, c.err);
    if (c.first_row.empty()) {
      EXPECT_FALSE(fs::exists(screen));
      EXPECT_TRUE(fs::is_empty(drive.path())) << "nothing made on the drive";
    } else {
      EXPECT_EQ(read_file(screen).substr(0, c.first_row.size() + 1), c.first_row + " ");
    }
    fs::remove(screen);
  }
  EXPECT_FALSE(home.written());
}

// A program that ends on its own command line sends the terminal what it has
// to say and nothing of the host's: no screen set up, no line of it read.
TEST_F(HostMain, AProgramEndingOnItsOwnCommandLineLeavesTheTerminalAlone) {
  const host::ProgramInfo info = greeting_info();
  for (const char* arg : {"--usage", "--wrong"}) {
    SCOPED_TRACE(arg);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    const int saved_in = dup(STDIN_FILENO), saved_out = dup(STDOUT_FILENO);
    std::fflush(stdout);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    // Input waiting that a host which read the terminal would take.
    ASSERT_EQ(write(master, "q", 1), 1);
    ::testing::internal::CaptureStderr();
    Args argv({arg, "--drive", "C=" + drive.path().string()});
    const int status = host::host_main(argv.argc(), argv.argv(), info);
    ::testing::internal::GetCapturedStderr();
    std::fflush(stdout);
    dup2(saved_in, STDIN_FILENO);
    dup2(saved_out, STDOUT_FILENO);
    close(saved_in);
    close(saved_out);
    std::string received;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    char b[256];
    for (ssize_t n; (n = read(master, b, sizeof b)) > 0;)
      received.append(b, static_cast<size_t>(n));
    char left = 0;
    EXPECT_EQ(read(slave, &left, 1), 1) << "the waiting input is left unread";
    EXPECT_EQ(left, 'q');
    close(slave);
    close(master);
    EXPECT_EQ(status, arg == std::string_view("--usage") ? 0 : 255);
    EXPECT_EQ(received,
              arg == std::string_view("--usage") ? "Usage: greet [--greeting TEXT]\n" : "");
  }
}

}  // namespace
}  // namespace corvana::testing
