/*
 * Drives a preview camera that orbits a home point. The game object moves within a box, its pivot
 * turns, and a control component hung at a fixed distance from the pivot supplies the view and
 * projection. The control copies both into a separate drawn camera, shifting the image by two
 * configured offsets, and that drawn camera is the one registered for the layers. TurnTo sets up a
 * turn, update advances it, and applyMove limits the position after the base class has moved the
 * object.
 */
#include "Game/Camera/PreviewCamera.h"

#include "Common/StartSettingsReader.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr int kDrawLayers[] = {1, 10, 7, 8, 5};
constexpr std::uint32_t kDepthIn = 0x400;
constexpr std::uint32_t kDepthOut = 0x800;
constexpr std::uint32_t kHome = 0x2000;

// v turned about the vertical axis by a.
Xellib::Vector4 turnY(const Xellib::Vector4& v, float a) {
    // A quarter turn takes (0, 0, 1) to (1, 0, 0); y and w pass through.
    const float c = std::cos(a);
    const float s = std::sin(a);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z, v.w};
}

float bits(const CStartSettingsReader::Group& group, const char* key) {
    // The table stores the float's bit pattern as an integer, so the bits are copied, not
    // converted: 0x3F800000 reads as 1.0.
    const std::uint32_t raw = hashTableAt(group.secondNumbers, CHashWrap(key));
    float value = 0.0f;
    static_assert(sizeof value == sizeof raw);
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

} // namespace

void CPreviewCamera::Apply(const Xellib::Matrix44& view, const Xellib::Matrix44& projection, float offsetX,
                           float offsetY) {
    Xellib::Matrix44 shifted = projection;
    for (int j = 0; j < 4; ++j) {
        // Adding a multiple of the w row adds offset times w before the perspective divide, so the
        // shift is the same at any depth: offset 0.1 moves a point from 0.2 to 0.3. Reading from
        // the unshifted matrix keeps the source intact.
        shifted.m[0][j] += offsetX * projection.m[3][j];
        shifted.m[1][j] += offsetY * projection.m[3][j];
    }
    setViewMatrix(view);
    setProjectionMatrix(shifted);
}

CPreviewCameraControlComponent::~CPreviewCameraControlComponent() {
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        // Walks the recorded layers, so each one registered is taken off once, while the drawn
        // camera still exists.
        for (int layer : _drawnLayers) {
            manager->removeLayerCamera(&_drawn, layer, true);
        }
    }
}

void CPreviewCameraControlComponent::update(float step) {
    // The base update runs first so that the matrices copied below belong to this step.
    Camera::update(step);
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    try {
        CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
        if (settings == nullptr) {
            // Absent settings join the same path as a failed lookup: both are caught below and
            // drawing goes on.
            throw std::out_of_range("invalid unordered_map<K, T> key");
        }
        const CStartSettingsReader::Group& group = settings->GetGroup(CHashWrap("PreviewCamera"));
        offsetX = bits(group, "ScreenOffsetX");
        offsetY = bits(group, "ScreenOffsetY");
    } catch (const std::exception& error) {
        // Without its offsets the preview is drawn unshifted.
        if (!_offsetsMissingLogged) {
            _offsetsMissingLogged = true;
            Xellib::DebugLog::getInstance().printError(
                tsd::string((std::string("preview camera offsets missing: ") + error.what()).c_str()));
        }
    }
    _drawn.Apply(getCamera().getViewMatrix(), getCamera().getProjectionMatrix(), offsetX, offsetY);
}

void CPreviewCameraControlComponent::RegisterLayer(int layer) {
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        manager->setLayerCamera(&_drawn, layer, true);
    }
    _cachedPosition = _drawn.getWorldPosition();
    // A repeated call sets the layer again but adds no second entry, which keeps the destructor's
    // removal to one per layer.
    if (std::find(_drawnLayers.begin(), _drawnLayers.end(), layer) == _drawnLayers.end()) {
        _drawnLayers.push_back(layer);
    }
}

CPreviewCameraComponent::CPreviewCameraComponent() = default;
CPreviewCameraComponent::~CPreviewCameraComponent() = default;

float CPreviewCameraComponent::WrapAngle(float v) {
    // Brings an angle within half a turn of zero: 3π/2 gives trunc(1.25) = 1 and so -π/2, and
    // -3π/2 gives π/2. Exactly π becomes -π, and -π becomes π.
    return v - kTwoPi * std::trunc((v + (v >= 0.0f ? kPi : -kPi)) / kTwoPi);
}

void CPreviewCameraComponent::registerClassNames() {
    registerClassName("ActionGameObject");
    registerClassName("CPreviewCameraComponent");
}

const char* CPreviewCameraComponent::getClassName() const {
    return "CPreviewCameraComponent";
}

void CPreviewCameraComponent::onInitialize() {
    ActionGameObject::onInitialize();
}

void CPreviewCameraComponent::createComponents(XelEngine::Component::ModelAnim**,
                                               XelEngine::Component::Movement** movement,
                                               XelEngine::Component::CollisionBlock** collisionBlock,
                                               XelEngine::Component::Action::ActManager** actManager) {
    ActionGameObject::createComponents(nullptr, movement, collisionBlock, actManager);
}

// Builds the chain object, pivot, control. The base start comes first, and the pivot must exist
// before the control can be attached to it.
void CPreviewCameraComponent::onStart() {
    ActionGameObject::onStart();
    _pad = XelEngine::createComponent<XelEngine::Component::InputGamePad>(true);
    attachChild(_pad);
    XelEngine::Component::ComponentBase* pivot = nullptr;
    XelEngine::createComponentBase(XelEngine::findComponentManager(), pivot, true);
    _pivot = pivot;
    attachChild(_pivot);
    _pivot->setLocalPosition({0.0f, 0.0f, 0.0f, 1.0f});
    _pivot->impl().inheritanceMask &= ~2u;
    _control = XelEngine::createComponent<CPreviewCameraControlComponent>(true);
    _pivot->attachChild(_control);
    // Set back 3.3 from the pivot along z, so turning the pivot swings the camera round a circle
    // of that radius.
    _control->setLocalPosition({0.0f, 0.0f, -_distance, 1.0f});
    _control->work().eyeRate = 1.0f;
    _control->work().targetRate = 1.0f;
    for (int layer : kDrawLayers) {
        _control->RegisterLayer(layer);
    }
    if (XelEngine::Component::Movement* movement = getMovement()) {
        // With no gravity the object does not sink away from home between moves.
        movement->state().gravity = 0.0f;
    }
    setLocalPosition(_home);
}

float CPreviewCameraComponent::pivotYaw() const {
    // Reads 0 until onStart has made the pivot.
    return _pivot != nullptr ? _pivot->getLocalRotation().y : 0.0f;
}

void CPreviewCameraComponent::update(float step) {
    ActionGameObject::update(step);
    const float vertical = CUiScrollArea(kDragArea, 0.0f).GetDragRateY() * _moveFactor;
    const std::uint32_t held = _pad != nullptr ? _pad->getPress() : 0u;
    // If both depth buttons are held, the first one tested wins.
    const float depth = (held & kDepthIn) != 0 ? _moveFactor : (held & kDepthOut) != 0 ? -_moveFactor : 0.0f;
    // The move is built along fixed axes and then turned with the pivot plus half a turn. At
    // current angle 0 the pivot is at -π, the two cancel, and depth runs along world z.
    _lastMove = turnY({0.0f, vertical, depth, 0.0f}, pivotYaw() + kPi);
    if (XelEngine::Component::Movement* movement = getMovement()) {
        movement->setMoveVector(_lastMove);
    }
    if (_pad != nullptr && (_pad->getTrigger() & kHome) != 0) {
        setLocalPosition(_home);
    }
    if (_progress < 1.0f) {
        // A step of 1 adds 1/18. The clamp makes the last step land exactly on 1, after which the
        // turn is no longer touched. Progress starts at 0 with both angles 0, so the first updates
        // also give the pivot its initial half turn.
        _progress = std::min(1.0f, std::max(0.0f, _progress + step / kTurnFrames));
        setTurn();
    }
}

void CPreviewCameraComponent::applyMove() {
    // The base class moves the object first; the code below then pulls it back into the box.
    ActionGameObject::applyMove();
    const Xellib::Vector4& position = getLocalPosition();
    const Xellib::Vector4 offset{position.x - _home.x, position.y - _home.y, position.z - _home.z, 0.0f};
    if (offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f) {
        return;
    }
    const float yaw = pivotYaw();
    // The limits belong to the pivot's axes and differ front to back, so the offset is turned into
    // that frame, clamped and turned back. With yaw π, a world offset of z -2 becomes local 2, is
    // cut to 1.3 and returns as world -1.3.
    Xellib::Vector4 local = turnY(offset, -yaw);
    local.x = std::clamp(local.x, -0.5f, 0.5f);
    local.y = std::clamp(local.y, -0.5f, 0.5f);
    local.z = std::clamp(local.z, -0.2f, 1.3f);
    const Xellib::Vector4 world = turnY(local, yaw);
    setLocalPosition({_home.x + world.x, _home.y + world.y, _home.z + world.z, _home.w});
}

void CPreviewCameraComponent::setTurn() {
    // A quarter sine starts fast and settles slowly: half the progress already covers 0.707 of the
    // turn.
    const float s = std::sin(_progress * kPi / 2.0f);
    // Wrapping the difference takes the shorter way round: from 3.0 to -3.0 the raw -6.0 becomes
    // about 0.283.
    const float difference = WrapAngle(_targetAngle - _startAngle);
    _currentAngle = WrapAngle(_startAngle + difference * s);
    if (_pivot != nullptr) {
        // The pivot always sits half a turn from the current angle.
        _pivot->setLocalRotation({0.0f, WrapAngle(_currentAngle + kPi), 0.0f, 0.0f});
    }
}

void CPreviewCameraComponent::TurnTo(float angle, bool animate) {
    // Finishes the old turn before its angles are overwritten, so the new one starts from the old
    // target rather than from a point midway.
    _progress = 1.0f;
    setTurn();
    setLocalPosition(_home);
    _startAngle = _currentAngle;
    _targetAngle = angle;
    if (animate) {
        // Nothing turns yet; the next update takes the first step. Without animation, progress
        // stays 1 and setTurn lands on the target now.
        _progress = 0.0f;
    } else {
        setTurn();
    }
}

CPreviewCameraComponent* CreatePreviewCamera(const PreviewCameraCreation& creation) {
    // The creation flag is true only when there is a parent, to which the camera is then attached.
    auto* camera = XelEngine::createComponent<CPreviewCameraComponent>(creation.parent != nullptr);
    camera->requestStart(creation.startAtOnce);
    if (creation.parent != nullptr) {
        creation.parent->attachChild(camera);
    }
    if (creation.userName != nullptr) {
        camera->setUserName(creation.userName);
    }
    return camera;
}

// The pointer is passed by value, so the caller's own copy is not cleared.
void ReleasePreviewCamera(CPreviewCameraComponent* camera) {
    XelEngine::releaseOwnedComponent(camera);
}
