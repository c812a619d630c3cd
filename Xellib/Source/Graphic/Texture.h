#pragma once

#include "Xellib/Source/Graphic/TextureRecord.h"

#include <cstdint>

namespace Xellib {

// A set of texture records addressed by index.
// Least form: the records only say where the image bytes are; binding creates no device texture yet.
class Texture {
public:
    virtual const char* getClassName() const { return "Texture"; }
    virtual ~Texture();
    virtual void bind(std::int32_t index, std::int32_t slot) const {}
    virtual std::int32_t getCount() const { return 0; }
    virtual std::uint32_t getHeight(std::int32_t index) const;
    virtual std::uint32_t getWidth(std::int32_t index) const;
    // Null outside the set.
    virtual const TextureRecord* getRecord(std::int32_t index) const { return nullptr; }
    virtual const TextureRecord* setRecord(std::int32_t index, const Texture* source,
                                           std::int32_t sourceIndex) {
        return nullptr;
    }
};

} // namespace Xellib
