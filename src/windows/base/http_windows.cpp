#include "http_windows.hpp"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "inflate.hpp"
#include "text.hpp"
#include "wide_windows.hpp"

namespace kestro {

namespace {

using steadyClock = std::chrono::steady_clock;

constexpr wchar_t kAgent[] = L"KestroTray";
constexpr DWORD kPiece = 16 * 1024;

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

error transportError(const char* call, DWORD code) {
  if (code == ERROR_WINHTTP_TIMEOUT) return error{.text = "timed out", .kind = errorKind::timeout};
  if (code == ERROR_WINHTTP_OPERATION_CANCELLED) {
    return error{.text = "cancelled", .kind = errorKind::cancelled};
  }
  return error{.text = describe(call, code)};
}

error transportError(const char* call) {
  return transportError(call, GetLastError());
}

const char* asyncCall(DWORD_PTR api) {
  switch (api) {
    case API_SEND_REQUEST:
      return "WinHttpSendRequest";
    case API_RECEIVE_RESPONSE:
      return "WinHttpReceiveResponse";
    case API_READ_DATA:
      return "WinHttpReadData";
    default:
      return "WinHTTP";
  }
}

httpHeaders parseHeaders(std::string_view raw) {
  httpHeaders out;
  bool statusLine = true;
  while (!raw.empty()) {
    const auto end = raw.find("\r\n");
    const std::string_view line = raw.substr(0, end);
    raw = end == std::string_view::npos ? std::string_view{} : raw.substr(end + 2);
    if (statusLine) {
      statusLine = false;
    } else {
      addHeaderLine(out, line);
    }
  }
  return out;
}

// One request on the asynchronous session: WinHTTP drives it through its
// status callback (send, then headers, then reads until the body ends or is
// long enough) while the caller waits for the outcome, a cancel or the
// deadline.
//
// Every call on the request handle, and its one closing, happen under
// `lock`. Once closed the handle is never used again, so no call can reach a
// handle value that WinHTTP has since given to another request. The calls
// return at once, so a cancel waits for the lock only briefly. A call may
// report its completion on the calling thread, inside the call, hence the
// recursive mutex.
//
// WinHTTP holds a share of the transfer, through the handle's context value,
// from the opening until WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING, its last
// callback for the handle; the buffer it reads into lives as long. So the
// caller may return, and the client go away, while a closed request winds
// down.
struct transfer {
  // Copies of the request's settings: the callbacks may run after the caller
  // returned.
  bool followRedirects = true;
  bool compression = true;
  std::size_t keep = 0;  // bodyLimit + 1
  std::function<bool(int status)> wantBody;

  std::shared_ptr<internetHandle> session;  // outlives its connections
  internetHandle connection;

  std::recursive_mutex lock;
  std::condition_variable_any changed;
  HINTERNET request = nullptr;
  DWORD_PTR context = 0;  // WinHTTP's share, as the handle's context value
  bool closed = false;
  bool done = false;  // settled, or given up by the caller: the callbacks stop
  bool cancelled = false;
  std::expected<httpResponse, error> result = std::unexpected(error{});
  httpResponse response;
  std::optional<inflater> decoder;
  inflateState decoderState = inflateState::more;
  std::vector<char> piece = std::vector<char>(kPiece);

  // Under `lock`.
  void close() {
    if (closed) return;
    closed = true;
    WinHttpCloseHandle(request);
  }
  void finish(std::expected<httpResponse, error> outcome) {
    if (done) return;
    done = true;
    result = std::move(outcome);
    close();
    changed.notify_all();
  }
  void fail(error problem) { finish(std::unexpected(std::move(problem))); }

  void readMore() {
    if (!WinHttpReadData(request, piece.data(), kPiece, nullptr)) {
      fail(transportError("WinHttpReadData"));
    }
  }

  void headersArrived() {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      return fail(transportError("WinHttpQueryHeaders"));
    }
    response.status = static_cast<int>(status);

    // After followed redirects these are the final response's headers.
    size = 0;
    std::wstring raw;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
      raw.assign(size / sizeof(wchar_t) + 1, L'\0');
      if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                               WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &size,
                               WINHTTP_NO_HEADER_INDEX)) {
        return fail(transportError("WinHttpQueryHeaders"));
      }
      raw.resize(size / sizeof(wchar_t));
    }
    response.headers = parseHeaders(narrow(raw));

    const bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (followRedirects && redirect && !response.header("Location").empty()) {
      // Left unfollowed by WinHTTP: a redirect away from https, or too many.
      return fail(error{.text = "redirect not followed: " + response.header("Location")});
    }
    // A refusal is judged by its status and headers; its body may be slow or
    // broken, and is not read.
    if (wantBody && !wantBody(response.status)) return finish(std::move(response));

    const std::string encodingHeader = response.header("Content-Encoding");
    const auto encoding = trimAsciiSpace(encodingHeader);
    const bool gzip =
        equalsIgnoringAsciiCase(encoding, "gzip") || equalsIgnoringAsciiCase(encoding, "x-gzip");
    if (compression && (gzip || equalsIgnoringAsciiCase(encoding, "deflate"))) {
      decoder.emplace(gzip ? compressedForm::gzipOrZlib : compressedForm::zlibOrRaw);
    }
    readMore();
  }

  void bodyArrived(DWORD got) {
    if (got == 0) {
      if (decoder && decoderState == inflateState::more) {
        return fail(error{.text = "compressed body ends early"});
      }
      return finish(std::move(response));
    }
    if (decoder) {
      decoderState = decoder->feed({piece.data(), got}, response.body, keep);
      if (decoderState == inflateState::corrupt) {
        return fail(error{.text = "corrupt compressed body"});
      }
      if (decoderState == inflateState::ended) return finish(std::move(response));
    } else {
      response.body.append(piece.data(), std::min<std::size_t>(got, keep - response.body.size()));
    }
    if (response.body.size() >= keep) return finish(std::move(response));
    readMore();
  }
};

using transferShare = std::shared_ptr<transfer>;

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  if (!context) return;
  auto* share = reinterpret_cast<transferShare*>(context);
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    delete share;  // the last callback for the handle
    return;
  }
  // A share of our own: a completion reported inside a call made from this
  // callback may close the handle and see the last callback through.
  const transferShare held = *share;
  std::lock_guard guard(held->lock);
  if (held->done) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
      if (!WinHttpReceiveResponse(held->request, nullptr)) {
        held->fail(transportError("WinHttpReceiveResponse"));
      }
      break;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      held->headersArrived();
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      held->bodyArrived(length);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      const auto* outcome = static_cast<const WINHTTP_ASYNC_RESULT*>(info);
      held->fail(transportError(asyncCall(outcome->dwResult), outcome->dwError));
      break;
    }
    default:
      break;
  }
}

// Opens the request and hands WinHTTP its share of `shared`; afterwards the
// handle is closed only through transfer::close.
std::optional<error> open(transfer& shared, const transferShare& owner,
                          const httpRequest& request) {
  const std::wstring url = wide(request.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (url.empty() || !WinHttpCrackUrl(url.c_str(), 0, 0, &parts) || !parts.lpszHostName) {
    return error{.text = "invalid address"};
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return error{.text = "only https addresses are allowed"};
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path;
  if (parts.lpszUrlPath) path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  shared.connection.reset(WinHttpConnect(shared.session->get(), host.c_str(), parts.nPort, 0));
  if (!shared.connection) return error{.text = describe("WinHttpConnect", GetLastError())};
  internetHandle opened(WinHttpOpenRequest(shared.connection.get(), L"GET", path.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           WINHTTP_FLAG_SECURE));
  if (!opened) return error{.text = describe("WinHttpOpenRequest", GetLastError())};
  const HINTERNET h = opened.get();

  DWORD policy = request.followRedirects ? WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP
                                         : WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!WinHttpSetOption(h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy))) {
    return transportError("WinHttpSetOption");
  }
  if (request.timeout.count() > 0) {
    // The caller closes the request at its deadline; these only bound how
    // long a closed request can stay in a wait that closing does not end.
    const int ms = static_cast<int>(std::min<long long>(request.timeout.count(), INT_MAX));
    if (!WinHttpSetTimeouts(h, ms, ms, ms, ms)) return transportError("WinHttpSetTimeouts");
  }
  bool askedEncoding = false;
  for (const auto& [name, value] : request.headers) {
    askedEncoding = askedEncoding || equalsIgnoringAsciiCase(name, "Accept-Encoding");
    const std::wstring line = wide(name) + L": " + wide(value);
    if (!WinHttpAddRequestHeaders(h, line.c_str(), static_cast<DWORD>(-1),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      return transportError("WinHttpAddRequestHeaders");
    }
  }
  // WinHTTP's own decompression is missing from older systems and from Wine,
  // so the body is asked for compressed and decoded here.
  if (request.compression && !askedEncoding &&
      !WinHttpAddRequestHeaders(h, L"Accept-Encoding: gzip, deflate", static_cast<DWORD>(-1),
                                WINHTTP_ADDREQ_FLAG_ADD)) {
    return transportError("WinHttpAddRequestHeaders");
  }

  auto share = std::make_unique<transferShare>(owner);
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(share.get());
  if (!WinHttpSetOption(h, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context))) {
    return transportError("WinHttpSetOption");
  }
  if (WinHttpSetStatusCallback(
          h, onStatus, WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES, 0) ==
      WINHTTP_INVALID_STATUS_CALLBACK) {
    return transportError("WinHttpSetStatusCallback");
  }
  shared.context = context;
  (void)share.release();  // the callback's now, until HANDLE_CLOSING
  shared.request = opened.release();
  return std::nullopt;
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
                       WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  }
  for (std::wstring_view scheme : {L"http://", L"https://"}) {
    if (proxy.starts_with(scheme)) proxy.erase(0, scheme.size());
  }
  if (auto slash = proxy.find(L'/'); slash != std::wstring::npos) proxy.resize(slash);
  std::wstring bypass = proxyVariable(L"NO_PROXY");
  std::ranges::replace(bypass, L',', L';');
  return WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                     bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), WINHTTP_FLAG_ASYNC);
}

}  // namespace

std::expected<std::shared_ptr<internetHandle>, error> winhttpClient::session() {
  std::lock_guard guard(opening_);
  if (!session_) {
    HINTERNET opened = openSession();
    if (!opened) return std::unexpected(error{.text = describe("WinHttpOpen", GetLastError())});
    session_ = std::make_shared<internetHandle>(opened);
  }
  return session_;
}

std::expected<httpResponse, error> winhttpClient::send(const httpRequest& request,
                                                       const cancelHandle& cancel) {
  const error cancelled{.text = "cancelled", .kind = errorKind::cancelled};
  auto opened = session();
  if (!opened) return std::unexpected(std::move(opened.error()));
  auto shared = std::make_shared<transfer>();
  shared->followRedirects = request.followRedirects;
  shared->compression = request.compression;
  shared->keep = request.bodyLimit == SIZE_MAX ? request.bodyLimit : request.bodyLimit + 1;
  shared->wantBody = request.wantBody;
  shared->session = std::move(*opened);

  const auto hook = cancel.onCancel([shared] {
    std::lock_guard guard(shared->lock);
    shared->cancelled = true;
    shared->changed.notify_all();
  });
  if (cancel.cancelled()) return std::unexpected(cancelled);

  std::optional<steadyClock::time_point> until;
  if (request.timeout.count() > 0) until = steadyClock::now() + request.timeout;
  if (auto problem = open(*shared, shared, request)) return std::unexpected(std::move(*problem));

  std::unique_lock guard(shared->lock);
  if (!shared->cancelled && !WinHttpSendRequest(shared->request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                                WINHTTP_NO_REQUEST_DATA, 0, 0, shared->context)) {
    shared->fail(transportError("WinHttpSendRequest"));
  }
  const auto settled = [&] { return shared->done || shared->cancelled; };
  if (until) {
    shared->changed.wait_until(guard, *until, settled);
  } else {
    shared->changed.wait(guard, settled);
  }
  if (shared->done && !shared->cancelled) return std::move(shared->result);
  // Given up: the callbacks stop here, and closing asks WinHTTP to end the
  // transfer (Wine lets a pending receive run to its own time-out first).
  shared->done = true;
  shared->close();
  if (shared->cancelled) return std::unexpected(cancelled);
  return std::unexpected(error{.text = "timed out", .kind = errorKind::timeout});
}

}  // namespace kestro
