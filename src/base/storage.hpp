#pragma once
// The settings folder and whole-file reads and writes in it. Every failure is
// silent: the caller keeps its state in memory and tries again next time.

#include <filesystem>
#include <string>
#include <string_view>

#include "error.hpp"

namespace kestro {

// AppData (the name matched in any letter case) joined with "KestroTray";
// empty when AppData is unset or empty. Computed on every call.
std::filesystem::path settingsDir();

// Writes the whole file `fileName` (a bare name) in the settings folder,
// creating the folder on first use. The bytes go to a fresh temporary file
// that is renamed over the old one, so a reader never sees half a file. A
// read-only file is left as it is.
void persist(std::string_view fileName, std::string_view bytes);

// The whole file `fileName` of the settings folder; "" when there is no
// folder, no such file, or it cannot be read.
std::string restore(std::string_view fileName);

// A path as UTF-8 text, for messages.
std::string utf8Path(const std::filesystem::path& path);
// "<call> <path>: <the system's text for errno `code`>".
error fileError(std::string_view call, const std::filesystem::path& path, int code);

// A UTF-8 text as a path (wide on Windows, so that any user name works).
std::filesystem::path pathFromUtf8(std::string_view text);

}  // namespace kestro
