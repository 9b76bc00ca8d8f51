// The program's entry point: the process arguments as UTF-8, then the shell.

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "main_windows.hpp"
#include "wide_windows.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The C runtime's split of the command line (the same rules as
  // CommandLineToArgvW for the arguments this program is given) spares
  // loading shell32 before the first paint.
  std::vector<std::string> args;
  for (int i = 0; i < __argc; ++i) args.push_back(kestro::narrow(__wargv[i]));
  return kestro::win::run(args);
}
