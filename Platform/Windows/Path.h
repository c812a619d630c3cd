#pragma once
// The one place where the system's Windows paths become native ones: every file the system opens
// (data, saves, ini profiles) goes through toNativePath.

#include <optional>
#include <string>
#include <string_view>

namespace Platform::Windows {

// "\GameData\Config.ini", "GameData/x" or "<game folder>\GameData\x" -> "GameData/x", relative to the
// game folder, which is the current directory. Refused (nullopt): an empty name, a drive letter, a
// ".." component, anything that names no file inside the game folder.
std::optional<std::string> toNativePath(std::string_view windowsPath);

#ifdef _WIN32
// A native path as the wide calls take it (the narrow calls' code page).
std::wstring widePath(std::string_view path);
#endif

} // namespace Platform::Windows
