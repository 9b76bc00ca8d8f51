/*
 * Checks how a compressed rollback package is unpacked and verified before its bytes are handed
 * back. Each test signs a package with a fresh key, compresses it as gzip or xz and passes it to
 * openRollbackPackage through the fixture's open. Failures are told apart by their text: a damaged
 * stream reports the decompressor's prefix, while an intact stream with the wrong content reports
 * the size, signature or version check that refused it.
 */
#include "rollback.hpp"

#include <gtest/gtest.h>

#include "update_packages.hpp"

namespace kestro {
namespace {

using testing::gzipped;
using testing::imageOf;
using testing::signPackage;
using testing::xzStored;

std::span<const unsigned char> bytesOf(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

class Rollback : public ::testing::Test {
 protected:
  testing::testKey key_ = testing::newTestKey();

  std::string package(updateVersion version, const testing::testKey& key) const {
    return signPackage(version, imageOf(version), key);
  }
  std::expected<std::string, error> open(std::string_view compressed) const {
    return openRollbackPackage(bytesOf(compressed), key_.publicKey);
  }
};

TEST_F(Rollback, GivesTheWholeVerifiedPackage) {
  const std::string previous = package({3, 0, 0}, key_);
  const auto opened = open(gzipped(previous));
  ASSERT_TRUE(opened) << opened.error().text;
  EXPECT_EQ(*opened, previous);
}

TEST_F(Rollback, OnlyTheSignedPreviousVersionPasses) {
  struct refusedCase {
    std::string_view name;
    std::string package;
    std::string_view error;
  };
  // The neighbours 2.9.0 and 3.0.1 show that being older than the running version is not enough:
  // only 3.0.0 passes. The running version 3.1.0 gets the direction error and not the mismatch
  // error, so the direction is checked before the exact version.
  const refusedCase cases[] = {
      {"2.9.0", package({2, 9, 0}, key_), "версия встроенного отката не совпадает"},
      {"3.0.1", package({3, 0, 1}, key_), "версия встроенного отката не совпадает"},
      {"another key", package({3, 0, 0}, testing::newTestKey()),
       "подпись пакета не совпадает. Обновление отменено"},
      {"the running version", package({3, 1, 0}, key_),
       "для отката нужна подписанная более ранняя версия"},
      {"not a package", std::string(100, 'x'), "это не пакет обновления Кестро Tray"},
  };
  for (const auto& c : cases) {
    const auto opened = open(gzipped(c.package));
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error().text, c.error) << c.name;
  }
}

TEST_F(Rollback, DamagedStreamsGiveTheDecompressorsError) {
  const std::string good = gzipped(package({3, 0, 0}, key_));
  // Flipping one bit guarantees a different byte and keeps the length, so a failure comes from the
  // content alone.
  const auto changed = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    return bytes;
  };
  // A gzip member ends with a four-byte check sum and a four-byte length. Size minus 8 therefore
  // hits the first check sum byte, size minus 1 the last length byte, and cutting 9 bytes removes
  // the whole trailer and one byte of data. The format itself allows several members in a row, but
  // here a second one is refused.
  const std::pair<std::string_view, std::string> cases[] = {
      {"empty", ""},
      {"not gzip", package({3, 0, 0}, key_)},
      {"header changed", changed(0)},
      {"data changed", changed(good.size() / 2)},
      {"check sum changed", changed(good.size() - 8)},
      {"length changed", changed(good.size() - 1)},
      {"cut short", good.substr(0, good.size() - 9)},
      {"trailing bytes", good + "x"},
      {"a second member", good + good},
  };
  for (const auto& [name, compressed] : cases) {
    const auto opened = open(compressed);
    ASSERT_FALSE(opened) << name;
    EXPECT_TRUE(opened.error().text.starts_with("gzip: ")) << name << ": " << opened.error().text;
  }
  // This build carries no package.
  EXPECT_TRUE(builtinRollbackPackage().error().text.starts_with("gzip: "));
}

// The build packs its package with xz; the same checks hold for that form.
TEST_F(Rollback, XzStreamsOpenAndFailAsGzipMembersDo) {
  const std::string previous = package({3, 0, 0}, key_);
  const std::string good = xzStored(previous);
  const auto opened = open(good);
  ASSERT_TRUE(opened) << opened.error().text;
  EXPECT_EQ(*opened, previous);
  EXPECT_EQ(open(xzStored(package({2, 9, 0}, key_))).error().text,
            "версия встроенного отката не совпадает");
  // The size error has to win here: these zeros are no package either, so a later check would give
  // a different text.
  EXPECT_EQ(open(xzStored(std::string(kPackageLimit + 1, '\0'))).error().text,
            "пакет отката слишком большой");

  const auto changed = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    return bytes;
  };
  // The first six bytes of an xz stream are its magic. Byte 7 lies in the flags after it, so the
  // stream is still recognised as xz and the error carries that prefix. As with gzip, a valid
  // second stream is refused although the format permits it.
  const std::pair<std::string_view, std::string> damaged[] = {
      {"stream flags changed", changed(7)},
      {"data changed", changed(good.size() / 2)},
      {"check sum changed", changed(good.size() - 30)},
      {"footer changed", changed(good.size() - 3)},
      {"cut short", good.substr(0, good.size() - 9)},
      {"trailing bytes", good + "x"},
      {"a second stream", good + good},
  };
  for (const auto& [name, compressed] : damaged) {
    const auto failed = open(compressed);
    ASSERT_FALSE(failed) << name;
    EXPECT_TRUE(failed.error().text.starts_with("xz: ")) << name << ": " << failed.error().text;
  }
}

TEST_F(Rollback, DecompressedSizeIsAtMostThirtyTwoMebibytes) {
  std::string image = imageOf({3, 0, 0});
  // A package adds 84 bytes to its image, 20 in front and 64 behind, so this one decompresses to
  // exactly kPackageLimit.
  image.resize(kPackageLimit - 84, '\0');
  const auto largest = open(gzipped(signPackage({3, 0, 0}, image, key_)));
  ASSERT_TRUE(largest) << largest.error().text;
  EXPECT_EQ(largest->size(), kPackageLimit);

  EXPECT_EQ(open(gzipped(std::string(kPackageLimit + 1, '\0'))).error().text,
            "пакет отката слишком большой");
}

}  // namespace
}  // namespace kestro
