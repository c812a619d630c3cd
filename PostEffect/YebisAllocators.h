#pragma once

#include "Xellib/Source/System/IncrementAllocator.h"

namespace Yebis {

// The kit adapter's two bump arenas, built empty before start-up; the adapter's initialise step gives
// them their blocks. Threads: Update thread (post-effect set-up).
Xellib::IncrementAllocator& firstArena();
Xellib::IncrementAllocator& secondArena();

} // namespace Yebis
