// Files written whole: how every layer writes a user's file (the settings
// file of the display detection, the installer's launcher and owner file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace corvana {

// A file written whole or not at all. begin_whole_file opens a temporary file
// made new beside `path` (its name into `temp`, whole_file_name_bytes long)
// with the dos_fopen mode, under the first free name of KESTO.$$$, KESTO.$01
// to KESTO.$99, or gives null when `path` cannot be replaced or no temporary
// file can be made. finish_whole_file closes it and, when it and every write
// before it (`written`) went well, puts it in the place of `path`: 1.
// Otherwise the temporary file is removed and `path` left as it was: 0. Each
// failure is told on standard error (pc::report_write_failure).
inline constexpr std::size_t whole_file_name_bytes = 80;
std::FILE* begin_whole_file(const char* path, const char* mode, char* temp);
// The same for a `path` just found missing, with nothing there to refuse.
std::FILE* begin_new_whole_file(const char* path, const char* mode, char* temp);
int16_t finish_whole_file(std::FILE* f, const char* temp, const char* path, bool written);
// The same for bytes at hand: 1 when `path` holds them afterwards (a file
// that holds them already is left as it is), 0 when it is left as it was.
// `or_in_place`: where no temporary file can be made or written, a file that
// exists and may be written is rewritten in place instead (a settings file,
// whose answer is worth more than its being whole).
int16_t write_whole_file(const char* path, const char* mode, const char* bytes, std::size_t n,
                         bool or_in_place = false);
// Whether `path` may be written so: 1 for a file that may be written or a
// name nothing holds; 0 for a directory, a read-only file or no regular file.
int16_t can_write_whole_file(const char* path);

}  // namespace corvana
