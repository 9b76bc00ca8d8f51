// kestrotool incidents PAGE_FILE REGION NOW: the reports that a region page
// holds for REGION when read at NOW, in the form of the region's cache file.

#include "command.hpp"
#include "files.hpp"
#include "incidents.hpp"

namespace kestro::tool {
namespace {
const command incidentsCommand{"incidents", "PAGE_FILE REGION NOW",
                               [](args a) -> std::expected<std::string, error> {
                                 if (a.size() != 3)
                                   return fail("usage: kestrotool incidents PAGE_FILE REGION NOW");
                                 const auto now = parseRfc3339(a[2]);
                                 if (!now) return fail("NOW is not an RFC 3339 date-time: " + a[2]);
                                 const auto page = readIfPresent(a[0]);
                                 if (!page) return std::unexpected(page.error());
                                 if (!*page) return fail("cannot open " + a[0]);
                                 const auto data = parseIncidents(**page, a[1], now->at);
                                 if (!data) return std::unexpected(data.error());
                                 return encodeIncidents(*data);
                               }};
}  // namespace
}  // namespace kestro::tool
