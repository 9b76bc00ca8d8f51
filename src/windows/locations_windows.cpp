#include "locations_windows.hpp"

// Saved places and the settlement menu arrive with the places feature.

namespace kestro::win {

bool handleLocationMenu(shell&, int) {
  return false;
}

void changeCity(shell&, int) {}

}  // namespace kestro::win
