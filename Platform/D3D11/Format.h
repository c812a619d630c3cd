#pragma once
// Byte layouts of the formats the stand-in stores.

#include <cstdint>

#include "Platform/D3D11/DXGI.h"

namespace Platform::D3D11 {

// Bytes of one texel (of one 4x4 block for block-compressed formats), 0 for a format the stand-in
// does not store.
std::uint32_t bytesPerTexel(DXGI_FORMAT format);
// Texels along each side of one storage element: 4 for block-compressed formats, else 1.
std::uint32_t blockSide(DXGI_FORMAT format);
// Encodes an RGBA colour as one texel of the format; false when the format has no colour encoding here.
bool encodeColor(DXGI_FORMAT format, const float color[4], std::uint8_t* texel);
// Overwrites the depth and/or stencil part of one depth texel.
void encodeDepthStencil(DXGI_FORMAT format, bool depth, float value, bool stencil, std::uint8_t stencilValue,
                        std::uint8_t* texel);

} // namespace Platform::D3D11
