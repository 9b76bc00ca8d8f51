/*
 * Builds an HTML region page with embedded JSON data, sized to the byte where the target allows.
 * regionPage puts the pieces together: head opens the document, pageData fills the JSON from the
 * fixed tables, sizedData pads it, and tableRow supplies schedule rows until the page is nearly
 * full. The JSON and the page have separate targets, and each is first filled with realistic
 * content and then closed with a filler of the exact remaining length. All times derive from the
 * one instant passed in, so the same region, instant and sizes give the same page.
 */
#include "region_page.hpp"

#include <array>
#include <chrono>

#include "build_config.hpp"
#include "json.hpp"
#include "kyiv_zone.hpp"
#include "settings.hpp"

namespace kestro::standin {

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The generated sizes, before any padding to a requested size.
constexpr std::size_t kNaturalPage = 1'000'000;
// Size of the JSON alone, in bytes; it counts towards the page size as well.
constexpr std::size_t kNaturalData = 150'000;

// The offset is looked up for t itself, not for now, so times on either side of a clock change
// each carry their own: +02:00 in winter, +03:00 in summer.
std::string when(instant t) {
  return formatRfc3339(t, kyivZone().offsetAt(t), false, true);
}

std::string messengerLink(std::string_view channel, long long post) {
  return "https://" + std::string(build::messengerShortLinkHost) + "/" + std::string(channel) +
         "/" + std::to_string(post);
}

// Post numbers grow with time, as a channel's do; one per ten minutes keeps
// them stable between the requests of a test.
long long postNumber(instant now, int index) {
  // Evaluated from left to right: 29,000,125 minutes make 2,900,012 steps of ten, the remainder by
  // 50,000 is 12, and the result is 20,012 plus index. The numbers start over after 500,000
  // minutes, a little under a year.
  return 20'000 + duration_cast<minutes>(now.time_since_epoch()).count() / 10 % 50'000 + index;
}

// Takes the first row of the region. An unknown region comes back as its own slug, and that view
// points into the caller's text, which must outlive it.
std::string_view regionName(std::string_view region) {
  for (const settlement& row : settlementTable) {
    if (row.region == region) return row.uk;
  }
  return region;
}

std::string operatorSite(std::string_view region) {
  return "https://power-" + std::string(region) + ".example";
}

struct emergency {
  // Whole minutes before now, so the table can mix hours and minutes. A negative value lies in the
  // future, as with the -30min entry.
  duration<long long, std::ratio<60>> ago;
  bool active;
  bool named;  // the region is among those it names
  std::string_view text;
};

// Kept: the first three (the third too old to count as going on now). Dropped:
// too old, inactive, about other regions only, dated in the future.
constexpr std::array<emergency, 7> kEmergencies = {{
    {25min, true, true,
     "Через пошкодження об'єктів енергетики в регіоні застосовуються графіки аварійних "
     "відключень (ГАВ). Прохання економно споживати електроенергію."},
    {3h, true, true,
     "Внаслідок ворожої атаки пошкоджено обладнання підстанції. Ремонтні бригади "
     "працюють на місці, живлення відновлюють поетапно."},
    {20h, true, true, "Аварійні відключення скасовано, діють графіки погодинних відключень."},
    {40h, true, true, "Екстрені відключення в кількох областях через аварію на лінії 330 кВ."},
    {2h, false, true, "Попередження про можливі аварійні відключення ввечері."},
    {1h, true, false, "Застосовано аварійні відключення в сусідніх областях."},
    {-30min, true, true, "Запис, опублікований наперед."},
}};

struct post {
  // Subtracted from now to give postedAt, so the posts keep their age whenever the page is built.
  duration<long long, std::ratio<60>> ago;
  std::string_view kind;
  std::string_view headline;
  std::string_view excerpt;
};

// Operator posts with and without the wording of an outage report, and the
// service's own news.
constexpr std::array<post, 8> kPosts = {{
    {50min, "operator", "Аварійні відключення у районному центрі та прилеглих селах",
     "Через пошкодження на лінії 35 кВ без світла залишаються 12 населених пунктів."},
    {2h, "operator", "Зміна тарифу на розподіл електроенергії з першого числа",
     "Нові тарифи діятимуть до кінця року."},
    {5h, "operator", "Ремонтні роботи на підстанції «Північна»",
     "Ремонтні роботи на підстанції «Північна»"},
    {9h, "news", "Аварійні відключення: що робити, якщо світла немає довше за графік", ""},
    {14h, "operator", "СГАВ: частину споживачів знеструмлено за командою диспетчера",
     "Тривалість залежить від стану енергосистеми."},
    {26h, "operator", "Графік прийому громадян у центрі обслуговування",
     "Прийом за попереднім записом."},
    {30h, "operator", "Пошкодження електромережі після негоди усувають 18 бригад", ""},
    {50h, "operator", "Екстрені відключення у громадах області", ""},
}};

// A news entry of the service's own, one of many that fill a page.
json fillerNews(std::string_view region, instant now, int index) {
  static constexpr std::array<std::string_view, 4> kHeadlines = {
      "Оновлено графік погодинних відключень на завтра",
      "Як підготуватися до відключень: поради енергетиків",
      "Енергосистема: ситуація на ранок",
      "Споживання зросло через похолодання",
  };
  json item;
  // Starts well above the 500,000 range that pageData uses for the fixed posts, so ids don't
  // collide.
  item["id"] = 900'000 + index;
  item["kind"] = "news";
  item["region"] = region;
  item["headline"] = kHeadlines[static_cast<std::size_t>(index) % kHeadlines.size()];
  item["excerpt"] =
      "Фахівці нагадують: графіки можуть змінюватися протягом дня, стежте за оновленнями.";
  item["url"] = "https://" + std::string(hostWithoutPort(build::scheduleServiceHost)) + "/news/" +
                std::to_string(900'000 + index);
  // Ages run from 3 to 202 hours and then repeat: index 0 and index 200 are both 3 hours old.
  item["postedAt"] = when(now - hours{3 + index % 200});
  item["tags"] = json::array({"енергосистема", "графіки"});
  return item;
}

// Builds the data before any padding. sizedData later appends to props.news and adds a top-level
// member, so both names must match there.
json pageData(std::string_view region, instant now) {
  const std::string channel = operatorChannel(region);
  json national;
  // The same seven minutes as dateModified in head, so the two places on a page agree.
  national["fetchedAt"] = when(now - 7min);
  national["source"] = "Укренерго";
  json emergencies = json::array();
  // Runs on through both loops: the emergencies use 0 to 6 and the posts 7 to 14, which keeps the
  // post numbers in the links distinct.
  int index = 0;
  for (const emergency& e : kEmergencies) {
    json item;
    json regions = json::array();
    // Puts in a region other than the page's own, with a substitute for the Kyivska page. An entry
    // with named set to false thus lists a foreign region alone, and one with it set to true lists
    // both.
    regions.push_back("kyivska-oblast" == region ? "chernihivska-oblast" : "kyivska-oblast");
    if (e.named) regions.push_back(region);
    item["regions"] = std::move(regions);
    item["text"] = e.text;
    item["url"] = messengerLink("Ukrenergo", postNumber(now, index++));
    item["at"] = when(now - e.ago);
    item["active"] = e.active;
    emergencies.push_back(std::move(item));
  }
  national["emergencies"] = std::move(emergencies);

  json news = json::array();
  for (const post& p : kPosts) {
    json item;
    // Reads index before the link below advances it, so id and link of one post use the same
    // number.
    item["id"] = 500'000 + index;
    item["kind"] = p.kind;
    item["region"] = region;
    item["headline"] = p.headline;
    item["excerpt"] = p.excerpt;
    item["url"] = messengerLink(channel, postNumber(now, index++));
    item["postedAt"] = when(now - p.ago);
    news.push_back(std::move(item));
  }

  json regionInfo;
  regionInfo["slug"] = region;
  regionInfo["path"] = region;
  regionInfo["name"] = regionName(region);
  regionInfo["operator"] = "Обленерго (" + std::string(regionName(region)) + ")";
  regionInfo["telegram"] = "https://" + std::string(build::messengerShortLinkHost) + "/" + channel;
  regionInfo["url"] = operatorSite(region) + "/";
  regionInfo["lookupUrl"] = operatorSite(region) + "/outages/address";

  json regions = json::array();
  for (const settlement& row : settlementTable) {
    regions.push_back({{"slug", row.region}, {"settlement", row.key}, {"name", row.uk}});
  }

  json props;
  props["region"] = std::move(regionInfo);
  props["national"] = std::move(national);
  props["news"] = std::move(news);
  props["regions"] = std::move(regions);
  props["groups"] = json::array(
      {"1.1", "1.2", "2.1", "2.2", "3.1", "3.2", "4.1", "4.2", "5.1", "5.2", "6.1", "6.2"});
  json data;
  data["component"] = "Regions/Show";
  data["props"] = std::move(props);
  data["url"] = "/" + std::string(region);
  data["version"] = "6f1c0e2b9d";
  return data;
}

// The data grown towards `target` with more of the service's news, then to
// exactly `target` bytes with one filler member.
std::string sizedData(json data, std::string_view region, instant now, std::size_t target) {
  // Written out once to learn its size; from here on the size is tracked by adding, without
  // writing the whole data again for each item.
  std::string text = writeJson(data);
  if (target == 0) target = kNaturalData;
  // The bytes that the last member adds besides its content, nine with the comma. They are
  // reserved in every size test below.
  constexpr std::string_view kFiller = R"(,"ssr":"")";
  json& news = data["props"]["news"];
  std::size_t size = text.size();
  for (int index = 0;; ++index) {
    json item = fillerNews(region, now, index);
    // The extra byte is the comma before the item; the list already holds the fixed posts, so each
    // new item needs one.
    const std::size_t grows = writeJson(item).size() + 1;
    // Stops while there is still room for the filler member, so the padding below cannot become
    // negative after an item was added.
    if (size + grows + kFiller.size() > target) break;
    news.push_back(std::move(item));
    size += grows;
  }
  // Reached when the data is too large before any news is added. It then goes out whole and longer
  // than target, since cutting it would break the JSON.
  if (size + kFiller.size() > target) return writeJson(data);
  // With 149,700 bytes used and a target of 150,000, the member takes nine bytes and 291 fill
  // characters. The fill needs no escaping, so each adds exactly one byte.
  data["ssr"] = std::string(target - size - kFiller.size(), 'x');
  return writeJson(data);
}

// Leaves the body and the "app" div open; the tail in regionPage closes them, so the two must
// change together.
std::string head(std::string_view region, instant now) {
  const std::string name(regionName(region));
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"uk\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Відключення світла: " +
      name + "</title>\n<link rel=\"stylesheet\" href=\"/build/assets/app-4c1d.css\">\n";
  out +=
      "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\","
      "\"@type\":\"WebPage\",\"name\":\"Графіки відключень\",\"dateModified\":\"" +
      when(now - 7min) + "\"}</script>\n";
  out += "<script src=\"/build/assets/app-9a7e.js\" defer></script>\n";
  // Same type as the data element, but another page's data.
  out +=
      "<script data-page=\"nav\" type=\"application/json\">"
      "{\"props\":{\"region\":{\"slug\":\"kyiv\",\"path\":\"kyiv\"}}}</script>\n";
  out += "</head>\n<body class=\"region\">\n<div id=\"app\"><header><h1>" + name +
         "</h1><p>Графіки погодинних відключень та повідомлення про аварії</p></header>\n";
  return out;
}

// Fixed script text without a data-page attribute, placed after the data element, so a reader has
// to pick the right script out of several.
std::string scripts() {
  return "<script>\nwindow.dataLayer = window.dataLayer || [];\n"
         "function track(){dataLayer.push(arguments);}\n"
         "track('js', new Date()); track('config', 'stand-in');\n"
         "document.addEventListener('DOMContentLoaded', function () {\n"
         "  var tag = document.createElement('script'); tag.async = true;\n"
         "  tag.src = '/build/assets/metrics.js'; document.head.appendChild(tag);\n"
         "});\n</script>\n";
}

// One row of the schedule table that makes up the bulk of a real page.
std::string tableRow(int index) {
  static constexpr std::array<std::string_view, 3> kStates = {"світло є", "можливе відключення",
                                                              "без світла"};
  // Rows go round the clock as often as the page needs them; hour 23 gives the range 23:00–0:00.
  const int hour = index % 24;
  std::string row = "<tr><th scope=\"row\">" + std::to_string(hour) + ":00–" +
                    std::to_string((hour + 1) % 24) + ":00</th>";
  for (int group = 0; group < 12; ++group) {
    // Class and text come from the same sum, so they match. Each row shifts the pattern by one:
    // group 0 has state 0 in row 0 and state 1 in row 1.
    row += "<td class=\"s" + std::to_string((index + group) % 3) + "\">" +
           std::string(kStates[static_cast<std::size_t>((index + group) % 3)]) + "</td>";
  }
  return row + "</tr>\n";
}

}  // namespace

// Turns "chernihivska-oblast" into "chernihivska_oblast_power". pageData uses it for the channel
// link and for the links of the operator posts.
std::string operatorChannel(std::string_view region) {
  std::string channel(region);
  for (char& c : channel) {
    if (c == '-') c = '_';
  }
  return channel + "_power";
}

// Returns exactly the wanted number of bytes when head, data, scripts and tail fit in it.
// Otherwise those parts are returned whole, without rows or padding, and the page is longer than
// asked.
std::string regionPage(std::string_view region, instant now, pageSize size) {
  std::string page = head(region, now);
  page +=
      "<main><section class=\"notices\"><h2>Повідомлення</h2><div id=\"notices\"></div>"
      "</section>\n";
  page += "<script data-page=\"app\" type=\"application/json\">";
  page += sizedData(pageData(region, now), region, now, size.data);
  page += "</script>\n";
  page += scripts();
  page += "<section class=\"schedule\"><table>\n";

  // Fixed before the rows are added, because its length has to be held back from the space they
  // may fill.
  const std::string tail =
      "</table></section></main>\n<footer>Дані оновлюються щохвилини."
      "</footer></div>\n</body>\n</html>\n";
  // Counted in bytes, not characters; a Cyrillic letter takes two in UTF-8.
  const std::size_t target = size.page == 0 ? kNaturalPage : size.page;
  // The seven bytes of an empty comment, the smallest padding possible. The row loop holds them
  // back so that any gap left over can be closed exactly.
  constexpr std::size_t kComment = std::string_view("<!---->").size();
  for (int index = 0;; ++index) {
    const std::string row = tableRow(index);
    // Each row is measured, since the hour has one or two digits and the state texts differ in
    // length.
    if (page.size() + row.size() + kComment + tail.size() > target) break;
    page += row;
  }
  // False only when the page was too large before the first row; every row added above left this
  // much room.
  if (page.size() + kComment + tail.size() <= target) {
    // With 300 bytes left after page and tail, the comment marks take seven and 293 spaces fill
    // the rest.
    page += "<!--" + std::string(target - page.size() - kComment - tail.size(), ' ') + "-->";
  }
  return page + tail;
}

}  // namespace kestro::standin
