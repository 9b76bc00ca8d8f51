#include "http_curl.hpp"

#include <curl/curl.h>

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kestro {

namespace {

constexpr long kMaxRedirects = 10;
// How long one wait for socket activity may last when nothing happens; a
// cancel wakes the wait at once, so this only bounds idle book-keeping.
constexpr int kPollMilliseconds = 1000;

struct easyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct listDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using easyHandle = std::unique_ptr<CURL, easyDeleter>;
using headerList = std::unique_ptr<curl_slist, listDeleter>;

// Shared between the transfer and the cancel hook. The hook can still be
// running on the cancelling thread after send() has returned, so it owns a
// share of this and only wakes the multi handle while the transfer lives.
struct wakeup {
  std::mutex lock;
  CURLM* multi = nullptr;
  std::atomic<bool> cancelled = false;
};

// The easy handle runs inside a multi handle of its own so that a cancel can
// interrupt a wait for data at once (curl_multi_wakeup) instead of at the
// next progress tick.
class multiTransfer {
 public:
  multiTransfer(CURL* easy, std::shared_ptr<wakeup> shared)
      : easy_(easy), multi_(curl_multi_init()), shared_(std::move(shared)) {
    if (multi_ && curl_multi_add_handle(multi_, easy_) == CURLM_OK) {
      added_ = true;
      std::lock_guard guard(shared_->lock);
      shared_->multi = multi_;
    }
  }
  ~multiTransfer() {
    {
      std::lock_guard guard(shared_->lock);
      shared_->multi = nullptr;
    }
    if (added_) curl_multi_remove_handle(multi_, easy_);
    if (multi_) curl_multi_cleanup(multi_);
  }
  multiTransfer(const multiTransfer&) = delete;
  multiTransfer& operator=(const multiTransfer&) = delete;

  // The transfer's result; a failure of the multi handle itself as its text.
  std::expected<CURLcode, std::string> run() {
    if (!added_) return std::unexpected("curl_multi_add_handle failed");
    int running = 1;
    while (true) {
      if (shared_->cancelled) return CURLE_ABORTED_BY_CALLBACK;
      CURLMcode code = curl_multi_perform(multi_, &running);
      if (code != CURLM_OK) return std::unexpected(curl_multi_strerror(code));
      if (shared_->cancelled) return CURLE_ABORTED_BY_CALLBACK;
      if (running == 0) break;
      code = curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
      if (code != CURLM_OK) return std::unexpected(curl_multi_strerror(code));
    }
    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    return result;
  }

 private:
  CURL* easy_;
  CURLM* multi_;
  std::shared_ptr<wakeup> shared_;
  bool added_ = false;
};

struct transfer {
  CURL* easy = nullptr;
  const httpRequest* request = nullptr;
  httpResponse response;
  std::size_t keep = 0;  // bodyLimit + 1
  bool truncated = false;
  bool headersOnly = false;  // stopped after the headers: the body was not wanted
};

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<transfer*>(user);
  auto& headers = state.response.headers;
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // Each response of a redirect chain starts afresh: only the final
    // response's headers are kept.
    headers.clear();
  } else if (line == "\r\n" || line == "\n") {
    // The end of one response's headers. When its body is not wanted the
    // transfer stops here, before libcurl reads or decodes any of it; a
    // redirect that will be followed and an interim 1xx are not the answer.
    if (!state.request->wantBody) return size * count;
    long status = 0;
    curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &status);
    // libcurl follows any 3xx that names a Location.
    const bool followed = state.request->followRedirects && status >= 300 && status < 400 &&
                          !state.response.header("Location").empty();
    if (status >= 200 && !followed && !state.request->wantBody(static_cast<int>(status))) {
      state.headersOnly = true;
      return 0;
    }
  } else {
    addHeaderLine(headers, line);
  }
  return size * count;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<transfer*>(user);
  const std::size_t length = size * count;
  const std::size_t room = state.keep - state.response.body.size();
  if (length < room) {
    state.response.body.append(data, length);
    return length;
  }
  // One byte past the limit is enough to tell "too large"; stop reading.
  state.response.body.append(data, room);
  state.truncated = true;
  return 0;
}

error transferError(std::string text, errorKind kind = errorKind::plain) {
  return error{.text = std::move(text), .kind = kind};
}

}  // namespace

curlClient::curlClient() {
  // Not thread-safe in older libcurl builds, hence once, before any transfer.
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)initialised;
}

std::expected<httpResponse, error> curlClient::send(const httpRequest& request,
                                                    const cancelHandle& cancel) {
  auto shared = std::make_shared<wakeup>();
  const auto hook = cancel.onCancel([shared] {
    shared->cancelled = true;
    std::lock_guard guard(shared->lock);
    if (shared->multi) curl_multi_wakeup(shared->multi);
  });
  if (shared->cancelled) return std::unexpected(transferError("cancelled", errorKind::cancelled));

  easyHandle easy(curl_easy_init());
  if (!easy) return std::unexpected(transferError("curl_easy_init failed"));

  headerList headers;
  for (const auto& [name, value] : request.headers) {
    // "Name;" is libcurl's way to send a header with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
    if (!longer) return std::unexpected(transferError("out of memory"));
    (void)headers.release();
    headers.reset(longer);
  }

  transfer state;
  state.easy = easy.get();
  state.request = &request;
  state.keep = request.bodyLimit == std::numeric_limits<std::size_t>::max() ? request.bodyLimit
                                                                            : request.bodyLimit + 1;
  char detail[CURL_ERROR_SIZE] = "";

  CURL* handle = easy.get();
  CURLcode set = CURLE_OK;
  const auto option = [&](CURLoption name, auto value) {
    if (set == CURLE_OK) set = curl_easy_setopt(handle, name, value);
  };
  option(CURLOPT_URL, request.url.c_str());
  option(CURLOPT_PROTOCOLS_STR, "https");
  option(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  option(CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  option(CURLOPT_MAXREDIRS, kMaxRedirects);
  // An empty list asks for every encoding libcurl can decode, and decodes it.
  // Without it no Accept-Encoding is sent and the body stays as it came.
  if (request.compression) option(CURLOPT_ACCEPT_ENCODING, "");
  if (request.timeout.count() > 0)
    option(CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  option(CURLOPT_NOSIGNAL, 1L);
  option(CURLOPT_SSL_VERIFYPEER, 1L);
  option(CURLOPT_SSL_VERIFYHOST, 2L);
  option(CURLOPT_HTTPHEADER, headers.get());
  // A proxy's reply to CONNECT would otherwise reach onHeader as a response.
  option(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  option(CURLOPT_HEADERFUNCTION, onHeader);
  option(CURLOPT_HEADERDATA, &state);
  option(CURLOPT_WRITEFUNCTION, onBody);
  option(CURLOPT_WRITEDATA, &state);
  option(CURLOPT_ERRORBUFFER, detail);
  if (set != CURLE_OK) return std::unexpected(transferError(curl_easy_strerror(set)));

  std::expected<CURLcode, std::string> result;
  {
    multiTransfer run(handle, shared);
    result = run.run();
  }
  if (shared->cancelled) return std::unexpected(transferError("cancelled", errorKind::cancelled));
  if (!result) return std::unexpected(transferError(std::move(result.error())));

  const CURLcode code = *result;
  if (code == CURLE_OPERATION_TIMEDOUT) {
    return std::unexpected(transferError("timed out", errorKind::timeout));
  }
  const bool stoppedByUs = code == CURLE_WRITE_ERROR && (state.truncated || state.headersOnly);
  if (code != CURLE_OK && !stoppedByUs) {
    return std::unexpected(transferError(detail[0] != '\0' ? detail : curl_easy_strerror(code)));
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  state.response.status = static_cast<int>(status);
  return std::move(state.response);
}

}  // namespace kestro
