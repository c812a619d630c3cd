#pragma once

#include "Xellib/Source/Graphic/Texture.h"

#include <cstdint>

namespace Xellib {

// A set whose records are those of other sets; it owns only its pointer array. Built on the loader
// thread; bound on the drawing thread.
class RestructTexture : public Texture {
public:
    RestructTexture() = default;
    ~RestructTexture() override;

    const char* getClassName() const override { return "RestructTexture"; }
    // Binds the referenced record; nothing when the entry is missing.
    void bind(std::int32_t index, std::int32_t slot) const override;
    std::int32_t getCount() const override { return _count; }
    const TextureRecord* getRecord(std::int32_t index) const override;
    // Points record index at the source's record; an index outside either set leaves it null.
    const TextureRecord* setRecord(std::int32_t index, const Texture* source,
                                   std::int32_t sourceIndex) override;

    // Points at every record of the source, in order.
    void construct(const Texture* source);
    // Replaces the pointer array with count null pointers from the memory registry.
    void allocateRecords(std::uint32_t count);

private:
    void freeRecords();
    void allocate(std::uint32_t count, std::int32_t line);

    const TextureRecord** _records = nullptr;
    std::int32_t _count = 0;
    const TextureRecord** _recordsAgain = nullptr;
};

} // namespace Xellib
