#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "host/terminal/key_decoder.h"

namespace corvana::host {
namespace {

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

const Case cases[] = {
    // printable keys carry their US scan code
    {"aZ5 ", {0x1E61, 0x2C5A, 0x0635, 0x3920}},
    // Ctrl-letters keep the letter's scan code
    {"\x01\x1a", {0x1E01, 0x2C1A}},
    // Backspace arrives as 08h or 7Fh; both are the Backspace key
    {"\x08\x7f", {0x0E08, 0x0E08}},
    // Tab, and Enter as CR or LF
    {"\t\r\n", {0x0F09, 0x1C0D, 0x1C0D}},
    // a lone Esc is the Esc key once the delay passes
    {"\x1b", {0x011B}},
    // Esc twice: two Esc keys, not one swallowed
    {"\x1b\x1b", {0x011B, 0x011B}},
    // Esc then a byte that cannot continue a sequence
    {"\x1b\r", {0x011B, 0x1C0D}},
    // Esc then a known sequence: the Esc key, then the key
    {"\x1b\x1b[A", {0x011B, 0x4800}},
    // F1-F4 as SS3 (xterm, PuTTY)
    {"\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    // F1-F5 as ESC [ 11~..15~ (rxvt, PuTTY)
    {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    // F1-F5 on the Linux console
    {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    // F6-F10 skip code 16
    {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
    // the VT220 F11-F20 are Shift-F1 to Shift-F10
    {"\x1b[23~\x1b[24~\x1b[25~\x1b[34~", {0x5400, 0x5500, 0x5600, 0x5D00}},
    // modifier parameters on F-keys: Shift, Ctrl, Alt, Ctrl-Alt (Alt wins)
    {"\x1b[1;2P\x1b[1;5P\x1b[15;3~\x1b[21;7~", {0x5400, 0x5E00, 0x6C00, 0x7100}},
    // the older SS3 modifier form
    {"\x1bO5Q", {0x5F00}},
    // rxvt's suffixes: ^ Ctrl, $ Shift, @ Ctrl-Shift
    {"\x1b[11^\x1b[21$\x1b[15@", {0x5E00, 0x5D00, 0x6200}},
    // arrows, Home, End in both the CSI and the SS3 forms
    {"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F", {0x4800, 0x5000, 0x4D00, 0x4B00, 0x4700, 0x4F00}},
    {"\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF", {0x4800, 0x5000, 0x4D00, 0x4B00, 0x4700, 0x4F00}},
    // the editing keypad by number, rxvt's 7~ 8~ included
    {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
     {0x4700, 0x5200, 0x5300, 0x4F00, 0x4900, 0x5100, 0x4700, 0x4F00}},
    // the six Ctrl cursor keys a PC has
    {"\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~",
     {0x7300, 0x7400, 0x7500, 0x7600, 0x7700, 0x8400}},
    // rxvt's Ctrl-arrows and Ctrl-Home/End/PgUp/PgDn
    {"\x1bOd\x1bOc\x1b[7^\x1b[8^\x1b[5^\x1b[6^", {0x7300, 0x7400, 0x7700, 0x7500, 0x8400, 0x7600}},
    // Shift-Up is the plain key on a PC
    {"\x1b[1;2A\x1b[a", {0x4800, 0x4800}},
    // Ctrl-Up, Ctrl-Down, Ctrl-Del and Alt-Left are no keys of a PC's read: nothing, not Up
    {"\x1b[1;5A\x1b[1;5B\x1b[3;5~\x1b[1;3D\x1bOa", {}},
    // ESC TAB is Shift-Tab (the Linux console's), not Esc then Tab
    {"\x1b\t", {0x0F00}},
    // Shift-Tab
    {"\x1b[Z", {0x0F00}},
    // Alt with letters (either case) and digits, minus, equals
    {"\x1bx\x1bX\x1b"
     "a\x1b"
     "1\x1b"
     "9\x1b"
     "0\x1b-\x1b=",
     {0x2D00, 0x2D00, 0x1E00, 0x7800, 0x8000, 0x8100, 0x8200, 0x8300}},
    // Alt-O and Alt-P are not taken for the SS3 and device-string openers
    {"\x1bO", {0x1800}},
    {"\x1bP", {0x1900}},
    // Alt with other punctuation: Esc, then the character
    {"\x1b!", {0x011B, 0x0221}},
    // keypad in application mode
    {"\x1bOM\x1bOp\x1bOy\x1bOk", {0x1C0D, 0x0B30, 0x0A39, 0x0D2B}},
    // unknown CSI and SS3 sequences are swallowed whole
    {"\x1b[99~x\x1b[1;2;3;4;5q\x1bOzy", {0x2D78, 0x1579}},
    // focus events and bracketed paste markers leave only the pasted text
    {"\x1b[I\x1b[O\x1b[200~hi\x1b[201~", {0x2368, 0x1769}},
    // SGR and X10 mouse reports (raw bytes after ESC [ M) are swallowed
    {"\x1b[<0;12;5M\x1b[M !\xff"
     "a",
     {0x1E61}},
    // OSC ended by BEL, DCS ended by ST: swallowed, then typing goes on
    {"\x1b]0;title\x07q\x1bP1$r0m\x1b\\w", {0x1071, 0x1177}},
    // private-marker replies (device attributes) are swallowed
    {"\x1b[?62;22c", {}},
    // an over-long sequence is dropped whole, not typed
    {"\x1b[" + std::string(100, '1') + "~z", {0x2C7A}},
    // a sequence cut by Enter is dropped and Enter still arrives
    {"\x1b[1;\r", {0x1C0D}},
    // a sequence cut short by the delay is dropped, not typed
    {"\x1b[1;5", {}},
    // UTF-8: a character code page 437 has below 80h comes with scan code 0
    {"\x7e", {0x297E}, true},
    // ... one from 80h up would act as a key code (Å is Shift-Tab's 143): refused
    {"\xc3\x85\xc3\xa9\xe2\x94\x80", {0xFFFF, 0xFFFF, 0xFFFF}, true},
    // UTF-8: a character code page 437 lacks is ignored
    {"\xe2\x82\xacq", {0x1071}, true},
    // UTF-8: broken and overlong forms and stray continuation bytes are dropped
    {"\xc3q\xc0\xa9\x80\xed\xa0\x80w", {0x1071, 0x1177}, true},
    // without UTF-8, bytes 80h and up are ignored
    {"\xc3\xa9q", {0x1071}},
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
  EXPECT_EQ(out, (std::vector<uint16_t>{0x011B, 0x1A5B}));
  out.clear();
  d.feed(&a, 1, out);
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(out, std::vector<uint16_t>{0x1E61});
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
        ASSERT_EQ(out, std::vector<uint16_t>{0x1071})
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
      std::vector<uint16_t> around{0x1E61};
      around.insert(around.end(), expected.begin(), expected.end());
      around.push_back(0x3062);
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
      {"linux", "\x1b\t", {0x0F00}},     // Shift-Tab on the console threw the typed answer away
      {"sun", "\x7f", {0x5300}},         // sun's Delete acted as Backspace
      {"sun", "\x08", {0x0E08}},         // ... its Backspace stays Backspace
      {"sun", "\x1b[247z", {0x5200}},    // sun's Ins did nothing
      {"sun", "\x1b[214z", {0x4700}},    // ... nor did Home
      {"cons25", "\x1b[M", {0x3B00}},    // cons25's F1 was taken for a mouse report
      {"cons25", "\x7f", {0x5300}},      // cons25's Delete acted as Backspace
      {"xterm", "\x1b[23~", {}},         // F11, no key of a PC's read, arrived as Shift-F1
      {"xterm", "\x1b[1;2P", {0x5400}},  // Shift-F1 is itself
      {"xterm", "\x1b[1;5A", {}},        // Ctrl-Up arrived as Up
      {"xterm", "\x1b[1;5D", {0x7300}},  // Ctrl-Left has a PC form
      {"linux", "\x1b[23~", {0x5400}},   // the console's F11 is its Shift-F1
      {"rxvt", "\x1b[11^", {0x5E00}},    // rxvt's Ctrl-F1
      {"rxvt", "\x1b[23$", {}},          // rxvt's Shift-F11
      {"konsole", "\x1bO2P", {0x5400}},  // konsole's Shift-F1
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
