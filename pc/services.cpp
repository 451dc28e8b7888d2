/*
 * Passes free-standing service calls to one current machine, which a MachineScope sets and puts
 * back. Without a live scope, machine() throws.
 */
#include <cstdio>
#include <stdexcept>

#include "pc/machine.h"

namespace corvana::pc {

namespace {
Machine* current = nullptr;
}  // namespace

Machine& machine() {
  if (!current) throw std::logic_error("no emulated machine is current");
  return *current;
}
bool has_machine() { return current != nullptr; }

// Scopes nest through previous_, so they must end in the reverse order of their making.
MachineScope::MachineScope(Machine& m) : previous_(current) { current = &m; }
MachineScope::~MachineScope() { current = previous_; }

void int10(Regs& r) { machine().int10(r); }
void int12(Regs& r) { machine().int12(r); }
void int16(Regs& r) { machine().int16(r); }
void int21(Regs& r) { machine().int21(r); }
uint8_t inp(uint16_t port) { return machine().inp(port); }
void outp(uint16_t port, uint8_t value) { machine().outp(port, value); }
void delay_loop(uint32_t iterations) { machine().delay_loop(iterations); }
// Points into the current machine's own memory and must not be used after that machine is gone.
uint8_t* video_memory() { return machine().vram.data(); }

void dos_exit(int code) {
  // The C library's exit writes out and closes the streams still open.
  std::fflush(nullptr);
  close_dos_streams();
  // The hook runs before the throw unwinds the program's stack.
  if (has_machine() && machine().on_exit) machine().on_exit(code);
  throw ProgramExit{code};
}

}  // namespace corvana::pc
