#pragma once
// libsodium is started once per process, on first use, by whoever needs it
// first; every caller asks here.

namespace kestro {

// Whether libsodium started; false leaves every signature and hash unchecked.
[[nodiscard]] bool sodiumReady();

}  // namespace kestro
