// libFuzzer target for package verification. The first input byte holds two
// flags: bit 0 asks for a rollback, bit 1 has the target sign the rest with
// its own key first, so that inputs get past the signature to the version,
// image and marker checks. Whatever the outcome, it is one the program's
// callers can rely on.

#include <sodium.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sodium_ready.hpp"
#include "update.hpp"

namespace {

struct fuzzKey {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  fuzzKey() {
    if (!kestro::sodiumReady()) std::abort();
    const unsigned char seed[crypto_sign_SEEDBYTES] = {7};
    crypto_sign_seed_keypair(publicKey, secret, seed);
  }
};

constexpr std::string_view kErrors[] = {
    "это не пакет обновления Кестро Tray",
    "подпись пакета не совпадает. Обновление отменено",
    "для отката нужна подписанная более ранняя версия",
    "уже установлена эта или более новая версия",
    "в пакете нет исполняемого файла Windows x64",
    "версия внутри EXE не совпадает с пакетом",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestro;
  static const fuzzKey key;
  if (size == 0) return 0;
  const bool rollback = (data[0] & 1) != 0;
  const bool sign = (data[0] & 2) != 0;
  std::string package(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (sign && package.size() >= crypto_sign_BYTES) {
    const std::size_t body = package.size() - crypto_sign_BYTES;
    crypto_sign_detached(reinterpret_cast<unsigned char*>(package.data()) + body, nullptr,
                         reinterpret_cast<const unsigned char*>(package.data()), body, key.secret);
  }
  const std::string_view publicKey(reinterpret_cast<const char*>(key.publicKey),
                                   sizeof key.publicKey);
  const updateVersion current{3, 1, 0};

  const auto verified = verifyUpdateDirection(package, publicKey, rollback, current);
  if (!verified) {
    if (std::ranges::find(kErrors, verified.error().text) == std::end(kErrors)) std::abort();
    // A package the target signed itself never fails on its signature.
    if (sign && package.size() >= 148 && package.starts_with("KXR-UPD1") &&
        verified.error().text == kErrors[1]) {
      std::abort();
    }
    return 0;
  }
  const std::string_view image = verified->image;
  if (image.data() != package.data() + 20 || image.size() != package.size() - 84) std::abort();
  if (!validUpdateEXE(image)) std::abort();
  if (image.find("KESTROTRAY-RELEASE:" + verified->version.text() + ":") == std::string::npos) {
    std::abort();
  }
  if (rollback ? !newerThan(current, verified->version) : !newerThan(verified->version, current)) {
    std::abort();
  }
  return 0;
}
