/*
 * Implements the shared test helpers, mostly scope guards that change the environment or the disk
 * on construction and undo it on destruction. farFromKyiv builds on scopedEnv and adds a re-read
 * of the zone, since changing TZ alone doesn't guarantee that the C library notices.
 */
#include "test_support.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include <ctime>

namespace kestro::testing {

namespace {
void setEnv(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // An empty value removes the variable on Windows, so there nullopt and "" have the same effect.
  _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
}
void reloadMachineZone() {
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}
}  // namespace

farFromKyiv::farFromKyiv() : tz_(std::in_place, "TZ", "PST8PDT") {
  reloadMachineZone();
}

// The explicit reset restores TZ before the zone is re-read. Left to the member's own destruction,
// that would happen only after this body.
farFromKyiv::~farFromKyiv() {
  tz_.reset();
  reloadMachineZone();
}

tempDir::tempDir() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("kestro-test-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

tempDir::~tempDir() {
  std::error_code ignored;
  // Tests may leave read-only files behind; make them removable first.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

scopedEnv::scopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // Copied before setEnv, which may invalidate the pointer. If the variable was unset, old_ stays
  // empty and the destructor removes it again.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  setEnv(name_, value);
}

scopedEnv::~scopedEnv() {
  setEnv(name_, old_);
}

// A file that can't be opened reads as an empty string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

::testing::AssertionResult saysInEachLanguage(const std::function<std::string(int lang)>& label,
                                              const languageTexts& expected) {
  // The order here sets the numbering: 0 is ru, 1 uk, 2 en. Mismatches are collected, so one
  // failure reports them together.
  const std::string_view texts[] = {expected.ru, expected.uk, expected.en};
  std::string wrong;
  for (int lang = 0; lang < 3; ++lang) {
    const std::string got = label(lang);
    if (got != texts[lang]) {
      wrong += "\n  Lang " + std::to_string(lang) + ": \"" + got + "\", expected \"" +
               std::string(texts[lang]) + "\"";
    }
  }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong;
}

}  // namespace kestro::testing
