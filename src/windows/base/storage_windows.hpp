#pragma once
// The Win32 side of the base layer's files (storage.hpp): new files and
// folders made for the current user alone, and giving a moved file back the
// access of the folder it now lies in.

#include <expected>

#include "error.hpp"
#include "file_path.hpp"

namespace kestro {

// Replaces the access list of `path` with what its folder passes on: a file
// moved in from an owner-only folder keeps that folder's list until then.
[[nodiscard]] std::expected<void, error> inheritFolderAccess(const filePath& path);

}  // namespace kestro
