#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <string>

namespace Xellib {

class CQmoInstance;

// Root motion: each update measures how far the named root node moved and turned (about y) since the
// previous update, across a loop wrap too, so the owner can move its game object by that much.
// Threads: all operations on the one thread that runs the owner's update (Update).
class CQmoMovable {
public:
    CQmoMovable();
    CQmoMovable(const CQmoMovable&) = delete;
    CQmoMovable& operator=(const CQmoMovable&) = delete;

    virtual ~CQmoMovable();
    virtual void reset();
    virtual void update(CQmoInstance& instance);
    virtual void onMotionChanged(CQmoInstance& instance);
    virtual void onFrameSet(CQmoInstance& instance);
    virtual Vector4 getPreviousTranslation() const;
    virtual Vector4 getPreviousRotation() const;
    virtual Vector4 getDeltaTranslation() const;
    virtual Vector4 getDeltaRotation() const;

    // The owner calls onMotionChanged after renaming the root.
    void setRootName(std::string name) { _rootName = std::move(name); }
    const std::string& getRootName() const noexcept { return _rootName; }
    std::int32_t getRootIndex() const noexcept { return _rootIndex; }
    float getLastFrame() const noexcept { return _lastFrame; }

private:
    std::int32_t _rootIndex = -1;
    Vector4 _previousTranslation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 _previousRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 _deltaTranslation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 _deltaRotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::string _rootName = "ido";
    float _lastFrame = 0.0f;
};

} // namespace Xellib
