// The install dialogue: drive, free space, directory, the launcher batch
// file KESTO.BAT, the owner-name file and the graphics-edition offer.
#pragma once

#include <cstdint>

namespace corvana::installer {

// The whole installation. Takes nothing from the command line and ends the
// program with 320 minus the drive letter's code (253 for C), or 0 after an
// early stop.
[[noreturn]] void main();

// 1 when the drive is not valid or has fewer free bytes than required.
int16_t lacks_disk_space(char drive, double required);

// The owner-name file doziz.ada in the current directory.
void record_owner_name();
int16_t owner_name_exists();
void scramble_owner_name(const char* name, char* result);
// What the application does to read the file back: the name in capitals.
void unscramble_owner_name(const char* scrambled, char* result);
int16_t write_owner_name(const char* scrambled);

// The graphics-edition offer: 1 when the user took it.
int16_t offer_graphics_version();
int16_t dos_major_version();
int16_t enough_memory();
int16_t not_mono_mode();

}  // namespace corvana::installer
