# Writes OUTPUT, a source that holds every file of FOLDER/*.mnu as bytes for
# the tour's table of menu files (tour_menu_files.h).
file(GLOB files "${FOLDER}/*.mnu")
list(SORT files)
set(arrays "")
set(entries "")
set(index 0)
foreach(path IN LISTS files)
  get_filename_component(name "${path}" NAME)
  string(TOUPPER "${name}" name)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  # One byte more than the file, so that an empty file is an array too.
  string(APPEND arrays "const unsigned char file_${index}[] = {${bytes}0x00};\n")
  string(APPEND entries "    {\"${name}\", file_${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "// Made by embed_menu_files.cmake from examples/menus; do not edit.
#include \"tour_menu_files.h\"

namespace corvana::tour {

namespace {
${arrays}}  // namespace

const menu_file menu_files[] = {
${entries}};
const std::size_t menu_file_count = sizeof menu_files / sizeof menu_files[0];

}  // namespace corvana::tour
" @ONLY)
