// The other-outages tab seen from outside: the real KestroTray.exe under Wine
// against the loopback stand-in's region pages. The reports arrive when the
// tab opens, a click on a report opens its post (the prefix's browser is a
// recorder), and cached reports read long after their check say that they
// may be out of date.

#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "incidents.hpp"
#include "scenario_support.hpp"
#include "screenshot.hpp"
#include "test_support.hpp"
#include "time.hpp"
#include "wide_windows.hpp"
#include "widget_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kestro;
using namespace kestro::testing;

constexpr wchar_t kBrowserKey[] = L"Software\\Wine\\WineBrowser";

// Reads or writes the prefix's browser list (the Unix programs Wine hands
// web addresses to); nullopt reads as "none set" and writes as deleting it.
std::optional<std::wstring> browsers() {
  wchar_t value[1024];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kBrowserKey, L"Browsers", RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}
void setBrowsers(const std::optional<std::wstring>& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kBrowserKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const regKey owner(key);
  if (!value) {
    RegDeleteValueW(key, L"Browsers");
    return;
  }
  ASSERT_EQ(
      RegSetValueExW(key, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                     static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t))),
      ERROR_SUCCESS);
}

// A region page with no report at all, as the service shows on a calm day.
std::string calmPage(std::string_view region, instant now) {
  const std::string at = formatRfc3339(now, std::chrono::seconds(0), true, false);
  return R"(<html><head><script src="/app.js"></script><script data-page="app" type="application/json">)"
         R"({"props":{"region":{"slug":")" +
         std::string(region) + R"(","path":")" + std::string(region) +
         R"(","operator":"","telegram":"","url":"","lookupUrl":""},"national":{"fetchedAt":")" +
         at +
         R"(","emergencies":[]},"news":[]}})"
         "</script></head><body></body></html>";
}

class incidentsTest : public widgetTest {
 protected:
  static void SetUpTestSuite() { prepareScenarios("incidents", KESTRO_SCREENSHOT_DIR); }

  void SetUp() override {
    savedBrowsers_ = browsers();
    std::filesystem::remove(windowsPath(KESTRO_URL_LOG));
    setBrowsers(wide(KESTRO_URL_RECORDER));
  }
  void TearDown() override {
    widgetTest::TearDown();
    setBrowsers(savedBrowsers_);
  }

  std::string regionPath() const { return "/" + std::string(region()); }
  std::filesystem::path incidentFile() const { return settingsFolder() / incidentCache(region()); }
  void writeIncidents(const incidentData& data) const {
    std::filesystem::create_directories(settingsFolder());
    kestro::testing::writeFile(incidentFile(), encodeIncidents(data));
  }

  // Clicks a design point of the panel as a hand does and takes the pointer away.
  void clickPanel(int x, int y) {
    clickAt(onScreen(x, y), button::left);
    parkPointer();
  }
  void openTab() { clickPanel(300, 83); }
  // Clicks a design point and waits until the browser has been asked for
  // `count` addresses in all.
  bool clickOpens(int x, int y, std::size_t count) {
    backInFront();
    clickPanel(x, y);
    return eventually([&] { return opened().size() >= count; }, 5s);
  }
  // The browser coming up takes the activation and the widget hides, as it
  // should; the user opens it again from the tray.
  void backInFront() {
    if (!IsWindowVisible(window_)) clickAt(centre(trayCell(0)), button::left);
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == window_; }) && drawn(window_))
        << "the widget did not come back";
  }

  // The addresses the browser was asked to open, in order.
  static std::vector<std::string> opened() {
    std::vector<std::string> out;
    std::string log = readFile(windowsPath(KESTRO_URL_LOG));
    for (std::size_t at = 0; at < log.size();) {
      const std::size_t end = std::min(log.find('\n', at), log.size());
      if (end > at) out.push_back(log.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }

  std::size_t pixelsOf(const image& shot, RECT area, std::uint32_t colour) const {
    const auto pixels = designArea(shot, clientSize(), area);
    return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), colour));
  }

  // Design points inside card i of the report list (left edge, mid-height).
  static sample cardAt(int i, std::uint32_t colour) {
    return {24, 180 + 58 * i + 27, colour, "report card " + std::to_string(i)};
  }

  std::optional<std::wstring> savedBrowsers_;
};

TEST_F(incidentsTest, ReportsArriveWithTheTabAndOpenTheirPosts) {
  start(place("dark", 2, "kyiv", "3.1"));
  openTab();
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(incidentFile()); }, 20s))
      << "the region page was not read and cached";
  const incidentData data = restoreIncidents(region());
  ASSERT_EQ(data.Notices.size(), 4u) << "the stand-in's page holds more than four usable reports";
  const image shot = settledOn({cardAt(0, colours_.card), cardAt(3, colours_.card)});
  expectSamples(shot, {cardAt(0, colours_.card), cardAt(3, colours_.card)});
  save(shot, "reports");
  // The first report is a current emergency: its header is in the outage colour.
  ASSERT_TRUE(data.Notices[0].Emergency);
  EXPECT_GT(pixelsOf(shot, {30, 184, 410, 197}, colours_.outage), 0u);
  EXPECT_EQ(pixelsOf(shot, {18, 155, 422, 170}, colours_.possible), 0u)
      << "fresh reports must not carry the unconfirmed hint";

  ASSERT_TRUE(clickOpens(200, 180 + 58 + 27, 1)) << "the second card opened nothing";
  EXPECT_EQ(opened(), std::vector<std::string>{data.Notices[1].URL});
  backInFront();
  clickPanel(200, 180 + 58 - 2);  // the gap between the first two cards
  ASSERT_TRUE(clickOpens(330, 450, 2)) << "the region page button opened nothing";
  EXPECT_EQ(opened(), (std::vector<std::string>{
                          data.Notices[1].URL,
                          "https://" + std::string(build::scheduleServiceHost) + regionPath()}));
}

TEST_F(incidentsTest, LoadingAndACalmDay) {
  const feedFault slow(regionPath(), R"("delayMs":4000,"body":)" +
                                         nlohmann::json(calmPage("kyiv", clockNow())).dump());
  start(place("light", 2, "kyiv", "3.1"));
  openTab();
  // No cache and the page on its way: the empty card says it is loading.
  const image loading =
      settledOn({{24, 200, colours_.card, "empty-state card"}, cardAt(3, colours_.background)});
  save(loading, "loading");
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(incidentFile()); }, 20s));
  EXPECT_TRUE(restoreIncidents(region()).Notices.empty());
  const image calm = settledOn({{24, 200, colours_.card, "empty-state card"}});
  EXPECT_NE(calm, loading) << "the title did not change when the page arrived";
  save(calm, "none");
}

TEST_F(incidentsTest, CachedReportsReadLongAfterTheirCheckAreUnconfirmed) {
  const instant now = clockNow();
  incidentData cached;
  cached.Region = "kyiv";
  cached.Checked = now - 31min;
  cached.SourceChecked = now - 31min;
  cached.Notices = {{"Аварійні відключення у Києві через пошкодження мережі",
                     "https://t.example/Ukrenergo/101", "Укренерго", now - 1h, true},
                    {"Планові роботи на підстанції · відключення до вечора",
                     "https://t.example/kyiv_operator/55", "Київські мережі", now - 2h, false}};
  writeIncidents(cached);
  start(place("dark", 2, "kyiv", "3.1", 0));  // manual refresh only: nothing downloads
  openTab();
  const image shot = settledOn(
      {cardAt(0, colours_.card), cardAt(1, colours_.card), cardAt(2, colours_.background)});
  save(shot, "cached");
  EXPECT_GT(pixelsOf(shot, {18, 155, 422, 170}, colours_.possible), 0u)
      << "the unconfirmed hint is not in the possible colour";
  EXPECT_EQ(pixelsOf(shot, {30, 184, 410, 255}, colours_.outage), 0u)
      << "an unconfirmed report's header warns of an outage";
  EXPECT_GT(pixelsOf(shot, {30, 184, 410, 197}, colours_.accent), 0u);
}

}  // namespace
