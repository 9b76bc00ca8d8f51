// kestrotool package make --version V --image EXE --key KEYFILE --out FILE:
//   signs a program image into an update package of version V ("X.Y.Z").
// kestrotool package verify FILE [--public-key HEX] [--rollback] [--current V]:
//   loads and verifies a package as the program does, against HEX (the
//   built-in release key unless given; its bytes whatever their number) and
//   the current version (the built one unless given); prints its version and
//   the image size, or the program's error text.

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "build_config.hpp"
#include "bytes.hpp"
#include "command.hpp"
#include "files.hpp"
#include "online_update.hpp"
#include "signing.hpp"
#include "storage.hpp"
#include "update.hpp"

namespace kestro::tool {
namespace {

constexpr std::string_view kUsage =
    "make --version V --image EXE --key KEYFILE --out FILE\n"
    "  kestrotool package verify FILE [--public-key HEX] [--rollback] [--current V]";

// Positional arguments, options with a value, and flags.
struct parsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string, std::less<>> values;
  bool rollback = false;
};

std::expected<parsedArgs, error> parse(args a, std::initializer_list<std::string_view> valued,
                                       bool rollbackFlag) {
  parsedArgs parsed;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    if (rollbackFlag && arg == "--rollback") {
      parsed.rollback = true;
    } else if (std::ranges::find(valued, arg) != valued.end()) {
      if (i + 1 == a.size()) return fail(arg + " needs a value");
      if (!parsed.values.emplace(arg, a[++i]).second) return fail(arg + " is given twice");
    } else if (arg.starts_with("--")) {
      return fail("unknown option " + arg);
    } else {
      parsed.positional.push_back(arg);
    }
  }
  return parsed;
}

std::expected<updateVersion, error> versionArgument(std::string_view option,
                                                    std::string_view text) {
  const versionLabel label = readVersionLabel(text);
  if (!label.valid || label.version.text() != text) {
    return fail(std::string(option) + " must be a version X.Y.Z: " + std::string(text));
  }
  return label.version;
}

std::expected<std::string, error> make(args a) {
  const auto parsed = parse(a, {"--version", "--image", "--key", "--out"}, false);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->positional.empty() || parsed->values.size() != 4)
    return fail("usage: kestrotool package " + std::string(kUsage));
  const auto& values = parsed->values;
  const auto version = versionArgument("--version", values.at("--version"));
  if (!version) return std::unexpected(version.error());

  const std::string& imagePath = values.at("--image");
  const auto image = readIfPresent(imagePath);
  if (!image) return std::unexpected(image.error());
  if (!*image) return fail("cannot read " + imagePath + ": no such file");
  // Header and signature leave this much room below the largest package.
  constexpr std::size_t kLargestImage = kPackageLimit - 20 - 64;
  if ((*image)->size() > kLargestImage) {
    return fail("the image is larger than a package can hold (" + std::to_string(kLargestImage) +
                " bytes)");
  }
  const auto key = readSigningKey(values.at("--key"));
  if (!key) return std::unexpected(key.error());

  const std::string package =
      signedPackage({version->major, version->minor, version->patch}, **image, *key);
  const std::string& out = values.at("--out");
  const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(out.c_str(), "wb"),
                                                                &std::fclose);
  if (!file || std::fwrite(package.data(), 1, package.size(), file.get()) != package.size() ||
      std::fflush(file.get()) != 0) {
    return fail("cannot write " + out);
  }
  nlohmann::ordered_json result;
  result["version"] = version->text();
  result["packageSize"] = package.size();
  return result.dump();
}

std::expected<std::string, error> verify(args a) {
  const auto parsed = parse(a, {"--public-key", "--current"}, true);
  if (!parsed) return std::unexpected(parsed.error());
  if (parsed->positional.size() != 1)
    return fail("usage: kestrotool package " + std::string(kUsage));
  const auto& values = parsed->values;
  const auto keyText = values.find("--public-key");
  const auto currentText = values.find("--current");
  std::optional<std::string> key;
  if (keyText != values.end()) {
    key = hexBytes(keyText->second);
    if (!key) return fail("--public-key must be hexadecimal: " + keyText->second);
  }
  updateVersion current = parseUpdateVersion(build::version);
  if (currentText != values.end()) {
    const auto version = versionArgument("--current", currentText->second);
    if (!version) return std::unexpected(version.error());
    current = *version;
  }

  const auto package = loadUpdate(pathFromUtf8(parsed->positional[0]));
  if (!package) return std::unexpected(package.error());
  // Without a key or version, exactly the program's own check.
  const auto verified =
      key || currentText != values.end()
          ? verifyUpdateDirection(*package, key.value_or(releaseKey()), parsed->rollback, current)
          : verifyReleaseDirection(*package, parsed->rollback);
  if (!verified) return std::unexpected(verified.error());
  nlohmann::ordered_json result;
  result["version"] = verified->version.text();
  result["imageSize"] = verified->image.size();
  return result.dump();
}

const command packageCommand{"package", kUsage, [](args a) -> std::expected<std::string, error> {
                               if (!a.empty() && a[0] == "make") return make(a.subspan(1));
                               if (!a.empty() && a[0] == "verify") return verify(a.subspan(1));
                               return fail("usage: kestrotool package " + std::string(kUsage));
                             }};

}  // namespace
}  // namespace kestro::tool
