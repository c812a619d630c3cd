#include "Xellib/Source/Graphic/ProceduralTexture.h"

namespace Xellib {

ProceduralTexture::Impl::Impl(std::uint32_t w, std::uint32_t h)
    : width(w), height(h), pitch(w * 4), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}

void ProceduralTexture::Impl::release() {
    pixels.clear();
    pixels.shrink_to_fit();
}

ProceduralTexture::~ProceduralTexture() = default;

void ProceduralTexture::create(std::uint32_t width, std::uint32_t height) {
    _impl = std::make_unique<Impl>(width, height);
}

std::uint8_t* ProceduralTexture::lock(std::uint32_t* rowPitch) {
    if (!_impl) {
        return nullptr;
    }
    _impl->mapped = true;
    if (rowPitch != nullptr) {
        *rowPitch = _impl->pitch;
    }
    return _impl->pixels.data();
}

void ProceduralTexture::unmap() {
    if (_impl) {
        _impl->mapped = false;
    }
}

void ProceduralTexture::bind(std::int32_t, std::int32_t slot) const {
    if (_impl) {
        _impl->boundSlot = slot;
        ++_impl->binds;
    }
}

void ProceduralTexture::destroy() {
    if (_impl) {
        _impl->release();
        _impl.reset();
    }
}

} // namespace Xellib
