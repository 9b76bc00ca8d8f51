#pragma once
// Settings fixed when the program is built (see CMakeLists.txt).

#include <string_view>

namespace kestro::build {
extern const std::string_view version;
// Hosts may carry a ":port" suffix; all of them are reached with "https".
extern const std::string_view scheduleServiceHost;
extern const std::string_view messengerShortLinkHost;
extern const std::string_view chernihivOperatorHost;
extern const std::string_view releaseSiteHost;
// Ed25519 public key that release packages are verified against, 64 hex digits.
extern const std::string_view releasePublicKey;
}  // namespace kestro::build
