// The settings folder in the Wine user's real roaming profile, as Windows
// gives it to every process: no test override of AppData.

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "storage.hpp"

namespace {

std::filesystem::path roamingAppData() {
  PWSTR path = nullptr;
  std::filesystem::path result;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path))) result = path;
  CoTaskMemFree(path);
  return result;
}

TEST(SettingsFolder, LivesInTheRoamingProfile) {
  auto roaming = roamingAppData();
  ASSERT_FALSE(roaming.empty());
  auto folder = kestro::settingsDir();
  EXPECT_TRUE(std::filesystem::equivalent(folder.parent_path(), roaming));
  EXPECT_EQ(folder.filename(), L"KestroTray");

  const std::string name = "kestro-storage-test.json";
  const std::string content = "{\"Lang\":2,\"City\":\"Київ\"}";
  kestro::persist(name, content);
  EXPECT_TRUE(std::filesystem::exists(roaming / L"KestroTray" / name));
  EXPECT_EQ(kestro::restore(name), content);
  kestro::persist(name, "{}");
  EXPECT_EQ(kestro::restore(name), "{}");
  std::filesystem::remove(roaming / L"KestroTray" / name);
  EXPECT_EQ(kestro::restore(name), "");
}

}  // namespace
