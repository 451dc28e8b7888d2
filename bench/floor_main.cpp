// corvana-floor: the least a program on the emulated PC can do (start, show
// one whole 80x25 screen, end) through the same host entry and front ends as
// the installer. Its timings are the floor the installer's are set against.
#include <cstddef>
#include <cstring>

#include "host/host_main.h"
#include "pc/pc.h"

namespace {

constexpr char floor_text[] = "Corvana floor: one screen drawn.";

void draw_one_screen() {
  // Every cell at once, straight into video memory as a program of the time
  // painted a full screen; one BIOS call then puts the cursor after the text
  // and lets the front end know the screen changed.
  uint8_t* cells = corvana::pc::video_memory();
  const std::size_t text_len = std::strlen(floor_text);
  for (std::size_t i = 0; i < 80 * 25; ++i) {
    cells[i * 2] = static_cast<uint8_t>(i < text_len ? floor_text[i] : ' ');
    cells[i * 2 + 1] = 0x07;
  }
  corvana::pc::Regs r;
  r.ah(0x02);
  r.dl(static_cast<uint8_t>(text_len));
  corvana::pc::int10(r);
  corvana::pc::dos_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  corvana::host::ProgramInfo info{
      "corvana-floor",
      CORVANA_VERSION,
      "Shows one screen on the emulated PC and ends: the floor of the benchmarks.",
      draw_one_screen,
  };
  return corvana::host::host_main(argc, argv, info);
}
