#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "field/field.h"
#include "install/install.h"
#include "pc/pc.h"
#include "screen/whole_files.h"

namespace corvana::installer {

namespace {

constexpr const char* owner_file = "doziz.ada";
constexpr int16_t name_width = 19;

// Added to every character after the shuffle. The name field only takes
// characters 32 to 125, which this moves to 139 to 232: never NUL, a line
// end or Ctrl-Z, so the text-mode file holds exactly one byte a character.
constexpr uint8_t scramble_add = 0x6B;

// Position i of the scrambled text takes character shuffled_from(i, n) of
// the name: first, last, second, second last, and so on inwards.
std::size_t shuffled_from(std::size_t i, std::size_t n) {
  return i % 2 == 0 ? i / 2 : n - 1 - i / 2;
}

}  // namespace

int16_t owner_name_exists() {
  std::FILE* f = pc::dos_fopen(owner_file, "rb");
  if (!f) return 0;
  // An empty file holds no owner (a disk that filled as it was written, by
  // an earlier version): the name is asked again.
  const bool has_name = std::fgetc(f) != EOF;
  std::fclose(f);
  return has_name ? 1 : 0;
}

void scramble_owner_name(const char* name, char* result) {
  std::size_t n = std::strlen(name);
  char upper[256];
  if (n >= sizeof upper) n = sizeof upper - 1;
  for (std::size_t i = 0; i < n; ++i) {
    char c = name[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  for (std::size_t i = 0; i < n; ++i) {
    result[i] = static_cast<char>(static_cast<uint8_t>(upper[shuffled_from(i, n)]) + scramble_add);
  }
  result[n] = '\0';
}

void unscramble_owner_name(const char* scrambled, char* result) {
  std::size_t n = std::strlen(scrambled);
  if (n > 255) n = 255;
  for (std::size_t i = 0; i < n; ++i) {
    result[shuffled_from(i, n)] =
        static_cast<char>(static_cast<uint8_t>(scrambled[i]) - scramble_add);
  }
  result[n] = '\0';
}

int16_t write_owner_name(const char* scrambled) {
  // Whole or not at all: a file cut short would hold a wrong name for good.
  return write_whole_file(owner_file, "w", scrambled, std::strlen(scrambled));
}

void record_owner_name() {
  if (owner_name_exists() == 1) return;

  char name[name_width + 1];
  for (;;) {
    std::strcpy(name, " ");
    print_at(11, 0, "Please enter your name to personalize your copy of the software: ");
    field_value value;
    value.text = name;
    edit_field(12, 0, name_width, 1, 15, 0.0, 0.0, &value);

    char echo[80];
    std::snprintf(echo, sizeof echo, "Your name will appear in the software as follows: %-19s",
                  name);
    print_at(13, 0, echo);

    print_at(14, 0, "Confirm? Y/N ");
    char answer[2] = "Y";
    value.text = answer;
    edit_field(14, 13, 1, 1, 15, 0.0, 0.0, &value);
    char confirm = answer[0];
    if (confirm >= 'a' && confirm <= 'z') confirm = static_cast<char>(confirm - 32);
    if (confirm == 'Y') break;
  }

  char scrambled[name_width + 1];
  scramble_owner_name(name, scrambled);
  write_owner_name(scrambled);
}

}  // namespace corvana::installer
