/*
 * Filters lead times in the order given and sorts them last, so the first twelve valid ones are
 * kept, not the twelve smallest.
 */
#include "alert_leads.hpp"

#include <algorithm>
#include <cstddef>

namespace kestro {

std::vector<int> cleanAlertLeads(const std::vector<int>& leads) {
  constexpr std::size_t kMaxLeads = 12;
  std::vector<int> taken;
  for (int lead : leads) {
    if (taken.size() == kMaxLeads) break;
    if (lead < 1 || lead > kMaxAlertLead || std::ranges::find(taken, lead) != taken.end()) continue;
    taken.push_back(lead);
  }
  std::ranges::sort(taken);
  return taken;
}

}  // namespace kestro
