#pragma once
// The Windows HTTPS client, on asynchronous WinHTTP. Only https is spoken;
// certificates are checked against the system's trusted store and a proxy is
// used only when HTTPS_PROXY names one. Redirects are followed (https only)
// or returned; gzip and deflate are asked for and decoded here when
// compression is on. One client may serve several threads at once.

#include <memory>
#include <mutex>

#include "http.hpp"
#include "win_handles.hpp"

namespace kestro {

class winhttpClient : public httpClient {
 public:
  std::expected<httpResponse, error> send(const httpRequest& request,
                                          const cancelHandle& cancel) override;

 private:
  // Opened by the first request, which is also what binds WinHTTP.
  std::expected<std::shared_ptr<internetHandle>, error> session();

  std::mutex opening_;
  // Shared with transfers that may still be finishing after a cancel or a
  // time-out returned, perhaps after this client is gone.
  std::shared_ptr<internetHandle> session_;
};

}  // namespace kestro
