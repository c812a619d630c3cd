#pragma once

#include <cstdint>

#include "Xellib/Source/Graphic/ImmediateBatcher.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

// The immediate 2D batcher: screen quads and lines drawn at once with a chosen shader, texture and state
// (copies between targets, debug figures, fonts, fades, movies). Drawing thread only.
class Render2D : public ImmediateBatcher {
public:
    static Render2D* getInstance();

    virtual ~Render2D();
    virtual const char* getClassName() const { return "Render2D"; }

    // Slot 0 only: releases the handle the slot held, then keeps the texture and record index.
    void setTexture(const Texture* texture, std::int32_t index);
    const float* color() const { return _color; }
    void setColor(const float color[4]);

    // Applies the pending render state, binds (code, the kind's variant) with its input layout and draws
    // count vertices as the topology (Direct3D numbering). Kinds: 0 position (12 bytes, coloured by the
    // batcher's colour in constant slot 0), 1 with a colour (28), 2 with a texture coordinate (36).
    void draw(const void* vertices, std::int32_t count, std::int32_t kind, std::int32_t topology,
              std::uint32_t code);

private:
    friend class Xellib::Singleton<Render2D>;
    Render2D();

    float _color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace Xellib
