#pragma once
// Timing rules of the program: reminder lead times, the poll schedule of the
// calendar downloads and the server's retry time.

#include <vector>

namespace kestro {

// Lead times in minutes, normalised: 1..180, first occurrence only, at most
// twelve values, ascending.
std::vector<int> cleanAlertLeads(const std::vector<int>& leads);

}  // namespace kestro
