#include "sodium_ready.hpp"

#include <sodium.h>

namespace kestro {

bool sodiumReady() {
  // sodium_init may be called again and from any thread; the static keeps it
  // to one call all the same.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace kestro
