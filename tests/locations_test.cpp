#include "locations.hpp"

#include <gtest/gtest.h>

namespace kestro {
namespace {

TEST(Locations, CleanKeepsValidFirstOccurrences) {
  std::vector<locationPreset> places = {
      {"kyiv", "1.1"}, {"kyiv", "1.2"}, {"nowhere", "1.1"}, {"lviv", "7.1"},
      {"kyiv", "1.1"}, {"", ""},        {"LVIV", "2.2"},    {"lviv", "2.2"},
  };
  EXPECT_EQ(cleanLocations(places),
            (std::vector<locationPreset>{{"kyiv", "1.1"}, {"kyiv", "1.2"}, {"lviv", "2.2"}}));
}

TEST(Locations, SelectLocation) {
  EXPECT_FALSE(selectLocation(nullptr, "kyiv", "1.1"));

  prefs p;
  const prefs before = p;
  EXPECT_FALSE(selectLocation(&p, "nowhere", "1.1"));
  EXPECT_FALSE(selectLocation(&p, "kyiv", "7.1"));
  EXPECT_TRUE(p == before);

  p.Queues["kyiv"] = "2.2";
  EXPECT_TRUE(selectLocation(&p, "kyiv", "1.1"));
  EXPECT_EQ(p.City, "kyiv");
  EXPECT_EQ(p.Queues["kyiv"], "1.1");  // the group remembered for kyiv is replaced
  EXPECT_EQ(p.Queues["ladan"], "3.1");

  p.Queues.clear();
  EXPECT_TRUE(selectLocation(&p, "lviv", "6.2"));
  EXPECT_EQ(p.Queues, (std::map<std::string, std::string>{{"lviv", "6.2"}}));
}

}  // namespace
}  // namespace kestro
