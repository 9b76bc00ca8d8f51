/*
 * Pins how a settlement key and a group become a saved place, and which web pages belong to them.
 * The tests work on a prefs value, where City is the current settlement, Queues maps settlements
 * to their groups and Locations is the saved list. savePlace takes just the group and reads the
 * settlement from City, so City has to be set first.
 */
#include "locations.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"

namespace kestro {
namespace {

TEST(Locations, CleanKeepsValidFirstOccurrences) {
  // Of the eight entries three survive, in the order of their first appearance. An unknown key, a
  // group such as 7.1 and the empty pair are dropped, and repeats collapse into the first.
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
  // A refused choice must leave prefs equal to this copy, even when the settlement is known and
  // just the group is wrong.
  const prefs before = p;
  EXPECT_FALSE(selectLocation(&p, "nowhere", "1.1"));
  EXPECT_FALSE(selectLocation(&p, "kyiv", "7.1"));
  EXPECT_TRUE(p == before);

  p.Queues["kyiv"] = "2.2";
  EXPECT_TRUE(selectLocation(&p, "kyiv", "1.1"));
  EXPECT_EQ(p.City, "kyiv");
  EXPECT_EQ(p.Queues["kyiv"], "1.1");  // the group remembered for kyiv is replaced
  EXPECT_EQ(p.Queues["ladan"], "3.1");

  // Starting from an empty map shows that a choice writes its own entry and adds no other.
  p.Queues.clear();
  EXPECT_TRUE(selectLocation(&p, "lviv", "6.2"));
  EXPECT_EQ(p.Queues, (std::map<std::string, std::string>{{"lviv", "6.2"}}));
}

TEST(Locations, SavingAndRemovingPlaces) {
  prefs p;
  p.City = "kyiv";
  EXPECT_FALSE(savePlace(p, "")) << "a settlement without a group is no place";
  EXPECT_FALSE(savePlace(p, "7.1"));
  ASSERT_TRUE(savePlace(p, "1.1"));
  EXPECT_FALSE(canSavePlace(p, "1.1")) << "already saved";
  EXPECT_FALSE(savePlace(p, "1.1"));

  // Eleven more fill the list; the thirteenth is refused.
  for (const char* key : {"ladan", "lviv", "odesa", "sumy", "lutsk", "uman", "bucha", "kovel",
                          "varva", "irpin", "rivne"}) {
    // kyiv 1.1 and these eleven make twelve places, which must equal kMaxLocations.
    p.City = key;
    ASSERT_TRUE(savePlace(p, "2.2")) << key;
  }
  EXPECT_EQ(p.Locations.size(), kMaxLocations);
  p.City = "kyiv";
  // This group is valid and not yet saved, so the full list is the sole ground for refusal. The
  // same call succeeds after the removal below.
  EXPECT_FALSE(canSavePlace(p, "6.2"));

  // Removing one keeps the order of the rest and makes room again.
  EXPECT_FALSE(removePlace(p, kMaxLocations));
  // Index 1 is ladan, the second place saved, so lviv moves up into its position.
  ASSERT_TRUE(removePlace(p, 1));
  EXPECT_EQ(p.Locations.size(), kMaxLocations - 1);
  EXPECT_EQ(p.Locations[0], (locationPreset{"kyiv", "1.1"}));
  EXPECT_EQ(p.Locations[1], (locationPreset{"lviv", "2.2"}));
  EXPECT_TRUE(canSavePlace(p, "6.2"));

  EXPECT_EQ(placeLabel({"kyiv", "1.1"}, 0), "Киев (город)  ·  1.1");
  EXPECT_EQ(placeLabel({"nowhere", "4.2"}, 2), "Ladan  ·  4.2");
}

TEST(Locations, PagesOfTheCurrentPlace) {
  const std::string base = "https://" + std::string(build::scheduleServiceHost) + "/";
  const std::string chernihiv = "https://" + std::string(build::chernihivOperatorHost);
  struct pageCase {
    const char* city;
    const char* queue;
    std::string schedulePage, checkPage;
  };
  const pageCase cases[] = {
      {"kyiv", "1.2", base + "kyiv/1.2", base + "kyiv"},
      {"kyiv", "", base + "kyiv", base + "kyiv"},
      {"ladan", "3.1", base + "chernihivska-oblast/3.1", chernihiv + "/blackouts"},
      {"ladan", "", base + "chernihivska-oblast/ladan", chernihiv + "/blackouts"},
      // An unknown key stands for the first settlement in every page.
      {"nowhere", "", base + "chernihivska-oblast/ladan", base + "chernihivska-oblast/ladan"},
  };
  for (const pageCase& c : cases) {
    SCOPED_TRACE(std::string(c.city) + " " + c.queue);
    EXPECT_EQ(currentSchedulePage(c.city, c.queue), c.schedulePage);
    EXPECT_EQ(groupCheckPage(c.city), c.checkPage);
  }
  EXPECT_EQ(pageURL("lviv"), base + "lvivska-oblast");
}

}  // namespace
}  // namespace kestro
