#pragma once

#include "Runtime/Private/Obj/Component/Model/Model.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Xellib {
class CQmo;
} // namespace Xellib

namespace XelEngine::Component {

// Play parameters of a motion; 239.0 (0xEF for loop) leaves a value as it is.
struct MotionParam {
    float currentFrame = 0.0f;
    float playSpeed = 1.0f;
    float startFrame = 0.0f;
    float endFrame = -1.0f; // negative: the motion's last frame
    std::uint8_t loop = 0;
    float fusionFrame = 5.0f;
};

// Least form: plays one frame counter over the current motion (or the first of a blend) with the
// play parameters; no motion instance, cross-fade, layers or root motion yet.
class ModelAnim : public Model {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "ModelAnim"; }
    void update(float step) override;

    virtual void setMotion(Xellib::CQmo* motion);
    // None stops the motion, one plays it, more play as a blend of equal weights.
    virtual void setMotions(const std::vector<Xellib::CQmo*>& motions);
    // Extra weights are ignored, missing ones keep their value.
    virtual void setMotionWeights(const std::vector<float>& weights);
    virtual void stopMotion();
    // Nothing without a current motion.
    virtual void setMotionParam(const MotionParam& param);

    MotionParam getPlayState() const;
    float getFrame() const { return _motion == nullptr ? 0.0f : _param.currentFrame; }
    bool isMotionEnd() const;
    // The partner of a mirrored joint; the pair tables start empty, so empty.
    std::string getPairName(std::string_view name) const;
    // The partner a mirrored joint binds to, empty when the joint is not mirrored.
    virtual std::string getMirrorJointName(const std::string& jointName) const {
        return getPairName(jointName);
    }

    Xellib::CQmo* getMotion() const { return _motion; }
    const std::vector<Xellib::CQmo*>& getLayerMotions() const { return _layers; }
    const std::vector<float>& getLayerWeights() const { return _weights; }

private:
    float endFrame() const;

    Xellib::CQmo* _motion = nullptr;
    std::vector<Xellib::CQmo*> _layers;
    std::vector<float> _weights;
    MotionParam _param;
};

} // namespace XelEngine::Component
