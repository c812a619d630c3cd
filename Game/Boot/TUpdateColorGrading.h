#pragma once

#include "Xellib/Source/System/CTask.h"

namespace Xellib {
class Texture;
}

// Hands one colour-grading table (or none, which clears it) to the post-effect kit in the sync phase,
// so the change falls between a frame's update and its drawing, then finishes.
// Created on the Update thread; sync runs on the Sync thread.
class TUpdateColorGrading : public CTask {
public:
    explicit TUpdateColorGrading(const Xellib::Texture* texture) : _texture(texture) {}

    std::int32_t first() override { return Idle; }
    void sync() override;

    const Xellib::Texture* texture() const { return _texture; }

private:
    const Xellib::Texture* _texture;
};
