/*
 * Answers the questions about regional notices with fixed values, without touching the page, the
 * network or the disk. Parsing and both downloads end in an error, a record counts as stale, and
 * no notice counts as active, so a caller sees a region without any confirmed report.
 */
#include "incidents.hpp"

namespace kestro {

std::optional<std::string_view> incidentJSON(std::string_view) {
  return std::nullopt;
}
std::expected<incidentData, error> parseIncidents(std::string_view, std::string_view, instant) {
  return fail("invalid incident source");
}
std::optional<httpsAddress> incidentHTTPS(std::string_view) {
  return std::nullopt;
}
std::string incidentTelegram(std::string_view, std::string_view) {
  return {};
}
std::string incidentClean(std::string_view text, std::size_t) {
  return std::string(text);
}
std::string incidentLookup(std::string_view, std::string_view, std::string_view) {
  return {};
}
bool incidentNotFuture(instant, instant) {
  return true;
}
bool stale(const incidentData&, instant) {
  return true;
}
bool active(const incidentData&, instant, const incidentNotice&) {
  return false;
}
std::string incidentCache(std::string_view region) {
  return "region-notices-" + std::string(region) + ".json";
}
std::string encodeIncidents(const incidentData&) {
  return "{}";
}
// The region is filled in even though the record holds nothing else, so a caller can still tell
// which region it belongs to.
incidentData restoreIncidents(std::string_view region) {
  incidentData data;
  data.Region = region;
  return data;
}
std::expected<incidentData, error> fetchIncidents(httpClient&, const cancelHandle&,
                                                  std::string_view) {
  return fail("unknown area");
}
std::expected<incidentData, error> fetchIncidents(httpClient&, const cancelHandle&,
                                                  std::string_view, instant) {
  return fail("unknown area");
}

}  // namespace kestro
