#pragma once

#include "Xellib/Source/Graphic/TextureRecord.h"

#include <cstdint>

namespace Xellib {

// A set of texture records addressed by index; models, effects, fonts and the batchers bind one record
// to a shader-resource slot. Binding runs on the drawing thread; containers are built on the loader
// thread before anyone else sees them.
class Texture {
public:
    Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    virtual const char* getClassName() const { return "Texture"; }
    virtual ~Texture();
    // Binds record index to the slot of the vertex and pixel stages and applies the slot's sampler.
    virtual void bind(std::int32_t index, std::int32_t slot) const {}
    virtual std::int32_t getCount() const { return 0; }
    // 0 without such a record.
    virtual std::uint32_t getHeight(std::int32_t index) const;
    virtual std::uint32_t getWidth(std::int32_t index) const;
    // Null without such a record.
    virtual const TextureRecord* getRecord(std::int32_t index) const { return nullptr; }
    virtual const TextureRecord* setRecord(std::int32_t index, const Texture* source,
                                           std::int32_t sourceIndex) {
        return nullptr;
    }
};

// Binds the record's view (or its selected alternate view) to the slot of the vertex and pixel stages,
// then applies that slot's sampler. Drawing thread.
void bindTextureRecord(const TextureRecord& record, std::int32_t slot);

} // namespace Xellib
