#pragma once

#include <cstdint>

#include "Xellib/Source/Graphic/ImmediateBatcher.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

// The immediate 3D batcher: world-space primitives drawn at once. Every draw uploads its 144-byte block
// (the callers' view-projection, the drawn object's world matrix and the colour) as constant slot 0.
// Drawing thread only.
class Render3D : public ImmediateBatcher {
public:
    struct Block {
        float viewProject[16];
        float world[16];
        float color[4];
    };
    static_assert(sizeof(Block) == 144);

    static Render3D* getInstance();

    virtual ~Render3D();
    virtual const char* getClassName() const { return "Render3D"; }

    // Callers write the matrices and the colour directly.
    Block& block() { return _block; }

    // As Render2D::draw, with the block in constant slot 0 for every kind.
    void draw(const void* vertices, std::int32_t count, std::int32_t kind, std::int32_t topology,
              std::uint32_t code);

    // Clears the slots, recreates the buffers and resets the matrices to identity and the colour to white.
    void initialize();

private:
    friend class Xellib::Singleton<Render3D>;
    Render3D();

    Block _block{};
};

} // namespace Xellib
