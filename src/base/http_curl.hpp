#pragma once
// The native HTTPS client, on libcurl. Only https is spoken, also after a
// redirect; certificates are checked against the system's trusted store and a
// proxy is used only when the usual environment variables name one.

#include "http.hpp"

namespace kestro {

class curlClient : public httpClient {
 public:
  curlClient();
  std::expected<httpResponse, error> send(const httpRequest& request,
                                          const cancelHandle& cancel) override;
};

}  // namespace kestro
