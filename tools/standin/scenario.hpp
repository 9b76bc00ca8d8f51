#pragma once
// Faults on request. A test posts a scenario for one request path; the next
// requests of that path (all of them, or `times` many) get the fault instead
// of the normal answer. Keying by path lets tests run side by side against
// one stand-in without disturbing each other.

#include <chrono>
#include <cstddef>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestro::standin {

// How a body is sent as "Content-Encoding: deflate": with zlib's wrapper, as
// the standard says, or as the bare deflate stream many servers send instead.
enum class deflateForm { none, zlib, raw };

struct scenario {
  std::optional<int> status;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  std::optional<std::size_t> bodyBytes;  // a generated feed of exactly this many (decoded) bytes
  std::chrono::milliseconds delay{0};    // before the status line
  std::optional<std::size_t> stallAfterBytes;
  std::chrono::milliseconds stall{0};       // pause after stallAfterBytes bytes of the body
  std::string redirect;                     // Location of a 302 (or of `status`)
  bool gzip = false;                        // Content-Encoding: gzip, whatever the client accepts
  deflateForm deflate = deflateForm::none;  // Content-Encoding: deflate, likewise
  std::optional<long long> times;           // unlimited when absent
};

// {"path": "/kyiv/3.1/calendar.ics", "status": 429, ...}: the path and its scenario.
std::expected<std::pair<std::string, scenario>, std::string> parseScenario(std::string_view json);

// The same fields as query parameters (numbers, gzip=true and deflate=raw as text, each
// header as header=Name: value) plus an optional path=/... whose normal answer
// the scenario changes; that base path ("" when absent) comes first.
std::expected<std::pair<std::string, scenario>, std::string> parseFaultQuery(
    const std::multimap<std::string, std::string>& query);

class scenarioBook {
 public:
  void set(std::string path, scenario plan);
  void clear(const std::string& path);
  // The scenario for this request, counting it against `times`.
  std::optional<scenario> take(const std::string& path);

 private:
  std::mutex lock_;
  std::map<std::string, scenario, std::less<>> plans_;
};

}  // namespace kestro::standin
