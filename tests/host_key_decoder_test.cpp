#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/key_decoder.h"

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
    // Shift and Ctrl-Up have no PC form of their own: the plain key
    {"\x1b[1;2A\x1b[a\x1b[1;5A", {0x4800, 0x4800, 0x4800}},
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
    // UTF-8: a character code page 437 has comes with scan code 0
    {"\xc3\xa9\xe2\x94\x80", {0x0082, 0x00C4}, true},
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

}  // namespace
}  // namespace corvana::host
