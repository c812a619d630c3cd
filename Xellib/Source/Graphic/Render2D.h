#pragma once

#include <cstdint>
#include <vector>

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

// The immediate 2D batcher. Main thread only. Its vertex buffers arrive with the GPU buffers.
class Render2D {
public:
    static Render2D* getInstance();
    Render2D(const Render2D&) = delete;
    Render2D& operator=(const Render2D&) = delete;

    virtual ~Render2D();
    virtual const char* getClassName() const { return "Render2D"; }

    void initialize();
    void release();

    bool isInitialized() const { return _initialized; }
    const float* color() const { return _color; }
    void setColor(const float color[4]);

    // What the last draw handed over; the draw is recorded until the GPU buffers and shaders arrive.
    struct DrawRecord {
        std::vector<unsigned char> vertices;
        std::int32_t count = 0;
        std::int32_t kind = 0;
        std::int32_t topology = 0;
        std::uint32_t shaderCode = 0;
        float color[4] = {};
    };
    // Applies the pending render state and draws the vertices at once; nothing below one vertex.
    // Kinds: 0 position (12 bytes), 1 position and colour (28), 2 with a texture coordinate (36).
    void draw(const void* vertices, std::int32_t count, std::int32_t kind, std::int32_t topology,
              std::uint32_t shaderCode);
    const DrawRecord& lastDraw() const { return _lastDraw; }
    std::int32_t drawCount() const { return _drawCount; }

private:
    friend class Xellib::Singleton<Render2D>;
    Render2D() = default;

    bool _initialized = false;
    float _color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    DrawRecord _lastDraw;
    std::int32_t _drawCount = 0;
};

} // namespace Xellib
