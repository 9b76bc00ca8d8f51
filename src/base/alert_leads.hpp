#pragma once
// The normal form of reminder lead times, shared by the settings file and the
// reminder rules.

#include <vector>

namespace kestro {

inline constexpr int kMaxAlertLead = 180;

// Lead times in minutes, normalised: 1..180, first occurrence only, at most
// twelve values, ascending.
std::vector<int> cleanAlertLeads(const std::vector<int>& leads);

}  // namespace kestro
