#pragma once

#include "Xellib/Source/Graphic/TextureRecord.h"

#include <cstdint>

class ID3D11Device;
class ID3D11Texture2D;
class ID3D11Texture3D;

namespace Xellib {

// Texture creation from DDS images, QTEX image blocks and empty descriptions. Every offset and size read
// from an image is checked against the image's size: an image that is cut short or lies about its
// levels fails like an unsupported one and creates nothing.
// Threads: any thread that may create device objects (the resource loader builds containers); the
// records they fill are not shared until the container is handed out.

constexpr std::int32_t kDdsFail = static_cast<std::int32_t>(0x80004005u); // E_FAIL

// The DXGI format a DDS header asks for; 0 when none is supported.
std::uint32_t chooseDdsFormat(const std::uint8_t* image, std::uint64_t size);

std::int32_t CreateTextureFromMemory(ID3D11Device* device, const std::uint8_t* image, std::uint64_t size,
                                     ID3D11Texture2D** texture);
std::int32_t CreateVolumeTextureFromMemory(ID3D11Device* device, const std::uint8_t* image,
                                           std::uint64_t size, ID3D11Texture3D** texture);

// Fill a record (already holding its defaults) on the current device. A failure leaves it without
// resource and view.
void loadDdsTexture(TextureRecord& record, const std::uint8_t* image, std::uint64_t size);
void loadImageTexture(TextureRecord& record, const std::uint8_t* block, std::uint64_t size);
void createDynamicTexture(TextureRecord& record, std::uint32_t width, std::uint32_t height);
void createDepthTexture(TextureRecord& record, std::uint32_t width, std::uint32_t height);
void createRenderTexture(TextureRecord& record, std::uint32_t width, std::uint32_t height,
                         std::uint32_t format);
// Releases the views and, unless borrowed, the resources; clears every pointer.
void releaseTexture(TextureRecord& record);

} // namespace Xellib
