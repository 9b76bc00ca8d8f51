/*
 * Checks which texts readVersionLabel accepts and how updateVersion values are ordered, where the
 * first differing number from the left decides.
 */
#include "online_update.hpp"

#include <gtest/gtest.h>

namespace kestro {
namespace {

TEST(OnlineUpdate, VersionLabels) {
  struct labelCase {
    std::string_view text;
    bool valid;
    updateVersion version;
  };
  // A missing third number reads as zero. Each number must fit 32 bits, so 4294967295 passes and
  // 4294967296 is refused.
  const labelCase cases[] = {
      {"3.1.0", true, {3, 1, 0}},
      {"3.2", true, {3, 2, 0}},
      {"0.0.0", true, {0, 0, 0}},
      {"10.20.30", true, {10, 20, 30}},
      {"4294967295.4294967295.4294967295", true, {4294967295u, 4294967295u, 4294967295u}},
      {"4294967296.0", false, {}},
      {"99999999999.0", false, {}},
      {"3", false, {}},
      {"3.1.0.0", false, {}},
      {"03.1", false, {}},
      {"3.01", false, {}},
      {"3.1.00", false, {}},
      {"+3.1", false, {}},
      {"-3.1", false, {}},
      {"3.1.", false, {}},
      {".3.1", false, {}},
      {"3..1", false, {}},
      {"3.1 ", false, {}},
      {"v3.1", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    auto label = readVersionLabel(c.text);
    EXPECT_EQ(label.valid, c.valid) << c.text;
    // A refused text is checked for the flag alone, so the table sets no rule for the version left
    // beside it.
    if (c.valid) {
      EXPECT_EQ(label.version, c.version) << c.text;
    }
  }
  EXPECT_LT((updateVersion{3, 1, 0}), (updateVersion{3, 1, 1}));
  EXPECT_LT((updateVersion{2, 9, 9}), (updateVersion{3, 0, 0}));
}

}  // namespace
}  // namespace kestro
