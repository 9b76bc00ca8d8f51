#pragma once
// Names the calling thread, so that a debugger or a crash dump says which
// task was running on it. Where the system keeps shorter names the name is
// cut (Linux keeps 15 bytes); where it keeps none, nothing happens.

#include <string_view>

namespace kestro {

void nameThisThread(std::string_view name);

}  // namespace kestro
