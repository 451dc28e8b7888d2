// INT 21h (the DOS services the program calls besides files) and INT 12h.
#include "dos_disk.h"
#include "pc/machine.h"

namespace corvana::pc {

namespace {
constexpr uint64_t day_us = 24ull * 3600 * 1000000;
constexpr uint64_t hundredth_us = 10000;
}  // namespace

void Machine::int12(Regs& r) { r.ax = desc_.memory_kb; }

void Machine::int21(Regs& r) {
  switch (r.ah()) {
    case 0x08: {  // read a key without echo; an extended key comes as 0, then its scan code
      if (pending_scan_ >= 0) {
        r.al(static_cast<uint8_t>(pending_scan_));
        pending_scan_ = -1;
        break;
      }
      Regs k;
      int16(k);
      if (k.al() == 0) pending_scan_ = k.ah();
      r.al(k.al());
      break;
    }
    case 0x2C: {  // get time
      // Reading the clock takes a moment, so a program polling it sees it move.
      front_.pass_time(1000);
      uint64_t t = (time_of_day_offset_us + front_.now_us()) % day_us / hundredth_us;
      r.dl(static_cast<uint8_t>(t % 100));
      r.dh(static_cast<uint8_t>(t / 100 % 60));
      r.cl(static_cast<uint8_t>(t / 6000 % 60));
      r.ch(static_cast<uint8_t>(t / 360000));
      break;
    }
    case 0x2D: {  // set time: only the machine's clock, never the host's
      if (r.ch() > 23 || r.cl() > 59 || r.dh() > 59 || r.dl() > 99) {
        r.al(0xFF);
        break;
      }
      uint64_t want =
          ((r.ch() * 60ull + r.cl()) * 60 + r.dh()) * 100 * hundredth_us + r.dl() * hundredth_us;
      time_of_day_offset_us = (want + day_us - front_.now_us() % day_us) % day_us;
      r.al(0);
      break;
    }
    case 0x30:  // DOS version
      r.al(desc_.dos_major);
      r.ah(desc_.dos_minor);
      break;
    case 0x36: {  // free disk space of drive DL (0 = current, 1 = A)
      const Drive* d = nullptr;
      if (r.dl() == 0) {
        d = drive(current_drive);
      } else if (r.dl() <= 26) {
        d = drive(static_cast<char>('A' + r.dl() - 1));
      }
      if (!d) {
        r.ax = 0xFFFF;
        break;
      }
      DiskFree f = dos_disk_free(*d);
      r.ax = f.sectors_per_cluster;
      r.bx = f.free_clusters;
      r.cx = f.bytes_per_sector;
      r.dx = f.total_clusters;
      break;
    }
    case 0x4C:
      dos_exit(r.al());
    default:
      r.carry = true;
      break;
  }
}

}  // namespace corvana::pc
