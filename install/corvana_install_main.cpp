// corvana-install: the installer on the emulated PC, in the terminal or
// headless. The options describe the machine; the installer itself takes
// nothing from the command line.
#include "install/install.h"
#include "pc/host_main.h"

int main(int argc, char** argv) {
  corvana::pc::ProgramInfo info{
      "corvana-install",
      CORVANA_VERSION,
      "Installs Corvana by Kesto Magazine on an emulated PC.",
      [] { corvana::installer::main(); },
  };
  return corvana::pc::host_main(argc, argv, info);
}
