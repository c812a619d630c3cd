#pragma once

#include <array>
#include <string>
#include <string_view>

namespace XelEngine {

// x, y, z, w.
using SyntaxVector = std::array<float, 4>;

// The one way typed values of events, variables and CSV cells turn into text and back.
// Threads: any; they keep no state.
int stringToInt(std::string_view text);
bool stringToBool(std::string_view text);
float stringToFloat(std::string_view text);
SyntaxVector stringToVector(std::string_view text);
std::string intToString(int value);
std::string boolToString(bool value);
std::string floatToString(float value);
std::string vectorToString(const SyntaxVector& value);

// The text after the last backslash, cut before its last dot.
std::string stripFolderAndExtension(std::string_view path);

} // namespace XelEngine
