#pragma once

#include <array>
#include <cstdint>

class ID3D11ShaderResourceView;
class ID3D11Texture2D;
class ID3D11Texture3D;

namespace Xellib {

// One GPU texture with its shader-resource view and size. Records live in blocks the containers or the
// resource database supply, so the layout stays plain.
struct TextureRecord {
    ID3D11ShaderResourceView* view = nullptr;
    std::array<ID3D11ShaderResourceView*, 8> alternateViews{};
    ID3D11Texture2D* resource = nullptr;       // or the swap chain's back buffer
    ID3D11Texture3D* secondResource = nullptr; // the volume texture
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::uint32_t depth = 0;
    std::uint32_t viewSelector = 0;
    std::uint32_t viewIndex = 0;
    std::uint32_t viewCount = 1;
    std::uint8_t borrowed = 0;           // the resources are not released by this record
    std::uint8_t secondResourceFlag = 0; // the second resource is the record's texture

    // The view a bind uses: the alternate view of the index when several are set and the selector
    // picks it, else the main view.
    ID3D11ShaderResourceView* boundView() const {
        if (viewCount > 1 && viewSelector == viewIndex && viewIndex < alternateViews.size()) {
            return alternateViews[viewIndex];
        }
        return view;
    }
};
static_assert(sizeof(TextureRecord) == 120);

} // namespace Xellib
