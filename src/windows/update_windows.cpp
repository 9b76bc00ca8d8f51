#include "update_windows.hpp"

// Signed packages arrive with the updater.

namespace kestro::win {

bool installUpdate(shell&, packageSource) {
  return false;
}

}  // namespace kestro::win
