#include "Ui/UiBase.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Ui/UiShaderConstants.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Instance.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>
#include <cstring>
#include <optional>

using XelEngine::Component::kMotionParamUnset;
using XelEngine::Component::kMotionParamUnsetLoop;
using XelEngine::Component::MotionParam;
using Xellib::Matrix44;
using Xellib::Vector4;

namespace {

constexpr std::uint32_t kPauseExempt = 1;
constexpr std::size_t kVariantNameLimit = 64;
const std::uint32_t kGaugeEdgeJoint = Xellib::hashName("face_gauge_edge");
constexpr float kZeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// A motion whose first track is the empty one gives nothing to play.
bool hasUsableTracks(const Xellib::CQmo* motion) {
    return motion != nullptr && motion->isBound() && motion->getNodeCount() > 0 &&
           motion->getNodeTracks(0) != nullptr;
}

MotionParam unsetParam() {
    return MotionParam{kMotionParamUnset, kMotionParamUnset,     kMotionParamUnset,
                       kMotionParamUnset, kMotionParamUnsetLoop, kMotionParamUnset};
}

} // namespace

CUiBase::CUiBase() {
    // Screens show, hide and play their elements from their update, after the engine's own walks: the
    // trees holding elements wait for the sync phase to be synchronised.
    _featureBits |= kSyncPhaseOnly;
    updateSubtreeFlags(this);
}

CUiBase::~CUiBase() = default;

void CUiBase::registerClassNames() {
    ModelAnim::registerClassNames();
    registerClassName("CUiBase");
}

bool CUiBase::isVisible(Xellib::Camera*, int) {
    return true;
}

const CUiBase::UI_WRK::SyncParam& CUiBase::readParam() const {
    return XelEngine::useSyncedValues() ? _work.sync.drawSide() : _work.sync;
}

void CUiBase::Setup(const UI_SETUP& setup, const UI_OWNER& owner, std::int32_t priority) {
    _owner = owner;
    _work.priority = priority;
    ApplySetup(setup);
    OnSetup();
    setTimeScale(1.0f);
}

void CUiBase::ApplySetup(const UI_SETUP& setup) {
    _setup = setup;
    if (setup.sceneRecord != nullptr) {
        _elementName = std::string(FieldName(setup.sceneRecord, 32));
        _elementHash = Xellib::hashName(_elementName);
        setUserName(_elementName);
    }
    const Xellib::Texture* textures = nullptr;
    if (setup.textures != nullptr) {
        _work.textures.construct(setup.textures);
        _work.drawnTextures.construct(setup.textures);
        textures = &_work.drawnTextures;
    }
    if (setup.model != nullptr) {
        setModel(setup.model, textures, 0);
    }
    _work.motion = hasUsableTracks(setup.motion) ? 1 : 0;
    const std::size_t joints =
        setup.model != nullptr ? std::size_t(std::max(setup.model->getJointCount(), 0)) : 0;
    _work.sync.joints.assign(joints, UI_JOINT_PARAM{});
    _work.sync.jointVisible.assign(joints, 1);
    // After the joints: each text slot finds the joint it stands on by name.
    if (!setup.textDescription.empty()) {
        _textDocument.assign(reinterpret_cast<const char*>(setup.textDescription.data),
                             setup.textDescription.size);
        _fontInfo.SetOwner(this);
        _fontInfo.Setup(_textDocument.c_str());
    }
    _work.layer = setup.drawLayer;
    setPauseGroupBits(getPauseGroupBits() | kPauseExempt);
    setDrawLayer(_work.layer, true);
    setDrawLayer(kWorldLayer, false);
}

void CUiBase::LoadTextVariant(std::uint32_t packHash, const char* name) {
    if (name == nullptr || _owner.catalog == nullptr) {
        return;
    }
    std::string variant = _elementName + "_" + name;
    if (variant.size() > kVariantNameLimit) {
        variant.resize(kVariantNameLimit);
    }
    const CFileCatalog::Entry* pack = _owner.catalog->Find(CHashWrap(packHash));
    if (pack == nullptr || !pack->dataPackHandle.isLoaded()) {
        return;
    }
    const auto& json = pack->GetDataPack().GetJsonEntries();
    const auto found = json.find(CHashWrap(variant.c_str()));
    if (found != json.end()) {
        const std::string document(reinterpret_cast<const char*>(found->second.address), found->second.size);
        _fontInfo.AddDocument(Xellib::hashName(name), document.c_str());
    }
}

void CUiBase::LoadTextVariants(std::uint32_t packHash, std::int32_t count, const char* const* names) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (names[i] != nullptr && names[i][0] != '\0') {
            LoadTextVariant(packHash, names[i]);
        }
    }
}

void CUiBase::RefreshPose() {
    ModelAnim::update(0.0f);
}

void CUiBase::SetInWorld(bool inWorld) {
    if (inWorld) {
        setPauseGroupBits(getPauseGroupBits() & ~kPauseExempt);
        setDrawLayer(_work.layer, false);
        setDrawLayer(kWorldLayer, true);
    } else {
        setPauseGroupBits(getPauseGroupBits() | kPauseExempt);
        setDrawLayer(_work.layer, true);
        setDrawLayer(kWorldLayer, false);
    }
}

void CUiBase::SetTopLayer(bool top) {
    const std::int32_t target = top ? kTopLayer : kUiLayer;
    if (target != _work.layer) {
        setDrawLayer(_work.layer, false);
        setDrawLayer(target, true);
        _work.layer = target;
    }
}

void CUiBase::AssignText(const char* text, std::int32_t slot) {
    if (slot >= 0 && slot < CUiFontInfoQk7::kSlotCount) {
        _fontInfo.GetSlot(slot).text = text;
    }
}

void CUiBase::ReplaceTexture(std::int32_t index, const Xellib::Texture* set, std::int32_t number) {
    _work.textures.setRecord(index, set, number);
    _work.texturesChanged = 1;
    replaceTexture(&_work.drawnTextures, static_cast<std::uint32_t>(std::max(getCurrentKey(), 0)));
}

void CUiBase::ChangeTexture(const char* joint, const Xellib::Texture* set, std::int32_t number) {
    const std::int32_t index = GetJointIndex(joint);
    if (index < 0 || getModel() == nullptr || set == nullptr) {
        return;
    }
    const std::int32_t entry = getModel()->getNodeTexture(index);
    if (entry >= 0) {
        ReplaceTexture(entry, set, number);
    }
}

const UiAnimation* CUiBase::FindAnimation(std::uint32_t) const {
    return nullptr;
}

void CUiBase::BindMotion() {
    Xellib::CQmo* source = _setup.spare != nullptr ? _setup.spare : _setup.motion;
    if (_work.motion != 0 && source != nullptr && getMotion() != source) {
        setMotion(source);
    }
}

void CUiBase::ApplyFrameState() {
    Xellib::CQmd2Instance& instance = getInstance();
    if (_work.frame != kUnset) {
        instance.setObjAnimeFrame(_work.frame);
    }
    if (_work.rate != kUnset) {
        instance.setObjAnimeSpeed(_work.rate);
    }
}

void CUiBase::PlayValues(const UiAnimation& animation, float frame, float rate) {
    if (_work.motion != 0) {
        setMotionParam(MotionParam{frame, rate, animation.start, animation.end,
                                   static_cast<std::uint8_t>(animation.loop ? 1 : 0), kMotionParamUnset});
        return;
    }
    _work.frame = frame;
    _work.rate = rate;
    _work.start = animation.start;
    _work.end = animation.end;
    _work.loop = animation.loop ? 1 : 0;
    ApplyFrameState();
}

void CUiBase::PlayAnim(const char* name) {
    PlayAnimHash(Xellib::hashName(name));
}

void CUiBase::PlayAnimHash(std::uint32_t hash) {
    BindMotion();
    if (const UiAnimation* animation = FindAnimation(hash)) {
        if (hash == _work.sync.currentAnim) {
            // A restart keeps the pending follow-up.
            if (_work.motion != 0) {
                MotionParam restart = unsetParam();
                restart.currentFrame = animation->start;
                restart.playSpeed = 1.0f;
                setMotionParam(restart);
            } else {
                _work.frame = animation->start;
                _work.rate = 1.0f;
                ApplyFrameState();
            }
        } else {
            PlayValues(*animation, animation->start, 1.0f);
            OnAnimationStarted(hash);
        }
        // Also on a restart: an animation played forwards after its reverse would otherwise count as
        // ended at its first frame.
        _work.reverse = 0;
    }
    _work.sync.currentAnim = hash;
}

void CUiBase::PlayAnimReverse(const char* name) {
    PlayAnimReverseHash(Xellib::hashName(name));
}

void CUiBase::PlayAnimReverseHash(std::uint32_t hash) {
    _work.sync.currentAnim = hash;
    BindMotion();
    if (const UiAnimation* animation = FindAnimation(hash)) {
        PlayValues(*animation, animation->end - 0.0001f, -1.0f);
        _work.reverse = 1;
    }
}

bool CUiBase::IsEndAnim() const {
    float frame = _work.frame;
    float start = _work.start;
    float end = _work.end;
    bool loop = _work.loop == 1;
    if (_work.motion != 0) {
        const MotionParam state = getPlayState();
        frame = state.currentFrame;
        start = state.startFrame;
        end = state.endFrame;
        loop = state.loop != 0;
    }
    if (loop) {
        return false;
    }
    return _work.reverse != 0 ? frame <= start : frame == end;
}

void CUiBase::SkipAnimToEnd() {
    if (_work.motion != 0) {
        const MotionParam state = getPlayState();
        const float target = _work.reverse != 0 ? state.startFrame : state.endFrame;
        setMotionParam(MotionParam{target, state.playSpeed, state.startFrame, state.endFrame, state.loop,
                                   kMotionParamUnset});
        return;
    }
    _work.frame = _work.reverse != 0 ? _work.start : _work.end;
    ApplyFrameState();
}

void CUiBase::SetAnimFrame(float frame) {
    if (_work.sync.currentAnim == 0) {
        return;
    }
    if (_work.motion != 0) {
        const MotionParam state = getPlayState();
        MotionParam change = unsetParam();
        change.currentFrame = std::clamp(state.startFrame + frame, state.startFrame, state.endFrame);
        setMotionParam(change);
        return;
    }
    if (_work.frame == kUnset) {
        return;
    }
    _work.frame = std::clamp(_work.start + frame, _work.start, _work.end);
    ApplyFrameState();
}

void CUiBase::playedFrames(float& frame, float& start, float& end) const {
    frame = _work.frame;
    start = _work.start;
    end = _work.end;
    if (_work.motion != 0) {
        const MotionParam state = getPlayState();
        frame = state.currentFrame;
        start = state.startFrame;
        end = state.endFrame;
    }
}

std::int32_t CUiBase::GetAnimFramesPlayed() const {
    if (readParam().currentAnim == 0) {
        return 0;
    }
    float frame = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    playedFrames(frame, start, end);
    return std::max(static_cast<std::int32_t>(std::min(end - start, frame - start)), 0);
}

float CUiBase::GetAnimProgress() const {
    float frame = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    playedFrames(frame, start, end);
    if (frame == kUnset || end <= start) {
        return 1.0f;
    }
    return std::clamp((frame - start) / (end - start), 0.0f, 1.0f);
}

bool CUiBase::IsCurrentAnim(const char* name) const {
    return readParam().currentAnim == Xellib::hashName(name);
}

void CUiBase::ResetDisplay() {
    stopMotion();
    _work.sync.currentAnim = 0;
    Xellib::CQmd2Instance& instance = getInstance();
    if (Matrix44* poses = instance.getLocalPoses()) {
        std::fill(poses, poses + std::max(instance.getJointArrayCount(), 0), Matrix44::identity());
    }
}

std::int32_t CUiBase::GetJointIndexHash(std::uint32_t hash) const {
    const Xellib::CQmd2* model = getModel();
    if (model == nullptr || hash == 0) {
        return -1;
    }
    const std::int32_t joint = model->findJointByHash(hash);
    return joint >= 0 && joint < GetJointCount() ? joint : -1;
}

std::int32_t CUiBase::GetJointIndex(const char* name) const {
    if (name == nullptr || name[0] == '\0') {
        return -1;
    }
    return GetJointIndexHash(Xellib::hashName(name));
}

void CUiBase::SetJointVisibleIndex(std::int32_t joint, std::uint8_t visible) {
    if (joint >= 0 && joint < GetJointCount()) {
        _work.sync.jointVisible[std::size_t(joint)] = visible;
    }
}

void CUiBase::SetJointVisible(const char* name, std::uint8_t visible) {
    SetJointVisibleIndex(GetJointIndex(name), visible);
}

std::uint8_t CUiBase::GetJointVisible(std::int32_t joint) const {
    const UI_WRK::SyncParam& param = readParam();
    return joint >= 0 && std::size_t(joint) < param.jointVisible.size()
               ? param.jointVisible[std::size_t(joint)]
               : 0;
}

Matrix44 CUiBase::GetJointPose(std::int32_t joint) {
    Xellib::CQmd2Instance& instance = getInstance();
    if (joint < 0 || joint >= instance.getJointArrayCount() || instance.getLocalPoses() == nullptr) {
        return Matrix44::identity();
    }
    return instance.getLocalPoses()[joint];
}

void CUiBase::SetJointPose(std::int32_t joint, const Matrix44& pose) {
    Xellib::CQmd2Instance& instance = getInstance();
    if (joint >= 0 && joint < instance.getJointArrayCount() && instance.getLocalPoses() != nullptr) {
        instance.getLocalPoses()[joint] = pose;
    }
}

void CUiBase::OffsetJoint(const char* name, float x, float y, float z) {
    const std::int32_t joint = GetJointIndex(name);
    if (joint < 0) {
        return;
    }
    Matrix44 pose = GetJointPose(joint);
    pose.m[0][3] += x;
    pose.m[1][3] += y;
    pose.m[2][3] += z;
    SetJointPose(joint, pose);
}

void CUiBase::SetJointPosition(const char* name, float x, float y, float z, float w) {
    const std::int32_t joint = GetJointIndex(name);
    if (joint < 0) {
        return;
    }
    Matrix44 pose = GetJointPose(joint);
    pose.m[0][3] = x;
    pose.m[1][3] = y;
    pose.m[2][3] = z;
    pose.m[3][3] = w;
    SetJointPose(joint, pose);
}

Matrix44 CUiBase::GetJointWorldMatrix(std::int32_t joint) {
    if (joint < 0) {
        return Matrix44::identity();
    }
    Matrix44 pose = Matrix44::identity();
    if (Xellib::CQmd2Instance* instance = getDrawInstance();
        instance != nullptr && joint < instance->getJointArrayCount()) {
        instance->getJointMatrix(pose, joint);
    }
    Matrix44 world;
    getWorldMatrix(world);
    Xellib::multiplyMatrix(world, world, pose);
    return world;
}

void CUiBase::GetGaugeEdgeUv(float& u, float& v) const {
    u = 0.0f;
    v = 0.0f;
    if (const UI_JOINT_PARAM* param = GetJointParam(GetJointIndexHash(kGaugeEdgeJoint))) {
        u = param->UvOffset.x;
        v = param->UvOffset.y;
    }
}

UI_JOINT_PARAM* CUiBase::GetJointParam(std::int32_t joint) {
    return joint >= 0 && joint < GetJointCount() ? &_work.sync.joints[std::size_t(joint)] : nullptr;
}

const UI_JOINT_PARAM* CUiBase::GetJointParam(std::int32_t joint) const {
    const UI_WRK::SyncParam& param = readParam();
    return joint >= 0 && std::size_t(joint) < param.joints.size() ? &param.joints[std::size_t(joint)]
                                                                  : nullptr;
}

void CUiBase::update(float step) {
    if (_work.motion != 0 && getMotion() != nullptr) {
        const MotionParam state = getPlayState();
        if (state.currentFrame == state.endFrame && state.loop == 0) {
            advanceMotion(step);
        }
    }
    ModelAnim::update(step);
    if (_work.motion != 0) {
        if (_work.reverse != 0 && getMotion() != nullptr) {
            const MotionParam state = getPlayState();
            const float clamped = std::min(std::max(state.currentFrame, state.startFrame), state.endFrame);
            MotionParam change = unsetParam();
            if (clamped != state.currentFrame) {
                change.currentFrame = clamped;
            }
            if (IsEndAnim() && state.loop == 0) {
                change.playSpeed = 0.0f;
            }
            setMotionParam(change);
        }
        return;
    }
    if (_work.frame == kUnset || _work.rate == kUnset) {
        return;
    }
    float frame = _work.frame + step * _work.rate;
    if (frame >= _work.end) {
        if (_work.loop == 1) {
            frame = frame - _work.end + _work.start;
            if (frame > _work.end) {
                frame = _work.start;
            }
        } else {
            frame = _work.end;
        }
    } else if (_work.reverse != 0 && frame < _work.start) {
        // Played backwards, the element stops at the first frame rather than running below it.
        frame = _work.start;
    }
    _work.frame = frame;
    ApplyFrameState();
}

void CUiBase::sync() {
    ModelAnim::sync();
    _syncHook(*this);
    UI_WRK::SyncParam& param = _work.sync;
    param.visible = isRendered() ? 1 : 0;
    if (param.visible != 0 && param.drawModel != 0) {
        _work.hooks[2](*this);
        _work.hooks[3](*this);
    }
    if (param.visible != 0 && param.drawTexts != 0) {
        _work.hooks[4](*this);
        _work.hooks[5](*this);
    }
    SyncTextures();
    SyncTexts();
}

void CUiBase::SyncTextures() {
    if (_work.texturesChanged == 0) {
        return;
    }
    _work.texturesChanged = 0;
    for (std::int32_t i = 0; i < _work.drawnTextures.getCount(); ++i) {
        _work.drawnTextures.setRecord(i, &_work.textures, i);
    }
}

void CUiBase::SyncTexts() {
    if (_textDocument.empty()) {
        return;
    }
    // Only texts placed in the world are projected: with the layer's camera as the element's draw sets
    // it (the layer's live camera, as nothing updates it in the sync phase). A camera is built only for
    // them: building one computes its view and frustum.
    std::optional<Xellib::Camera> camera;
    Xellib::Camera* placing = nullptr;
    if (_fontInfo.HasWorldSlots()) {
        XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
        if (Xellib::Camera* layerCamera =
                manager != nullptr ? manager->getLayerCamera(_work.layer) : nullptr) {
            camera.emplace(*layerCamera);
        } else {
            camera.emplace();
        }
        ApplyElementCamera(*camera);
        placing = &*camera;
    }
    _fontInfo.SyncAll(placing, _work.sync.currentAnim, _work.sync.visible != 0 && _work.sync.drawTexts != 0);
}

void CUiBase::draw(Xellib::Camera* camera, int layer, bool) {
    const UI_WRK::SyncParam& param = readParam();
    if (param.visible == 0) {
        return;
    }
    if (param.drawModel != 0) {
        DrawModel(camera, layer);
    }
    if (param.drawTexts != 0) {
        DrawTexts(camera);
    }
}

void CUiBase::DrawModel(Xellib::Camera* camera, int) {
    const UI_WRK::SyncParam& param = readParam();
    Xellib::CQmd2Instance* instance = getDrawInstance();
    if (camera == nullptr || instance == nullptr || instance->getModel() == nullptr || param.joints.empty()) {
        return;
    }
    Matrix44 world;
    getWorldMatrix(world);
    instance->setWorldMatrix(world);
    instance->setViewProjection(camera->getViewProjection());
    instance->begin(nullptr);
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    for (std::size_t joint = 0; joint < param.joints.size(); ++joint) {
        if (joint >= param.jointVisible.size() || param.jointVisible[joint] == 0) {
            continue;
        }
        const UI_JOINT_PARAM& values = param.joints[joint];
        // The element shaders declare "UvOffset" as an array of four floats and "Color" as a vector.
        constants->set(Xellib::ConstantEngine::kFloatArray, UiBaseConstants::UvOffset, &values.UvOffset.x, 4);
        constants->setFloat4Constant(UiBaseConstants::Color, &values.Color.x);
        instance->drawNode(static_cast<std::int32_t>(joint));
    }
    instance->end(nullptr);
    constants->set(Xellib::ConstantEngine::kFloatArray, UiBaseConstants::UvOffset, kZeros, 4);
    constants->setFloat4Constant(UiBaseConstants::Color, kOnes);
}

void CUiBase::DrawTexts(Xellib::Camera* camera) {
    if (!_textDocument.empty()) {
        _fontInfo.DrawAll(camera, readParam().currentAnim);
    }
}
