/*
 * Checks how saved places are cleaned, how a city and its outage group are chosen together, and
 * which web pages belong to a place. Places are pairs of a city key and a group, and a pair counts
 * only if that city has that group.
 */
#include "locations.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"

namespace kestro {
namespace {

TEST(Locations, CleanKeepsValidFirstOccurrences) {
  std::vector<locationPreset> places = {
      {"kyiv", "1.1"}, {"kyiv", "1.2"}, {"nowhere", "1.1"}, {"lviv", "7.1"},
      {"kyiv", "1.1"}, {"", ""},        {"LVIV", "2.2"},    {"lviv", "2.2"},
  };
  // Order is kept. `nowhere`, group 7.1 and the blank pair are dropped, and the second kyiv 1.1 is
  // a repeat.
  EXPECT_EQ(cleanLocations(places),
            (std::vector<locationPreset>{{"kyiv", "1.1"}, {"kyiv", "1.2"}, {"lviv", "2.2"}}));
}

TEST(Locations, SelectLocation) {
  EXPECT_FALSE(selectLocation(nullptr, "kyiv", "1.1"));

  prefs p;
  const prefs before = p;
  EXPECT_FALSE(selectLocation(&p, "nowhere", "1.1"));
  EXPECT_FALSE(selectLocation(&p, "kyiv", "7.1"));
  // A refused choice must leave the preferences untouched, not half changed.
  EXPECT_TRUE(p == before);

  p.Queues["kyiv"] = "2.2";
  EXPECT_TRUE(selectLocation(&p, "kyiv", "1.1"));
  EXPECT_EQ(p.City, "kyiv");
  EXPECT_EQ(p.Queues["kyiv"], "1.1");  // the group remembered for kyiv is replaced
  // operator[] would insert an empty group for a missing key, so this fails if choosing kyiv lost
  // the entry of another place.
  EXPECT_EQ(p.Queues["ladan"], "3.1");

  p.Queues.clear();
  EXPECT_TRUE(selectLocation(&p, "lviv", "6.2"));
  EXPECT_EQ(p.Queues, (std::map<std::string, std::string>{{"lviv", "6.2"}}));
}

// The schedule page ends in the group when there is one. The check page takes no group, and for
// ladan it is on another host.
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
