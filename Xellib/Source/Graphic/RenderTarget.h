#pragma once

#include <array>
#include <cstdint>

class ID3D11RenderTargetView;

namespace Xellib {

class Texture;
struct TextureRecord;

// The views a colour target is drawn through: the main view and eight alternates, chosen as a texture
// record chooses its views.
struct RenderTargetViews {
    ID3D11RenderTargetView* view = nullptr;
    std::array<ID3D11RenderTargetView*, 8> alternateViews{};
    std::uint32_t viewSelector = 0;
    std::uint32_t viewIndex = 0;
    std::uint32_t viewCount = 1;

    ID3D11RenderTargetView* current() const;
    // Releases every view and goes back to the defaults.
    void release();
};

// The DXGI format of an engine texture-format code; throws std::out_of_range "invalid unordered_map<K, T>
// key" for a code the map does not hold.
std::uint32_t renderTargetFormat(std::uint32_t code);

// A surface the frame is drawn into: constructed with defaults -> setSize -> create -> used (drawn into,
// bound as a texture) -> resize any number of times -> release / destruction. Drawing thread only.
class RenderTarget {
public:
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    virtual ~RenderTarget();
    virtual const char* getClassName() const;
    virtual void setFormat(std::uint32_t code);
    // Records the size and forgets (does not release) the device objects.
    virtual void setSize(std::uint32_t width, std::uint32_t height);
    virtual void release();
    // Creates the texture and views at the recorded size; a negative result when that failed.
    virtual std::int32_t create();
    virtual void resize(std::uint32_t width, std::uint32_t height);
    virtual std::int32_t reservedQuery0() const { return 0; }
    virtual std::int32_t reservedQuery1() const { return 16; }
    virtual std::int32_t reservedQuery2() const { return 0; }
    virtual std::int32_t reservedQuery3() const { return 16; }
    // The colour views; null for targets without them.
    virtual RenderTargetViews* getViews() { return nullptr; }
    // The target as a one-record texture container; null for targets without one.
    virtual Texture* getTexture() { return nullptr; }
};

// Records a colour target's render-target view of the record's texture (the volume when the record
// says so) with the format, two-dimensional, mip slice 0.
void createColorView(RenderTargetViews& views, const TextureRecord& record, std::uint32_t format);

} // namespace Xellib
