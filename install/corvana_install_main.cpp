// corvana-install: the installer on the emulated PC, in the terminal or
// headless. The options describe the machine; the installer itself takes
// nothing from the command line.
#include "host/host.h"
#include "install/install.h"

int main(int argc, char** argv) {
  corvana::host::ProgramInfo info{
      "corvana-install",
      CORVANA_VERSION,
      "Installs Corvana by Kesto Magazine on an emulated PC.",
      [] { corvana::installer::main(); },
      false,
      true,  // the process ends with the installer
  };
  return corvana::host::host_main(argc, argv, info);
}
