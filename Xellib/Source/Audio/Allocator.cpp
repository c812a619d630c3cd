/*
 * Serves the audio allocator interface from malloc and free through one stateless static object; a
 * failed malloc reaches the caller as null.
 */
#include "Xellib/Source/Audio/Allocator.h"

#include <cstdlib>

namespace perid {
namespace {

class heap_allocator final : public allocator_t {
public:
    void* allocate(std::size_t size) override { return std::malloc(size + 512); }
    void deallocate(void* block) override { std::free(block); }
};

heap_allocator g_defaultAllocator;

} // namespace

allocator_t* default_allocator() {
    return &g_defaultAllocator;
}

} // namespace perid
