/*
 * Builds region pages around one fixed moment and checks how outage reports are found in them,
 * filtered, cleaned, ordered, cached and judged for age. pageData() gives the base JSON,
 * emergency() and post() make reports for it, and page() wraps the result in the script tag that
 * incidentJSON() looks for. parseIncidents() turns such a page into incidentData, which the cache
 * tests write with encodeIncidents() and read back with restoreIncidents(). The last part is
 * compiled only with KESTRO_STANDIN_TESTS and fetches pages from a test server through a client
 * that records its requests.
 */
#include "incidents.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "json.hpp"
#include "storage.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using testing::utc;

// This is 10:17:30.25 at +02:00, the offset used by ago(). The quarter second is there so that a
// lost fraction shows up in the cache and time comparisons.
const instant kNow = utc(2025, 3, 1, 8, 17, 30) + 250ms;
constexpr std::string_view kRegion = "kyivska-oblast";
constexpr std::string_view kDataTag = R"(<script data-page="app" type="application/json">)";

// Gives the moment `d` before kNow: ago(1h) is 2025-03-01T09:17:30.25+02:00. A negative `d` gives
// a time ahead of kNow.
std::string ago(std::chrono::nanoseconds d) {
  return formatRfc3339(kNow - d, 2h, false, true);
}

// Has the form in which incidentTelegram() returns an accepted link, so results can be compared
// with it as plain strings.
std::string link(std::string_view channel, int post) {
  return "https://" + std::string(build::messengerShortLinkHost) + "/" + std::string(channel) +
         "/" + std::to_string(post);
}

// The smallest data a page must carry, without reports.
json pageData() {
  // Slug and Path both have to name the requested region, and Emergencies has to be present even
  // when empty, or the page is refused as a mismatch. The path of Telegram names the channel,
  // kyiv_power, that operator posts must link to.
  return json::parse(R"({"Props": {
    "Region": {"Slug": "kyivska-oblast", "Path": "kyivska-oblast", "Operator": "Обленерго",
               "Telegram": "https://t.example/kyiv_power", "URL": "https://power.example/",
               "LookupURL": "https://power.example/lookup"},
    "National": {"FetchedAt": "2025-03-01T10:10:00+02:00", "Emergencies": []},
    "News": []}})");
}

// The defaults pass the checks on region, activity and text, so a test can break one condition at
// a time. The link still has to be a post in the Ukrenergo channel, and `before` has to be recent
// enough.
json emergency(std::chrono::nanoseconds before, const std::string& url, std::string text = "Аварія",
               json regions = json::array({"kyivska-oblast"}), bool isActive = true) {
  return {{"Regions", std::move(regions)},
          {"Text", std::move(text)},
          {"URL", url},
          {"At", ago(before)},
          {"Active", isActive}};
}

// Kind, Region and the default headline satisfy the filter for operator posts. What remains for
// the caller is a link in the channel named by Region.Telegram.
json post(std::chrono::nanoseconds before, const std::string& url,
          std::string headline = "Аварійні відключення у районі", std::string excerpt = "") {
  return {{"Kind", "operator"},
          {"Region", "kyivska-oblast"},
          {"Headline", std::move(headline)},
          {"Excerpt", std::move(excerpt)},
          {"URL", url},
          {"PostedAt", ago(before)}};
}

// The data is embedded as dump() writes it, and the text ends at the first lower-case end tag.
// Reports put into `data` must therefore not contain "</script>" themselves.
std::string page(const json& data, std::string_view tag = kDataTag) {
  return R"(<!DOCTYPE html><html><head><script src="/app.js"></script>)" + std::string(tag) +
         data.dump() + "</script></head><body></body></html>";
}

// Keeps the order of the notices, so one comparison covers both which reports were kept and how
// they were sorted.
std::vector<std::string> links(const incidentData& data) {
  std::vector<std::string> out;
  for (const auto& n : data.Notices) out.push_back(n.URL);
  return out;
}

// The tag is recognised by its two attributes in whatever order, case or quoting they come, and
// the last value of a repeated attribute counts. Attribute text is limited to 360 characters: the
// refused case has 40 for the two attributes and 330 blanks, 370 in all. A data tag without its
// end tag is not skipped in favour of a later one.
TEST(incidentJSON, FindsTheFirstDataTagAndItsText) {
  // Blanks are enough here, since incidentJSON() cuts the text out without parsing it. The same
  // text passes at exactly the limit and is refused with one more blank.
  const std::string jsonText(kIncidentJSONLimit, ' ');
  struct {
    const char* name;
    std::string page;
    std::optional<std::string> json;
  } const cases[] = {
      {"plain", R"(<script data-page="app" type="application/json">{"a":1}</script>)",
       R"({"a":1})"},
      {"names and values in any case",
       R"(<SCRIPT DATA-PAGE="APP" TYPE="Application/JSON">{}</script>)", "{}"},
      {"single quotes, other attributes, tab and line breaks around =",
       "<script id='d' type\t=\r\n'application/json' data-page = 'app' defer>[1]</script>", "[1]"},
      {"another page's data is skipped",
       R"(<script data-page="nav" type="application/json">{"n":1}</script>)"
       R"(<script type="application/json" data-page="app">{"a":2}</script>)",
       R"({"a":2})"},
      {"a later attribute replaces an earlier one",
       R"(<script data-page="app" type="application/json" data-page="nav">{}</script>)",
       std::nullopt},
      {"wrong type", R"(<script data-page="app" type="text/javascript">{}</script>)", std::nullopt},
      {"vertical tab is no white space here",
       "<script\vdata-page=\"app\" type=\"application/json\">{}</script>", std::nullopt},
      {"not a script tag", R"(<scripts data-page="app" type="application/json">{}</script>)",
       std::nullopt},
      {"attributes past 360 characters",
       "<script data-page=\"app\" type=\"application/json\"" + std::string(330, ' ') +
           ">{}</script>",
       std::nullopt},
      {"the end tag is lower case only",
       R"(<script data-page="app" type="application/json">{}</SCRIPT>)", std::nullopt},
      {"an unterminated data tag ends the search",
       R"(<script data-page="app" type="application/json">{})"
       R"(<script data-page="app" type="application/json">{}</SCRIPT>)",
       std::nullopt},
      {"JSON of the largest size", std::string(kDataTag) + jsonText + "</script>", jsonText},
      {"JSON one byte longer", std::string(kDataTag) + jsonText + " </script>", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = incidentJSON(c.page);
    // Both sides must agree before either is dereferenced. A failed ASSERT leaves the whole test,
    // so the cases after it do not run.
    ASSERT_EQ(found.has_value(), c.json.has_value());
    if (!found) continue;
    EXPECT_EQ(*found, *c.json);
    // A view into the page itself.
    EXPECT_GE(found->data(), c.page.data());
    // Since the result points into the page, the page has to outlive it; here c.page lives in the
    // table until the test ends.
    EXPECT_LE(found->data() + found->size(), c.page.data() + c.page.size());
  }
}

// Covers three groups of failure: input refused before reading, JSON that cannot be read into the
// expected types, and readable data that lacks a required part or belongs to another region.
// Missing and null Emergencies fall into the last group, while an object in its place is a type
// error of the second.
TEST(parseIncidents, RefusesPagesItCannotUse) {
  // Returns a page with one member removed. The path needs at least one key, because `last` would
  // otherwise reach erase() as null.
  const auto without = [](std::initializer_list<const char*> path) {
    json data = pageData();
    json* at = &data;
    const char* last = nullptr;
    for (const char* key : path) {
      // The walk stays one key behind, so `at` ends at the parent of the member to erase. For
      // Props, National it steps into Props when it meets National, and then erases National
      // there.
      if (last) at = &(*at)[last];
      last = key;
    }
    at->erase(last);
    return page(data);
  };
  // Here the walk goes through the whole path, because the value itself is replaced and its parent
  // is not needed.
  const auto with = [](std::initializer_list<const char*> path, json value) {
    json data = pageData();
    json* at = &data;
    for (const char* key : path) at = &(*at)[key];
    *at = std::move(value);
    return page(data);
  };
  constexpr std::string_view kMismatch = "incident data missing or region mismatch";
  struct {
    const char* name;
    std::string page;
    std::string_view region;
    std::string_view error;  // "" for the JSON reader's own message
  } const cases[] = {
      {"unknown region", page(pageData()), "kyiv-oblast", "invalid incident source"},
      {"page too long", page(pageData()) + std::string(kIncidentPageLimit, ' '), kRegion,
       "invalid incident source"},
      {"no data tag", "<html></html>", kRegion, ""},
      {"malformed JSON", std::string(kDataTag) + "{\"Props\": </script>", kRegion, ""},
      {"trailing text", std::string(kDataTag) + "{} {}</script>", kRegion, ""},
      {"a NUL after the JSON", std::string(kDataTag) + pageData().dump() + '\0' + "</script>",
       kRegion, ""},
      {"top level not an object", std::string(kDataTag) + "[]</script>", kRegion, ""},
      {"slug a number", with({"Props", "Region", "Slug"}, 7), kRegion, ""},
      {"emergencies an object", with({"Props", "National", "Emergencies"}, json::object()), kRegion,
       ""},
      {"time not RFC 3339", with({"Props", "National", "FetchedAt"}, "2025-03-01 10:10"), kRegion,
       ""},
      {"active a string",
       with({"Props", "National", "Emergencies"},
            json::array({{{"Active", "true"}, {"URL", link("Ukrenergo", 1)}}})),
       kRegion, ""},
      {"headline a number", with({"Props", "News"}, json::array({{{"Headline", 1}}})), kRegion, ""},
      {"no Props", without({"Props"}), kRegion, kMismatch},
      {"no National", without({"Props", "National"}), kRegion, kMismatch},
      {"no Emergencies", without({"Props", "National", "Emergencies"}), kRegion, kMismatch},
      {"Emergencies null", with({"Props", "National", "Emergencies"}, nullptr), kRegion, kMismatch},
      {"Path of another region", with({"Props", "Region", "Path"}, "kyiv"), kRegion, kMismatch},
      {"Slug malformed", with({"Props", "Region", "Slug"}, "Kyivska-oblast"), kRegion, kMismatch},
      {"Slug with a line end", with({"Props", "Region", "Slug"}, "kyivska-oblast\n"), kRegion,
       kMismatch},
  };
  // The reader's own message for an empty page is taken as the reference, so the comparison below
  // does not depend on its wording.
  const std::string emptyInput = parseIncidents("", kRegion, kNow).error().text;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = parseIncidents(c.page, c.region, kNow);
    // error() may be read only on a failed result, so this has to stop the test when a page is
    // accepted by mistake.
    ASSERT_FALSE(result);
    // For reader errors only the group is checked: the message must be present and must not be one
    // of the two fixed texts. That keeps the table independent of how the reader words its errors.
    if (c.error.empty()) {
      EXPECT_NE(result.error().text, "invalid incident source");
      EXPECT_NE(result.error().text, kMismatch);
      EXPECT_FALSE(result.error().text.empty());
    } else {
      EXPECT_EQ(result.error().text, c.error);
    }
  }
  // No data tag reads as empty input.
  EXPECT_EQ(parseIncidents("<html></html>", kRegion, kNow).error().text, emptyInput);
  // Wrong types are named where they are.
  EXPECT_NE(parseIncidents(with({"Props", "Region", "Slug"}, 7), kRegion, kNow)
                .error()
                .text.find("Props.Region.Slug"),
            std::string::npos);
}

// A page may differ in key case, carry unknown members and hold nulls, even as an element of
// Emergencies, and still be read.
TEST(parseIncidents, ReadsAPageOfTheLargestSizeAndLeniently) {
  // Keys in any case, unknown keys of any type, null as absent, year 1 as no time.
  const std::string data = R"({"component": "Region", "props": {
    "region": {"slug": "kyivska-oblast", "path": "kyivska-oblast", "operator": null,
               "extra": [1, {"x": [true]}]},
    "NATIONAL": {"fetchedAt": "2025-03-01T10:10:00.123456789+02:00", "emergencies": [null,
      {"regions": ["kyivska-oblast"], "text": "Без дати", "url": "https://t.example/Ukrenergo/1",
       "at": "0001-01-01T00:00:00Z", "active": true}]},
    "news": null}, "version": 3})";
  std::string text = std::string(kDataTag) + data + "</script>";
  // Fills the page with blanks after the end tag to exactly kIncidentPageLimit bytes. The
  // subtraction is unsigned, so the page must be shorter than the limit before this line.
  text += std::string(kIncidentPageLimit - text.size(), ' ');
  const auto result = parseIncidents(text, kRegion, kNow);
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(result->Region, kRegion);
  EXPECT_EQ(result->Checked, kNow);
  // 10:10 at +02:00 is 08:10 UTC, and the nine digits of the fraction survive to the nanosecond.
  EXPECT_EQ(result->SourceChecked, utc(2025, 3, 1, 8, 10) + 123456789ns);
  // The one emergency has region, wording, link and activity in order. It is dropped because its
  // year 1 time counts as no time.
  EXPECT_TRUE(result->Notices.empty());
}

// A report 36 hours old or 15 minutes ahead is kept, one 37 hours old or 20 minutes ahead is not.
// The others are dropped for a repeated link, another channel, a query in the link, another
// region, being inactive, or a text with nothing left after cleaning.
TEST(parseIncidents, KeepsCurrentEmergenciesOfTheRegionOnce) {
  json data = pageData();
  const std::string text500(500, 'x');
  data["Props"]["National"]["Emergencies"] = json::array({
      emergency(1h, link("Ukrenergo", 1), "Перша"),
      emergency(2h, link("Ukrenergo", 1), "Той самий пост"),
      emergency(36h, link("ukrenergo", 2), text500),
      emergency(37h, link("Ukrenergo", 3)),
      emergency(-15min, link("Ukrenergo", 4)),
      emergency(-20min, link("Ukrenergo", 5)),
      emergency(1h, link("other_channel", 6)),
      emergency(1h, link("Ukrenergo", 7) + "?single"),
      emergency(1h, link("Ukrenergo", 8), "Інша область", json::array({"kyiv"})),
      emergency(1h, link("Ukrenergo", 9), "Неактивна", json::array({"kyivska-oblast"}), false),
      emergency(1h, link("Ukrenergo", 10), " \t\u202E\n"),
  });
  const auto result = parseIncidents(page(data), kRegion, kNow);
  ASSERT_TRUE(result) << result.error().text;
  // Newest first: 4 lies 15 minutes ahead, 1 is an hour old and 2 is 36 hours old. The lower-case
  // channel of 2 is accepted and kept as written.
  EXPECT_EQ(links(*result), (std::vector<std::string>{link("Ukrenergo", 4), link("Ukrenergo", 1),
                                                      link("ukrenergo", 2)}));
  const incidentNotice& first = result->Notices[1];
  // Two reports share this link. The one listed first, which is also the newer, supplies the text
  // and the time.
  EXPECT_EQ(first.Text, "Перша");
  EXPECT_EQ(first.Source, "Укренерго");
  EXPECT_EQ(first.At, kNow - 1h);
  EXPECT_TRUE(first.Emergency);
  // 419 letters and the ellipsis make 420 characters, so the ellipsis counts towards the limit.
  EXPECT_EQ(result->Notices[2].Text, std::string(419, 'x') + "…");
}

// Matching ignores case and has its own idea of white space: a tab separates words, a vertical tab
// does not. A repair phrase may follow a digit but not a letter. Between the damage word and the
// network word up to 55 characters may stand, a carriage return among them but no line feed. The
// abbreviation ГАВ is refused inside longer words such as ГАВАНЬ, though СГАВ passes.
TEST(parseIncidents, OperatorPostsNeedTheWordingOfAnOutage) {
  struct {
    std::string headline;
    bool kept;
  } const cases[] = {
      {"Аварійні відключення у районі", true},
      {"АВАРІЙНІ ВІДКЛЮЧЕННЯ", true},
      {"екстреного\tвимкнення світла", true},
      {"Аварійні\vвідключення", false},
      {"Зміна тарифу на електроенергію", false},
      {"Ремонтні роботи на лінії", true},
      {"ремонтни  роботи", true},
      {"заремонтні роботи", false},
      {"1ремонтні роботи", true},
      {"Пошкодження лінії 10 кВ", true},
      {"несправності в електромережі", true},
      {"Пошкоджен" + std::string(55, '.') + "мережі", true},
      {"Пошкоджен" + std::string(56, '.') + "мережі", false},
      {"Пошкодження\r\nмережі", false},
      {"Пошкодження\rмережі", true},
      {"ГАВ", true},
      {"Діють ГАВ.", true},
      {"СГАВ у місті", true},
      {"Застосовано гав", true},
      {"ГАВАНЬ", false},
      {"ЗГАВ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headline);
    json data = pageData();
    // The post is an hour old, comes from the channel in pageData() and has an empty excerpt, so
    // the headline's wording alone decides the outcome.
    data["Props"]["News"] = json::array({post(1h, link("kyiv_power", 1), c.headline)});
    const auto result = parseIncidents(page(data), kRegion, kNow);
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(result->Notices.size(), c.kept ? 1u : 0u);
  }
}

// The channel is taken from Region.Telegram, whose host may be in another case and may be followed
// by a query. A port, a trailing slash, an /s/ prefix or another host leaves no operator posts,
// but the page itself is still read.
TEST(parseIncidents, OperatorPostsComeFromTheOperatorsChannel) {
  // The opening words take 21 characters with the final space. Cut to 270, the headline keeps 248
  // of the 300 letters: 21 + 248 + 1 for the ellipsis. With the separator of 3 and an excerpt of
  // 145 the joined text has 418 characters.
  const std::string longHeadline = "Аварійні відключення " + std::string(300, 'a');
  const std::string longExcerpt(200, 'b');
  // The first three posts are kept. The fourth repeats the link of the first, the fifth is from
  // another channel, the sixth has Kind in the wrong case, and the last names another region.
  const json posts = json::array({
      post(1h, link("kyiv_power", 1), "Аварійні відключення у районі", "Без світла 12 сіл."),
      post(2h, link("KYIV_POWER", 2), "Аварійні відключення: без світла 12 сіл",
           "без світла 12 сіл"),
      post(3h, link("kyiv_power", 3), longHeadline, longExcerpt),
      post(4h, link("kyiv_power", 1), "Аварійні відключення, той самий пост"),
      post(5h, link("other_power", 5)),
      {{"Kind", "Operator"},
       {"Region", "kyivska-oblast"},
       {"Headline", "ГАВ"},
       {"URL", link("kyiv_power", 6)},
       {"PostedAt", ago(1h)}},
      {{"Kind", "operator"},
       {"Region", "kyiv"},
       {"Headline", "ГАВ"},
       {"URL", link("kyiv_power", 7)},
       {"PostedAt", ago(1h)}},
  });
  struct {
    const char* telegram;
    std::size_t kept;
  } const cases[] = {
      {"https://t.example/kyiv_power", 3},
      {"https://T.EXAMPLE/kyiv_power?from=site", 3},
      {"https://t.example/s/kyiv_power", 0},
      {"https://t.example/kyiv_power/", 0},
      {"https://t.example:443/kyiv_power", 0},
      {"https://messenger.example.org/kyiv_power", 0},
      {"https://t.example/ab", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.telegram);
    json data = pageData();
    data["Props"]["Region"]["Telegram"] = c.telegram;
    // Cleaning turns the line end into one space and drops the leading blanks. The name is then
    // cut to 60 characters: 9 letters, a space, 49 of the 70 letters and the ellipsis.
    data["Props"]["Region"]["Operator"] = "  Обленерго\n" + std::string(70, 'o');
    data["Props"]["News"] = posts;
    const auto result = parseIncidents(page(data), kRegion, kNow);
    ASSERT_TRUE(result) << result.error().text;
    // Stops the test on a wrong count, since the checks below index three notices.
    ASSERT_EQ(result->Notices.size(), c.kept);
    if (c.kept == 0) continue;
    const auto& n = result->Notices;
    EXPECT_EQ(n[0].Text, "Аварійні відключення у районі · Без світла 12 сіл.");
    EXPECT_EQ(n[0].Source, "Обленерго " + std::string(49, 'o') + "…");
    EXPECT_FALSE(n[0].Emergency);
    EXPECT_EQ(n[1].Text, "Аварійні відключення: без світла 12 сіл") << "excerpt already there";
    EXPECT_EQ(n[1].URL, link("KYIV_POWER", 2));
    // Headline cut to 270 characters, excerpt to 145, then both together.
    EXPECT_EQ(n[2].Text, "Аварійні відключення " + std::string(248, 'a') + "… · " +
                             std::string(144, 'b') + "…");
  }
}

// Five valid reports compete for four places. Emergencies go first whatever their age, so the one
// from 5 hours ago stands before the post from 30 minutes ago. Posts 3 and 5 have the same time,
// and the one listed first gets the last place.
TEST(parseIncidents, FourReportsEmergenciesFirstNewestFirst) {
  json data = pageData();
  data["Props"]["National"]["Emergencies"] = json::array({
      emergency(5h, link("Ukrenergo", 1)),
      emergency(1h, link("Ukrenergo", 2)),
  });
  data["Props"]["News"] = json::array({
      post(3h, link("kyiv_power", 3)),
      post(30min, link("kyiv_power", 4)),
      post(3h, link("kyiv_power", 5)),
  });
  const auto result = parseIncidents(page(data), kRegion, kNow);
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(links(*result),
            (std::vector<std::string>{link("Ukrenergo", 2), link("Ukrenergo", 1),
                                      link("kyiv_power", 4), link("kyiv_power", 3)}));
  EXPECT_EQ(result->Lookup, "https://power.example/lookup");
}

// An accepted link is rebuilt and not passed through: scheme and host come out in their standard
// form, an escape such as %65 is decoded to "e", and the channel keeps the case it had in the
// link. Queries, fragments, ports, user names and post numbers of 13 digits are refused, as are
// escapes that are malformed or decode to a line end.
TEST(incidentTelegram, AcceptsOnlyPostLinksOfTheShortLinkHost) {
  const std::string host(build::messengerShortLinkHost);
  struct {
    std::string link;
    // Compared without regard to case. An empty string accepts a link from whichever channel it
    // names.
    const char* channel;
    // Empty when the link is refused.
    std::string expected;
  } const cases[] = {
      {"https://" + host + "/Ukrenergo/123", "Ukrenergo", "https://" + host + "/Ukrenergo/123"},
      {"HTTPS://T.EXAMPLE/ukrenergo/123", "Ukrenergo", "https://" + host + "/ukrenergo/123"},
      {"https://t.example/Ukr%65nergo/5", "Ukrenergo", "https://" + host + "/Ukrenergo/5"},
      {"https://t.example/some_channel/5", "", "https://" + host + "/some_channel/5"},
      {"https://t.example/some_channel/5", "Ukrenergo", ""},
      {"https://t.example/Ukrenergo/123?single", "", ""},
      {"https://t.example/Ukrenergo/123#top", "", ""},
      {"https://t.example:443/Ukrenergo/123", "", ""},
      {"https://user@t.example/Ukrenergo/123", "", ""},
      {"http://t.example/Ukrenergo/123", "", ""},
      {"//t.example/Ukrenergo/123", "", ""},
      {"https://t.example.org/Ukrenergo/123", "", ""},
      {"https://t.example/s/Ukrenergo/123", "", ""},
      {"https://t.example/Ukrenergo/1234567890123", "", ""},
      {"https://t.example/Ukrenergo/5%0A", "", ""},
      {"https://t.example/Ukrenergo/5%zz", "", ""},
      {"https://t.example/Ukrenergo/5\n", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link + " " + c.channel);
    EXPECT_EQ(incidentTelegram(c.link, c.channel), c.expected);
  }
}

// The operator's lookup page is used when its host and port match those of the operator's page;
// otherwise the region's page on the schedule service is returned. Chernihiv has a fixed address,
// whatever the other two arguments say.
TEST(incidentLookup, OperatorPageOnlyOnTheOperatorsOwnSite) {
  const std::string regionPage = "https://" + std::string(build::scheduleServiceHost) + "/";
  struct {
    std::string_view region;
    const char* page;
    const char* lookup;
    // The host keeps the spelling of the lookup link although it is compared without case. Letters
    // outside ASCII are escaped by their UTF-8 bytes, so п becomes %D0%BF, and a blank in the
    // query becomes %20.
    std::string expected;
  } const cases[] = {
      {"chernihivska-oblast", "https://a.example/", "https://a.example/x",
       "https://" + std::string(build::chernihivOperatorHost) + "/disconnection"},
      {kRegion, "https://power.example/", "https://POWER.example/пошук?street=a b",
       "https://POWER.example/%D0%BF%D0%BE%D1%88%D1%83%D0%BA?street=a%20b"},
      {kRegion, "https://power.example/", "https://other.example/lookup",
       regionPage + "kyivska-oblast"},
      {kRegion, "https://power.example/", "https://power.example:8443/lookup",
       regionPage + "kyivska-oblast"},
      {"kyiv", "", "", regionPage + "kyiv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lookup);
    EXPECT_EQ(incidentLookup(c.region, c.page, c.lookup), c.expected);
  }
}

// White space and control characters collapse to one space, direction marks vanish, and a byte
// that is not UTF-8 becomes U+FFFD. The limit counts characters, not bytes, and includes the
// ellipsis. Spaces collapse before the cut: "ab  cd" with limit 3 becomes "ab cd" and then "ab…".
// The literal with \x1F is split because the following d would otherwise be read as part of the
// escape.
TEST(incidentClean, SingleSpacedPlainTextCutToItsLimit) {
  struct {
    std::string text;
    std::size_t limit;
    std::string expected;
  } const cases[] = {
      {"  рядок\r\nдругий\tтретій  ", 100, "рядок другий третій"},
      {"\u202Bтекст\u202C \u2066ізоляція\u2069", 100, "текст ізоляція"},
      {"a\u00A0\u2003b\u3000\u0085c\x7F\x1F"
       "d",
       100, "a b c d"},
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcde…"},
      {"привіт світ", 6, "приві…"},
      {"ab  cd", 3, "ab…"},
      {"ab", 1, "…"},
      {"bad \xFF byte", 100, "bad \uFFFD byte"},
      {" \t ", 10, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(incidentClean(c.text, c.limit), c.expected);
  }
}

// The limits are inclusive: each boundary value is tried together with one a nanosecond past it.
// Data with no check time is stale.
TEST(incidentData, StaleAndActiveAtTheirBoundaries) {
  // Negative durations put the two times ahead of kNow.
  const auto data = [](std::chrono::nanoseconds checkedAgo, std::chrono::nanoseconds sourceAgo) {
    incidentData d;
    d.Checked = kNow - checkedAgo;
    d.SourceChecked = kNow - sourceAgo;
    return d;
  };
  constexpr auto ns = 1ns;
  struct {
    const char* name;
    incidentData data;
    bool stale;
  } const staleCases[] = {
      {"fresh", data(0s, 0s), false},
      {"checked 30 min ago", data(30min, 3h), false},
      {"checked longer ago", data(30min + ns, 0s), true},
      {"source 3 h behind", data(0s, 3h + ns), true},
      {"checked 15 min ahead", data(-15min, -15min), false},
      {"checked further ahead", data(-15min - ns, 0s), true},
      {"source further ahead", data(0s, -15min - ns), true},
      {"never checked", incidentData{}, true},
  };
  for (const auto& c : staleCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stale(c.data, kNow), c.stale);
  }

  const incidentData fresh = data(0s, 0s);
  struct {
    const char* name;
    incidentNotice notice;
    // A reference, so the data must outlive the table. Both `fresh` and staleCases live to the end
    // of the test.
    const incidentData& data;
    bool active;
  } const activeCases[] = {
      {"18 h old", {"", "", "", kNow - 18h, true}, fresh, true},
      {"older", {"", "", "", kNow - 18h - ns, true}, fresh, false},
      {"15 min ahead", {"", "", "", kNow + 15min, true}, fresh, true},
      {"further ahead", {"", "", "", kNow + 15min + ns, true}, fresh, false},
      {"operator post", {"", "", "", kNow - 1h, false}, fresh, false},
      {"no time", {"", "", "", kNoTime, true}, fresh, false},
      {"stale data", {"", "", "", kNow - 1h, true}, staleCases[2].data, false},
  };
  for (const auto& c : activeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(active(c.data, kNow, c.notice), c.active);
  }
}

// Gives each test its own settings directory and a machine zone that is not Kyiv's. env_ reads the
// path of appData_ while it is constructed, so appData_ has to be declared before it.
class incidentCacheTest : public ::testing::Test {
 protected:
  // Takes raw bytes, so tests can store damaged files as well as encoded ones. The file is the one
  // for kRegion, whatever region the bytes name.
  void store(const std::string& bytes) {
    std::filesystem::create_directories(testing::fsPath(settingsDir()));
    testing::writeFile(testing::fsPath(settingsDir()) / incidentCache(kRegion), bytes);
  }

  // Must itself pass the checks made on reading, with https links, matching channels and clean
  // texts, or the round trip would fail. The markup characters and the odd nanosecond test that
  // nothing is altered on the way.
  static incidentData sample() {
    incidentData d;
    d.Region = kRegion;
    d.Lookup = "https://power.example/lookup";
    d.Checked = kNow;
    d.SourceChecked = kNow - 7min - 1ns;
    d.Notices = {{"Аварія <ГАВ> & ще", link("Ukrenergo", 1), "Укренерго", kNow - 1h, true},
                 {"Ремонтні роботи", link("kyiv_power", 2), "Обленерго", kNow - 2h, false}};
    return d;
  }

  testing::farFromKyiv zone_;
  testing::tempDir appData_;
  testing::scopedEnv env_{"AppData", appData_.path().string()};
};

TEST_F(incidentCacheTest, WrittenDataComesBack) {
  const incidentData data = sample();
  const std::string bytes = encodeIncidents(data);
  // Times are written with the machine's offset: 08:17:30.25 UTC appears as 00:17:30.25 at -08:00.
  EXPECT_NE(bytes.find(R"("Checked":"2025-03-01T00:17:30.25-08:00")"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find(R"("SourceChecked":"2025-03-01T00:10:30.249999999-08:00")"),
            std::string::npos)
      << bytes;
  store(bytes);
  EXPECT_EQ(restoreIncidents(kRegion), data);

  // An empty list is written as null, and null has to read back as an empty list.
  incidentData none = data;
  none.Notices.clear();
  EXPECT_NE(encodeIncidents(none).find(R"("Notices":null)"), std::string::npos);
  store(encodeIncidents(none));
  EXPECT_EQ(restoreIncidents(kRegion), none);
}

// A file that cannot be used gives the same result as no reports: the requested region with no
// times, no lookup page and no notices. One wrong type discards the whole file, not just its
// notice.
TEST_F(incidentCacheTest, DamagedOrForeignFilesAreIgnored) {
  const std::string good = encodeIncidents(sample());
  incidentData otherRegion = sample();
  otherRegion.Region = "kyiv";
  incidentData unchecked = sample();
  unchecked.Checked = kNoTime;
  std::string wrongType = good;
  // The 16 characters replaced are the whole member with its value. The result is still valid
  // JSON, with a number where a boolean belongs.
  wrongType.replace(wrongType.find("\"Emergency\":true"), 16, "\"Emergency\":1");
  struct {
    const char* name;
    std::string bytes;
  } const cases[] = {
      {"over 25,000 bytes", good + std::string(25'001 - good.size(), ' ')},
      {"another region", encodeIncidents(otherRegion)},
      {"never checked", encodeIncidents(unchecked)},
      {"a value of the wrong type", wrongType},
      {"not JSON", "{\"Region\":"},
  };
  const incidentData empty{std::string(kRegion), "", kNoTime, kNoTime, {}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.bytes);
    EXPECT_EQ(restoreIncidents(kRegion), empty);
  }
  // Blanks after the JSON are allowed, so the padded files differ from a good one in size alone.
  store(good + std::string(25'000 - good.size(), ' '));
  EXPECT_EQ(restoreIncidents(kRegion), sample()) << "25,000 bytes are fine";
  // No file was stored under this name, and the region is still filled in as asked.
  EXPECT_EQ(restoreIncidents("atlantis").Region, "atlantis");
  EXPECT_TRUE(isZero(restoreIncidents("atlantis").Checked));
}

// The contents of the file go through cleaning and link checks again. The lookup page is dropped
// for its http scheme, the second notice for its channel and the third for its host. The fifth
// resembles the fourth but is not restored, even though two of the four places are free, so the
// limit applies before the checks.
TEST_F(incidentCacheTest, RestoredReportsAreCheckedAgain) {
  incidentData data = sample();
  data.Lookup = "http://power.example/lookup";
  data.Notices = {
      {"  Аварія\n", "https://T.EXAMPLE/Ukrenergo/1", "Укренерго", kNow - 1h, true},
      {"Чужий канал", link("kyiv_power", 2), "Укренерго", kNow - 1h, true},
      {"Інший хост", "https://messenger.example.org/kyiv_power/3", "Обленерго", kNow, false},
      {"Пост", link("kyiv_power", 4), "\tОбленерго ", kNow - 2h, false},
      {"П'ятий", link("kyiv_power", 5), "Обленерго", kNow - 3h, false},
  };
  store(encodeIncidents(data));
  const incidentData restored = restoreIncidents(kRegion);
  EXPECT_EQ(restored.Lookup, "");
  EXPECT_EQ(restored.Checked, data.Checked);
  const std::vector<incidentNotice> expected = {
      {"Аварія", link("Ukrenergo", 1), "Укренерго", kNow - 1h, true},
      {"Пост", link("kyiv_power", 4), "Обленерго", kNow - 2h, false},
  };
  EXPECT_EQ(restored.Notices, expected);
}

}  // namespace
}  // namespace kestro

#ifdef KESTRO_STANDIN_TESTS
#include "standin_fixture.hpp"

namespace kestro {
namespace {  // downloads from the stand-in

// The server is started once for the whole suite, while client_ is new in each test, so its
// recorded requests start from none.
class fetchIncidentsTest : public testing::standinTest {
 protected:
  static void SetUpTestSuite() { startStandin(build::scheduleServiceHost); }

  // The next requests of the region's page get `scenario` (without "path").
  void answer(std::string_view region, json scenario) {
    // Scenarios are set by path. The tests give each scenario a region of its own, so one answer
    // does not reach another case.
    fault("/" + std::string(region), std::move(scenario));
  }

  testing::recordingClient client_;
};

TEST_F(fetchIncidentsTest, GeneratedPageHoldsCurrentReports) {
  // The current time is used in place of kNow, because the page generated by the server has to
  // count as fresh.
  const instant now = clockNow();
  const auto data = fetchIncidents(client_, {}, "odeska-oblast", now);
  ASSERT_TRUE(data) << data.error().text;
  EXPECT_EQ(data->Region, "odeska-oblast");
  EXPECT_EQ(data->Checked, now);
  EXPECT_FALSE(stale(*data, now));
  // Needed before the fourth notice is indexed. That one is an operator post, as emergencies take
  // the first places.
  ASSERT_EQ(data->Notices.size(), 4u);
  EXPECT_TRUE(active(*data, now, data->Notices[0]));
  EXPECT_FALSE(data->Notices[3].Emergency);

  ASSERT_EQ(client_.requests.size(), 1u);
  const httpRequest& sent = client_.requests[0];
  EXPECT_EQ(sent.url, "https://" + std::string(build::scheduleServiceHost) + "/odeska-oblast");
  EXPECT_EQ(sent.headers, (httpHeaders{{"Accept", "text/html"},
                                       {"User-Agent", "KestroTray/" + std::string(build::version) +
                                                          " (regional outage notices)"}}));
  // A redirect comes back as a response of its own, which is why the test of other statuses
  // expects the error HTTP 301.
  EXPECT_FALSE(sent.followRedirects);
  EXPECT_EQ(sent.timeout, 15s);
}

TEST_F(fetchIncidentsTest, PageGivenByATestIsRead) {
  json data = pageData();
  // Both members must name the region, or parseIncidents() refuses the page as a mismatch.
  data["Props"]["Region"]["Slug"] = data["Props"]["Region"]["Path"] = "lvivska-oblast";
  data["Props"]["National"]["Emergencies"] =
      json::array({emergency(1h, link("Ukrenergo", 9), "Аварія", json::array({"lvivska-oblast"}))});
  answer("lvivska-oblast", {{"body", page(data)}, {"gzip", true}});
  // The reports were dated from kNow by ago(), so the page has to be read at that same moment.
  const auto read = fetchIncidents(client_, {}, "lvivska-oblast", kNow);
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(links(*read), std::vector<std::string>{link("Ukrenergo", 9)});
}

// A 503 without Retry-After sets a wait of 120 seconds, so 10:17:30 becomes 10:19:30; a 429 with
// Retry-After 30 gives 10:18:00. The message leaves out the fraction, while `until` keeps it. A
// body that is too long gets the same error with gzip as without.
TEST_F(fetchIncidentsTest, StatusesOtherThan200) {
  struct {
    const char* region;
    const char* scenario;
    errorKind kind;
    instant until;
    const char* text;
  } const cases[] = {
      {"sumska-oblast", R"({"status": 301, "redirect": "/kyiv"})", errorKind::plain, kNoTime,
       "HTTP 301"},
      {"poltavska-oblast", R"({"status": 503})", errorKind::throttled, kNow + 120s,
       "HTTP 503: retry after 2025-03-01T10:19:30+02:00"},
      {"kharkivska-oblast", R"({"status": 429, "headers": {"Retry-After": "30"}})",
       errorKind::throttled, kNow + 30s, "HTTP 429: retry after 2025-03-01T10:18:00+02:00"},
      {"vinnytska-oblast", R"({"status": 404})", errorKind::plain, kNoTime, "HTTP 404"},
      {"rivnenska-oblast", R"({"bodyBytes": 1200001})", errorKind::plain, kNoTime,
       "invalid incident source"},
      {"volynska-oblast", R"({"bodyBytes": 1200001, "gzip": true})", errorKind::plain, kNoTime,
       "invalid incident source"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    answer(c.region, json::parse(c.scenario));
    const auto refused = fetchIncidents(client_, {}, c.region, kNow);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, c.text);
    EXPECT_EQ(refused.error().kind, c.kind);
    EXPECT_EQ(refused.error().until, c.until);
  }

  // A body of exactly the limit is still accepted.
  answer("zakarpatska-oblast", {{"bodyBytes", kIncidentPageLimit}});
  const auto largest = fetchIncidents(client_, {}, "zakarpatska-oblast");
  EXPECT_TRUE(largest) << largest.error().text;

  const auto unknown = fetchIncidents(client_, {}, "atlantis", kNow);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text, "unknown area");
  // Six cases and the largest page make seven requests. An unknown area is refused before anything
  // is sent, and neither the redirect nor the throttled answers lead to a second request.
  EXPECT_EQ(client_.requests.size(), std::size(cases) + 1);
}

}  // namespace
}  // namespace kestro
#endif  // KESTRO_STANDIN_TESTS
