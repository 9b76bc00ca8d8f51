#pragma once
// Start at sign-in, the portable half: what a Run-key value says, whether it
// names this copy, and the value this copy writes. Paths and values are UTF-8;
// lengths that Windows limits are counted in UTF-16 units.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "text.hpp"

namespace kestro {

// What follows the quoted path in the value this copy writes, and in the one
// older versions wrote.
inline constexpr std::string_view kStartupArguments = " --startup";
inline constexpr std::string_view kOlderStartupArguments = " --tray";
// The longest value data read or written, terminating zero included.
inline constexpr std::size_t kStartupValueUnits = 260;

// A path on a drive letter ("C:\..."), longer than its root, that can stand
// between the quotes of a command line: no quote, CR, LF or zero. Network
// shares given by server name and relative paths are refused.
bool localStartupPath(std::string_view path);

// A well-formed value: the quoted path of a program file (a local path ending
// in ".exe" in any letter case) followed by exactly one of the two argument
// forms.
struct startupEntry {
  std::string_view path;  // into the value
  bool older = false;     // the " --tray" form
};
std::optional<startupEntry> parseStartupValue(std::string_view value);

// Whether two paths are the same file name to Windows, ignoring letter case
// in ASCII, Latin-1 and Cyrillic; anything else must match exactly.
bool samePathIgnoringCase(std::string_view a, std::string_view b);

// How a value relates to this copy. `missingFile` answers yes only when the
// named file is known not to exist.
struct startupMatch {
  bool matches = false;  // the value names this copy
  bool stale = false;    // renewal should rewrite it in this copy's name
};
startupMatch startupRegistration(std::string_view value, std::string_view programPath,
                                 const std::function<bool(std::string_view path)>& missingFile);

// The value data naming `path`: the quoted path and " --startup". Refuses
// a path that is not absolute or that a quote or line break would break,
// and a command that would not fit the value's 260 units.
[[nodiscard]] std::expected<std::string, error> startupCommand(std::string_view path);

// `path` without "." elements, with each ".." taking the element before it
// away, and with runs of separators made one; a leading "\\" (a share or a
// device name) stays. Both slashes count as separators; the result has
// backslashes.
std::string cleanPath(std::string_view path);

// The number of UTF-16 units that the UTF-8 text becomes.
std::size_t utf16Length(std::string_view utf8);

inline constexpr triple kStartupNotLocal = {"Распакуй EXE в папку на локальном диске.",
                                            "Розпакуй EXE в папку на локальному диску.",
                                            "Extract the EXE to a local folder."};
inline constexpr triple kStartupProgramMissing = {"Не найден файл программы.",
                                                  "Файл програми не знайдено.",
                                                  "The program executable was not found."};
inline constexpr triple kStartupSettingsFailed = {"Не удалось открыть параметры Windows.",
                                                  "Не вдалося відкрити налаштування Windows.",
                                                  "Could not open Windows Settings."};

// What the user is told after turning start at sign-in on or off: why it
// failed, that this copy is now registered, or nothing (turned off).
std::optional<std::string> startupChangeMessage(bool on, const std::expected<void, error>& result,
                                                int lang);

}  // namespace kestro
