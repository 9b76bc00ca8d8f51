#pragma once
// Calendar feeds as the schedule service publishes them: one region and
// group, the days around today in Kyiv, definite and possible outages, a few
// events that the reader must skip, RFC 5545 folding and CRLF line ends.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"

namespace kestro::standin {

// `host` is the domain of the event UIDs (the service's own host name).
std::string generateFeed(std::string_view region, std::string_view group, std::string_view host,
                         instant now);

// `feed` grown to exactly `size` bytes with X- property lines, which readers
// ignore; a feed longer than `size` is first replaced by an empty calendar.
// nullopt when no well-formed feed of that size exists (fewer bytes than an
// empty calendar).
std::optional<std::string> feedOfSize(std::string feed, std::size_t size);

// One content line folded into physical lines of at most 75 octets, each
// ended by CRLF, never splitting a UTF-8 character.
std::string fold(std::string_view line);

bool isGroup(std::string_view group);
bool isRegionSlug(std::string_view region);

}  // namespace kestro::standin
