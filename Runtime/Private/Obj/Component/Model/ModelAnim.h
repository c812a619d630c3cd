#pragma once

#include "Runtime/Private/Obj/Component/Model/Model.h"
#include "Xellib/Source/Graphic/Qmd/QmoFusion.h"
#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"
#include "Xellib/Source/Graphic/Qmd/QmoMovable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Xellib {
class Camera;
class CQmd2;
class CQmo;
} // namespace Xellib

namespace XelEngine::Component {

// A request for motion playback; 239.0 in a float and 0xEF in loop leave that value as it is.
struct MotionParam {
    float currentFrame = 0.0f;
    float playSpeed = 1.0f;
    float startFrame = 0.0f;  // where a loop resumes
    float endFrame = -1.0f;   // negative: the motion's last frame
    std::uint8_t loop = 0;    // > 0 loops
    float fusionFrame = 5.0f; // cross-fade time in frames
};

inline constexpr float kMotionParamUnset = 239.0f;
inline constexpr std::uint8_t kMotionParamUnsetLoop = 0xEF;

// One motion of layered play. Layer 0 is the component's own instance and extractor.
struct MotionLayer {
    Xellib::CQmoInstance* instance = nullptr;
    Xellib::CQmoMovable* movable = nullptr;
    float weight = 0.0f; // normalised
    float blendFactor = 0.0f;
    float speedFactor = 0.0f;
};

// Plays qmo1 motions on the model's joints: one motion with a cross-fade when it changes, or layers of
// motions mixed by weight that stay in phase, and root motion that turns and moves the parent.
// States: no motion -> single play (setMotion) | layered play (setMotions with two or more);
// stopMotion and setModel return to no motion.
// Threads: everything on the Update thread in the update phase, except sync (the sync phase) and
// isVisible (also the main thread's draw, which reads only what sync copied).
class ModelAnim : public Model {
public:
    static constexpr std::int32_t kMaxNodes = 255;

    // The cross-fade with what the component keeps about its motions.
    struct MotionState : Xellib::CQmoFusion {
        Xellib::CQmoMovable movable;
        std::string rootName = "ido";
        std::int32_t rootIndex = -1;
        std::vector<MotionLayer> layers;
        float referenceLength = 0.0f;
        MotionParam stored{kMotionParamUnset, kMotionParamUnset,     kMotionParamUnset,
                           kMotionParamUnset, kMotionParamUnsetLoop, kMotionParamUnset};
        void* instanceBlock = nullptr; // kMaxNodes node records
        void* fusionBlock = nullptr;   // kMaxNodes cross-fade records
        void* layerBlock = nullptr;    // one slice per layer after the first
        std::uint8_t subAnimeSync = 0;
        std::uint8_t interpolate = 0;
        std::int32_t interpolateMode = 0;
        float frameJumped = 0.0f;
        Xellib::Vector4 lastTranslation{0.0f, 0.0f, 0.0f, 1.0f};
        Xellib::Vector4 lastRotation{0.0f, 0.0f, 0.0f, 1.0f};
        std::vector<std::uint32_t> nameHashes[3];
        std::vector<std::pair<std::string, std::string>> namePairs[3];
        std::int32_t centreJoint = 0;
        std::vector<std::string> extraExclusions;
    };

    ModelAnim();
    ~ModelAnim() override;

    void update(float step) override;
    // Sync phase: hands the visibility box to the drawing thread.
    void sync() override;
    void registerClassNames() override;
    const char* getClassName() const override { return "ModelAnim"; }

    // Registers the model, stops the motion and sets up fresh node records for it.
    void setModel(Xellib::CQmd2* model, const Xellib::Texture* textures, std::uint32_t key) override;
    // The motion follows onto the new variant's joints.
    bool changeModel(std::uint32_t key) override;
    // A joint the motion drives keeps its motion pose under the eased rotation.
    void updateJointRotate(float step) override;
    // With a motion the box follows the animated centre joint. Update thread, or the main thread's draw.
    bool isVisible(Xellib::Camera* camera, int layer) override;

    virtual void setMotion(Xellib::CQmo* motion);
    // None stops, one plays it alone, more play as layers of equal weight.
    virtual void setMotions(const std::vector<Xellib::CQmo*>& motions);
    // False without layers or when the motion is not one of them.
    virtual bool setMotionWeight(float weight, Xellib::CQmo* motion);
    // In layer order, as many as both lists hold.
    virtual void setMotionWeights(const std::vector<float>& weights);
    virtual void stopMotion();
    // Nothing without a current motion.
    virtual void setMotionParam(const MotionParam& param);
    virtual void advanceMotion(float step);

    // The playing values; the default record without a motion. Layered frames count in the reference
    // length; the cross-fade field is the default's.
    MotionParam getPlayState() const;
    float getFrame() const;
    float getEndFrame() const;
    bool isMotionEnd() const;
    // 0: evaluate between keys; 1: whole frames; 2: chosen by update from speed x step.
    void setInterpolateMode(std::int32_t mode);
    void setRootNode(const std::string& name);
    void setSubAnimeSync(bool on);
    // The partner in the first pair table; the tables start empty, so empty.
    std::string getPairName(std::string_view name) const;
    // The partner a mirrored joint binds to, empty when the joint is not mirrored.
    virtual std::string getMirrorJointName(const std::string& jointName) const {
        return getPairName(jointName);
    }

    Xellib::CQmo* getMotion() const { return _motion; }
    const std::vector<Xellib::CQmo*>& getLayerMotions() const { return _layerMotions; }
    const std::vector<float>& getLayerWeights() const { return _layerWeights; }
    const MotionState& motionState() const { return *_state; }
    const Xellib::CQmoInstance& motionInstance() const { return _instance; }
    const Xellib::Vector4& lastRootTranslation() const { return _state->lastTranslation; }
    const Xellib::Vector4& lastRootRotation() const { return _state->lastRotation; }

private:
    struct LayerSlice;

    bool layered() const { return !_state->layers.empty(); }
    // Frames of the first layer's motion per reference frame (1 in single play).
    float layerScale() const;
    Xellib::Matrix44* activePoses() { return getInstance().getLocalPoses(); }
    // What the visibility test of a playing model reads: the live values, or for the drawing thread
    // their copy made in the sync phase.
    struct VisibleBox {
        bool playing = false;
        bool hasModel = false;
        Xellib::Vector4 centre{0.0f, 0.0f, 0.0f, 1.0f}; // the centre joint's model-space position
        Xellib::Vector4 extent{};                       // the whole box size
    };
    VisibleBox liveBox();
    void bindToModel(Xellib::CQmoInstance& instance);
    void updateLayerWeights();
    void clearLayers();
    void resolveRootJoint();
    void findCentreJoint();
    void reprimeExtractors();
    void setInterpolateSwitch(bool on);
    void applyRootMotion();
    // Layer deltas mixed by blend factor: rotation, and translation in the root's own frame.
    std::pair<Xellib::Vector4, Xellib::Vector4> rootDeltas() const;

    std::unique_ptr<MotionState> _state;
    Xellib::CQmo* _motion = nullptr;
    std::vector<Xellib::CQmo*> _layerMotions;
    std::vector<float> _layerWeights;
    Xellib::CQmoInstance _instance;
    bool _layerBlockOnHeap = false;
    // The motion poses of joints under an eased rotation, reused from frame to frame.
    std::vector<std::pair<std::int32_t, Xellib::Matrix44>> _drivenPoses;
    VisibleBox _drawBox;
};

} // namespace XelEngine::Component
