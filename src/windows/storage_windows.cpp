/*
 * Creates files and folders that must not exist yet, optionally open to the current user alone,
 * and can hand a path back to its folder's inherited access. writeNewFile and makeNewFolder build
 * an ownerOnly first when asked to and pass its attributes to the creating call, so the
 * restriction holds from the moment the item exists. Failures come back as an error naming the
 * Windows call, with a taken name marked as errorKind::exists.
 */
#include "storage_windows.hpp"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "storage.hpp"
#include "wide_windows.hpp"
#include "win_handles.hpp"

namespace kestro {

namespace fs = std::filesystem;

namespace {

std::unexpected<error> lastError(const char* call) {
  return std::unexpected(win32Error(call, GetLastError()));
}

// A taken name: CreateFileW says "file exists", CreateDirectoryW "already
// exists".
std::unexpected<error> creationError(const char* call) {
  // Read before anything else runs, since a later Windows call could overwrite the thread's last
  // error.
  const DWORD code = GetLastError();
  error problem = win32Error(call, code);
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) problem.kind = errorKind::exists;
  return std::unexpected(std::move(problem));
}

// Security for a new file or folder that only the current user may open: an
// access list holding that user alone, which takes nothing from the parent
// folder and which a folder passes on to everything created inside it.
class ownerOnly {
 public:
  // Not copyable: attributes_ points to descriptor_, which points into acl_, so a copy would still
  // refer to the first object's memory.
  ownerOnly() = default;
  ownerOnly(const ownerOnly&) = delete;
  ownerOnly& operator=(const ownerOnly&) = delete;

  [[nodiscard]] std::expected<void, error> build() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      return lastError("OpenProcessToken");
    }
    const ownedHandle ownToken(token);
    DWORD size = 0;
    // This call is expected to fail; it only reports the size needed for the user's SID and the
    // structure in front of it.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(std::max<DWORD>(size, sizeof(TOKEN_USER)));
    if (!GetTokenInformation(token, TokenUser, user_.data(), static_cast<DWORD>(user_.size()),
                             &size)) {
      return lastError("GetTokenInformation");
    }
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid;
    // ACCESS_ALLOWED_ACE already includes the first DWORD of the SID, so the sum leaves four bytes
    // to spare.
    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    acl_.resize(aclSize);
    const auto acl = reinterpret_cast<PACL>(acl_.data());
    if (!InitializeAcl(acl, aclSize, ACL_REVISION)) return lastError("InitializeAcl");
    if (!AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                               FILE_ALL_ACCESS, sid)) {
      return lastError("AddAccessAllowedAceEx");
    }
    // The descriptor stores only a pointer to the list, so this object must outlive the call that
    // creates the file or folder. SE_DACL_PROTECTED is what keeps the parent's entries out.
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
      return lastError("SetSecurityDescriptorDacl");
    }
    attributes_ = {sizeof attributes_, &descriptor_, FALSE};
    return {};
  }
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  std::vector<std::byte> user_, acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

std::expected<void, error> writeNewFile(const fs::path& path, std::string_view bytes,
                                        fileAccess access) {
  ownerOnly security;
  if (access == fileAccess::ownerOnly) {
    if (auto built = security.build(); !built) return built;
  }
  // CREATE_NEW fails on an existing file rather than replacing it, and share mode 0 keeps others
  // from opening the file while it is being written.
  fileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0,
                              access == fileAccess::ownerOnly ? security.attributes() : nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return creationError("CreateFileW");
  std::optional<error> first;
  while (!bytes.empty() && !first) {
    // WriteFile takes a 32-bit length, so large data goes in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three writes.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) {
      first = win32Error("WriteFile", GetLastError());
    } else if (written == 0) {
      // Success with nothing written would leave `bytes` unchanged and repeat the loop forever, so
      // it counts as a failure.
      first = win32Error("WriteFile", ERROR_WRITE_FAULT);
    } else {
      bytes.remove_prefix(written);
    }
  }
  if (!first && !FlushFileBuffers(file.get()))
    first = win32Error("FlushFileBuffers", GetLastError());
  // release() gives up ownership, so the handle is closed once and the result of closing can be
  // checked. An earlier error is kept over this one.
  if (!CloseHandle(file.release()) && !first) first = win32Error("CloseHandle", GetLastError());
  if (!first) return {};
  // A partly written file is removed, after the close because the open handle did not share
  // deletion.
  DeleteFileW(path.c_str());
  return std::unexpected(std::move(*first));
}

std::expected<void, error> makeNewFolder(const fs::path& path, fileAccess access) {
  ownerOnly security;
  if (access == fileAccess::ownerOnly) {
    if (auto built = security.build(); !built) return built;
  }
  if (!CreateDirectoryW(path.c_str(),
                        access == fileAccess::ownerOnly ? security.attributes() : nullptr)) {
    return creationError("CreateDirectoryW");
  }
  return {};
}

std::expected<void, error> inheritFolderAccess(const fs::path& path) {
  // An empty list that is no longer protected: what remains is what the
  // folder passes on.
  ACL empty{};
  if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return lastError("InitializeAcl");
  std::wstring name = path.wstring();
  const DWORD set =
      SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &empty, nullptr);
  // This function returns its error code directly instead of setting the last error.
  if (set != ERROR_SUCCESS) return std::unexpected(win32Error("SetNamedSecurityInfoW", set));
  return {};
}

}  // namespace kestro
