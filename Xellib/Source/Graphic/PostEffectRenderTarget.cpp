/*
 * Keeps a set of colour targets and one depth target that are created, resized and released
 * together. The constructor makes the target objects; create then sizes and creates those that the
 * description asks for. Two created flags record this, and release, resize and the getters consult
 * them before touching a target. Release clears the flags but leaves the objects in place for a
 * later create.
 */
#include "Xellib/Source/Graphic/PostEffectRenderTarget.h"

#include <algorithm>

#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/DepthTarget.h"

namespace Xellib {

// create skips setFormat on 0, so an unknown kind leaves the target's format as it was.
std::uint32_t postEffectFormatCode(std::int32_t kind) {
    switch (kind) {
    case 0:
        return 217;
    case 1:
        return 170;
    case 2:
        return 178;
    default:
        return 0;
    }
}

PostEffectRenderTarget::PostEffectRenderTarget() : _depth(std::make_unique<DepthTarget>()) {
    for (auto& color : _colors) {
        color = std::make_unique<ColorTarget>();
    }
}

PostEffectRenderTarget::~PostEffectRenderTarget() {
    release();
}

void PostEffectRenderTarget::create(const PostEffectTargetDesc& desc, std::int32_t, std::int32_t) {
    // More entries than targets would index past the set: the extra entries are left out.
    _count = static_cast<std::int32_t>(std::min<std::size_t>(desc.colors.size(), kMaxColors));
    // Sizes below 1 are raised to 1, so a zero or negative size asks for a 1 by 1 target.
    const auto allocWidth = static_cast<std::uint32_t>(std::max(desc.allocWidth, 1));
    const auto allocHeight = static_cast<std::uint32_t>(std::max(desc.allocHeight, 1));
    for (std::int32_t i = 0; i < _count; ++i) {
        const PostEffectTargetFormat& entry = desc.colors[static_cast<std::size_t>(i)];
        if (entry.enabled == 0) {
            continue;
        }
        ColorTarget& target = *_colors[static_cast<std::size_t>(i)];
        if (const std::uint32_t code = postEffectFormatCode(entry.kind); code != 0) {
            target.setFormat(code);
        }
        target.setSize(allocWidth, allocHeight);
        target.create();
        // One flag stands for the whole colour set: a single enabled entry is enough to set it.
        _colorCreated = 1;
    }
    if (desc.depth != 0) {
        _depth->setSize(allocWidth, allocHeight);
        _depth->create();
        _depthCreated = 1;
    }
    // Targets are created at the allocated size and then brought to the used one: 1280 by 720 used
    // in 1920 by 1080 allocated calls resize(1280, 720), while equal sizes skip the call.
    if (desc.width != desc.allocWidth || desc.height != desc.allocHeight) {
        resize(desc.width, desc.height);
    }
}

void PostEffectRenderTarget::release() {
    if (_colorCreated != 0) {
        for (std::int32_t i = 0; i < _count; ++i) {
            _colors[static_cast<std::size_t>(i)]->release();
        }
    }
    if (_depthCreated != 0) {
        _depth->release();
    }
    // With both flags cleared a second release does nothing, so the destructor may follow an
    // explicit call.
    _colorCreated = 0;
    _depthCreated = 0;
}

void PostEffectRenderTarget::resize(std::int32_t width, std::int32_t height) {
    const auto w = static_cast<std::uint32_t>(std::max(width, 1));
    const auto h = static_cast<std::uint32_t>(std::max(height, 1));
    if (_colorCreated != 0) {
        for (std::int32_t i = 0; i < _count; ++i) {
            _colors[static_cast<std::size_t>(i)]->resize(w, h);
        }
    }
    if (_depthCreated != 0) {
        _depth->resize(w, h);
    }
}

ColorTarget* PostEffectRenderTarget::getColor(std::int32_t index) const {
    if (_colorCreated == 0 || index < 0 || index >= _count) {
        return nullptr;
    }
    return _colors[static_cast<std::size_t>(index)].get();
}

DepthTarget* PostEffectRenderTarget::getDepth() const {
    return _depthCreated != 0 ? _depth.get() : nullptr;
}

} // namespace Xellib
