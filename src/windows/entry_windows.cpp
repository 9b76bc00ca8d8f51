// The program's entry point: the process arguments as UTF-8, then the shell.

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "main_windows.hpp"
#include "wide_windows.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> args;
  int count = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) args.push_back(kestro::narrow(argv[i]));
    LocalFree(argv);
  }
  return kestro::win::run(args);
}
