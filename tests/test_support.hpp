#pragma once
// Small helpers shared by the tests: a temporary folder that removes itself,
// a scoped environment variable, whole-file reads and writes, and a check of
// an interface text in every language.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestro::testing {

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

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

struct languageTexts {
  std::string_view ru, uk, en;
};
// Whether `label` gives each text with appPrefs.Lang set to its language
// (0, 1, 2). appPrefs.Lang is put back afterwards.
::testing::AssertionResult saysInEachLanguage(const std::function<std::string()>& label,
                                              const languageTexts& expected);

}  // namespace kestro::testing
