/*
 * Checks the path of an update from a file on disk to a verified image. loadUpdate looks only at
 * the file's kind, name and size; the verify functions then check the package format, signature,
 * version direction, executable header and embedded version marker, in that order. Tests build
 * packages in memory with throwaway keys and damage one property at a time, so the error text
 * shows which check stopped them. Version parsing and ordering, on which the direction check
 * rests, are tested on their own first.
 */
#include "update.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "build_config.hpp"
#include "test_support.hpp"
#include "update_packages.hpp"

namespace kestro {
namespace {

namespace fs = std::filesystem;
using testing::imageOf;
using testing::peImage;
using testing::signPackage;

constexpr std::string_view kNotAPackage = "это не пакет обновления Кестро Tray";
constexpr std::string_view kBadSignature = "подпись пакета не совпадает. Обновление отменено";
constexpr std::string_view kNeedOlder = "для отката нужна подписанная более ранняя версия";
constexpr std::string_view kHaveNewer = "уже установлена эта или более новая версия";
constexpr std::string_view kNoImage = "в пакете нет исполняемого файла Windows x64";
constexpr std::string_view kWrongMarker = "версия внутри EXE не совпадает с пакетом";
constexpr std::string_view kBadSize = "неверный размер файла обновления";

// Fixed here so that the direction cases do not depend on the version the build happens to have.
constexpr updateVersion kRunning{3, 1, 0};

TEST(UpdateVersion, OrderComparesNumbersFromMajorDown) {
  struct orderCase {
    updateVersion a, b;
    bool aNewer;
  };
  // Each pair is decided by the first number that differs: 4.0.0 beats 3.99.99 although both later
  // numbers are smaller, and 3.0.10 beats 3.0.9, which a text comparison would get wrong.
  const orderCase cases[] = {
      {{3, 0, 10}, {3, 0, 9}, true},
      {{4, 0, 0}, {3, 99, 99}, true},
      {{3, 1, 0}, {3, 0, 99}, true},
      {{0xFFFFFFFF, 0, 0}, {1, 0, 0}, true},  // unsigned, not wrapped to -1
      {{3, 1, 0}, {3, 1, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(newerThan(c.a, c.b), c.aNewer) << c.a.text() << " vs " << c.b.text();
    // Two versions may not both be newer than each other; for the equal pair, the line above
    // already expects false.
    EXPECT_FALSE(c.aNewer && newerThan(c.b, c.a)) << c.b.text() << " vs " << c.a.text();
  }
  EXPECT_EQ((updateVersion{4294967295, 0, 12}).text(), "4294967295.0.12");
}

TEST(UpdateVersion, BuiltInTextsParseOnlyInCanonicalForm) {
  EXPECT_EQ(parseUpdateVersion("3.1.0"), (updateVersion{3, 1, 0}));
  EXPECT_EQ(parseUpdateVersion("4294967295.0.10"), (updateVersion{4294967295, 0, 10}));
  EXPECT_EQ(parseUpdateVersion(build::version).text(), build::version);
  // The colon on both sides delimits the version, so a marker for 3.1.0 cannot match inside one
  // for 3.1.01.
  EXPECT_EQ(ownReleaseMarker, "KESTROTRAY-RELEASE:" + std::string(build::version) + ":");

  // The threadsafe style starts the test binary again for each death test instead of only forking,
  // which stays reliable if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A bad text ends the process instead of returning an error, hence the death tests. The list
  // covers missing and extra parts, a leading zero, a space, signs, an empty part, and 4294967296,
  // which is one past the 32-bit range.
  for (const std::string_view bad :
       {"", "3.1", "3.1.0.0", "03.1.0", "3.1.0 ", "+3.1.0", "-1.1.0", "3..0", "4294967296.0.0"}) {
    EXPECT_DEATH(parseUpdateVersion(bad), "invalid embedded Kestro Tray version") << bad;
  }
}

TEST(ValidUpdateEXE, AcceptsOnlyCompleteAmd64Pe32PlusHeaders) {
  const std::string good = peImage("");
  // Overwrites as many bytes as it is given, so the image keeps its length and only the named
  // field changes.
  const auto with = [&](std::size_t at, std::string_view bytes) {
    std::string image = good;
    image.replace(at, bytes.size(), bytes);
    return image;
  };
  struct exeCase {
    std::string_view name;
    std::string image;
    bool valid;
  };
  // A DOS header is 64 bytes long and holds the offset of the PE header at byte 60. The value 0x3f
  // is 63, one byte too early; the explicit length 4 keeps its zero bytes in the string. Four 0xff
  // bytes give an offset near 4 GiB, which must not wrap round when a header size is added. In
  // this image the PE signature starts at 64, so byte 66 is the first of its two closing zeros.
  const exeCase cases[] = {
      {"smallest whole header", good, true},
      {"with a body", peImage(std::string(5000, 'x')), true},
      {"PE32 (32-bit)", peImage("", {.magic = 0x010B}), false},
      {"ARM64", peImage("", {.machine = 0xAA64}), false},
      {"i386", peImage("", {.machine = 0x014C}), false},
      {"shorter than a DOS header", good.substr(0, 63), false},
      {"no MZ", with(0, "ZM"), false},
      {"PE header inside the DOS header", with(60, std::string("\x3f\0\0\0", 4)), false},
      {"PE header past the end", with(60, "\xff\xff\xff\xff"), false},
      {"no PE signature", with(66, "X"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(validUpdateEXE(c.image), c.valid) << c.name;
  // Cut inside the optional header's magic; a view, so that the byte past
  // its end is there to be misread.
  EXPECT_FALSE(validUpdateEXE(std::string_view(good).substr(0, good.size() - 1)));
}

class Verify : public ::testing::Test {
 protected:
  testing::testKey key_ = testing::newTestKey();
  testing::testKey otherKey_ = testing::newTestKey();

  std::string package(updateVersion version) const {
    return signPackage(version, imageOf(version), key_);
  }
  // The running version is always kRunning here, so a package above 3.1.0 is an update and one
  // below it is a rollback.
  std::expected<verifiedUpdate, error> verify(std::string_view bytes, bool rollback = false) const {
    return verifyUpdateDirection(bytes, key_.publicKey, rollback, kRunning);
  }
};

TEST_F(Verify, GivesTheImageInsideThePackage) {
  const std::string update = package({3, 2, 0});
  const auto verified = verify(update);
  ASSERT_TRUE(verified) << verified.error().text;
  EXPECT_EQ(verified->version, (updateVersion{3, 2, 0}));
  EXPECT_EQ(verified->image, imageOf({3, 2, 0}));
  // The image starts after 20 bytes of header and points into the caller's buffer, so the package
  // must outlive the result.
  EXPECT_EQ(verified->image.data(), update.data() + 20) << "a view, not a copy";

  // The package is a temporary that is gone after this statement, so only the version, which is
  // held by value, is read below and not the image.
  const auto rollback = verify(package({3, 0, 0}), true);
  ASSERT_TRUE(rollback) << rollback.error().text;
  EXPECT_EQ(rollback->version, (updateVersion{3, 0, 0}));
}

TEST_F(Verify, FirstFailingCheckDecides) {
  const std::string good = package({3, 2, 0});
  // Flips the lowest bit, which changes the byte for certain and leaves the length alone.
  const auto changed = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  const auto signedImage = [&](updateVersion version, std::string_view image) {
    return signPackage(version, image, key_);
  };
  // The smallest package the format check accepts: a 64-byte image plus 84 bytes of header and
  // signature make 148.
  const std::string tiny = signedImage({3, 2, 0}, peImage("").substr(0, 64));
  ASSERT_EQ(tiny.size(), 148u);

  struct failCase {
    std::string_view name;
    std::string package;
    bool rollback;
    std::string_view error;
    // An empty key selects the test key, so an empty key cannot itself be a case in this table.
    std::string_view key = {};  // the test key unless given
  };
  // Bytes 0 to 7 are the magic, 8 to 19 the version, and the image follows from 20, so offset 40
  // is image byte 20. Cases for later checks are properly signed and correct in everything checked
  // earlier: the PE32 and ARM64 images carry the right marker, so only their headers can fail. The
  // marker for 3.2.00 starts like the one for 3.2.0 and differs only where the closing colon
  // belongs.
  const failCase cases[] = {
      {"empty", "", false, kNotAPackage},
      {"one byte short of the smallest", tiny.substr(0, 147), false, kNotAPackage},
      {"magic changed", changed(7), false, kNotAPackage},
      {"magic in lower case", "kxr-upd1" + good.substr(8), false, kNotAPackage},
      {"version byte changed", changed(12), false, kBadSignature},
      {"image byte changed", changed(40), false, kBadSignature},
      {"signature byte changed", changed(good.size() - 1), false, kBadSignature},
      // Whatever else is wrong, changed bytes are reported as such.
      {"changed and not newer", changed(8), true, kBadSignature},
      {"another key", good, false, kBadSignature, otherKey_.publicKey},
      {"key one byte short", good, false, kBadSignature, key_.publicKey.substr(0, 31)},
      {"key one byte long", good, false, kBadSignature, key_.publicKey + "x"},
      {"running version as update", package({3, 1, 0}), false, kHaveNewer},
      {"running version as rollback", package({3, 1, 0}), true, kNeedOlder},
      {"older as update", package({3, 0, 99}), false, kHaveNewer},
      {"newer as rollback", package({3, 2, 0}), true, kNeedOlder},
      {"smallest package", tiny, false, kNoImage},
      {"PE32 image", signedImage({3, 2, 0}, peImage("KESTROTRAY-RELEASE:3.2.0:", {.magic = 0x10B})),
       false, kNoImage},
      {"ARM64 image",
       signedImage({3, 2, 0}, peImage("KESTROTRAY-RELEASE:3.2.0:", {.machine = 0xAA64})), false,
       kNoImage},
      {"marker of another version", signedImage({3, 2, 0}, imageOf({3, 3, 0})), false,
       kWrongMarker},
      {"marker without its colon", signedImage({3, 2, 0}, peImage("KESTROTRAY-RELEASE:3.2.0")),
       false, kWrongMarker},
      {"marker of 3.2.00", signedImage({3, 2, 0}, peImage("KESTROTRAY-RELEASE:3.2.00:")), false,
       kWrongMarker},
      {"no marker", signedImage({3, 2, 0}, peImage("")), false, kWrongMarker},
  };
  for (const auto& c : cases) {
    const auto verified = verifyUpdateDirection(c.package, c.key.empty() ? key_.publicKey : c.key,
                                                c.rollback, kRunning);
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error().text, c.error) << c.name;
  }
}

TEST_F(Verify, SizeLimitIsThirtyTwoMebibytes) {
  const updateVersion version{3, 2, 0};
  std::string image = imageOf(version);
  // Padding after the marker leaves header and marker intact. The image becomes 33,554,348 bytes,
  // and 84 more give the limit of 33,554,432.
  image.resize(kPackageLimit - 84, 'x');
  const std::string largest = signPackage(version, image, key_);
  ASSERT_EQ(largest.size(), 33'554'432u);
  EXPECT_TRUE(verify(largest));

  image.push_back('x');
  const std::string over = signPackage(version, image, key_);
  // The package is correctly signed, so this error shows that the length is checked before the
  // signature.
  EXPECT_EQ(verify(over).error().text, kNotAPackage);
}

TEST_F(Verify, ReleaseKeyIsTheBuiltInOne) {
  // The test key is not the build's release key.
  EXPECT_EQ(verifyRelease(package({3, 2, 0})).error().text, kBadSignature);
  // A 3.0.0 package would pass or fail on direction only after its signature, so the answer is the
  // same for both directions.
  EXPECT_EQ(verifyReleaseDirection(package({3, 0, 0}), true).error().text, kBadSignature);
  EXPECT_EQ(verifyRelease("KXR-UPD1").error().text, kNotAPackage);
}

class LoadUpdate : public ::testing::Test {
 protected:
  testing::tempDir dir_;

  fs::path file(std::string_view name, std::size_t size) const {
    const fs::path path = dir_.path() / name;
    testing::writeFile(path, std::string(size, 'k'));
    return path;
  }
};

TEST_F(LoadUpdate, ChecksExtensionAndSizeOnly) {
  struct loadCase {
    std::string_view name;
    std::size_t size;
    std::string_view error;  // empty: the bytes come back
  };
  // The loader's lower bound is 84, the header and signature with no image at all, so a file may
  // load here and still be too short for verification. A name that is only the extension is
  // accepted, although std::filesystem sees no extension in a name whose only dot comes first.
  const loadCase cases[] = {
      {"a.kestroupdate", 84, ""},
      {"a.kestroupdate", 83, kBadSize},
      {"a.kestroupdate", 0, kBadSize},
      {"B.KestroUpdate", 100, ""},
      {"C.KESTROUPDATE", 100, ""},
      {".kestroupdate", 100, ""},
      {"a.kestroupdate.txt", 100, "выбери файл .kestroupdate"},
      {"a.kestroupdat", 100, "выбери файл .kestroupdate"},
      {"a.kestroupdate", kPackageLimit, ""},
      {"a.kestroupdate", kPackageLimit + 1, kBadSize},
  };
  for (const auto& c : cases) {
    const auto loaded = loadUpdate(file(c.name, c.size));
    if (c.error.empty()) {
      ASSERT_TRUE(loaded) << c.name << " " << c.size << ": " << loaded.error().text;
      EXPECT_EQ(*loaded, std::string(c.size, 'k'));
    } else {
      ASSERT_FALSE(loaded) << c.name << " " << c.size;
      EXPECT_EQ(loaded.error().text, c.error) << c.name << " " << c.size;
    }
    // Several cases share a name, so each starts without the file of the one before.
    fs::remove(dir_.path() / c.name);
  }
}

TEST_F(LoadUpdate, LoadedBytesAreNotCheckedYet) {
  const auto loaded = loadUpdate(file("x.kestroupdate", 100));
  ASSERT_TRUE(loaded);
  // A hundred letters pass the name and size checks but lack the magic, so callers must verify
  // whatever they load.
  EXPECT_EQ(verifyRelease(*loaded).error().text, kNotAPackage);
}

TEST_F(LoadUpdate, RefusesWhatIsNotARegularFile) {
  const fs::path folder = dir_.path() / "folder.kestroupdate";
  fs::create_directory(folder);
  EXPECT_EQ(loadUpdate(folder).error().text, kBadSize);

  const auto missing = loadUpdate(dir_.path() / "missing.kestroupdate");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text.find("missing.kestroupdate"), std::string::npos)
      << missing.error().text;

#ifndef _WIN32
  const fs::path link = dir_.path() / "link.kestroupdate";
  // The target would load if named directly, so the refusal is due to the link itself. Creating
  // links on Windows can need extra rights, which is why this part is left out there.
  fs::create_symlink(file("real.kestroupdate", 100), link);
  EXPECT_EQ(loadUpdate(link).error().text, kBadSize);
#endif
}

}  // namespace
}  // namespace kestro
