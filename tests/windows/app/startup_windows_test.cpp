// Start at sign-in against the real registry of the Wine prefix: the Run-key
// value is written, read, renewed and removed as this test program's own,
// and whatever the prefix held before each test is put back after it.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "startup_windows.hpp"
#include "test_support.hpp"
#include "wide_windows.hpp"

namespace kestro::win {
namespace {

// Drives startupRegistered, startupCurrent, changeStartup and registerStartup, and checks their
// effect on the stored type and bytes. The fixture's put and value go round those functions, so a
// mistake in their reading cannot hide one in their writing. Reads have three good outcomes that
// the tests keep apart: no value, a value that cannot be used (an empty string), and a command
// text. SetUp records whether the key and the value existed, and TearDown restores both, which
// lets a test delete either.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"KestroTray";

// Type and bytes are compared together, so the right text under another type, or without its
// terminating zero, counts as different.
struct rawValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  bool operator==(const rawValue&) const = default;
};

// GoogleTest finds this by its name and argument type when a comparison fails. The division drops
// an odd last byte: 5 bytes print as 2 units.
void PrintTo(const rawValue& v, std::ostream* out) {
  const std::wstring_view units(reinterpret_cast<const wchar_t*>(v.bytes.data()),
                                v.bytes.size() / sizeof(wchar_t));
  *out << "type " << v.type << ", " << v.bytes.size() << " bytes: " << narrow(units);
}

// REG_SZ data of `text`, its terminating zero included.
rawValue textValue(std::wstring_view text, DWORD type = REG_SZ) {
  // Length, not a terminator, decides what is copied, so zeros inside the text are kept. "ab"
  // gives 4 bytes, and the zero added below makes 6.
  const auto* first = reinterpret_cast<const BYTE*>(text.data());
  rawValue value{type, {first, first + text.size() * sizeof(wchar_t)}};
  value.bytes.insert(value.bytes.end(), sizeof(wchar_t), 0);
  return value;
}

std::wstring thisProgram() {
  std::wstring path(32768, L'\0');
  // GetModuleFileNameW returns the length without the terminating zero, so the resize cuts the
  // buffer to the path alone.
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

std::wstring upperCase(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring commandFor(const std::wstring& path, std::wstring_view arguments = L" --startup") {
  return L"\"" + path + L"\"" + std::wstring(arguments);
}

// Reads and writes the value with plain registry calls, apart from the code
// under test, and puts the key and value back as they were found.
class RunKey : public ::testing::Test {
 protected:
  void SetUp() override {
    HKEY key = nullptr;
    keyExisted_ = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) == 0;
    if (key) RegCloseKey(key);
    // Empty both when the key is missing and when only the value is; keyExisted_ tells the two
    // apart for TearDown.
    saved_ = value();
  }

  void TearDown() override {
    if (!keyExisted_) {
      // openKey() creates the key again if the test deleted it, and its temporary handle is closed
      // at the end of this statement, before the key itself is deleted.
      RegDeleteValueW(openKey().get(), kValueName);
      RegDeleteKeyW(HKEY_CURRENT_USER, kRunKey);
      return;
    }
    if (saved_) {
      put(*saved_);
    } else {
      RegDeleteValueW(openKey().get(), kValueName);
    }
  }

  // Creates the key when it is missing, so a check that the key is absent must not go through
  // here. EXPECT is used because ASSERT needs a function returning void.
  static regKey openKey() {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    return regKey(key);
  }

  // Exactly the bytes given: Windows would count a zero that happened to
  // follow them into a string value.
  static void put(const rawValue& v) {
    std::vector<BYTE> data = v.bytes;
    data.insert(data.end(), {0xFF, 0xFF});
    // The size is that of v.bytes, so the two 0xFF bytes lie past the end and are not stored: 10
    // bytes make a buffer of 12, of which 10 are written.
    ASSERT_EQ(RegSetValueExW(openKey().get(), kValueName, 0, v.type, data.data(),
                             static_cast<DWORD>(v.bytes.size())),
              ERROR_SUCCESS);
  }
  static void put(const std::wstring& text) { put(textValue(text)); }

  // The bytes as stored (RegGetValueW would add a missing terminating zero).
  static std::optional<rawValue> value() {
    HKEY opened = nullptr;
    // Opens without creating, so looking at the value leaves a missing key missing.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    const regKey key(opened);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), kValueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    // The spare unit keeps data() from being null for an empty value, which would turn the second
    // query into another question about the size. It is cut off again below.
    rawValue v{type, std::vector<BYTE>(size + sizeof(wchar_t))};
    EXPECT_EQ(RegQueryValueExW(key.get(), kValueName, nullptr, &type, v.bytes.data(), &size),
              ERROR_SUCCESS);
    v.bytes.resize(size);
    return v;
  }

  bool keyExisted_ = false;
  std::optional<rawValue> saved_;
  const std::wstring program_ = thisProgram();
};

TEST_F(RunKey, WithoutTheKeyNothingIsRegisteredAndTurningOffSucceeds) {
  {
    // The block closes this handle before the key is deleted. With its own value gone, a count
    // above zero means values of other programs, which deleting the key would lose.
    const regKey key = openKey();
    RegDeleteValueW(key.get(), kValueName);
    DWORD values = 0;
    RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                     nullptr, nullptr, nullptr, nullptr);
    if (values > 0) GTEST_SKIP() << "the prefix's Run key holds other programs' values";
  }
  ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, kRunKey), ERROR_SUCCESS);

  const auto read = startupRegistered();
  ASSERT_TRUE(read.has_value()) << read.error().text;
  // The outer result carries an error, the inner optional the absence of a value: a missing key is
  // a successful read of nothing.
  EXPECT_EQ(*read, std::nullopt);
  for (const bool renew : {false, true}) {
    const startupState state = startupCurrent(renew);
    EXPECT_FALSE(state.registered);
    EXPECT_FALSE(state.err.has_value());
  }
  EXPECT_TRUE(changeStartup(false, 2).has_value());
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key),
            ERROR_FILE_NOT_FOUND)
      << "neither reading nor turning off may create the key";
  if (key) RegCloseKey(key);
}

TEST_F(RunKey, OnWritesThisCopyAndOffRemovesWhicheverCopyIsThere) {
  // Starts from no value, so what is found below was written by changeStartup.
  RegDeleteValueW(openKey().get(), kValueName);
  const auto on = changeStartup(true, 2);
  ASSERT_TRUE(on.has_value()) << on.error().text;
  EXPECT_EQ(value(), textValue(commandFor(program_)));
  const auto read = startupRegistered();
  ASSERT_TRUE(read.has_value()) << read.error().text;
  EXPECT_EQ(*read, narrow(commandFor(program_)));
  EXPECT_TRUE(startupCurrent(false).registered);

  for (const std::wstring& registered : {commandFor(program_), commandFor(L"C:\\Other\\W.exe")}) {
    put(registered);
    EXPECT_TRUE(changeStartup(false, 2).has_value());
    EXPECT_EQ(value(), std::nullopt);
    EXPECT_FALSE(startupCurrent(false).registered);
  }
  EXPECT_TRUE(changeStartup(false, 2).has_value()) << "turning off twice";
}

TEST_F(RunKey, AnUnusableValueIsThereButNamesNoCopyUntilTurnedOn) {
  const std::wstring ours = commandFor(program_);
  // Two bytes are one wchar_t, the terminating zero that textValue added.
  const auto withoutZero = [](rawValue v) {
    v.bytes.resize(v.bytes.size() - 2);
    return v;
  };
  const auto oddSize = [](rawValue v) {
    v.bytes.push_back(0);
    return v;
  };
  // A reader that stops at the first zero or trusts the type would take each
  // of these for this copy's registration.
  const struct {
    const char* what;
    rawValue stored;
  } cases[] = {
      {"expandable text", textValue(ours, REG_EXPAND_SZ)},
      {"binary", textValue(ours, REG_BINARY)},
      {"embedded zero", textValue(ours + std::wstring(1, L'\0') + L"x")},
      {"no terminating zero", withoutZero(textValue(ours))},
      {"odd size", oddSize(textValue(ours))},
      {"longer than 520 bytes", textValue(ours + std::wstring(260, L' '))},
      {"only the zero", textValue(L"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.stored);
    const auto read = startupRegistered();
    ASSERT_TRUE(read.has_value()) << read.error().text;
    // An empty string, not nullopt: something is stored, but no command can be read from it.
    EXPECT_EQ(*read, std::optional<std::string>(""));
    const startupState state = startupCurrent(true);
    EXPECT_FALSE(state.registered);
    EXPECT_FALSE(state.err.has_value());
    EXPECT_EQ(value(), c.stored) << "renewal must leave a value it cannot read";
    // Turning on, unlike renewal, replaces whatever is stored.
    EXPECT_TRUE(changeStartup(true, 2).has_value());
    EXPECT_EQ(value(), textValue(ours));
  }
}

TEST_F(RunKey, RenewalRewritesThisCopyAndTakesOverOneWhoseFileIsGone) {
  const kestro::testing::tempDir folder;
  const std::filesystem::path other = folder.path() / "Other.exe";
  std::ofstream(other) << "MZ";
  const std::wstring ours = commandFor(program_);
  // A command counts as this copy in either letter case and with --tray, but not with two spaces
  // before its argument; as that command's file exists, renewal leaves it alone.
  const struct {
    const char* what;
    std::wstring stored;
    bool registeredBefore, registeredAfter;
    std::wstring renewed;
  } cases[] = {
      {"this copy, older form, other letter case", commandFor(upperCase(program_), L" --tray"),
       true, true, ours},
      {"a copy that is gone", commandFor(L"D:\\Old\\Widget.exe"), false, true, ours},
      {"a copy that exists", commandFor(other.wstring(), L" --tray"), false, false,
       commandFor(other.wstring(), L" --tray")},
      {"this copy, two spaces", commandFor(program_, L"  --startup"), false, false,
       commandFor(program_, L"  --startup")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.stored);
    // Looking comes first because renewal may change the value: for the copy that is gone,
    // registered goes from false to true.
    const startupState looked = startupCurrent(false);
    EXPECT_EQ(looked.registered, c.registeredBefore);
    EXPECT_FALSE(looked.err.has_value());
    EXPECT_EQ(value(), textValue(c.stored)) << "looking must not renew";
    const startupState renewed = startupCurrent(true);
    EXPECT_EQ(renewed.registered, c.registeredAfter);
    EXPECT_FALSE(renewed.err.has_value());
    EXPECT_EQ(value(), textValue(c.renewed));
  }
}

TEST_F(RunKey, OnlyALocalProgramFileWhoseCommandFitsIsRegistered) {
  RegDeleteValueW(openKey().get(), kValueName);
  const kestro::testing::tempDir folder;
  std::filesystem::create_directory(folder.path() / "Folder.exe");
  // Program files whose paths make commands of 259 units, the most a value
  // holds beside its zero, and of one unit more.
  const auto longName = [&](std::size_t pathUnits) {
    const std::wstring base = folder.path().wstring() + L"\\";
    // The 4 units are ".exe": with a base of 40 units, 247 leaves 203 letters. The base must be
    // shorter than pathUnits - 4, or the unsigned subtraction wraps round.
    const auto path = base + std::wstring(pathUnits - base.size() - 4, L'a') + L".exe";
    std::ofstream(std::filesystem::path(path)) << "MZ";
    return path;
  };
  // Two quotes and the 10 units of " --startup" join the path: 247 + 12 = 259, which with the zero
  // is 260 units or 520 bytes. A path of 248 needs 522.
  const std::wstring fits = longName(247), tooLong = longName(248);
  // The refused cases expect no value at all, so the one that registers has to stay last.
  // Folder.exe exists but is a directory, and the bare file name is refused as not being a local
  // path.
  const struct {
    std::wstring path;
    int lang;
    std::string err;  // empty: registered
  } cases[] = {
      {(folder.path() / "Folder.exe").wstring(), 2, "The program executable was not found."},
      {(folder.path() / "Missing.exe").wstring(), 1, "Файл програми не знайдено."},
      {L"\\\\server\\share\\KestroTray.exe", 2, "Extract the EXE to a local folder."},
      {L"KestroTray.exe", 0, "Распакуй EXE в папку на локальном диске."},
      {tooLong, 2, "startup path too long"},
      {fits, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.path));
    const auto result = registerStartup(narrow(c.path), c.lang);
    if (c.err.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error().text;
      // The longest command comes back whole from its 520 bytes.
      EXPECT_EQ(value(), textValue(commandFor(c.path)));
      // value_or turns a failed read into nullopt, which cannot equal the expected command, so an
      // error fails the check too.
      EXPECT_EQ(startupRegistered().value_or(std::nullopt), narrow(commandFor(c.path)));
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().text, c.err);
      EXPECT_EQ(value(), std::nullopt);
    }
  }
}

}  // namespace
}  // namespace kestro::win
