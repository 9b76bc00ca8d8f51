#pragma once
// What the program reads from and writes to the Windows registry.

namespace kestro::win {

// Windows apps use the light theme. Anything unreadable counts as dark.
bool systemLight();

}  // namespace kestro::win
