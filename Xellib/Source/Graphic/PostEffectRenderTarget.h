#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Xellib {

class ColorTarget;
class DepthTarget;

// One colour entry of a target description: kind 0 8-bit RGBA, 1 16-bit RGBA, 2 16-bit two-channel.
struct PostEffectTargetFormat {
    std::uint8_t enabled = 1;
    std::int32_t kind = 0;
};

// What a PostEffectRenderTarget is made from.
struct PostEffectTargetDesc {
    std::int32_t width = 1920; // used size
    std::int32_t height = 1080;
    std::int32_t allocWidth = 1920;
    std::int32_t allocHeight = 1080;
    std::vector<PostEffectTargetFormat> colors{PostEffectTargetFormat{}};
    std::uint8_t depth = 1;
};

// Up to four colour targets and one depth target, created together and bound as one set.
// Main (drawing) thread only.
class PostEffectRenderTarget {
public:
    static constexpr int kMaxColors = 4;

    PostEffectRenderTarget();
    PostEffectRenderTarget(const PostEffectRenderTarget&) = delete;
    PostEffectRenderTarget& operator=(const PostEffectRenderTarget&) = delete;
    virtual ~PostEffectRenderTarget();
    virtual const char* getClassName() const { return "PostEffectRenderTarget"; }
    // The two arguments are handed on to each target's create.
    virtual void create(const PostEffectTargetDesc& desc, std::int32_t a = 0, std::int32_t b = 0);
    virtual void release();
    virtual void resize(std::int32_t width, std::int32_t height);
    // Null before creation or outside the entries; a disabled entry still answers its (empty) target.
    virtual ColorTarget* getColor(std::int32_t index) const;
    virtual DepthTarget* getDepth() const;
    virtual std::int32_t getCount() const { return _count; }

private:
    std::int32_t _count = 1;
    std::uint8_t _colorCreated = 0;
    std::uint8_t _depthCreated = 0;
    std::array<std::unique_ptr<ColorTarget>, kMaxColors> _colors;
    std::unique_ptr<DepthTarget> _depth;
};

// The render-target format code a colour entry kind selects; 0 for a kind that keeps the default.
std::uint32_t postEffectFormatCode(std::int32_t kind);

} // namespace Xellib
