#pragma once

#include <string>

namespace Xellib::Resource {

// Sends a loading failure to the error channel of the text debug log.
void logResourceError(const std::string& text);

} // namespace Xellib::Resource
