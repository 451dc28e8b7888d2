#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "host/terminal/key_decoder.h"
#include "pc/key_notation.h"
#include "pc/key_words.h"

namespace corvana::host {
namespace {

// The key words by name, in a file that includes <term.h> first: none of its
// lower-case macros (key_home, key_enter, tab, ...) may meet them.
using namespace pc::bios;
using pc::key_word_for_char;

struct Case {
  std::string bytes;
  std::vector<uint16_t> words;
  bool utf8 = false;
};

// Decodes in one feed, then the escape delay passes.
std::vector<uint16_t> decode(const std::string& bytes, bool utf8) {
  KeyDecoder d(utf8);
  std::vector<uint16_t> out;
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  d.timeout(out);
  EXPECT_FALSE(d.pending());
  return out;
}

// Decodes one byte a feed, as a slow line delivers them.
std::vector<uint16_t> decode_bytewise(const std::string& bytes, bool utf8) {
  KeyDecoder d(utf8);
  std::vector<uint16_t> out;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    d.feed(&b, 1, out);
  }
  d.timeout(out);
  return out;
}

constexpr uint16_t refused = KeyDecoder::refused_character;

const Case cases[] = {
    // printable keys carry their US scan code
    {"aZ5 ", {Typed('a'), Typed('Z'), Typed('5'), Space}},
    // Ctrl-letters keep the letter's scan code
    {"\x01\x1a", {key_word_for_char(0x01), key_word_for_char(0x1A)}},
    // Backspace arrives as 08h or 7Fh; both are the Backspace key
    {"\x08\x7f", {Backspace, Backspace}},
    // Tab, and Enter as CR or LF
    {"\t\r\n", {Tab, Enter, Enter}},
    // a lone Esc is the Esc key once the delay passes
    {"\x1b", {Esc}},
    // Esc twice: two Esc keys, not one swallowed
    {"\x1b\x1b", {Esc, Esc}},
    // Esc then a byte that cannot continue a sequence
    {"\x1b\r", {Esc, Enter}},
    // Esc then a known sequence: the Esc key, then the key
    {"\x1b\x1b[A", {Esc, Up}},
    // F1-F4 as SS3 (xterm, PuTTY)
    {"\x1bOP\x1bOQ\x1bOR\x1bOS", {F(1), F(2), F(3), F(4)}},
    // F1-F5 as ESC [ 11~..15~ (rxvt, PuTTY)
    {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {F(1), F(2), F(3), F(4), F(5)}},
    // F1-F5 on the Linux console
    {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {F(1), F(2), F(3), F(4), F(5)}},
    // F6-F10 skip code 16
    {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {F(6), F(7), F(8), F(9), F(10)}},
    // the VT220 F11-F20 are Shift-F1 to Shift-F10
    {"\x1b[23~\x1b[24~\x1b[25~\x1b[34~", {ShiftF(1), ShiftF(2), ShiftF(3), ShiftF(10)}},
    // modifier parameters on F-keys: Shift, Ctrl, Alt, Ctrl-Alt (Alt wins)
    {"\x1b[1;2P\x1b[1;5P\x1b[15;3~\x1b[21;7~", {ShiftF(1), CtrlF(1), AltF(5), AltF(10)}},
    // the older SS3 modifier form
    {"\x1bO5Q", {CtrlF(2)}},
    // rxvt's suffixes: ^ Ctrl, $ Shift, @ Ctrl-Shift
    {"\x1b[11^\x1b[21$\x1b[15@", {CtrlF(1), ShiftF(10), CtrlF(5)}},
    // arrows, Home, End in both the CSI and the SS3 forms
    {"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F", {Up, Down, Right, Left, Home, End}},
    {"\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF", {Up, Down, Right, Left, Home, End}},
    // the editing keypad by number, rxvt's 7~ 8~ included
    {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
     {Home, Ins, Del, End, PgUp, PgDn, Home, End}},
    // the six Ctrl cursor keys a PC has
    {"\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~",
     {CtrlLeft, CtrlRight, CtrlEnd, CtrlPgDn, CtrlHome, CtrlPgUp}},
    // rxvt's Ctrl-arrows and Ctrl-Home/End/PgUp/PgDn
    {"\x1bOd\x1bOc\x1b[7^\x1b[8^\x1b[5^\x1b[6^",
     {CtrlLeft, CtrlRight, CtrlHome, CtrlEnd, CtrlPgUp, CtrlPgDn}},
    // Shift-Up is the plain key on a PC
    {"\x1b[1;2A\x1b[a", {Up, Up}},
    // Ctrl-Up, Ctrl-Down, Ctrl-Del and Alt-Left are no keys of a PC's read: nothing, not Up
    {"\x1b[1;5A\x1b[1;5B\x1b[3;5~\x1b[1;3D\x1bOa", {}},
    // ESC TAB is Shift-Tab (the Linux console's), not Esc then Tab
    {"\x1b\t", {ShiftTab}},
    // Shift-Tab
    {"\x1b[Z", {ShiftTab}},
    // Alt with letters (either case) and digits, minus, equals
    {"\x1bx\x1bX\x1b"
     "a\x1b"
     "1\x1b"
     "9\x1b"
     "0\x1b-\x1b=",
     {Alt('x'), Alt('x'), Alt('a'), Alt('1'), Alt('9'), Alt('0'), Alt('-'), Alt('=')}},
    // Alt-O and Alt-P are not taken for the SS3 and device-string openers
    {"\x1bO", {Alt('o')}},
    {"\x1bP", {Alt('p')}},
    // Alt with other punctuation: Esc, then the character
    {"\x1b!", {Esc, Typed('!')}},
    // keypad in application mode
    {"\x1bOM\x1bOp\x1bOy\x1bOk", {Enter, Typed('0'), Typed('9'), Typed('+')}},
    // unknown CSI and SS3 sequences are swallowed whole
    {"\x1b[99~x\x1b[1;2;3;4;5q\x1bOzy", {Typed('x'), Typed('y')}},
    // focus events and bracketed paste markers leave only the pasted text
    {"\x1b[I\x1b[O\x1b[200~hi\x1b[201~", {Typed('h'), Typed('i')}},
    // SGR and X10 mouse reports (raw bytes after ESC [ M) are swallowed
    {"\x1b[<0;12;5M\x1b[M !\xff"
     "a",
     {Typed('a')}},
    // OSC ended by BEL, DCS ended by ST: swallowed, then typing goes on
    {"\x1b]0;title\x07q\x1bP1$r0m\x1b\\w", {Typed('q'), Typed('w')}},
    // private-marker replies (device attributes) are swallowed
    {"\x1b[?62;22c", {}},
    // an over-long sequence is dropped whole, not typed
    {"\x1b[" + std::string(100, '1') + "~z", {Typed('z')}},
    // a sequence cut by Enter is dropped and Enter still arrives
    {"\x1b[1;\r", {Enter}},
    // a sequence cut short by the delay is dropped, not typed
    {"\x1b[1;5", {}},
    // UTF-8: a character code page 437 has below 80h comes with scan code 0
    {"\x7e", {Typed('~')}, true},
    // ... one from 80h up would act as a key code (Å is Shift-Tab's 143): refused
    {"\xc3\x85\xc3\xa9\xe2\x94\x80", {refused, refused, refused}, true},
    // UTF-8: a character code page 437 lacks is ignored
    {"\xe2\x82\xacq", {Typed('q')}, true},
    // UTF-8: broken and overlong forms and stray continuation bytes are dropped
    {"\xc3q\xc0\xa9\x80\xed\xa0\x80w", {Typed('q'), Typed('w')}, true},
    // without UTF-8, bytes 80h and up are ignored
    {"\xc3\xa9q", {Typed('q')}},
};

TEST(KeyDecoder, DecodesTerminalBytesToBiosWords) {
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(decode(c.bytes, c.utf8), c.words);
    EXPECT_EQ(decode_bytewise(c.bytes, c.utf8), c.words);
  }
}

TEST(KeyDecoder, EscapeWaitsForTheDelayOnlyWhileASequenceCanGoOn) {
  KeyDecoder d;
  std::vector<uint16_t> out;
  const uint8_t esc = 0x1B, bracket = '[', a = 'a';
  d.feed(&esc, 1, out);
  EXPECT_TRUE(d.pending());
  EXPECT_TRUE(out.empty());
  d.feed(&bracket, 1, out);
  EXPECT_TRUE(d.pending());
  d.timeout(out);
  // Esc [ with nothing after it: the Esc key and the bracket.
  EXPECT_EQ(out, (std::vector<uint16_t>{Esc, Typed('[')}));
  out.clear();
  d.feed(&a, 1, out);
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(out, std::vector<uint16_t>{Typed('a')});
}

TEST(KeyDecoder, GarbageNeverLeavesItStuck) {
  // Every byte value after every kind of opener: afterwards plain typing
  // still arrives as itself.
  const std::string openers[] = {"", "\x1b", "\x1b[", "\x1bO", "\x1b]", "\x1bP", "\x1b[M", "\xe2"};
  for (bool utf8 : {false, true}) {
    for (const std::string& o : openers) {
      for (int b = 0; b < 256; ++b) {
        KeyDecoder d(utf8);
        std::vector<uint16_t> out;
        std::string bytes = o + static_cast<char>(b);
        d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
        d.timeout(out);
        out.clear();
        const uint8_t q = 'q';
        d.feed(&q, 1, out);
        ASSERT_EQ(out, std::vector<uint16_t>{Typed('q')})
            << "after opener " << o.size() << " byte " << b;
      }
    }
  }
}

// --- Keys as each terminal's description has them --------------------------

// The key strings of terminal `name` from its description, or none when this
// machine lacks the description.
std::optional<std::vector<TerminalKey>> keys_of(const char* name) {
  int status = 0;
  if (setupterm(const_cast<char*>(name), STDOUT_FILENO, &status) != 0) return std::nullopt;
  std::vector<TerminalKey> keys = terminal_keys([](const char* cap) {
    const char* s = tigetstr(const_cast<char*>(cap));
    return s && s != reinterpret_cast<char*>(-1) ? std::string(s) : std::string();
  });
  del_curterm(cur_term);
  return keys;
}

std::vector<uint16_t> decode_with(const std::vector<TerminalKey>& keys, const std::string& bytes) {
  KeyDecoder d(true, keys);
  std::vector<uint16_t> out;
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  d.timeout(out);
  return out;
}

constexpr const char* terminals[] = {
    "xterm",        "xterm-256color", "screen",  "tmux-256color", "linux", "vt220", "rxvt",
    "rxvt-unicode", "putty",          "konsole", "gnome",         "st",    "sun",   "cons25"};

TEST(TerminalKeys, EveryKeyStringOfEveryTerminalGivesItsOwnKey) {
  int described = 0;
  for (const char* name : terminals) {
    SCOPED_TRACE(name);
    std::optional<std::vector<TerminalKey>> keys = keys_of(name);
    if (!keys) continue;  // Debian's ncurses-term holds the rarer ones
    ++described;
    for (const TerminalKey& k : *keys) {
      // The first capability of a string names its key, as the decoder takes it.
      uint16_t want = k.word;
      for (const TerminalKey& first : *keys) {
        if (first.bytes == k.bytes) {
          want = first.word;
          break;
        }
      }
      const std::vector<uint16_t> expected =
          want ? std::vector<uint16_t>{want} : std::vector<uint16_t>{};
      EXPECT_EQ(decode_with(*keys, k.bytes), expected) << testing::PrintToString(k.bytes);
      // Typed after a letter and before one, as in a field: nothing runs together.
      std::vector<uint16_t> around{Typed('a')};
      around.insert(around.end(), expected.begin(), expected.end());
      around.push_back(Typed('b'));
      EXPECT_EQ(decode_with(*keys, "a" + k.bytes + "b"), around) << testing::PrintToString(k.bytes);
    }
  }
  EXPECT_GE(described, 8) << "too few terminal descriptions on this machine to test";
}

TEST(TerminalKeys, KeysMeanWhatEachTerminalSays) {
  struct Meaning {
    const char* term;
    std::string bytes;
    std::vector<uint16_t> words;
  } meanings[] = {
      {"linux", "\x1b\t", {ShiftTab}},      // Shift-Tab on the console threw the typed answer away
      {"sun", "\x7f", {Del}},               // sun's Delete acted as Backspace
      {"sun", "\x08", {Backspace}},         // ... its Backspace stays Backspace
      {"sun", "\x1b[247z", {Ins}},          // sun's Ins did nothing
      {"sun", "\x1b[214z", {Home}},         // ... nor did Home
      {"cons25", "\x1b[M", {F(1)}},         // cons25's F1 was taken for a mouse report
      {"cons25", "\x7f", {Del}},            // cons25's Delete acted as Backspace
      {"xterm", "\x1b[23~", {}},            // F11, no key of a PC's read, arrived as Shift-F1
      {"xterm", "\x1b[1;2P", {ShiftF(1)}},  // Shift-F1 is itself
      {"xterm", "\x1b[1;5A", {}},           // Ctrl-Up arrived as Up
      {"xterm", "\x1b[1;5D", {CtrlLeft}},   // Ctrl-Left has a PC form
      {"linux", "\x1b[23~", {ShiftF(1)}},   // the console's F11 is its Shift-F1
      {"rxvt", "\x1b[11^", {CtrlF(1)}},     // rxvt's Ctrl-F1
      {"rxvt", "\x1b[23$", {}},             // rxvt's Shift-F11
      {"konsole", "\x1bO2P", {ShiftF(1)}},  // konsole's Shift-F1
  };
  for (const Meaning& c : meanings) {
    SCOPED_TRACE(std::string(c.term) + " " + testing::PrintToString(c.bytes));
    std::optional<std::vector<TerminalKey>> keys = keys_of(c.term);
    if (!keys) continue;
    EXPECT_EQ(decode_with(*keys, c.bytes), c.words);
  }
}

}  // namespace
}  // namespace corvana::host
