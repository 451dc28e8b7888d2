// Free disk space as DOS reports it (INT 21h AH=36h).
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace corvana::pc {

struct DiskFree {
  uint16_t sectors_per_cluster, free_clusters, bytes_per_sector, total_clusters;
};

DiskFree dos_disk_free(const Drive& drive);

// A byte count as the three 16-bit factors DOS reports it in: exact when it
// can be, else the largest product below it.
DiskFree disk_free_from_bytes(uint64_t bytes);

}  // namespace corvana::pc
