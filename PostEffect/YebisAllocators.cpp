/*
 * Keeps two file-local bump arenas for the program's whole run and hands out references to them.
 */
#include "PostEffect/YebisAllocators.h"

namespace Yebis {

namespace {
Xellib::IncrementAllocator g_firstArena;
Xellib::IncrementAllocator g_secondArena;
} // namespace

Xellib::IncrementAllocator& firstArena() {
    return g_firstArena;
}

Xellib::IncrementAllocator& secondArena() {
    return g_secondArena;
}

} // namespace Yebis
