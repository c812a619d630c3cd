#pragma once

#include <string>

namespace Xellib {

// The name a look-up on this thread missed last, kept for a failure line far from the look-up (the
// boot's) to say what was missing: the throw's own text names no key. Threads: each its own.
void noteMissingName(std::string what);
// The note, cleared; empty when no look-up missed since the last take.
std::string takeMissingName();

} // namespace Xellib
