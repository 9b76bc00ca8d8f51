// libFuzzer target for the region page reader. The input is read as a whole
// page and, to reach the JSON decoder on every run, also as the text of a
// data element. Whatever it holds, a page that is accepted gives at most four
// reports with clean texts and post links that check out again, emergencies
// first and newest first, and a cache file that reads as JSON.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "incidents.hpp"
#include "json.hpp"

namespace {

using namespace kestro;

const instant kNow = instant{std::chrono::seconds{1'740'816'000}};  // 2025-03-01T08:00:00Z

std::size_t codePoints(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

void check(std::string_view page) {
  if (const auto json = incidentJSON(page)) {
    if (json->data() < page.data() || json->data() + json->size() > page.data() + page.size() ||
        json->size() > kIncidentJSONLimit) {
      std::abort();
    }
  }
  const auto data = parseIncidents(page, "kyivska-oblast", kNow);
  if (!data) {
    if (data.error().text.empty()) std::abort();
    return;
  }
  if (data->Region != "kyivska-oblast" || data->Checked != kNow || data->Notices.size() > 4) {
    std::abort();
  }
  for (std::size_t i = 0; i < data->Notices.size(); ++i) {
    const incidentNotice& n = data->Notices[i];
    if (n.Text.empty() || codePoints(n.Text) > 420 || incidentClean(n.Text, 420) != n.Text) {
      std::abort();
    }
    if (incidentTelegram(n.URL, n.Emergency ? "Ukrenergo" : "") != n.URL) std::abort();
    if (isZero(n.At) || !incidentNotFuture(n.At, kNow)) std::abort();
    if (i > 0) {
      const incidentNotice& before = data->Notices[i - 1];
      if (before.Emergency < n.Emergency) std::abort();
      if (before.Emergency == n.Emergency && before.At < n.At) std::abort();
    }
  }
  if (parseJson(encodeIncidents(*data)).is_discarded()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(text);
  check(R"(<script data-page="app" type="application/json">)" + std::string(text) + "</script>");

  // An accepted address keeps its form when read again.
  if (const auto address = incidentHTTPS(text)) {
    const auto again = incidentHTTPS(address->written);
    if (!again || again->written != address->written || again->host != address->host ||
        again->path != address->path) {
      std::abort();
    }
  }
  return 0;
}
