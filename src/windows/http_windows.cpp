/*
 * Sends one HTTPS GET over WinHTTP and lets the caller leave at a cancel or deadline even while a
 * WinHTTP call blocks. send starts a detached thread that runs work and perform, then waits on the
 * shared exchange until a result or a cancel arrives or time runs out. perform makes its calls on
 * the request handle through onRequest, which checks under the lock whether the caller has left.
 * The body is read in pieces, decoded if compressed, and cut just past the request's limit.
 */
#include "http_windows.hpp"

#include <windows.h>
#include <winhttp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "text.hpp"
#include "wide_windows.hpp"

namespace kestro {

namespace {

using steadyClock = std::chrono::steady_clock;
using deadline = std::optional<steadyClock::time_point>;

constexpr wchar_t kAgent[] = L"KestroTray";
constexpr DWORD kPiece = 16 * 1024;

// One transfer, shared by the calling thread, which waits for the result, a
// cancel or the deadline, and the inner thread, which makes the blocking
// WinHTTP calls. Either may be the last to let go of it.
//
// The caller cannot wait for a blocking call to return: under Wine closing
// the handle does not interrupt a receive, and a cancel must still answer at
// once. So on cancel or deadline the caller marks the transfer abandoned,
// closes the request handle if a call is running on it (which interrupts
// that call on Windows) and returns; the inner thread notices at its next
// step, and its own time-outs, set to the time left, bound how long it stays.
struct exchange {
  // Guards the fields below; it is not held during a blocking call, or send could not answer a
  // cancel.
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  bool cancelled = false;
  bool abandoned = false;
  bool inCall = false;  // a call on `request` is running
  // Null before perform opens the request and after either side closes it. Whoever closes it sets
  // null under the lock, so it is closed once.
  HINTERNET request = nullptr;
  // A placeholder until done is set; both are written under one lock.
  std::expected<httpResponse, error> result = std::unexpected(error{});
};

// Builds the text of a failure, adding a meaning when the code is in the table: code 12007 from
// WinHttpSendRequest gives "WinHttpSendRequest failed (12007): host name not resolved". Other
// codes end after the number.
std::string describe(const char* call, DWORD code) {
  static constexpr struct {
    DWORD code;
    const char* meaning;
  } kMeanings[] = {
      {ERROR_WINHTTP_NAME_NOT_RESOLVED, "host name not resolved"},
      {ERROR_WINHTTP_CANNOT_CONNECT, "cannot connect"},
      {ERROR_WINHTTP_CONNECTION_ERROR, "connection lost"},
      {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, "invalid server response"},
      {ERROR_WINHTTP_SECURE_FAILURE, "TLS or certificate failure"},
      {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, "TLS or certificate failure"},
      {ERROR_WINHTTP_REDIRECT_FAILED, "redirect failed"},
  };
  std::string text = std::string(call) + " failed (" + std::to_string(code) + ")";
  for (const auto& known : kMeanings) {
    if (known.code == code) text.append(": ").append(known.meaning);
  }
  return text;
}

// Runs one call on the request handle unless the caller has given up.
template <typename Call>
bool onRequest(exchange& shared, Call call) {
  HINTERNET request = nullptr;
  {
    std::lock_guard guard(shared.lock);
    if (shared.abandoned || !shared.request) {
      // Lets transportError report this refusal as cancelled, like a call that was interrupted.
      SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
      return false;
    }
    request = shared.request;
    // Tells send that closing the handle now would interrupt a call. The call itself runs after
    // the lock is let go.
    shared.inCall = true;
  }
  const BOOL ok = call(request);
  // Saved at once and put back below, because taking the lock may change the thread's last error,
  // which transportError and the header query read.
  const DWORD code = GetLastError();
  {
    std::lock_guard guard(shared.lock);
    shared.inCall = false;
  }
  SetLastError(code);
  return ok != FALSE;
}

// Reads the thread's last error, so it must be called straight after the failing call. Time-outs
// and cancels get a kind of their own; other failures carry the text from describe.
error transportError(const char* call) {
  const DWORD code = GetLastError();
  if (code == ERROR_WINHTTP_TIMEOUT) return error{.text = "timed out", .kind = errorKind::timeout};
  if (code == ERROR_WINHTTP_OPERATION_CANCELLED) {
    return error{.text = "cancelled", .kind = errorKind::cancelled};
  }
  return error{.text = describe(call, code)};
}

httpHeaders parseHeaders(std::string_view raw) {
  httpHeaders out;
  // The first line is the status, such as "HTTP/1.1 200 OK", and is not a header.
  bool statusLine = true;
  while (!raw.empty()) {
    const auto end = raw.find("\r\n");
    const std::string_view line = raw.substr(0, end);
    // A last line without CRLF is still taken whole, and emptying raw then ends the loop.
    raw = end == std::string_view::npos ? std::string_view{} : raw.substr(end + 2);
    if (statusLine) {
      statusLine = false;
    } else {
      addHeaderLine(out, line);
    }
  }
  return out;
}

// gzip and zlib-wrapped deflate, decoded as the body arrives.
class inflater {
 public:
  // 15 is zlib's largest window, 32 KB, so streams made with a smaller one decode too.
  inflater() { ready_ = inflateInit2(&stream_, 15 + 32) == Z_OK; }  // 32: detect the wrapper
  ~inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  inflater(const inflater&) = delete;
  inflater& operator=(const inflater&) = delete;

  // Appends decoded bytes to `out` until it holds `keep`; false on corrupt data.
  bool feed(const char* data, DWORD size, std::string& out, std::size_t keep) {
    if (!ready_) return false;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream_.avail_in = size;
    std::array<char, 16 * 1024> buffer;
    // Goes on while input is left or the buffer came back full, since zlib may hold more output
    // after taking all the input.
    do {
      stream_.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream_.avail_out = static_cast<uInt>(buffer.size());
      const int code = inflate(&stream_, Z_NO_FLUSH);
      if (code == Z_STREAM_END) {
        ended_ = true;
      } else if (code != Z_OK && code != Z_BUF_ERROR) {
        return false;
      }
      const std::size_t produced = buffer.size() - stream_.avail_out;
      // The subtraction needs out.size() to be at most keep on entry, or it would wrap. perform
      // keeps to this by feeding only while the body is shorter than keep.
      out.append(buffer.data(), std::min(produced, keep - out.size()));
      if (code == Z_BUF_ERROR) break;  // needs more input
    } while ((stream_.avail_in > 0 || stream_.avail_out == 0) && !ended_ && out.size() < keep);
    return true;
  }
  bool ended() const { return ended_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
  bool ended_ = false;
};

// Runs on the inner thread and makes the whole transfer. Each failure returns early, and the local
// owners then close the request and the connection.
std::expected<httpResponse, error> perform(exchange& shared, HINTERNET session,
                                           const httpRequest& request, deadline until) {
  const std::wstring url = wide(request.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  // A length of -1 asks WinHttpCrackUrl for pointers into url instead of copies. The parts are not
  // null-terminated, so they are copied below by length.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (url.empty() || !WinHttpCrackUrl(url.c_str(), 0, 0, &parts) || !parts.lpszHostName) {
    return std::unexpected(error{.text = "invalid address"});
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return std::unexpected(error{.text = "only https addresses are allowed"});
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path;
  if (parts.lpszUrlPath) path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The extra part starts with the "?" of the query, so it is joined to the path as it stands.
  if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  const internetHandle connection(WinHttpConnect(session, host.c_str(), parts.nPort, 0));
  if (!connection)
    return std::unexpected(error{.text = describe("WinHttpConnect", GetLastError())});
  HINTERNET opened =
      WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
  if (!opened)
    return std::unexpected(error{.text = describe("WinHttpOpenRequest", GetLastError())});
  {
    std::lock_guard guard(shared.lock);
    shared.request = opened;
  }
  // The request closes before its connection, unless the caller closed it.
  struct closeRequest {
    exchange& shared;
    ~closeRequest() {
      std::lock_guard guard(shared.lock);
      if (shared.request) WinHttpCloseHandle(shared.request);
      shared.request = nullptr;
    }
  } const closer{shared};

  // Each wait may last at most the time left, so that the inner thread ends
  // soon after the caller has returned with a time-out.
  const auto limitWaits = [&]() -> std::optional<error> {
    if (!until) return std::nullopt;
    // Rounded up so that 0.3 ms left becomes 1 ms; WinHTTP takes a time-out of 0 as waiting
    // without end. With 5 s allowed and 2 s spent, each wait gets 3000 ms.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*until - steadyClock::now()).count();
    if (left <= 0) return error{.text = "timed out", .kind = errorKind::timeout};
    const int ms = static_cast<int>(std::min<long long>(left, INT_MAX));
    if (!onRequest(shared, [ms](HINTERNET h) { return WinHttpSetTimeouts(h, ms, ms, ms, ms); })) {
      return transportError("WinHttpSetTimeouts");
    }
    return std::nullopt;
  };

  // Together with the https check above, this keeps followed redirects on https. With NEVER, the
  // caller gets the redirect response itself.
  DWORD policy = request.followRedirects ? WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP
                                         : WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!onRequest(shared, [&policy](HINTERNET h) {
        return WinHttpSetOption(h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
      })) {
    return std::unexpected(transportError("WinHttpSetOption"));
  }

  bool askedEncoding = false;
  for (const auto& [name, value] : request.headers) {
    // A caller's own Accept-Encoding is sent in place of the default one below.
    askedEncoding = askedEncoding || equalsIgnoringAsciiCase(name, "Accept-Encoding");
    const std::wstring line = wide(name) + L": " + wide(value);
    if (!onRequest(shared, [&line](HINTERNET h) {
          return WinHttpAddRequestHeaders(h, line.c_str(), static_cast<DWORD>(-1),
                                          WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
        })) {
      return std::unexpected(transportError("WinHttpAddRequestHeaders"));
    }
  }
  // WinHTTP's own decompression is missing from older systems and from Wine,
  // so the body is asked for as gzip and decoded here.
  if (request.compression && !askedEncoding && !onRequest(shared, [](HINTERNET h) {
        return WinHttpAddRequestHeaders(h, L"Accept-Encoding: gzip, deflate",
                                        static_cast<DWORD>(-1), WINHTTP_ADDREQ_FLAG_ADD);
      })) {
    return std::unexpected(transportError("WinHttpAddRequestHeaders"));
  }

  // Renewed before each call that waits on the network, because the time left has shrunk since the
  // last one.
  if (auto late = limitWaits()) return std::unexpected(*late);
  if (!onRequest(shared, [](HINTERNET h) {
        return WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                                  0, 0);
      })) {
    return std::unexpected(transportError("WinHttpSendRequest"));
  }
  if (auto late = limitWaits()) return std::unexpected(*late);
  if (!onRequest(shared, [](HINTERNET h) { return WinHttpReceiveResponse(h, nullptr); })) {
    return std::unexpected(transportError("WinHttpReceiveResponse"));
  }

  httpResponse response;
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!onRequest(shared, [&](HINTERNET h) {
        return WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                   WINHTTP_NO_HEADER_INDEX);
      })) {
    return std::unexpected(transportError("WinHttpQueryHeaders"));
  }
  response.status = static_cast<int>(status);

  // After followed redirects these are the final response's headers.
  size = 0;
  std::wstring raw;
  const auto queryRaw = [&](HINTERNET h) {
    return WinHttpQueryHeaders(h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                               raw.empty() ? WINHTTP_NO_OUTPUT_BUFFER : raw.data(), &size,
                               WINHTTP_NO_HEADER_INDEX);
  };
  // The first query passes no buffer, so it fails and reports the size needed. After any other
  // failure the headers stay empty and the transfer goes on.
  if (!onRequest(shared, queryRaw) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    // Sizes are in bytes, and the first one counts the terminator: 100 characters need 202 bytes,
    // giving a buffer of 102. On success size leaves the terminator out, 200 bytes, so raw shrinks
    // to 100.
    raw.assign(size / sizeof(wchar_t) + 1, L'\0');
    if (!onRequest(shared, queryRaw)) return std::unexpected(transportError("WinHttpQueryHeaders"));
    raw.resize(size / sizeof(wchar_t));
  }
  response.headers = parseHeaders(narrow(raw));

  const bool redirect =
      status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  if (request.followRedirects && redirect && !response.header("Location").empty()) {
    // Left unfollowed by WinHTTP: a redirect away from https, or too many.
    return std::unexpected(error{.text = "redirect not followed: " + response.header("Location")});
  }

  const std::string encodingHeader = response.header("Content-Encoding");
  const auto encoding = trimAsciiSpace(encodingHeader);
  std::optional<inflater> decoder;
  if (request.compression &&
      (equalsIgnoringAsciiCase(encoding, "gzip") || equalsIgnoringAsciiCase(encoding, "x-gzip") ||
       equalsIgnoringAsciiCase(encoding, "deflate"))) {
    decoder.emplace();
  }
  // One byte beyond the limit shows the caller that the body was too long: a limit of 1000 keeps
  // up to 1001 bytes. SIZE_MAX is left alone, as adding 1 would give 0 and nothing would be read.
  const std::size_t keep =
      request.bodyLimit == SIZE_MAX ? request.bodyLimit : request.bodyLimit + 1;
  std::vector<char> piece(kPiece);
  while (response.body.size() < keep) {
    if (auto late = limitWaits()) return std::unexpected(*late);
    DWORD got = 0;
    if (!onRequest(shared,
                   [&](HINTERNET h) { return WinHttpReadData(h, piece.data(), kPiece, &got); })) {
      return std::unexpected(transportError("WinHttpReadData"));
    }
    // Zero bytes mark the end of the body. If the compressed stream has not finished by then, its
    // tail is missing.
    if (got == 0) {
      if (decoder && !decoder->ended()) {
        return std::unexpected(error{.text = "compressed body ends early"});
      }
      break;
    }
    if (decoder) {
      if (!decoder->feed(piece.data(), got, response.body, keep)) {
        return std::unexpected(error{.text = "corrupt compressed body"});
      }
      // The compressed stream marks its own end, so no further read is needed.
      if (decoder->ended()) break;
    } else {
      response.body.append(piece.data(), std::min<std::size_t>(got, keep - response.body.size()));
    }
  }
  return response;
}

// Takes its arguments by value because the thread may outlive both send and the client; its copies
// keep the exchange and the session alive.
void work(std::shared_ptr<exchange> shared, std::shared_ptr<internetHandle> session,
          httpRequest request, deadline until) {
  auto result = perform(*shared, session->get(), request, until);
  {
    std::lock_guard guard(shared->lock);
    shared->result = std::move(result);
    shared->done = true;
  }
  shared->changed.notify_all();
}

// A proxy only when the usual environment variables name one, as the
// native client does: HTTPS_PROXY (any letter case on Windows) as host:port,
// with NO_PROXY's comma-separated hosts bypassing it.
std::wstring proxyVariable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? std::wstring(value) : std::wstring();
}

HINTERNET openSession() {
  std::wstring proxy = proxyVariable(L"HTTPS_PROXY");
  if (proxy.empty()) {
    return WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, 0);
  }
  // WinHTTP wants a bare host and port, so the scheme goes here and anything from the next slash
  // on goes below: "host:8080/" becomes "host:8080".
  for (std::wstring_view scheme : {L"http://", L"https://"}) {
    if (proxy.starts_with(scheme)) proxy.erase(0, scheme.size());
  }
  if (auto slash = proxy.find(L'/'); slash != std::wstring::npos) proxy.resize(slash);
  std::wstring bypass = proxyVariable(L"NO_PROXY");
  // WinHTTP separates bypass entries with semicolons, so "a,b" becomes "a;b".
  std::ranges::replace(bypass, L',', L';');
  return WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                     bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0);
}

}  // namespace

winhttpClient::winhttpClient() {
  if (HINTERNET session = openSession()) {
    session_ = std::make_shared<internetHandle>(session);
  } else {
    // Kept for send, which reports it on each request; the thread's last error will have changed
    // by then.
    openError_ = GetLastError();
  }
}

std::expected<httpResponse, error> winhttpClient::send(const httpRequest& request,
                                                       const cancelHandle& cancel) {
  const error cancelled{.text = "cancelled", .kind = errorKind::cancelled};
  if (!session_) {
    return std::unexpected(error{.text = describe("WinHttpOpen", static_cast<DWORD>(openError_))});
  }
  auto shared = std::make_shared<exchange>();
  // The hook holds its own reference to the exchange, so it does not depend on send's locals.
  const auto hook = cancel.onCancel([shared] {
    {
      std::lock_guard guard(shared->lock);
      shared->cancelled = true;
    }
    shared->changed.notify_all();
  });
  // Checked after the hook is in place, so a cancel made before that is seen here and no thread
  // starts.
  if (cancel.cancelled()) return std::unexpected(cancelled);

  deadline until;
  // A time-out of zero or less means no deadline.
  if (request.timeout.count() > 0) until = steadyClock::now() + request.timeout;
  try {
    std::thread(work, shared, session_, request, until).detach();
  } catch (const std::system_error&) {
    return std::unexpected(error{.text = "cannot start a thread for the request"});
  }

  std::unique_lock guard(shared->lock);
  // The wait tests this before sleeping and after each wake-up, so a result that came before the
  // wait is not missed.
  const auto settled = [&] { return shared->done || shared->cancelled; };
  if (until) {
    shared->changed.wait_until(guard, *until, settled);
  } else {
    shared->changed.wait(guard, settled);
  }
  // A cancel wins over a finished result, but a result that is ready when the deadline passes is
  // still returned.
  if (shared->done && !shared->cancelled) return std::move(shared->result);
  shared->abandoned = true;
  // With no call running, the handle is left to the inner thread: its next onRequest refuses, and
  // perform closes the request on its way out.
  if (shared->inCall && shared->request) {
    WinHttpCloseHandle(shared->request);
    shared->request = nullptr;
  }
  if (shared->cancelled) return std::unexpected(cancelled);
  return std::unexpected(error{.text = "timed out", .kind = errorKind::timeout});
}

}  // namespace kestro
