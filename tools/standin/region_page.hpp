#pragma once
// Region pages as the schedule service publishes them: an HTML page of about
// a megabyte with several script elements, one of which carries the page's
// data as JSON: the national grid operator's emergency reports naming
// regions, and news that includes the regional operator's own posts. The
// reports are dated around `now`, so that a reader at that moment finds
// several current ones, and also some it must drop (too old, inactive, for
// other regions, not about outages).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "time.hpp"

namespace kestro::standin {

// Exact sizes in bytes of the whole page and of the JSON inside its data
// element; 0 keeps the generated size. A size below the generated one is
// not met (the page stays as generated).
struct pageSize {
  std::size_t page = 0;
  std::size_t data = 0;
};

// The page of `region` (a region slug of the settlement table).
std::string regionPage(std::string_view region, instant now, pageSize size = {});

// The messenger channel of the region's operator, as named on its page.
std::string operatorChannel(std::string_view region);

}  // namespace kestro::standin
