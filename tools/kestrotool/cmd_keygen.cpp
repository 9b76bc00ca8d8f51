// kestrotool keygen --out KEYFILE: a new release signing key (Ed25519, PEM
// PKCS#8 as openssl writes it) in a new owner-only file; prints the public
// key, 64 lower-case hex digits, for KESTRO_RELEASE_PUBLIC_KEY.

#include "command.hpp"
#include "signing.hpp"

namespace kestro::tool {
namespace {
const command keygenCommand{"keygen", "--out KEYFILE",
                            [](args a) -> std::expected<std::string, error> {
                              if (a.size() != 2 || a[0] != "--out" || a[1].empty())
                                return fail("usage: kestrotool keygen --out KEYFILE");
                              return writeNewSigningKey(a[1]);
                            }};
}  // namespace
}  // namespace kestro::tool
