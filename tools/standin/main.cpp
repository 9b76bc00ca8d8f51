// kestro-standin: the loopback HTTPS stand-in for the services the program
// talks to. It serves generated calendar feeds and region pages and, on
// request, the faults the program must survive (statuses, Retry-After,
// redirects, delays, stalls, oversized and compressed bodies). It listens on
// 127.0.0.1 only. It also counts the requests of every path, so that a test
// can see a download that the program started on its own.

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "feed.hpp"
#include "region_page.hpp"
#include "releases.hpp"
#include "scenario.hpp"
#include "settings.hpp"

namespace kestro::standin {
namespace {

// Printed on stderr by main when parseOptions gives nothing, followed by exit code 2.
constexpr std::string_view kUsage =
    "usage: kestro-standin --cert FILE --key FILE [--port N] [--port-file FILE]\n"
    "                      [--feeds DIR] [--host NAME]\n";
constexpr std::string_view kAddress = "127.0.0.1";
// Many slow requests (delays, stalls) may be open at once from parallel tests.
constexpr std::size_t kThreads = 64;
constexpr std::string_view kCalendarType = "text/calendar; charset=utf-8";
constexpr std::string_view kTextType = "text/plain; charset=utf-8";
constexpr std::string_view kPageType = "text/html; charset=utf-8";

struct options {
  // 0 asks the system for a free port; main then reports the number it got on stdout and, if
  // asked, in the port file.
  int port = 0;
  std::string portFile;
  std::string cert;
  std::string key;
  // When empty, each feed is generated. Otherwise a file at region/group/calendar.ics below this
  // directory is served as it stands, and a feed without such a file is still generated.
  std::filesystem::path feeds;
  std::string host = "localhost";
};

// Arguments are read in pairs, since each option takes a value. A name without a value, an unknown
// name or a bad port gives nullopt. An option given twice keeps its last value.
std::optional<options> parseOptions(int argc, char** argv) {
  options out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (name == "--port") {
      // from_chars stops at the first character that isn't a digit, so the end pointer is compared
      // too: "80x" parses as 80 but leaves the "x" and is refused. "-1" and "70000" parse in full
      // and fail the range test instead.
      const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), out.port);
      if (code != std::errc{} || end != value.data() + value.size() || out.port < 0 ||
          out.port > 65535) {
        return std::nullopt;
      }
    } else if (name == "--port-file") {
      out.portFile = value;
    } else if (name == "--cert") {
      out.cert = value;
    } else if (name == "--key") {
      out.key = value;
    } else if (name == "--feeds") {
      out.feeds = value;
    } else if (name == "--host") {
      out.host = value;
    } else {
      return std::nullopt;
    }
  }
  if (out.cert.empty() || out.key.empty()) return std::nullopt;
  return out;
}

// An answer held as plain values until send turns it into an httplib response. route builds one
// and apply can change or replace it, which is why status, body and timing stay open to change
// until the end.
struct reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string type{kTextType};
  std::chrono::milliseconds delay{0};
  // With npos no body offset ever equals it, so send makes no pause unless apply sets a real
  // offset.
  std::size_t stallAfter = std::string::npos;
  std::chrono::milliseconds stall{0};
};

reply textReply(int status, std::string body) {
  reply out;
  out.status = status;
  out.body = std::move(body) + "\n";
  return out;
}

// zlib's window bits choose the wrapper: 15 + 16 gzip, 15 zlib, -15 none.
std::string compress(const std::string& data, int windowBits) {
  // Zeroed fields make zlib use its own allocator; deflateInit2 reads them, so they must be set
  // before the call.
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return {};
  }
  // deflateBound is an upper limit for compressing all the input in one call, so the single
  // deflate with Z_FINISH has room to end the stream. It depends on the settings given to
  // deflateInit2 and must come after it.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // The buffer was sized for the worst case; without the cut the body would end in zero bytes.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 127 can have, hence the
  // step through unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void setHeader(reply& r, std::string name, std::string value) {
  // Header names compare without case, so a plan's "retry-after" replaces an existing
  // "Retry-After" instead of going out beside it. The lambda refers to name, so the erase has to
  // run before name is moved from.
  const auto same = [&](const auto& header) { return lower(header.first) == lower(name); };
  std::erase_if(r.headers, same);
  r.headers.emplace_back(std::move(name), std::move(value));
}

// One object serves all the threads of the server's pool. options_ is only read after
// construction, and counts_ is touched only under countLock_.
class standin {
 public:
  explicit standin(options settings) : options_(std::move(settings)) {}

  // Public because main sends the /_standin/release requests straight to its control method, while
  // handle asks it for pages.
  releaseSite releases{KESTRO_STANDIN_SIGNING_KEY};

  // Answers in a fixed order: the two query paths first, then the count, then the release site or
  // route, and last the scenario stored for the path. The query paths return before the count, so
  // reading a counter changes none.
  void handle(const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/_standin/headers") {
      // What the client sent, for tests of the request side.
      std::string echo;
      for (const auto& [name, value] : request.headers) echo += name + ": " + value + "\n";
      return send(textReply(200, echo), response);
    }
    if (request.path == "/_standin/requests") {
      // ?path=/chernihivska-oblast/3.1/calendar.ics: how many requests that path has had.
      const std::string path = request.get_param_value("path");
      if (path.empty()) return send(textReply(400, "missing ?path="), response);
      // Stays 0 for a path that has had no request, so an unknown path is not an error.
      long long count = 0;
      {
        const std::lock_guard hold(countLock_);
        if (const auto found = counts_.find(path); found != counts_.end()) count = found->second;
      }
      return send(textReply(200, std::to_string(count)), response);
    }
    {
      // The lock covers just the increment. send may sleep for a long time, and holding the lock
      // until then would block every other request.
      const std::lock_guard hold(countLock_);
      ++counts_[request.path];
    }
    reply r;
    // The release site is asked first, with the Host header as well as the path; route sees only
    // what it declines.
    if (auto site = releases.serve(request.path, request.get_header_value("Host"))) {
      r.status = site->status;
      r.type = site->type;
      r.body = std::move(site->body);
    } else {
      r = route(request.path, request.params);
    }
    // Runs after either source, so a scenario can also change an answer of the release site.
    if (auto plan = book_.take(request.path)) apply(*plan, request.path, r);
    send(r, response);
  }

  // POST stores a scenario for a path and DELETE removes it. Success is a 204 without a body; a
  // missing path or a scenario that doesn't parse gives 400 and leaves the book unchanged.
  void control(const httplib::Request& request, httplib::Response& response) {
    if (request.method == "DELETE") {
      const std::string path = request.get_param_value("path");
      if (path.empty()) return send(textReply(400, "missing ?path="), response);
      book_.clear(path);
      response.status = 204;
      return;
    }
    auto parsed = parseScenario(request.body);
    if (!parsed) return send(textReply(400, parsed.error()), response);
    book_.set(std::move(parsed->first), std::move(parsed->second));
    response.status = 204;
  }

 private:
  options options_;
  scenarioBook book_;
  std::mutex countLock_;
  std::map<std::string, long long, std::less<>> counts_;

  // The region and group of a feed path, when it is one.
  static std::optional<std::pair<std::string, std::string>> feedPath(const std::string& path) {
    // Static, so the pattern is compiled once. Each part excludes slashes, so a path with more or
    // fewer levels doesn't match.
    static const std::regex pattern(R"(^/([^/]+)/([^/]+)/calendar\.ics$)");
    std::smatch match;
    if (!std::regex_match(path, match, pattern)) return std::nullopt;
    // feed joins both parts to the feeds directory, so they must pass these tests before they are
    // returned.
    if (!isRegionSlug(match.str(1)) || !isGroup(match.str(2))) return std::nullopt;
    return std::pair{match.str(1), match.str(2)};
  }

  std::string feed(const std::string& region, const std::string& group) const {
    if (!options_.feeds.empty()) {
      const auto fixed = options_.feeds / region / group / "calendar.ics";
      // Binary mode keeps the CRLF line ends on platforms that translate text. A file that cannot
      // be opened falls through to the generated feed.
      std::ifstream in(fixed, std::ios::binary);
      if (in) return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    const auto now =
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    return generateFeed(region, group, options_.host, now);
  }

  // The region of a region page path ("/kyivska-oblast"), when it is one.
  static std::optional<std::string> pagePath(const std::string& path) {
    // The length test refuses "" and "/" before the first character is read and cut off.
    if (path.size() < 2 || path[0] != '/' || !isRegion(std::string_view(path).substr(1))) {
      return std::nullopt;
    }
    return path.substr(1);
  }

  static reply page(const std::string& region, std::size_t size) {
    const auto now =
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    reply out;
    // The first number is the size of the whole page and the second that of its JSON data; 0 means
    // the default size for either.
    out.body = regionPage(region, now, {size, 0});
    out.type = kPageType;
    return out;
  }

  // The normal answer for a path. `query` carries the parameters of the
  // fault paths, which need no control call.
  reply route(const std::string& path, const httplib::Params& query) const {
    if (const auto where = feedPath(path)) {
      reply out;
      out.body = feed(where->first, where->second);
      out.type = kCalendarType;
      return out;
    }
    if (const auto region = pagePath(path)) return page(*region, 0);
    // The digit limits bound the numbers, so the conversions below cannot overflow: at most
    // 9,999,999 ms of delay and 999,999,999 bytes. A longer number matches no pattern and ends in
    // the 404.
    static const std::regex status(R"(^/_standin/status/([1-5][0-9][0-9])$)");
    static const std::regex delay(R"(^/_standin/delay/([0-9]{1,7})$)");
    static const std::regex bytes(R"(^/_standin/bytes/([0-9]{1,9})$)");
    const auto param = [&](const std::string& name) -> std::optional<std::string> {
      const auto found = query.find(name);
      if (found == query.end()) return std::nullopt;
      return found->second;
    };
    std::smatch match;
    if (std::regex_match(path, match, status)) {
      reply out = textReply(std::stoi(match.str(1)), "status " + match.str(1));
      if (const auto retry = param("retry-after")) setHeader(out, "Retry-After", *retry);
      return out;
    }
    if (std::regex_match(path, match, delay)) {
      reply out = textReply(200, "delayed " + match.str(1) + " ms");
      out.delay = std::chrono::milliseconds{std::stoll(match.str(1))};
      return out;
    }
    if (std::regex_match(path, match, bytes)) {
      // This path names neither a feed nor a page, so sized starts from its default, the feed of
      // kyiv 1.1.
      return sized(static_cast<std::size_t>(std::stoull(match.str(1))), path);
    }
    if (path == "/_standin/redirect") {
      // Without a "to" parameter there is no target, and the request falls through to the 404.
      if (const auto to = param("to")) {
        reply out = textReply(302, "moved");
        setHeader(out, "Location", *to);
        return out;
      }
    }
    if (path == "/_standin/fault") {
      // One request's scenario in the query: ?status=503&header=Retry-After:%2030,
      // or ?path=/kyiv/3.1/calendar.ics&gzip=true to change that path's answer.
      const auto parsed = parseFaultQuery(query);
      if (!parsed) return textReply(400, parsed.error());
      const auto& [base, plan] = *parsed;
      // The inner route gets no parameters, since these belong to the fault. A base of
      // /_standin/status/503 therefore answers without Retry-After unless the plan adds that
      // header.
      reply out = base.empty() ? textReply(200, "fault") : route(base, {});
      apply(plan, base, out);
      return out;
    }
    return textReply(404, "not found");
  }

  reply sized(std::size_t size, const std::string& path) const {
    // A region page grows in its markup; below its own size it stays as it is.
    if (const auto region = pagePath(path)) return page(*region, size);
    const auto where = feedPath(path).value_or(std::pair{"kyiv", "1.1"});
    reply out;
    out.type = kCalendarType;
    // Below the size of an empty calendar no feed exists; send filler.
    out.body = feedOfSize(feed(where.first, where.second), size).value_or(std::string(size, 'x'));
    return out;
  }

  // The order of steps matters. Body, redirect and status come first because each may replace the
  // whole reply, headers included; the plan's headers follow so that they survive; compression
  // comes after them and works on the final body.
  void apply(const scenario& plan, const std::string& path, reply& r) const {
    // A size wins over a literal body. It replaces the whole reply, while a literal body keeps the
    // type and headers of the base answer and turns its status into 200.
    if (plan.bodyBytes) {
      r = sized(*plan.bodyBytes, path);
    } else if (plan.body) {
      r.body = *plan.body;
      r.status = 200;
    }
    if (!plan.redirect.empty()) {
      // A plan with its own body keeps it and only gains the 302 and the Location; otherwise the
      // short text takes the place of the normal answer.
      if (!plan.body) r = textReply(302, "moved");
      r.status = 302;
      setHeader(r, "Location", plan.redirect);
    }
    if (plan.status) {
      // A reply that already has the wanted status keeps its content: status 200 on a feed still
      // sends the calendar, while 503 sends the text "status 503". A body or size from the plan is
      // kept under any status.
      if (!plan.body && !plan.bodyBytes && r.status != *plan.status) {
        r = textReply(*plan.status, "status " + std::to_string(*plan.status));
      }
      r.status = *plan.status;
    }
    for (const auto& [name, value] : plan.headers) {
      // send passes the type to httplib apart from the other headers, so it belongs in r.type and
      // not in the list.
      if (lower(name) == "content-type") {
        r.type = value;
      } else {
        setHeader(r, name, value);
      }
    }
    // gzip wins when both are set. A size asked for with bodyBytes is the size before compression,
    // while stallAfterBytes counts compressed bytes.
    if (plan.gzip) {
      r.body = compress(r.body, 15 + 16);
      setHeader(r, "Content-Encoding", "gzip");
    } else if (plan.deflate != deflateForm::none) {
      // Both forms go out under the name "deflate", with or without the zlib wrapper, so a client
      // has to tell them apart by the data.
      r.body = compress(r.body, plan.deflate == deflateForm::zlib ? 15 : -15);
      setHeader(r, "Content-Encoding", "deflate");
    }
    // Replaces the delay of the base reply rather than adding to it: 200 ms in the plan over a
    // base of 500 ms waits 200 ms.
    r.delay = plan.delay;
    if (plan.stallAfterBytes) {
      r.stallAfter = *plan.stallAfterBytes;
      r.stall = plan.stall;
    }
  }

  static void send(const reply& r, httplib::Response& response) {
    // Waits before the response is filled in, and occupies one pool thread for the whole time.
    if (r.delay.count() > 0) std::this_thread::sleep_for(r.delay);
    response.status = r.status;
    for (const auto& [name, value] : r.headers) response.set_header(name, value);
    // An empty body has no offset to stall at, so it needs no provider.
    if (r.body.empty()) {
      response.set_content("", r.type);
      return;
    }
    // A sized provider: an exact Content-Length, no compression added by the
    // server behind our back, and room to stall in the middle of the body.
    auto body = std::make_shared<const std::string>(r.body);
    // httplib calls the provider once for each piece. The flag sits behind a shared pointer so
    // that all calls, and any copies of the lambda, agree that the pause is done.
    auto stalled = std::make_shared<bool>(false);
    response.set_content_provider(
        body->size(), r.type,
        [body, stalled, stallAfter = r.stallAfter, stall = r.stall](
            std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          constexpr std::size_t kPiece = 16 * 1024;
          std::size_t piece = std::min(length, kPiece);
          // Cuts the piece so that the next call starts exactly at the stall point. With
          // stallAfter 20,000 the pieces are 16,384 and 3,616 bytes; the third call finds offset
          // 20,000, sleeps once and goes on. A stallAfter of 0 pauses before the first body byte.
          if (offset < stallAfter && offset + piece > stallAfter) piece = stallAfter - offset;
          if (offset == stallAfter && !*stalled) {
            *stalled = true;
            std::this_thread::sleep_for(stall);
          }
          return sink.write(body->data() + offset, piece);
        });
  }
};

// Writes a neighbour file and renames it over the target. Both are in one directory, so the rename
// stays within a file system.
bool writePortFile(const std::string& file, int port) {
  const std::filesystem::path target(file);
  auto partial = target;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << port << "\n";
    // Flushing brings out write errors before the rename, and also fails when the file could not
    // be opened. The block then closes the file.
    if (!out.flush()) return false;
  }
  std::error_code failed;
  std::filesystem::rename(partial, target, failed);  // readers never see half a number
  return !failed;
}

}  // namespace
}  // namespace kestro::standin

// Returns 2 for bad arguments and 1 when the server cannot start. The port is bound before it is
// announced, so the number that others read is final.
int main(int argc, char** argv) {
  using namespace kestro::standin;
  const auto settings = parseOptions(argc, argv);
  if (!settings) {
    std::cerr << kUsage;
    return 2;
  }
  // A client that hangs up mid-body must not end the server.
  std::signal(SIGPIPE, SIG_IGN);
  httplib::SSLServer server(settings->cert.c_str(), settings->key.c_str());
  // cpp-httplib asks for SO_REUSEPORT, which lets a second stand-in share the
  // fixed port and take half of the connections. Only reuse the address.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (!server.is_valid()) {
    std::cerr << "kestro-standin: cannot load the certificate or key\n";
    return 1;
  }
  server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };

  // The handlers share ownership through their captures, so the object lives as long as the server
  // can call them.
  auto service = std::make_shared<standin>(*settings);
  server.Post("/_standin/scenario",
              [service](const httplib::Request& request, httplib::Response& response) {
                service->control(request, response);
              });
  server.Delete("/_standin/scenario",
                [service](const httplib::Request& request, httplib::Response& response) {
                  service->control(request, response);
                });
  server.Post("/_standin/release", [service](const auto& request, auto& response) {
    service->releases.control(request, response);
  });
  server.Delete("/_standin/release", [service](const auto& request, auto& response) {
    service->releases.control(request, response);
  });
  server.Get(".*", [service](const httplib::Request& request, httplib::Response& response) {
    service->handle(request, response);
  });

  int port = settings->port;
  // The two ways of binding report failure differently, -1 or false; both end up as 0, which is
  // tested once below.
  if (port == 0) {
    port = server.bind_to_any_port(std::string(kAddress));
    if (port < 0) port = 0;
  } else if (!server.bind_to_port(std::string(kAddress), port)) {
    port = 0;
  }
  if (port == 0) {
    std::cerr << "kestro-standin: cannot listen on " << kAddress << ":" << settings->port << "\n";
    return 1;
  }
  // endl flushes, so a parent process that reads through a pipe sees the line at once.
  std::cout << "listening on " << kAddress << ":" << port << std::endl;
  if (!settings->portFile.empty() && !writePortFile(settings->portFile, port)) {
    std::cerr << "kestro-standin: cannot write " << settings->portFile << "\n";
    return 1;
  }
  // Blocks here, serving requests, until the server stops.
  return server.listen_after_bind() ? 0 : 1;
}
