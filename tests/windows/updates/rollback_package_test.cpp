// The rollback package that KestroTray carries, opened as the program opens
// it: the previous version exactly as this build made it, signed with the
// key this build verifies against.

#include <gtest/gtest.h>

#include "rollback.hpp"
#include "scenario_support.hpp"
#include "test_support.hpp"
#include "update.hpp"

namespace kestro {
namespace {

TEST(BuiltinRollbackPackage, IsThePreviousVersionAsBuilt) {
  const auto package = builtinRollbackPackage();
  ASSERT_TRUE(package) << package.error().text;
  const auto verified = verifyReleaseDirection(*package, true);
  ASSERT_TRUE(verified) << verified.error().text;
  EXPECT_EQ(verified->version.text(), kRollbackVersion);
  EXPECT_TRUE(verified->image == testing::readFile(testing::windowsPath(KESTRO_PREVIOUS_EXE)))
      << "the image is not " << KESTRO_PREVIOUS_EXE;
}

}  // namespace
}  // namespace kestro
