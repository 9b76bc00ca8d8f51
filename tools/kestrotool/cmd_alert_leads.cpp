// kestrotool alert-leads TEXT: the reminder lead times typed into the custom
// reminder dialog, as the JSON array they are stored as.

#include <nlohmann/json.hpp>

#include "command.hpp"
#include "notices.hpp"

namespace kestro::tool {
namespace {
const command alertLeadsCommand{"alert-leads", "TEXT",
                                [](args a) -> std::expected<std::string, error> {
                                  if (a.size() != 1)
                                    return fail("usage: kestrotool alert-leads TEXT");
                                  auto leads = readAlertLeads(a[0]);
                                  if (!leads) return std::unexpected(leads.error());
                                  return nlohmann::json(*leads).dump();
                                }};
}  // namespace
}  // namespace kestro::tool
