#pragma once
// Small helpers shared by the tests: a UTC moment, a temporary folder that
// removes itself, a scoped environment variable, a machine zone far from
// Kyiv, whole-file reads and writes, and a check of an interface text in
// every language.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "file_path.hpp"
#include "time.hpp"

namespace kestro::testing {

inline instant utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
  using namespace std::chrono;
  return sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
}

class tempDir {
 public:
  tempDir();
  ~tempDir();
  tempDir(const tempDir&) = delete;
  tempDir& operator=(const tempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, removes) an environment variable for the scope.
class scopedEnv {
 public:
  scopedEnv(std::string name, std::optional<std::string> value);
  ~scopedEnv();
  scopedEnv(const scopedEnv&) = delete;
  scopedEnv& operator=(const scopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Sets the machine's zone far from Kyiv (US Pacific) for the scope, so that
// nothing under test can lean on it; the zone is re-read on entry and exit.
class farFromKyiv {
 public:
  farFromKyiv();
  ~farFromKyiv();
  farFromKyiv(const farFromKyiv&) = delete;
  farFromKyiv& operator=(const farFromKyiv&) = delete;

 private:
  std::optional<scopedEnv> tz_;
};

// The program's path as the standard library's, for the checks around it.
inline std::filesystem::path fsPath(const filePath& path) {
  return path.native();
}

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

struct languageTexts {
  std::string_view ru, uk, en;
};
// Whether `label` gives each text in its language (0, 1, 2).
::testing::AssertionResult saysInEachLanguage(const std::function<std::string(int lang)>& label,
                                              const languageTexts& expected);

}  // namespace kestro::testing
