#pragma once
// The one small HTTP interface of the program. The download functions take a
// client and never learn which implementation it is: WinHTTP in the Windows
// build (src/windows/http_windows.cpp), libcurl natively (src/base/http_curl.cpp).

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.hpp"

namespace kestro {

using httpHeaders = std::vector<std::pair<std::string, std::string>>;

// The error of an answer that asks us to come back later (HTTP 429 or 503):
// errorKind::throttled at `until`, its text naming the Kyiv time.
error throttledError(int status, instant until);

// Adds one header line of a response ("Name: value", or a folded
// continuation of the previous value); other lines are ignored.
void addHeaderLine(httpHeaders& headers, std::string_view line);

struct httpRequest {
  std::string url;  // absolute https:// address
  httpHeaders headers;
  std::chrono::milliseconds timeout{0};  // whole request: connect, headers and body
  bool followRedirects = true;           // false: a 3xx is returned as the response
  bool compression = true;               // transparent gzip/deflate; off leaves the body as sent
  std::size_t bodyLimit = 0;             // read at most bodyLimit + 1 bytes of (decoded) body
  // Whether the body of a response with this status is wanted; when not, the
  // response comes back with its status and headers as soon as they arrive,
  // the body unread (a refusal's body may be slow or broken). Empty: always.
  std::function<bool(int status)> wantBody;
};

struct httpResponse {
  int status = 0;
  httpHeaders headers;  // of the final response
  std::string body;     // at most bodyLimit + 1 bytes: longer means "too large"
  // The first value of a header, matched without regard to letter case; "" when absent.
  std::string header(std::string_view name) const;
};

// Aborts one request from another thread. Copies share one state; calling
// cancel() is idempotent and safe from any thread, also before the request
// starts (the request then fails at once with errorKind::cancelled).
struct cancelState {
  std::mutex lock;
  bool cancelled = false;
  std::function<void()> abort;
};

class cancelHandle {
 public:
  cancelHandle() : state_(std::make_shared<cancelState>()) {}
  void cancel() const;
  bool cancelled() const;

  // Runs `abort` on cancel() (at once when already cancelled) until the
  // returned guard is destroyed. Used by HTTP clients to interrupt a transfer.
  // `abort` may still be running on the cancelling thread while the guard is
  // destroyed, so it must capture only state it shares ownership of.
  class hook {
   public:
    hook() = default;
    hook(hook&&) noexcept = default;
    hook& operator=(hook&&) noexcept = default;
    ~hook();

   private:
    friend class cancelHandle;
    std::shared_ptr<cancelState> state_;
  };
  [[nodiscard]] hook onCancel(std::function<void()> abort) const;

 private:
  std::shared_ptr<cancelState> state_;
};

class httpClient {
 public:
  virtual ~httpClient() = default;
  // Transport failures, time-outs (errorKind::timeout) and cancellation
  // (errorKind::cancelled) are errors; every HTTP status is a response.
  [[nodiscard]] virtual std::expected<httpResponse, error> send(const httpRequest& request,
                                                                const cancelHandle& cancel) = 0;
};

}  // namespace kestro
