#include "rollback.hpp"

#include "build_config.hpp"
#include "inflate.hpp"
#include "unxz.hpp"
#include "update.hpp"

namespace kestro {

std::expected<std::string, error> openRollbackPackage(std::span<const unsigned char> compressed,
                                                      std::string_view key) {
  const std::string_view bytes(reinterpret_cast<const char*>(compressed.data()), compressed.size());
  // The build packs the package with xz; a gzip member is read as well. One
  // byte past the limit tells a package that is too large.
  const bool xz = looksLikeXz(bytes);
  auto package = xz ? unxzAll(bytes, kPackageLimit + 1)
                    : inflateAll(compressedForm::gzip, bytes, kPackageLimit + 1);
  if (!package) return fail((xz ? "xz: " : "gzip: ") + package.error().text);
  if (package->size() > kPackageLimit) return fail("пакет отката слишком большой");
  const auto verified =
      verifyUpdateDirection(*package, key, true, parseUpdateVersion(build::version));
  if (!verified) return std::unexpected(verified.error());
  if (verified->version.text() != kRollbackVersion) {
    return fail("версия встроенного отката не совпадает");
  }
  return package;
}

std::expected<std::string, error> builtinRollbackPackage() {
  return openRollbackPackage(rollbackPackageData, releaseKey());
}

}  // namespace kestro
