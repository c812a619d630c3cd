#pragma once
// The one place where the system's Windows paths become native ones.

#include <optional>
#include <string>
#include <string_view>

namespace Platform::Windows {

// "\GameData\Config.ini", "GameData/x" or "<current dir>\GameData\x" -> "<current dir>/GameData/x".
// The current directory is the game folder; a path that would leave it answers nullopt.
std::optional<std::string> toNativePath(std::string_view windowsPath);

} // namespace Platform::Windows
