#include "startup.hpp"

#include <vector>

#include "bytes.hpp"

namespace kestro {

namespace {

constexpr triple kStartupChangeFailed = {"Не удалось изменить автозапуск.",
                                         "Не вдалося змінити автозапуск.",
                                         "Could not change startup."};
constexpr triple kStartupRegistered = {"Эта копия привязана для входа в Windows.",
                                       "Цю копію прив’язано для входу у Windows.",
                                       "This copy is registered for Windows sign-in."};

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// Characters that would end or break the quoted path of a command line.
bool breaksCommandLine(std::string_view path) {
  return path.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string_view::npos;
}

bool absolutePath(std::string_view path) {
  if (path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == ':' && isSeparator(path[2])) {
    return true;
  }
  return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
}

// The code point at `at`, which moves past it. A byte that does not start a
// well-formed sequence reads as a value above the Unicode range of its own,
// so it only ever equals the same byte.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
  if (const auto c = decodeUtf8(text.substr(at))) {
    at += c->length;
    return c->value;
  }
  return 0x110000 + static_cast<unsigned char>(text[at++]);
}

// Simple lower case of the capitals that file names in this program's
// languages meet: ASCII, Latin-1 and the Cyrillic block.
char32_t lowerCase(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
      (c >= 0x410 && c <= 0x42F)) {
    return c + 0x20;
  }
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c == 0x4C0) return 0x4CF;
  // The rest of the block pairs capitals with the small letters after them.
  const bool evenCapital =
      (c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF);
  if (evenCapital && c % 2 == 0) return c + 1;
  if (c >= 0x4C1 && c <= 0x4CE && c % 2 == 1) return c + 1;
  return c;
}

}  // namespace

bool localStartupPath(std::string_view path) {
  return path.size() > 3 && isAsciiLetter(path[0]) && path[1] == ':' && path[2] == '\\' &&
         !breaksCommandLine(path);
}

std::optional<startupEntry> parseStartupValue(std::string_view value) {
  if (value.size() < 3 || value[0] != '"') return std::nullopt;
  const auto close = value.find('"', 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view arguments = value.substr(close + 1);
  if (arguments != kStartupArguments && arguments != kOlderStartupArguments) return std::nullopt;
  const std::string_view path = value.substr(1, close - 1);
  if (!localStartupPath(path) || !equalsIgnoringAsciiCase(path.substr(path.size() - 4), ".exe")) {
    return std::nullopt;
  }
  return startupEntry{path, arguments == kOlderStartupArguments};
}

bool samePathIgnoringCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (lowerCase(nextCodePoint(a, i)) != lowerCase(nextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

startupMatch startupRegistration(std::string_view value, std::string_view programPath,
                                 const std::function<bool(std::string_view path)>& missingFile) {
  const auto entry = parseStartupValue(value);
  if (!entry) return {};
  if (samePathIgnoringCase(entry->path, programPath)) return {true, entry->older};
  return {false, missingFile(entry->path)};
}

std::expected<std::string, error> startupCommand(std::string_view path) {
  if (breaksCommandLine(path) || !absolutePath(path)) return fail("invalid executable path");
  std::string command = "\"" + std::string(path) + "\"" + std::string(kStartupArguments);
  // The value is stored with its terminating zero, which needs the last unit.
  if (utf16Length(command) >= kStartupValueUnits) return fail("startup path too long");
  return command;
}

std::string cleanPath(std::string_view path) {
  std::string root;
  std::size_t at = 0;
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    root = "\\\\";
    at = 2;
  } else if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
    const bool separated = path.size() > 2 && isSeparator(path[2]);
    root = std::string(path.substr(0, 2)) + (separated ? "\\" : "");
    at = separated ? 3 : 2;
  } else if (!path.empty() && isSeparator(path[0])) {
    root = "\\";
    at = 1;
  }
  // Above the root there is nothing to go back to; a relative path keeps
  // the ".." elements it cannot resolve.
  const bool rooted = !root.empty() && root.back() == '\\';
  std::vector<std::string_view> elements;
  while (at <= path.size()) {
    std::size_t end = at;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    const std::string_view element = path.substr(at, end - at);
    at = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!rooted) {
        elements.push_back(element);
      }
      continue;
    }
    elements.push_back(element);
  }
  std::string clean = root;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) clean += '\\';
    clean += elements[i];
  }
  return clean;
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;  // every sequence but its continuation bytes
    if (byte >= 0xF0) ++units;           // beyond the basic plane: a surrogate pair
  }
  return units;
}

std::optional<std::string> startupChangeMessage(bool on, const std::expected<void, error>& result,
                                                int lang) {
  if (!result) return std::string(tr(kStartupChangeFailed, lang)) + "\n" + result.error().text;
  if (on) return std::string(tr(kStartupRegistered, lang));
  return std::nullopt;
}

}  // namespace kestro
