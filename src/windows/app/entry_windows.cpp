// The program's entry point: the process arguments as UTF-8, then the shell.

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "main_windows.hpp"
#include "wide_windows.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Every DLL loaded from here on comes from the system folder alone, the
  // delay-loaded WinHTTP and shell32 too (their helper calls LoadLibraryA):
  // a DLL of the same name left beside the program, in a downloads folder
  // say, is never run. Only Windows' known DLLs are safe from that without it.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The C runtime's split of the command line (the same rules as
  // CommandLineToArgvW for the arguments this program is given) spares
  // loading shell32 before the first paint.
  std::vector<std::string> args;
  for (int i = 0; i < __argc; ++i) args.push_back(kestro::narrow(__wargv[i]));
  return kestro::win::run(args);
}
