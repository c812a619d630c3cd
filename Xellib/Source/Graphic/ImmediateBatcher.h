#pragma once

#include "Xellib/Source/Graphic/ConstantBuffer.h"
#include "Xellib/Source/Resource/Handle.h"

#include <array>
#include <cstdint>

class ID3D11Buffer;

namespace Xellib {

class Texture;

// What the 2D and 3D batchers share: eight texture slots, one dynamic vertex buffer rewritten with
// write-discard at every draw, a static index buffer of 0..16383 for every topology and a constant
// buffer of the batcher's own. Drawing thread only.
class ImmediateBatcher {
public:
    static constexpr std::uint32_t kVertexBufferBytes = 0x90000;
    static constexpr std::uint32_t kIndexCount = 16384;
    static constexpr int kSlotCount = 8;

    struct TextureSlot {
        const Texture* texture = nullptr;
        Resource::Handle handle; // a reference the batcher may hold for the texture
        std::int32_t index = -1; // -1: empty slot
    };

    ImmediateBatcher(const ImmediateBatcher&) = delete;
    ImmediateBatcher& operator=(const ImmediateBatcher&) = delete;

    // Clears the slots and (re)creates the buffers on the current device.
    void initialize();
    // Framework shutdown: releases the vertex, index and constant buffers.
    void releaseBuffers();
    bool isInitialized() const { return _vertexBuffer != nullptr; }
    // For each slot: releases the held handle, forgets the texture, index -1.
    void clearTextures();
    const TextureSlot& slot(int i) const { return _slots.at(static_cast<std::size_t>(i)); }

protected:
    explicit ImmediateBatcher(std::uint32_t constantBytes);
    ~ImmediateBatcher();

    // Draws count vertices of the kind (0 position, 1 with colour, 2 with a texture coordinate) with the
    // shader pair of code; uploadConstants runs between binding the topology and the vertices. Null
    // vertices draw what the vertex buffer holds. Nothing below one vertex or beyond the buffers.
    template <class Constants>
    void drawWith(const void* vertices, std::int32_t count, std::int32_t kind, std::int32_t topology,
                  std::uint32_t code, Constants uploadConstants);

    std::array<TextureSlot, kSlotCount> _slots;
    ConstantBuffer _constants;

private:
    // Steps before the constants; false when nothing is drawn.
    bool begin(std::int32_t count, std::int32_t kind, std::int32_t topology, std::uint32_t code,
               std::uint32_t& stride);
    // Steps after the constants.
    void finish(const void* vertices, std::int32_t count, std::uint32_t stride);

    std::uint32_t _constantBytes;
    ID3D11Buffer* _vertexBuffer = nullptr;
    ID3D11Buffer* _indexBuffer = nullptr;
};

template <class Constants>
void ImmediateBatcher::drawWith(const void* vertices, std::int32_t count, std::int32_t kind,
                                std::int32_t topology, std::uint32_t code, Constants uploadConstants) {
    std::uint32_t stride = 0;
    if (begin(count, kind, topology, code, stride)) {
        uploadConstants();
        finish(vertices, count, stride);
    }
}

} // namespace Xellib
