#include "online_update_windows.hpp"

// Release checks arrive with online updates.

namespace kestro::win {

void onlineTick(shell&) {}
void takeOnlineResult(shell&) {}
void onlineCheck(shell&) {}
void onlineApply(shell&) {}
void setOnlinePolicy(shell&, int) {}

}  // namespace kestro::win
