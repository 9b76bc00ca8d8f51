#include "online_update_windows.hpp"

// Release checks arrive with online updates.

namespace kestro::win {

void onlineTick(shell&) {}
void takeOnlineResult(shell&) {}

}  // namespace kestro::win
