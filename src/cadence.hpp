#pragma once
// Timing rules of the program: reminder lead times, the poll schedule of the
// calendar downloads and the server's retry time, and the decisions of the
// schedule's refresh cycle. The Win32 side only arms timers, starts the
// background task and repaints as these functions say.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "http.hpp"
#include "schedule.hpp"

namespace kestro {

// Lead times in minutes, normalised: 1..180, first occurrence only, at most
// twelve values, ascending.
std::vector<int> cleanAlertLeads(const std::vector<int>& leads);

// The moment a Retry-After value allows the next request: delta seconds or
// one of the three HTTP date forms. Anything unreadable, and any moment not
// after now, gives now + 120 s. Dates past the range of `instant` saturate.
instant retryAt(std::string_view value, instant now);

}  // namespace kestro
