/*
 * Turns a fault description into a scenario and hands scenarios out by request path.
 * parseFaultQuery() rewrites its parameters as a JSON object and passes it to parseScenario(), so
 * both forms go through the same field checks. scenarioBook does not parse: set() stores a plan,
 * take() copies it out and counts it down, and its methods share plans_ under lock_.
 */
#include "scenario.hpp"

#include <charconv>
#include <nlohmann/json.hpp>

namespace kestro::standin {

namespace {

using json = nlohmann::json;

// Numbers written with a fraction, such as 5.0, are refused. An unsigned value too large for long
// long comes out negative, so the range checks in parseScenario() refuse it too.
std::optional<long long> wholeNumber(const json& value) {
  if (value.is_number_integer()) return value.get<long long>();
  return std::nullopt;
}

}  // namespace

std::expected<std::pair<std::string, scenario>, std::string> parseScenario(std::string_view text) {
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::unexpected("scenario: not a JSON object");
  const auto path = doc.find("path");
  if (path == doc.end() || !path->is_string() || !path->get<std::string>().starts_with("/")) {
    return std::unexpected("scenario: \"path\" must be an absolute request path");
  }

  scenario plan;
  for (const auto& [key, value] : doc.items()) {
    const auto number = wholeNumber(value);
    const bool count = number && *number >= 0;
    // Each branch tests name and value together, so a known field with a bad value falls through
    // to the final error: "status": 99 is reported just like a misspelt name.
    if (key == "path") {
      continue;
    } else if (key == "status" && number && *number >= 100 && *number <= 599) {
      plan.status = static_cast<int>(*number);
    } else if (key == "headers" && value.is_object()) {
      for (const auto& [name, headerValue] : value.items()) {
        if (!headerValue.is_string()) return std::unexpected("scenario: header values are strings");
        plan.headers.emplace_back(name, headerValue.get<std::string>());
      }
    } else if (key == "body" && value.is_string()) {
      plan.body = value.get<std::string>();
    } else if (key == "bodyBytes" && count) {
      plan.bodyBytes = static_cast<std::size_t>(*number);
    } else if (key == "delayMs" && count) {
      plan.delay = std::chrono::milliseconds{*number};
    } else if (key == "stallAfterBytes" && count) {
      plan.stallAfterBytes = static_cast<std::size_t>(*number);
    } else if (key == "stallMs" && count) {
      plan.stall = std::chrono::milliseconds{*number};
    } else if (key == "redirect" && value.is_string()) {
      plan.redirect = value.get<std::string>();
    } else if (key == "gzip" && value.is_boolean()) {
      plan.gzip = value.get<bool>();
    } else if (key == "deflate" && value == "zlib") {
      plan.deflate = deflateForm::zlib;
    } else if (key == "deflate" && value == "raw") {
      plan.deflate = deflateForm::raw;
    } else if (key == "times" && count) {
      plan.times = *number;
    } else {
      return std::unexpected("scenario: bad or unknown field \"" + key + "\"");
    }
  }
  return std::pair{path->get<std::string>(), std::move(plan)};
}

std::expected<std::pair<std::string, scenario>, std::string> parseFaultQuery(
    const std::multimap<std::string, std::string>& query) {
  json doc = json::object();
  // Only satisfies parseScenario(), which demands a path; the caller gets `base` instead.
  doc["path"] = "/";
  std::string base;
  for (const auto& [name, value] : query) {
    if (name == "path") {
      base = value;
    } else if (name == "header") {
      const auto colon = value.find(':');
      if (colon == std::string::npos) return std::unexpected("fault: header=Name: value");
      // "Retry-After: 120" gives the name Retry-After and the value 120. Nothing but spaces after
      // the colon gives an empty value.
      const auto start = value.find_first_not_of(' ', colon + 1);
      doc["headers"][value.substr(0, colon)] =
          start == std::string::npos ? std::string() : value.substr(start);
    } else if (name == "body" || name == "redirect" || name == "deflate") {
      doc[name] = value;
    } else if (name == "gzip") {
      doc[name] = value == "true" || value == "1";
    } else {
      // Names not handled above land here too: colour=red fails as not a number, while colour=5
      // passes and is refused by parseScenario() as unknown. Comparing `end` catches trailing text
      // such as 12x.
      long long number = 0;
      const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (code != std::errc{} || end != value.data() + value.size()) {
        return std::unexpected("fault: " + name + " must be a whole number");
      }
      doc[name] = number;
    }
  }
  auto parsed = parseScenario(doc.dump());
  if (!parsed) return std::unexpected(parsed.error());
  return std::pair{base, std::move(parsed->second)};
}

// A second plan for the same path replaces the first, including what was left of its `times`.
void scenarioBook::set(std::string path, scenario plan) {
  std::lock_guard guard(lock_);
  plans_.insert_or_assign(std::move(path), std::move(plan));
}

void scenarioBook::clear(const std::string& path) {
  std::lock_guard guard(lock_);
  plans_.erase(path);
}

std::optional<scenario> scenarioBook::take(const std::string& path) {
  std::lock_guard guard(lock_);
  const auto found = plans_.find(path);
  if (found == plans_.end()) return std::nullopt;
  // Copied before the count goes down. With `times` 2 the first call leaves 1, the second leaves 0
  // and erases the entry but still returns its copy, and the third finds nothing. Finding and
  // counting under one lock keeps parallel requests from using the same turn.
  scenario plan = found->second;
  if (found->second.times && --*found->second.times <= 0) plans_.erase(found);
  // Reached with `times` 0, which parseScenario() accepts: the entry is dropped and the request
  // gets no scenario.
  if (plan.times && *plan.times <= 0) return std::nullopt;
  return plan;
}

}  // namespace kestro::standin
