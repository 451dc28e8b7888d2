// A file of a layer below the screen setup, compiled with that layer's own
// include path: its layer's header and the screen state's are found, and the
// setup's header must not be, so that no such layer calls the start-up or
// the display detection. The compiler stops at the first header it cannot
// find, so the setup's comes last.
// clang-format off
#include LAYER_HEADER
#include "screen/screen_state.h"
#include "screen/whole_files.h"
#include "screen/screen_setup.h"
// clang-format on
