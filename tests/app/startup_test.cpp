/*
 * Runs tables of cases against the code that reads, compares, builds and cleans the sign-in
 * startup command. A stored value is split into its program path and one of two switches. The path
 * is then compared with the running program's, which decides whether the entry is this copy's and
 * whether it is out of date. In the other direction, a path is turned into a command or an error
 * text. The registration test relies on parsing, since it checks the path handed to the file
 * lookup against what parseStartupValue returns for the same value.
 */
#include "startup.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.hpp"

namespace kestro {
namespace {

using namespace std::string_literals;

// The accepted shape is strict: a quoted path, one space, one lower-case switch, then the end of
// the text. Two spaces, a trailing space or a second switch make the value not well-formed, while
// the letter case of the drive and of ".exe" does not matter. The path must also be local, so a
// share or a relative path is refused even when correctly quoted.
TEST(StartupValue, OnlyTheQuotedLocalProgramAndOneOfTheTwoForms) {
  const struct {
    // An owning string, because one row holds a zero byte. Its literal carries the s suffix, which
    // keeps the bytes after the zero; a plain literal would end there.
    std::string value;
    bool wellFormed;
    // True for the --tray form. Rows that leave it out are either the --startup form or refused,
    // where it is not compared.
    bool older = false;
  } cases[] = {
      {R"("C:\Apps\Widget.exe" --startup)", true},
      {R"("C:\Apps\Widget.exe" --tray)", true, true},
      {R"("c:\apps\Widget.EXE" --startup)", true},
      {R"("C:\Програми\Віджет.Exe" --tray)", true, true},
      {R"("C:\Apps\Widget.exe"  --startup)", false},
      {R"("C:\Apps\Widget.exe" --startup --tray)", false},
      {R"("C:\Apps\Widget.exe" --startup )", false},
      {R"("C:\Apps\Widget.exe" --TRAY)", false},
      {R"("C:\Apps\Widget.exe")", false},
      {R"("C:\Apps\Widget.exe --startup)", false},
      {R"(C:\Apps\Widget.exe --startup)", false},
      {R"("C:\Apps\Widget.com" --startup)", false},
      {R"("C:\Apps\Widget" --startup)", false},
      {R"("\\server\share\Widget.exe" --startup)", false},
      {R"("Apps\Widget.exe" --startup)", false},
      {R"("C:/Apps/Widget.exe" --startup)", false},
      {"\"C:\\Apps\\Wid\nget.exe\" --startup", false},
      {"\"C:\\Apps\\Wid\0get.exe\" --startup"s, false},
      {R"("" --tray)", false},
      {R"("")", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto entry = parseStartupValue(c.value);
    // ASSERT ends the test on a mismatch, so past this line an entry is present exactly when the
    // row expects one, and refused rows can be skipped.
    ASSERT_EQ(entry.has_value(), c.wellFormed);
    if (!entry) continue;
    EXPECT_EQ(entry->older, c.older);
    // The expected path is the text between the quotes. In the first row the closing quote is at
    // index 19, so 18 characters are taken from index 1: C:\Apps\Widget.exe.
    EXPECT_EQ(std::string(entry->path), c.value.substr(1, c.value.rfind('"') - 1));
  }
}

TEST(StartupValue, LocalPaths) {
  const struct {
    std::string path;
    bool local;
  } cases[] = {
      {R"(C:\Widget.exe)", true},
      {R"(z:\a)", true},
      {R"(C:\)", false},
      {R"(1:\Widget.exe)", false},
      {R"(C:Widget.exe)", false},
      {R"(C:/Widget.exe)", false},
      {R"(\\server\share\Widget.exe)", false},
      {R"(\\?\C:\Widget.exe)", false},
      {R"(\Apps\Widget.exe)", false},
      {R"(Apps\Widget.exe)", false},
      {R"(C:\Wid"get.exe)", false},
      {"C:\\Wid\rget.exe", false},
      {"C:\\Wid\0get.exe"s, false},
  };
  for (const auto& c : cases) EXPECT_EQ(localStartupPath(c.path), c.local) << c.path;
}

// Case folding must reach beyond ASCII to Cyrillic and accented Latin letters, but it works letter
// for letter: SS and ß stay different.
TEST(StartupValue, PathsCompareWithoutLetterCase) {
  const struct {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {R"(C:\Apps\Widget.exe)", R"(c:\apps\WIDGET.EXE)", true},
      {R"(C:\Users\ОЛЕНА\Ёж ЯШЮ.exe)", R"(C:\Users\олена\ёж яшю.exe)", true},
      {R"(C:\ҐЄІЇ\w.exe)", R"(C:\ґєії\w.exe)", true},
      {R"(C:\CAFÉ\w.exe)", R"(C:\café\w.exe)", true},
      {R"(C:\Apps\Widget.exe)", R"(C:\Apps\Widget.exe2)", false},
      {R"(C:\Apps\Widget.exe)", R"(C:\Apps\Wodget.exe)", false},
      {R"(C:\Users\Олена\w.exe)", R"(C:\Users\Олеся\w.exe)", false},
      {"C:\\STRASSE", "C:\\straße", false},
      // Broken UTF-8 equals only itself: an overlong 'A' is not 'a'.
      {"C:\\\xC3", "C:\\\xC3", true},
      {"C:\\\xC1\x81", "C:\\a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(samePathIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    // The swapped call checks that order does not matter, for example when the longer name,
    // Widget.exe2, comes first.
    EXPECT_EQ(samePathIgnoringCase(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

// Two separate answers are tested. An entry matches when its path is this program's; it is stale
// when it matches but uses the older --tray form, or when it names another copy whose file is
// gone. A value that does not parse is neither, and no file is looked up for it.
TEST(StartupRegistration, ThisCopyAnotherCopyOrNone) {
  // Only D:\Old\Widget.exe is gone; every other copy still exists.
  std::vector<std::string> asked;
  const auto missing = [&](std::string_view path) {
    // Keeps its own copy of the path, so the text can still be compared after the call that passed
    // the view has returned.
    asked.emplace_back(path);
    return path == R"(D:\Old\Widget.exe)";
  };
  const struct {
    std::string_view value, program;
    bool matches, stale;
    bool asksFile = false;
  } cases[] = {
      {R"("C:\Apps\Widget.exe" --startup)", R"(C:\Apps\Widget.exe)", true, false},
      {R"("C:\Apps\Widget.exe" --tray)", R"(c:\apps\widget.exe)", true, true},
      {R"("C:\Users\ОЛЕНА\Widget.EXE" --startup)", R"(C:\Users\Олена\Widget.exe)", true, false},
      {R"("D:\Old\Widget.exe" --startup)", R"(C:\Apps\Widget.exe)", false, true, true},
      {R"("D:\Old\Widget.exe" --tray)", R"(C:\Apps\Widget.exe)", false, true, true},
      {R"("E:\Kept\Widget.exe" --tray)", R"(C:\Apps\Widget.exe)", false, false, true},
      {R"("C:\Apps\Widget.exe"  --startup)", R"(C:\Apps\Widget.exe)", false, false},
      {R"("C:\Apps\Widget.exe" --startup -x)", R"(C:\Apps\Widget.exe)", false, false},
      {R"("D:\Old\Widget.exe" --Tray)", R"(C:\Apps\Widget.exe)", false, false},
      {"", R"(C:\Apps\Widget.exe)", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The list is shared by the cases. Without clearing it, lookups from earlier rows would be
    // counted in the size check below.
    asked.clear();
    const startupMatch match = startupRegistration(c.value, c.program, missing);
    EXPECT_EQ(match.matches, c.matches);
    EXPECT_EQ(match.stale, c.stale);
    // Only another copy's file is looked at, and by the path the value names.
    EXPECT_EQ(asked.size(), c.asksFile ? 1u : 0u);
    // The size check above does not stop the test when it fails, so an empty list has to be ruled
    // out before reading its first element.
    if (c.asksFile && !asked.empty()) {
      EXPECT_EQ(asked[0], parseStartupValue(c.value)->path);
    }
  }
}

TEST(StartupCommand, QuotedAbsolutePathThatFitsTheValue) {
  // "C:\" and letters up to `units` UTF-16 units; `letter` is one unit.
  const auto pathOf = [](std::size_t units, const std::string& letter = "a") {
    std::string path = "C:\\";
    // Starts at 3 because "C:\" already fills three units. The longest path that fits is 247
    // units: 247 + 12 + 1 = 260, while 248 would need 261.
    for (std::size_t i = 3; i < units; ++i) path += letter;
    return path;
  };
  const struct {
    std::string path;
    std::string want;  // the command, or the error text
    bool ok;
  } cases[] = {
      {R"(C:\Apps\Widget.exe)", R"("C:\Apps\Widget.exe" --startup)", true},
      // Shares are absolute; they are refused as not local before this.
      {R"(\\server\share\Widget.exe)", R"("\\server\share\Widget.exe" --startup)", true},
      {R"(Apps\Widget.exe)", "invalid executable path", false},
      {R"(\Apps\Widget.exe)", "invalid executable path", false},
      {R"(C:Widget.exe)", "invalid executable path", false},
      {R"(C:\Wid"get.exe)", "invalid executable path", false},
      {"C:\\Wid\nget.exe", "invalid executable path", false},
      {"C:\\Wid\rget.exe", "invalid executable path", false},
      {"C:\\Wid\0get.exe"s, "invalid executable path", false},
      {"", "invalid executable path", false},
      // Two quotes and " --startup" add 12 units; the value's zero needs one more.
      {pathOf(247), "\"" + pathOf(247) + "\" --startup", true},
      {pathOf(248), "startup path too long", false},
      {pathOf(250), "startup path too long", false},
      // Units, not bytes: Cyrillic letters take two bytes but one unit...
      {pathOf(247, "ж"), "\"" + pathOf(247, "ж") + "\" --startup", true},
      // ...and a letter beyond the basic plane takes two units.
      {pathOf(246) + "𝄞", "startup path too long", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto command = startupCommand(c.path);
    ASSERT_EQ(command.has_value(), c.ok) << (command ? *command : command.error().text);
    // The result holds either a command or an error, and the row's text is whichever one is
    // expected, so one comparison covers both outcomes.
    EXPECT_EQ(command ? *command : command.error().text, c.want);
  }
}

// Cleaning works on the text of the path. A ".." cancels the name before it, cannot climb above a
// drive root, and is kept at the front of a relative path: in Apps\..\..\Widget.exe the first one
// removes Apps and the second stays. Names that merely begin with dots are left alone, and a
// trailing backslash goes unless it belongs to the root.
TEST(StartupCommand, CleanPath) {
  const struct {
    std::string_view path, clean;
  } cases[] = {
      {R"(C:\Apps\Widget.exe)", R"(C:\Apps\Widget.exe)"},
      {R"(C:\Apps\.\Widget.exe)", R"(C:\Apps\Widget.exe)"},
      {R"(C:\Apps\Old\..\Widget.exe)", R"(C:\Apps\Widget.exe)"},
      {R"(C:\Apps\\\Widget.exe)", R"(C:\Apps\Widget.exe)"},
      {R"(C:/Apps//x/../Widget.exe)", R"(C:\Apps\Widget.exe)"},
      {R"(C:\..\..\Widget.exe)", R"(C:\Widget.exe)"},
      {R"(C:\Apps\.hidden\..more\Widget.exe)", R"(C:\Apps\.hidden\..more\Widget.exe)"},
      {R"(C:\Apps\)", R"(C:\Apps)"},
      {R"(C:\)", R"(C:\)"},
      {R"(\\server\share\.\Widget.exe)", R"(\\server\share\Widget.exe)"},
      {R"(Apps\..\..\Widget.exe)", R"(..\Widget.exe)"},
      {R"(C:Apps\..\..\Widget.exe)", R"(C:..\Widget.exe)"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPath(c.path), c.clean) << c.path;
}

TEST(StartupMessage, FailureWithItsReasonRegisteredOrNothing) {
  const std::expected<void, error> failed = std::unexpected(error{"Access is denied."});
  // A missing message becomes "none", which equals no expected text, so it shows up as a mismatch
  // instead of an access to an empty optional.
  EXPECT_TRUE(testing::saysInEachLanguage(
      [&](int lang) { return startupChangeMessage(true, failed, lang).value_or("none"); },
      {"Не удалось изменить автозапуск.\nAccess is denied.",
       "Не вдалося змінити автозапуск.\nAccess is denied.",
       "Could not change startup.\nAccess is denied."}));
  EXPECT_EQ(startupChangeMessage(false, failed, 2), "Could not change startup.\nAccess is denied.");
  // The empty braces are a result without an error. Success is reported only when the first
  // argument is true; with false there is no message, as the last check shows.
  EXPECT_TRUE(testing::saysInEachLanguage(
      [](int lang) { return startupChangeMessage(true, {}, lang).value_or("none"); },
      {"Эта копия привязана для входа в Windows.", "Цю копію прив’язано для входу у Windows.",
       "This copy is registered for Windows sign-in."}));
  EXPECT_EQ(startupChangeMessage(false, {}, 2), std::nullopt);
}

}  // namespace
}  // namespace kestro
