#pragma once

#include <cstdint>

class ID3D11Buffer;

namespace Xellib {

// One shader constant buffer and its 16-byte-aligned CPU shadow, uploaded whole. Main thread only.
class ConstantBuffer {
public:
    ConstantBuffer() = default;
    ~ConstantBuffer();
    ConstantBuffer(const ConstantBuffer&) = delete;
    ConstantBuffer& operator=(const ConstantBuffer&) = delete;

    // Creates the Direct3D buffer (again on every call); the shadow only the first time. A failed creation
    // leaves the buffer null and binds nothing later.
    void initialize(std::uint32_t size);
    // Updates the whole buffer from data and binds it to the vertex and pixel constant slots that are 0 or
    // more.
    void upload(const void* data, std::int32_t vertexSlot, std::int32_t pixelSlot);
    // Releases the buffer and frees the shadow.
    void release();

    ID3D11Buffer* getBuffer() const { return _buffer; }
    std::uint8_t* shadow() const { return _shadow; }
    // Bytes of the shadow; 0 before initialize and after release.
    std::uint32_t size() const { return _size; }
    bool isInitialized() const { return _shadow != nullptr; }

private:
    ID3D11Buffer* _buffer = nullptr;
    std::uint8_t* _shadow = nullptr;
    std::uint32_t _size = 0;
};

} // namespace Xellib
