// The Win32 side of thread_name.hpp: SetThreadDescription, which Windows has
// from 10 1607 on; before it threads stay unnamed.

#include "system_calls_windows.hpp"
#include "thread_name.hpp"
#include "wide_windows.hpp"

namespace kestro {

void nameThisThread(std::string_view name) {
  if (const auto describe = win::setThreadDescription()) {
    describe(GetCurrentThread(), wide(name).c_str());
  }
}

}  // namespace kestro
