// kestrotool version: the program version and the build's settings.

#include <nlohmann/json.hpp>

#include "build_config.hpp"
#include "command.hpp"

namespace kestro::tool {
namespace {
const command versionCommand{"version", "", [](args) -> std::expected<std::string, error> {
                               nlohmann::ordered_json out;
                               out["version"] = build::version;
                               out["scheduleServiceHost"] = build::scheduleServiceHost;
                               out["messengerShortLinkHost"] = build::messengerShortLinkHost;
                               out["chernihivOperatorHost"] = build::chernihivOperatorHost;
                               out["releaseSiteHost"] = build::releaseSiteHost;
                               out["releasePublicKey"] = build::releasePublicKey;
                               return out.dump();
                             }};
}  // namespace
}  // namespace kestro::tool
