/*
 * Carries out the base layer's file work with direct Win32 calls and turns failures into errors
 * that hold the system's code. Creating a file or folder refuses a name that is taken and, when
 * asked, first builds an owner-only descriptor that must stay alive through the create call.
 * Replacing a file is a separate move, which waits out short holds by other programs. The
 * functions share no state: handles and buffers live within a single call.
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

namespace {

// Call this straight after the failing function, since another Win32 call may overwrite the
// thread's last error. In a return statement the code is read before local handles are closed.
std::unexpected<error> lastError(const char* call) {
  return std::unexpected(win32Error(call, GetLastError()));
}

// A taken name: CreateFileW says "file exists", CreateDirectoryW "already
// exists".
std::unexpected<error> creationError(const char* call) {
  const DWORD code = GetLastError();
  // The code is saved first because building the message calls Win32 again and may change the last
  // error.
  error problem = win32Error(call, code);
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) problem.kind = errorKind::exists;
  return std::unexpected(std::move(problem));
}

// Security for a new file or folder that only the current user may open: an
// access list holding that user alone, which takes nothing from the parent
// folder and which a folder passes on to everything created inside it.
class ownerOnly {
 public:
  ownerOnly() = default;
  // Not copyable: attributes_ points at descriptor_, which points into acl_, so a copy would still
  // refer to the original's memory.
  ownerOnly(const ownerOnly&) = delete;
  ownerOnly& operator=(const ownerOnly&) = delete;

  // Must succeed before attributes() is used for a create call; the pointers it sets stay valid
  // only as long as this object.
  [[nodiscard]] std::expected<void, error> build() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      return lastError("OpenProcessToken");
    }
    const ownedHandle ownToken(token);
    DWORD size = 0;
    // This call is expected to fail; it only reports the size needed, so its result is not
    // checked. The second call is the one that counts.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(std::max<DWORD>(size, sizeof(TOKEN_USER)));
    if (!GetTokenInformation(token, TokenUser, user_.data(), static_cast<DWORD>(user_.size()),
                             &size)) {
      return lastError("GetTokenInformation");
    }
    // The SID lies inside user_, so that buffer must not be resized while sid is in use.
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid;
    // ACCESS_ALLOWED_ACE already counts the SID's first four bytes, so this is four more than
    // needed: a 28-byte SID gives 8 + 12 + 28 = 48, where 44 would do.
    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    acl_.resize(aclSize);
    const auto acl = reinterpret_cast<PACL>(acl_.data());
    if (!InitializeAcl(acl, aclSize, ACL_REVISION)) return lastError("InitializeAcl");
    if (!AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                               FILE_ALL_ACCESS, sid)) {
      return lastError("AddAccessAllowedAceEx");
    }
    // The first TRUE marks the list as present; without a list, Windows would grant everyone
    // access. SE_DACL_PROTECTED is what keeps the parent folder's entries out.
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

filePath::filePath(std::string_view utf8) : text_(wide(utf8)) {}

std::string utf8Path(const filePath& path) {
  return narrow(path.native());
}

// A missing file or parent folder is an answer here, not an error; other failures, such as denied
// access, are errors.
std::expected<entryKind, error> entryAt(const filePath& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return entryKind::missing;
    return std::unexpected(win32Error("GetFileAttributesExW", code));
  }
  const DWORD kinds = data.dwFileAttributes;
  // Tested before the folder bit because a junction or folder link carries both bits and would
  // otherwise count as a plain folder.
  if (kinds & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) return entryKind::other;
  if (kinds & FILE_ATTRIBUTE_DIRECTORY) return entryKind::folder;
  return entryKind::regular;
}

std::expected<std::string, error> readWholeFile(const filePath& path) {
  const fileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return lastError("CreateFileW");
  // Turns away names that open something other than a disk file, such as a console or pipe, where
  // reading could block.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return fail("not a file: " + utf8Path(path));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info))
    return lastError("GetFileInformationByHandle");
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return fail("a folder: " + utf8Path(path));
  std::string bytes;
  // The size is only a hint to save reallocations. Writers are allowed in meanwhile, so the loop
  // reads until a read returns no bytes.
  bytes.reserve((static_cast<std::size_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  char buffer[8192];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return lastError("ReadFile");
    if (read == 0) break;
    bytes.append(buffer, read);
  }
  return bytes;
}

std::expected<void, error> replaceFile(const filePath& from, const filePath& to) {
  // A file that another program is reading (a backup or search indexer, an
  // editor, a virus scanner) cannot be replaced until it lets go, which such
  // readers do within moments: the write is tried again for a while rather
  // than lost, which for the settings file would drop the user's choice.
  constexpr int kTries = 40;
  // With 40 tries there are at most 39 pauses, about 39 x 25 = 975 ms, during which the calling
  // thread is blocked. A lasting refusal with one of the codes below takes that long to be
  // reported.
  constexpr DWORD kPauseMs = 25;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
    const DWORD code = GetLastError();
    const bool held = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
                      code == ERROR_LOCK_VIOLATION;
    if (!held || attempt == kTries) return std::unexpected(win32Error("MoveFileExW", code));
    Sleep(kPauseMs);
  }
}

void removeFile(const filePath& path) {
  DeleteFileW(path.c_str());
}

bool readOnlyFile(const filePath& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::expected<void, error> writeNewFile(const filePath& path, std::string_view bytes,
                                        fileAccess access) {
  // Declared outside the if so that the descriptor still exists when CreateFileW reads it.
  ownerOnly security;
  if (access == fileAccess::ownerOnly) {
    if (auto built = security.build(); !built) return built;
  }
  fileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0,
                              access == fileAccess::ownerOnly ? security.attributes() : nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return creationError("CreateFileW");
  std::optional<error> first;
  while (!bytes.empty() && !first) {
    // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB takes
    // at least three writes.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) {
      first = win32Error("WriteFile", GetLastError());
    } else if (written == 0) {
      // Success with nothing written would otherwise repeat forever.
      first = win32Error("WriteFile", ERROR_WRITE_FAULT);
    } else {
      bytes.remove_prefix(written);
    }
  }
  if (!first && !FlushFileBuffers(file.get()))
    first = win32Error("FlushFileBuffers", GetLastError());
  // release() gives up ownership so the handle is not closed twice. Closing comes before the
  // deletion below, because a file opened without sharing cannot be deleted by name while still
  // open.
  if (!CloseHandle(file.release()) && !first) first = win32Error("CloseHandle", GetLastError());
  if (!first) return {};
  // Reached only for a file this call created, as a taken name returned earlier; a partly written
  // file is not left under the name.
  DeleteFileW(path.c_str());
  return std::unexpected(std::move(*first));
}

std::expected<void, error> makeNewFolder(const filePath& path, fileAccess access) {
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

std::expected<void, error> inheritFolderAccess(const filePath& path) {
  // An empty list that is no longer protected: what remains is what the
  // folder passes on.
  ACL empty{};
  // The list is just its header, with room for no entries.
  if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return lastError("InitializeAcl");
  std::wstring name = path.native();
  const DWORD set =
      SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &empty, nullptr);
  // This function returns its error code directly, so GetLastError() is not consulted.
  if (set != ERROR_SUCCESS) return std::unexpected(win32Error("SetNamedSecurityInfoW", set));
  return {};
}

}  // namespace kestro
