#pragma once

#include <cstddef>

namespace perid {

// The sound and movie kits' memory goes through one of these. Any thread.
class allocator_t {
public:
    virtual ~allocator_t() = default;
    virtual void* allocate(std::size_t size) = 0;
    virtual void deallocate(void* block) = 0;
};

// The static default: blocks from the C heap, 512 bytes larger than asked.
allocator_t* default_allocator();

} // namespace perid
