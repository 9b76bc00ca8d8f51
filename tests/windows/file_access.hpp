#pragma once
// Who may open a file or folder, as the Windows tests check it: the access
// list as text, and whether it lets in the current user alone.

#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "wide_windows.hpp"
#include "win_handles.hpp"

namespace kestro::testing {

// The access list of `path` in SDDL ("D:(A;;FA;;;SY)..."); empty when it
// cannot be read.
inline std::string accessList(const std::filesystem::path& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  const std::unique_ptr<void, decltype(&LocalFree)> owned(descriptor, LocalFree);
  wchar_t* shown = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &shown, nullptr);
  const std::string text = shown ? narrow(shown) : "";
  if (shown) LocalFree(shown);
  return text;
}

// Whether nobody but the current user (and the system itself) may open
// `path`. Wine keeps access as the file's Unix permissions and shows the
// system beside the owner; an ordinary folder also lets everyone read.
inline ::testing::AssertionResult forCurrentUserAlone(const std::filesystem::path& path) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                           nullptr, nullptr, &acl, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) {
    return ::testing::AssertionFailure() << "no security information: " << read;
  }
  const std::unique_ptr<void, decltype(&LocalFree)> owned(descriptor, LocalFree);
  const std::string text = accessList(path);

  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  const ownedHandle ownToken(token);
  std::vector<std::byte> user(512);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
  const PSID self = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  bool selfAllowed = false;
  for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(acl, i, &ace)) return ::testing::AssertionFailure() << "unreadable " << text;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    const auto sid = reinterpret_cast<PSID>(const_cast<DWORD*>(&allowed->SidStart));
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;  // denials keep others out
    if (EqualSid(sid, self)) {
      selfAllowed = true;
    } else if (!IsWellKnownSid(sid, WinLocalSystemSid)) {
      return ::testing::AssertionFailure() << "others may open it: " << text;
    }
  }
  if (!selfAllowed) return ::testing::AssertionFailure() << "the user may not open it: " << text;
  return ::testing::AssertionSuccess();
}

}  // namespace kestro::testing
