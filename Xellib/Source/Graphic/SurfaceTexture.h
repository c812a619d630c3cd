#pragma once

#include "Xellib/Source/Graphic/Texture.h"

namespace Xellib {

// A render target's texture part: one record, bound like a container's (the index is ignored).
// Drawing thread only.
class SurfaceTexture : public Texture {
public:
    ~SurfaceTexture() override;
    void bind(std::int32_t index, std::int32_t slot) const override;
    std::int32_t getCount() const override { return 1; }
    std::uint32_t getHeight(std::int32_t) const override { return _record.height; }
    std::uint32_t getWidth(std::int32_t) const override { return _record.width; }
    const TextureRecord* getRecord(std::int32_t) const override { return &_record; }
    virtual const char* getSurfaceClassName() const { return "SurfaceTexture"; }

    TextureRecord& record() { return _record; }
    // Forgets the record's objects and goes back to its defaults (no release).
    void resetRecord() { _record = TextureRecord{}; }

private:
    TextureRecord _record;
};

} // namespace Xellib
