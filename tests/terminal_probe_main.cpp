// A small program for the terminal test: text in a few attributes and the
// three shades, then each BIOS key word it reads shown in hex on row 2, until
// Esc comes twice in a row; b sounds two tones, i and u set a block or an
// underline cursor, h hides it, t takes it to the top left corner, S crashes
// with SIGSEGV and A aborts. Options: --mono (video mode 7), --pid
// FILE (writes its process id).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "host/terminal/terminal_front_end.h"
#include "pc/key_words.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace pc = corvana::pc;
namespace bios = pc::bios;

namespace {

void put(int row, int col, const char* text, uint8_t attr) {
  for (; *text; ++text, ++col) {
    pc::Regs r;
    r.ah(0x02);
    r.dh(static_cast<uint8_t>(row));
    r.dl(static_cast<uint8_t>(col));
    pc::int10(r);
    r.ax = static_cast<uint16_t>(0x0900 | static_cast<uint8_t>(*text));
    r.bx = attr;
    r.cx = 1;
    pc::int10(r);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool mono = false;
  const char* pid_file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mono") == 0) mono = true;
    if (std::strcmp(argv[i], "--pid") == 0 && i + 1 < argc) pid_file = argv[++i];
  }
  try {
    corvana::host::TerminalFrontEnd front;
    pc::Machine m(pc::MachineDescription{}, front);
    pc::MachineScope scope(m);
    if (mono) {
      pc::Regs r;
      r.ax = 0x0007;
      pc::int10(r);
    }
    put(0, 0, "Corvana terminal probe", 0x1F);
    put(1, 0, "\xDA\xC4\xBF\xDB\x82", 0x07);
    put(3, 0, "yellow", 0x1E);
    put(3, 10, "blink", 0x8C);
    put(3, 20, "under", 0x01);
    put(3, 30, "reverse", 0x70);
    put(3, 40, "hidden", 0x00);
    put(3, 50, "white", 0x7F);
    put(4, 0, "\xB0\xB0\xB1\xB1\xB2\xB2", 0x07);
    put(24, 70, "bottom", 0x4F);
    if (pid_file) {
      if (std::FILE* f = std::fopen(pid_file, "w")) {
        std::fprintf(f, "%d\n", static_cast<int>(getpid()));
        std::fclose(f);
      }
    }
    uint16_t last = 0;
    for (int count = 1;; ++count) {
      pc::Regs r;
      pc::int16(r);
      char text[40];
      if (r.ax == bios::Typed('b')) {
        // b: two tones straight after each other.
        pc::outp(0x43, 0xB6);
        pc::outp(0x42, 0xA9);
        pc::outp(0x42, 0x04);
        for (int i = 0; i < 2; ++i) {
          pc::outp(0x61, 0x03);
          pc::outp(0x61, 0x00);
        }
      }
      if (r.ax == bios::Typed('i') || r.ax == bios::Typed('u') || r.ax == bios::Typed('h')) {
        // i: a block cursor, as for insert mode; u: the underline again; h: none.
        pc::Regs shape;
        shape.ah(0x01);
        shape.cx = r.ax == bios::Typed('i') ? 0x0007 : r.ax == bios::Typed('u') ? 0x0607 : 0x2000;
        pc::int10(shape);
      }
      // A crash while the terminal is taken over.
      if (r.ax == bios::Typed('S')) std::raise(SIGSEGV);
      if (r.ax == bios::Typed('A')) std::abort();
      std::snprintf(text, sizeof text, "key %04X #%d   ", r.ax, count);
      put(2, 0, text, 0x07);
      if (r.ax == bios::Typed('t')) {
        pc::Regs at;
        at.ah(0x02);
        at.dx = 0;
        pc::int10(at);
      }
      if (r.ax == bios::Esc && last == bios::Esc) break;
      last = r.ax;
    }
    front.finish(m);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "terminal_probe: %s\n", e.what());
    return 2;
  } catch (const pc::InputClosed&) {
    return 3;
  }
  return 0;
}
