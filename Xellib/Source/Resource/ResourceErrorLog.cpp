/*
 * Hands error text to the debug log as a C string, so anything past an embedded NUL is dropped.
 */
#include "Xellib/Source/Resource/ResourceErrorLog.h"

#include "Xellib/Source/DevTool/DebugLog.h"

namespace Xellib::Resource {

void logResourceError(const std::string& text) {
    DebugLog::getInstance().printError(tsd::string(text.c_str()));
}

} // namespace Xellib::Resource
