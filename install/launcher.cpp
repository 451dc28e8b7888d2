#include "launcher.h"

#include "console/console.h"

namespace corvana::installer {

namespace {

// The closing banner, a framed box, one echo command a line. A line that
// starts with an asterisk is a rule and stands as it is; an empty one is a
// frame line with no text; any other is framed as "***", two blanks, its
// text in 65 columns and "***".
constexpr const char* banner[] = {
    "*********** THANKS FOR USING CORVANA BY KESTO MAGAZINE ************",
    "",
    "The publisher of Kesto Magazine and the maker of this software",
    "are dedicated to improving Corvana. Your suggestions will make",
    "Corvana by Kesto Magazine more useful for your day-to-day plans",
    "and your long-term goals. Please tell us what you think.",
    "",
    "********************  GET YOUR FINANCIAL CHECKUP!  **********************",
    "",
    "Keep your plans current with our data-update service: fresh",
    "fund and market data, ready to load into Corvana.",
    "The current update is FREE to every customer who sends in the",
    "mail-in card packed with this software.",
    "To order later updates, call our order line or write to the",
    "address printed on the mail-in card. Each update is $19.95",
    "plus shipping and handling.",
    "Order line: 1-800-555-0142",
    "",
    "A later edition of Corvana will add a stock database. Details",
    "will be mailed to every customer who sent in the mail-in card.",
    "Watch your mailbox!",
    "*************************************************************************",
};

}  // namespace

bool write_launcher(std::FILE* f, const char* directory, bool graphics) {
  bool ok = true;
  auto check = [&ok](int written) { ok = ok && written >= 0; };

  check(std::fprintf(f, "echo off\n"));
  check(std::fprintf(f, "cls\n"));
  if (graphics) {
    print_at(21, 0, "If you have a mouse, please remember to install the mouse driver before");
    print_at(22, 0, "running the program.");
  }
  check(std::fprintf(f, "echo Loading Corvana . . .\n"));
  check(std::fprintf(f, "cd %s\n", directory));
  check(std::fprintf(f, "%ckesto.exe\n", graphics ? 'p' : 'c'));
  check(std::fprintf(f, "cls\n"));
  for (const char* text : banner) {
    if (text[0] == '*') {
      check(std::fprintf(f, "echo %s\n", text));
    } else {
      check(std::fprintf(f, "echo ***  %-65s***\n", text));
    }
  }
  check(std::fprintf(f, "cd \\\n"));
  check(std::fprintf(f, "echo on\n"));
  return ok;
}

}  // namespace corvana::installer
