/*
 * Carries out the timeline events of a cutscene: camera and cast movement, motions, joint turns,
 * binds, effects, sounds and voices. onEventStart and onEventEnd look the event's name up in a
 * shared hash table and hand it to the handler of its kind. Movement runs through LerpTransrate
 * components that onDemoStart attaches to the casts and the camera and onDemoEnd deletes, so a key
 * started outside that span queues nothing. Key chains and loops are entered in the active-event
 * list, which keeps a key from being queued twice and lets a loop's end handler find the object
 * its start made.
 */
#include "Runtime/Private/Demo/EventerDemoDefault.h"

#include "Runtime/Private/Audio/AppAudioSetup.h"
#include "Runtime/Private/DataBase/TextConvert.h"
#include "Runtime/Private/Demo/DemoPlayer.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/ActionGameObject.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Component/Camera/Camera.h"
#include "Runtime/Private/Obj/Component/Logic/LerpTransrate.h"
#include "Runtime/Private/Obj/Component/Model/Model.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "Runtime/Private/System/Curve.h"
#include "Xellib/Source/Resource/TypePolicies.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>

namespace XelEngine::Component {
namespace {

using Xellib::Vector4;

// Marks a vector the event leaves unset. isSet tests the first component alone, so a real first
// component of exactly 239 counts as unset too.
constexpr float kUnset = 239.0f;
// Events give angles in degrees while the components take radians: 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 6.2831855f / 360.0f;

// The order must match kNames in handledNameHashes, because the position of a hash in that table
// is used directly as the case label of both switches.
enum Handled : std::size_t {
    kCameraUpdate,
    kCameraMotion,
    kCameraShake,
    kCastUpdate,
    kCastMotion,
    kCastJointRotate,
    kCastBind,
    kEffectOneShot,
    kEffectLoop,
    kSeOneShot,
    kSeLoop,
    kVoice,
};

Vector4 vectorOf(const SyntaxVector& v) {
    return {v[0], v[1], v[2], v[3]};
}

// The fourth component is fixed at 1, whatever the event holds there.
Vector4 radiansOf(const SyntaxVector& v) {
    return {v[0] * kDegreesToRadians, v[1] * kDegreesToRadians, v[2] * kDegreesToRadians, 1.0f};
}

// A curve index outside the built-in table drives nothing.
std::string curveOf(std::int32_t index) {
    return index >= 0 && index < Curve::kBuiltInCount ? getCurveName(index) : std::string();
}

bool isSet(const SyntaxVector& v) {
    return v[0] != kUnset;
}

// No name names no component.
ComponentBase* firstNamed(ComponentBase* root, const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    const std::vector<ComponentBase*> found = root->getComponentsByName(name.c_str());
    return found.empty() ? nullptr : found.front();
}

// Preset camera shakes: size and frames.
struct ShakePreset {
    float size;
    float frames;
};
// The event's "use_priset" is the row number. Row 0 is never picked, since 0 means that the event
// brings its own values; it only keeps the numbering in step.
constexpr std::array<ShakePreset, 8> kShakePresets{{{0.0f, 0.0f},
                                                    {0.001f, 30.0f},
                                                    {0.003f, 40.0f},
                                                    {0.01f, 60.0f},
                                                    {0.03f, 80.0f},
                                                    {0.1f, 90.0f},
                                                    {0.3f, 110.0f},
                                                    {1.2f, 150.0f}}};

} // namespace

EventerDemoDefault::EventerDemoDefault() {
    // The result is dropped on purpose: the call makes sure the shared table exists before the
    // first event is dispatched.
    handledNameHashes();
}

EventerDemoDefault::~EventerDemoDefault() = default;

void EventerDemoDefault::registerClassNames() {
    EventerDemoBase::registerClassNames();
    registerClassName("EventerDemoDefault");
}

const std::array<std::uint32_t, EventerDemoDefault::kHandledCount>& EventerDemoDefault::handledNameHashes() {
    // Built once; the first caller may be the Update thread or the move worker.
    static const std::array<std::uint32_t, kHandledCount> kHashes = [] {
        constexpr std::array<const char*, kHandledCount> kNames{
            "CameraUpdate", "CameraMotion",   "CameraShake", "CastUpdate", "CastMotion", "CastJointRotate",
            "CastBind",     "Effect_OneShot", "Effect_Loop", "SE_OneShot", "SE_Loop",    "Voice"};
        std::array<std::uint32_t, kHandledCount> hashes{};
        for (std::size_t i = 0; i < kHandledCount; ++i) {
            hashes[i] = Xellib::hashName(kNames[i]);
        }
        return hashes;
    }();
    return kHashes;
}

namespace {

// A name that is not in the table gives the table's size, which matches no case, so both switches
// fall to their default and the event is ignored.
std::size_t handledIndex(const sEvent& event) {
    const std::uint32_t hash = event.name.empty() ? 0u : Xellib::hashName(event.name.c_str());
    const auto& hashes = EventerDemoDefault::handledNameHashes();
    return static_cast<std::size_t>(std::find(hashes.begin(), hashes.end(), hash) - hashes.begin());
}

} // namespace

void EventerDemoDefault::onEventStart(sEvent* event) {
    if (event == nullptr) {
        return;
    }
    switch (handledIndex(*event)) {
    case kCameraUpdate:
        _startCameraUpdate(*event);
        break;
    case kCameraMotion:
        _startCameraMotion(*event);
        break;
    case kCameraShake:
        _startCameraShake(*event);
        break;
    case kCastUpdate:
        _startCastUpdate(*event);
        break;
    case kCastMotion:
        _startCastMotion(*event);
        break;
    case kCastJointRotate:
        _startCastJointRotate(*event);
        break;
    case kCastBind:
        _startCastBind(*event);
        break;
    case kEffectOneShot:
        _startEffect_OneShot(*event);
        break;
    case kEffectLoop:
        _startEffect_Loop(*event);
        break;
    case kSeOneShot:
        _startSE_OneShot(*event);
        break;
    case kSeLoop:
        _startSE_Loop(*event);
        break;
    case kVoice:
        _startVoice(*event);
        break;
    default:
        break;
    }
}

void EventerDemoDefault::onEventEnd(sEvent* event) {
    if (event == nullptr) {
        return;
    }
    // Shakes, cast motions, joint turns, one-shot effects, one-shot sounds and voices have no case
    // here: their start handlers enter nothing in the active-event list, so no entry has to be
    // removed.
    switch (handledIndex(*event)) {
    case kCameraUpdate:
        _endCameraUpdate(*event);
        break;
    case kCameraMotion:
        _endCameraMotion(*event);
        break;
    case kCastUpdate:
        _endCastUpdate(*event);
        break;
    case kCastBind:
        _endCastBind(*event);
        break;
    case kEffectLoop:
        _endEffect_Loop(*event);
        break;
    case kSeLoop:
        _endSE_Loop(*event);
        break;
    default:
        break;
    }
}

// Gives each live cast and the cutscene camera a LerpTransrate child, through which queueKey later
// moves it. The casts must be set up before this runs; an object that is not among them now has no
// pair, and its keys are dropped.
void EventerDemoDefault::onDemoStart() {
    DemoPlayer* player = getDemoPlayer();
    if (player == nullptr) {
        return;
    }
    std::vector<ComponentBase*> targets;
    for (DemoCastBinding* cast : player->getCasts()) {
        if (ComponentBase* object = getWeakComponent(cast->objectRef)) {
            targets.push_back(object);
        }
    }
    targets.push_back(player->state().camera);
    _lerpPairs.clear();
    _lerpPairs.reserve(targets.size());
    for (ComponentBase* target : targets) {
        auto* lerp = createComponent<LerpTransrate>(true);
        target->attachChild(lerp, {0, 0, 0});
        // The weak reference is kept beside the raw pointer because the child is deleted together
        // with a cast that the game deletes during the cutscene.
        _lerpPairs.push_back({target, lerp, makeWeakComponent(lerp)});
    }
}

void EventerDemoDefault::onDemoEnd() {
    EventerDemoBase::onDemoEnd();
    if (ComponentManager* manager = findComponentManager()) {
        for (const LerpPair& pair : _lerpPairs) {
            // A cast the game deleted meanwhile took its LerpTransrate along.
            if (ComponentBase* lerp = getWeakComponent(pair.lerpRef)) {
                manager->deleteComponent(lerp);
            }
        }
    }
    _lerpPairs.clear();
    if (DemoPlayer* player = getDemoPlayer()) {
        for (DemoCastBinding* cast : player->getCasts()) {
            if (ComponentBase* object = getWeakComponent(cast->objectRef)) {
                // Joint turns have no end handler, so they are taken back here, on every model of
                // each live cast. Handed-over objects go on living after the cutscene and would
                // otherwise keep the turn.
                for (Model* model : object->collectComponents<Model>("Model")) {
                    model->resetJointRotate(15.0f);
                }
            }
        }
    }
}

// Completion of a queued key: writes the target values themselves, so the object ends exactly on
// the key and not on the last interpolated step. A channel with an empty curve name was not driven
// by the key and is left alone: a key that sets only "rot" changes the rotation and leaves
// position and scale as they are. The object is reached as the parent of the LerpTransrate, which
// is why that must be attached directly to its target.
void EventerDemoDefault::applyLerpKeyCallback(LerpTransrate* lerp, std::uint32_t, LerpRequest& entry) {
    ComponentBase* target = lerp != nullptr ? lerp->getParent() : nullptr;
    if (target == nullptr) {
        return;
    }
    if (!entry.positionCurve.empty()) {
        target->setLocalPosition(entry.targetPosition);
    }
    if (!entry.rotationCurve.empty()) {
        target->setLocalRotation(entry.targetRotation);
    }
    if (!entry.scaleCurve.empty()) {
        target->setLocalScale(entry.targetScale);
    }
}

LerpTransrate* EventerDemoDefault::lerpOf(const ComponentBase* target) const {
    for (const LerpPair& pair : _lerpPairs) {
        // The stored target is only compared by address; whether the pair can still be used is
        // decided by the weak reference to its LerpTransrate.
        if (pair.target == target && getWeakComponent(pair.lerpRef) != nullptr) {
            return pair.lerp;
        }
    }
    return nullptr;
}

// Turns one key into a request on the target's LerpTransrate. A target without a live one is
// skipped silently.
void EventerDemoDefault::queueKey(ComponentBase* target, const CameraKey& key) {
    LerpTransrate* lerp = lerpOf(target);
    if (lerp == nullptr) {
        return;
    }
    LerpRequest request;
    request.targetPosition = key.position;
    request.targetRotation = key.rotation;
    request.targetScale = key.scale;
    request.positionCurve = key.positionCurve;
    request.rotationCurve = key.rotationCurve;
    request.scaleCurve = key.scaleCurve;
    request.path = key.continues;
    request.duration = key.duration;
    const std::uint32_t id = lerp->addRequest(request);
    // addRequest returns only an id, so the entry is looked up again to hang the completion on the
    // queued one.
    if (LerpRequest* queued = lerp->findRequest(id)) {
        queued->completion = &EventerDemoDefault::applyLerpKeyCallback;
    }
}

// Null stands for no player, a name without a cast and a cast whose object has been deleted, so
// the handlers need a single check. They ask again at each event and keep no pointer between start
// and end.
ComponentBase* EventerDemoDefault::castObject(const std::string& name) {
    DemoPlayer* player = getDemoPlayer();
    DemoCastBinding* cast = player != nullptr ? player->findCast(name) : nullptr;
    return cast != nullptr ? getWeakComponent(cast->objectRef) : nullptr;
}

// ---- camera and cast keys ----

void EventerDemoDefault::_startCameraUpdate(const sEvent& event) {
    DemoPlayer* player = getDemoPlayer();
    // queueChain marks each key it visits as active. A key that was already queued as part of an
    // earlier chain therefore stops here when its own start comes, instead of being queued a
    // second time.
    if (findActiveEvent(event) >= 0 || player == nullptr) {
        return;
    }
    Camera* camera = player->state().camera;
    // While the cutscene camera is off, only an event with "active" set may switch it on. The
    // camera is first put at the event's own position and rotation, with zeros for unset ones, so
    // the first picture does not show an old place. When it is already on, the key moves it from
    // where it stands.
    if (player->state().cameraOn == 0) {
        if (!event.getBool("active")) {
            return;
        }
        const SyntaxVector pos = event.getVector("pos");
        const SyntaxVector rot = event.getVector("rot");
        camera->setLocalPosition(isSet(pos) ? vectorOf(pos) : Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        camera->setLocalRotation(isSet(rot) ? radiansOf(rot) : Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        player->beginDemoCamera();
    }
    std::vector<const sEvent*> chain;
    for (const sEvent* item : player->findEvents(event.name)) {
        chain.push_back(item);
    }
    // The whole list of camera keys is passed; queueChain cuts it down to this key and those that
    // follow it.
    queueChain(chain, event, camera, false);
}

void EventerDemoDefault::_startCastUpdate(const sEvent& event) {
    DemoPlayer* player = getDemoPlayer();
    if (findActiveEvent(event) >= 0 || player == nullptr) {
        return;
    }
    const std::string castName = event.getString("cast_target");
    ComponentBase* object = castObject(castName);
    if (object == nullptr) {
        return;
    }
    // A key without length, say from frame 120 to 120, has no time to interpolate, so its values
    // are set at once and unset ones stay as they are. It still passes through queueChain below,
    // which marks it active.
    if (event.startFrame >= event.endFrame) {
        const SyntaxVector pos = event.getVector("pos");
        const SyntaxVector rot = event.getVector("rot");
        const SyntaxVector scl = event.getVector("scl");
        if (isSet(pos)) {
            object->setLocalPosition(vectorOf(pos));
        }
        if (isSet(rot)) {
            object->setLocalRotation(radiansOf(rot));
        }
        if (isSet(scl)) {
            object->setLocalScale(vectorOf(scl));
        }
    }
    std::vector<const sEvent*> chain;
    for (const sEvent* item : player->findEvents(event.name)) {
        // Keys of all casts share one event name, so the list is narrowed to this cast; otherwise
        // the chain would run on into another cast's keys.
        if (item == &event || item->getString("cast_target") == castName) {
            chain.push_back(item);
        }
    }
    queueChain(chain, event, object, true);
}

// Queues the started key and the keys that continue from it, so the LerpTransrate knows the path
// ahead. Both callers have checked that the player is linked, which this relies on. Each key
// visited becomes active, even one that sets nothing, and is removed by its own end event. The
// link carries no object, because a key creates none.
void EventerDemoDefault::queueChain(const std::vector<const sEvent*>& events, const sEvent& started,
                                    ComponentBase* target, bool withScale) {
    DemoPlayer* player = getDemoPlayer();
    auto it = std::find(events.begin(), events.end(), &started);
    if (it == events.end()) {
        // A copy of a timeline event: chain from the one it copies.
        it = std::find_if(events.begin(), events.end(), [&](const sEvent* item) {
            return item->data == started.data && item->startFrame == started.startFrame;
        });
    }
    std::vector<const sEvent*> items;
    // A key found neither by address nor by its data and start frame is played alone.
    if (it == events.end()) {
        items.push_back(&started);
    } else {
        items.assign(it, events.end());
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const sEvent& item = *items[i];
        const SyntaxVector pos = item.getVector("pos");
        const SyntaxVector rot = item.getVector("rot");
        // The camera takes no scale keys, so a vector that isSet turns down stands in for "scl".
        const SyntaxVector scl = withScale ? item.getVector("scl") : SyntaxVector{kUnset, 0.0f, 0.0f, 1.0f};
        const bool posSet = isSet(pos);
        const bool rotSet = isSet(rot);
        const bool sclSet = isSet(scl);
        const sEvent* next = i + 1 < items.size() ? items[i + 1] : nullptr;
        // Only position keys carry the chain on, and a next key with curve 3 ends it. Take keys A,
        // B and C, all with a nonzero x, where B has curve 1 and C has curve 3: A continues into
        // B, B is queued and ends the chain, and C waits for its own start event.
        const bool continues =
            posSet && next != nullptr && next->getInt("pos_curve") != 3 && next->getVector("pos")[0] != 0.0f;
        if (posSet || rotSet || sclSet) {
            CameraKey key;
            if (posSet) {
                key.position = vectorOf(pos);
                key.positionCurve = curveOf(item.getInt("pos_curve"));
                // Only a key with curve 3 that no key continues gets 0 here; all other position
                // keys are part of a path.
                key.continues = (continues || item.getInt("pos_curve") != 3) ? 1 : 0;
            }
            if (rotSet) {
                key.rotation = radiansOf(rot);
                key.rotationCurve = curveOf(item.getInt("rot_curve"));
            }
            if (sclSet) {
                key.scale = vectorOf(scl);
                key.scaleCurve = curveOf(item.getInt("scl_curve"));
            }
            // The first key gets the time left from the current frame, since its start may come a
            // little late; later keys get their full length. A key from 100 to 130 started at
            // frame 102.5 lasts 27.5 frames, and the next one, from 130 to 160, lasts 30.
            key.duration =
                i == 0 ? item.endFrame - player->state().curFrame : item.endFrame - item.startFrame;
            queueKey(target, key);
        }
        addActiveEvent(item, nullptr);
        if (!continues) {
            break;
        }
    }
}

void EventerDemoDefault::_endCameraUpdate(const sEvent& event) {
    // "active" tells whether the cutscene camera stays on after the key. The key therefore runs to
    // its end before the camera is switched off.
    if (!event.getBool("active")) {
        if (DemoPlayer* player = getDemoPlayer()) {
            player->endDemoCamera();
        }
    }
    removeActiveEvent(findActiveEvent(event));
}

// Visibility and the follow-up action take effect at the end of the key, once the cast has
// arrived, and not at its start.
void EventerDemoDefault::_endCastUpdate(const sEvent& event) {
    if (ComponentBase* object = castObject(event.getString("cast_target"))) {
        object->setRender(event.getBool("visible"), true);
        const std::string action = event.getString("play_action");
        // Actions and motions are an action object's; a handed-over object of another kind keeps its own.
        auto* actor = dynamic_cast<ActionGameObject*>(object);
        if (!action.empty() && actor != nullptr) {
            // One field serves two uses: text containing ".qmo2" is a motion file and is looked up
            // without folder and extension, so "chara/walk.qmo2" is searched as "walk"; other text
            // is the name of an action. A motion that is not found changes nothing.
            if (action.find(".qmo2") == std::string::npos) {
                actor->playAction(action.c_str());
            } else if (Xellib::CQmo* motion = Private::findMotion(stripFolderAndExtension(action).c_str())) {
                actor->setMotion(motion, "");
            }
        }
    }
    removeActiveEvent(findActiveEvent(event));
}

void EventerDemoDefault::_startCameraMotion(const sEvent& event) {
    DemoPlayer* player = getDemoPlayer();
    if (player == nullptr) {
        return;
    }
    // Switched on before the motion is looked up, so the cutscene camera is in use even if the
    // motion is not found.
    player->beginDemoCamera();
    Xellib::CQcm* motion =
        Private::findCameraMotion(stripFolderAndExtension(event.getString("mot_name")).c_str());
    if (motion == nullptr) {
        return;
    }
    Camera* camera = player->state().camera;
    camera->setLocalPosition(vectorOf(event.getVector("pos")));
    camera->setLocalRotation(radiansOf(event.getVector("rot")));
    camera->setLocalScale(vectorOf(event.getVector("scl")));
    ModelAnim* follow = nullptr;
    // The motion can run in step with a cast: the ModelAnim named by the event becomes its frame
    // source. Without a live cast, or with a component of another type, follow stays null and the
    // motion runs on its own.
    if (ComponentBase* object = castObject(event.getString("sync_cast"))) {
        follow = dynamic_cast<ModelAnim*>(firstNamed(object, event.getString("sync_component")));
    }
    CameraMotionParam param;
    param.follow = follow != nullptr ? 1 : 0;
    param.blendInTime = event.getFloat("fusion");
    param.keepAtEnd = 1;
    param.frameSource = follow;
    param.startFrame = 0.0f;
    param.endFrame = -1.0f;
    param.speed = 1.0f;
    camera->playCameraMotion(motion, param);
}

void EventerDemoDefault::_endCameraMotion(const sEvent&) {}

void EventerDemoDefault::_startCameraShake(const sEvent& event) {
    ComponentManager* manager = findComponentManager();
    // The shake goes to the main camera component, which need not be the cutscene's own camera.
    auto* camera = dynamic_cast<Camera*>(manager != nullptr ? manager->getMainCameraComponent() : nullptr);
    if (camera == nullptr) {
        return;
    }
    const std::int32_t preset = event.getInt("use_priset");
    Vector4 amplitude;
    float frames = 0.0f;
    Vector4 counts;
    std::int32_t flags = 0;
    if (preset != 0) {
        // Outside the preset table there is no shake to pick.
        if (preset < 1 || preset >= static_cast<std::int32_t>(kShakePresets.size())) {
            return;
        }
        const ShakePreset& row = kShakePresets[static_cast<std::size_t>(preset)];
        // The second axis gets half the size: preset 3 gives 0.01, 0.005 and 0.01 over 60 frames.
        // Flags 7 switches on all three bits that the event's own options set one by one below: 1
        // for position, 2 for focus and 4 for a random wave direction.
        amplitude = {row.size, row.size * 0.5f, row.size, 1.0f};
        frames = row.frames;
        counts = {-1.0f, -2.0f, -3.0f, 1.0f};
        flags = 7;
    } else {
        const sEvent option = event.getSubEvent("shake_option");
        amplitude = vectorOf(event.getVector("shake_size"));
        frames = event.getFloat("frame");
        counts = vectorOf(event.getVector("shake_count"));
        flags = (option.getBool("shake_pos") ? 1 : 0) | (option.getBool("shake_focus") ? 2 : 0) |
                (option.getBool("rand_wave_dir") ? 4 : 0);
    }
    camera->startShake(amplitude, frames, counts, flags, "LinerDown");
}

// ---- cast motions, joints and binds ----

void EventerDemoDefault::_startCastMotion(const sEvent& event) {
    auto* actor = dynamic_cast<ActionGameObject*>(castObject(event.getString("cast_target")));
    if (actor == nullptr) {
        return;
    }
    const float eventSpeed = event.getString("speed").empty() ? 1.0f : event.getFloat("speed");
    // Each entry may bring a motion, a visibility animation or both, and is skipped only if
    // neither is found. It applies to every ModelAnim with the target's name, while "loop" and
    // "fusion" come from the event and hold for all its entries.
    for (const sEvent& entry : event.getSubEvents("comp_motion")) {
        Xellib::CQmo* motion = Private::findMotion(stripFolderAndExtension(entry.getString("qmo")).c_str());
        const Xellib::Resource::QmvRecord* variant =
            Private::findMotionVariant(stripFolderAndExtension(entry.getString("qmv")).c_str());
        if (motion == nullptr && variant == nullptr) {
            continue;
        }
        MotionParam param{kMotionParamUnset, kMotionParamUnset,     kMotionParamUnset,
                          kMotionParamUnset, kMotionParamUnsetLoop, kMotionParamUnset};
        const float start = entry.getFloat("start_frame");
        param.currentFrame = start;
        param.startFrame = start;
        param.endFrame = entry.getString("end_frame").empty() ? -1.0f : entry.getFloat("end_frame");
        // The two speeds multiply, and an empty one counts as 1: an entry at 0.5 in an event at 2
        // plays at 1, and with both empty it also plays at 1.
        param.playSpeed = (entry.getString("speed").empty() ? 1.0f : entry.getFloat("speed")) * eventSpeed;
        param.loop = event.getBool("loop") ? 1 : 0;
        param.fusionFrame = event.getFloat("fusion");
        const std::string target = entry.getString("comp_target");
        if (motion != nullptr) {
            actor->setMotion(motion, target.c_str());
        }
        for (ComponentBase* component : actor->getComponentsByName(target.c_str())) {
            auto* anim = dynamic_cast<ModelAnim*>(component);
            if (anim == nullptr) {
                continue;
            }
            if (motion != nullptr) {
                // The parameters follow setMotion above, so they land on the motion just set.
                anim->setMotionParam(param);
            }
            if (variant != nullptr) {
                anim->setVisibleAnime(variant);
                Model::VisibleAnime& play = anim->visibleAnime();
                if (param.startFrame != kUnset) {
                    play.frame = param.startFrame;
                    play.loopStart = param.startFrame;
                }
                play.speed = param.playSpeed;
                // An end below 0, which is also what an empty "end_frame" became above, means the
                // last record: a variant with 40 records ends at 39.
                play.end =
                    param.endFrame < 0.0f ? static_cast<float>(variant->recordSize - 1) : param.endFrame;
                play.loop = param.loop;
                anim->updateVisibleAnime(0.0f);
            }
        }
    }
}

void EventerDemoDefault::_startCastJointRotate(const sEvent& event) {
    ComponentBase* object = castObject(event.getString("cast_target"));
    if (object == nullptr) {
        return;
    }
    const float fusion = event.getFloat("fusion");
    for (const sEvent& entry : event.getSubEvents("joint_rotate")) {
        // An empty field falls back to "LinerUpper", whereas an index outside the built-in table
        // gives an empty curve name.
        const std::string curve = entry.getString("rot_curve").empty() ? std::string("LinerUpper")
                                                                       : curveOf(entry.getInt("rot_curve"));
        const Vector4 rotation = radiansOf(entry.getVector("rot_offset"));
        const std::string joint = entry.getString("joint_target");
        for (ComponentBase* component : object->getComponentsByName(entry.getString("comp_target").c_str())) {
            if (auto* model = dynamic_cast<Model*>(component)) {
                model->setJointRotate(joint, rotation, fusion, curve);
            }
        }
    }
}

void EventerDemoDefault::_startCastBind(const sEvent& event) {
    ComponentBase* bound = castObject(event.getString("cast_target"));
    ComponentBase* holder = castObject(event.getString("bind_cast_target"));
    // A cast cannot become its own parent, and both casts must still be alive.
    if (bound == nullptr || holder == nullptr || bound == holder) {
        return;
    }
    auto* model = dynamic_cast<Model*>(firstNamed(holder, event.getString("bind_comp_target")));
    if (model == nullptr) {
        return;
    }
    // The offsets are local values, so they are written after the attach; they then count from the
    // new parent and its joint, not from the old parent.
    model->attachChild(bound, {0, 0, 0});
    bound->setParentJoint(event.getString("bind_joint_target"));
    bound->setLocalPosition(vectorOf(event.getVector("pos_offset")));
    bound->setLocalRotation(vectorOf(event.getVector("rot_offset")));
}

void EventerDemoDefault::_endCastBind(const sEvent& event) {
    ComponentBase* bound = castObject(event.getString("cast_target"));
    ComponentBase* holder = castObject(event.getString("bind_cast_target"));
    // Repeats the checks of the start handler, so an event whose cast was to be bound to itself
    // does not detach that cast from an unrelated parent.
    if (bound == nullptr || holder == nullptr || bound == holder) {
        return;
    }
    if (ComponentBase* parent = bound->getParent()) {
        parent->detachChild(bound, {1, 1, 1});
    }
}

// ---- effects ----

void EventerDemoDefault::startEffect(const sEvent& event, bool loop, EffectFactory factory) {
    EffectPlayParam param;
    param.name = event.getString("eff_name");
    param.pass = event.getBool("rend_timing") ? 1 : 0;
    param.order = event.getInt("rend_priority");
    param.depthSort = event.getBool("z_sort_off") ? 0 : 1;
    param.loop = loop ? 1 : 0;
    param.layer4 = 0;
    param.deleteWhenEnded = 1;
    ComponentBase* object = castObject(event.getString("bind_cast"));
    Model* model = nullptr;
    std::string partner;
    const std::string joint = event.getListItemName("bind_joint");
    if (object != nullptr) {
        model = dynamic_cast<Model*>(firstNamed(object, event.getString("bind_comp")));
        if (auto* anim = dynamic_cast<ModelAnim*>(model)) {
            // Has to be known before the effect is created, because mirroring is one of the
            // creation parameters. A non-empty partner makes a mirrored effect, and attachAtJoint
            // gets both joint names.
            partner = anim->getMirrorJointName(joint);
        }
    }
    param.mirror = partner.empty() ? 0 : 1;
    EffectObject* effect = factory(param);
    if (effect == nullptr) {
        return;
    }
    const SyntaxVector pos = event.getVector("pos");
    effect->setLocalPosition(vectorOf(pos));
    effect->setLocalRotation(radiansOf(event.getVector("rot")));
    effect->setLocalScale(vectorOf(event.getVector("scl")));
    if (object != nullptr) {
        if (model != nullptr) {
            const bool keepRotation = event.getBool("bind_not_rot");
            Vector4 worldRotation{0.0f, 0.0f, 0.0f, 1.0f};
            if (keepRotation) {
                // Attached to the model first, without a joint, to read the world rotation the
                // effect has there. It is put back after attachAtJoint, so the joint's own turn
                // does not tilt the effect.
                model->attachChild(effect, {0, 0, 0});
                effect->getWorldRotation(worldRotation);
            }
            attachAtJoint(effect, model, joint, partner);
            if (keepRotation) {
                // Clears one bit and keeps the rest, so a mask of 7 would become 5. Without this
                // the joint's rotation would go on being inherited and the restored rotation would
                // not last.
                effect->impl().inheritanceMask &= ~2u;
                ComponentBase::markDirty(effect);
                effect->setWorldRotation(worldRotation);
                if (!loop) {
                    // Turns the offset by the kept rotation, each result being a matrix row times
                    // the position. With a rotation of zero the matrix is the identity and an
                    // offset of (2, 0, 1) stays as it is. A loop keeps its untouched "pos".
                    const Xellib::Matrix44 turn = effect->eulerToMatrix(worldRotation);
                    Vector4 turned{0.0f, 0.0f, 0.0f, 1.0f};
                    for (int row = 0; row < 3; ++row) {
                        (&turned.x)[row] = turn.m[row][0] * pos[0] + turn.m[row][1] * pos[1] +
                                           turn.m[row][2] * pos[2] + turn.m[row][3] * pos[3];
                    }
                    effect->setLocalPosition(turned);
                }
            }
        } else {
            object->attachChild(effect, {0, 0, 0});
        }
        // An effect that does not follow is attached all the same, because the joint decides where
        // it appears; only then is it left in place.
        if (!event.getBool("bind_follow")) {
            leaveInPlace(effect);
        }
    }
    if (loop) {
        // Only a loop needs the link, by which _endEffect_Loop finds the effect again.
        addActiveEvent(event, effect);
    }
}

void EventerDemoDefault::_startEffect_OneShot(const sEvent& event) {
    startEffect(event, false, [](const EffectPlayParam& param) { return EffectObject::create(param, 0); });
}

void EventerDemoDefault::_startEffect_Loop(const sEvent& event) {
    startEffect(event, true, [](const EffectPlayParam& param) { return EffectObject::create(param, 0); });
}

void EventerDemoDefault::_endEffect_Loop(const sEvent& event) {
    const int index = findActiveEvent(event);
    // The object is read before its entry is removed, as the index no longer stands for it
    // afterwards. An effect that is gone gives null, and the cast passes that on.
    ComponentBase* object = activeEventObject(index);
    removeActiveEvent(index);
    auto* effect = dynamic_cast<EffectObject*>(object);
    if (effect == nullptr) {
        return;
    }
    stopLoopEffect(effect, event.getInt("delete_method"));
}

// ---- sounds and voices ----

ComponentBase* EventerDemoDefault::createSoundPlayer(const sEvent& event, const char* cueKey, bool isVoice) {
    if (getAudioRootObject() == nullptr) {
        return nullptr;
    }
    ComponentBase* object = castObject(event.getString("bind_cast"));
    const std::string cue = event.getString(cueKey);
    // Gives 0 for a sound on a cast, 1 for a sound without one, 2 for a voice on a cast and 3 for
    // a voice without one. The same test picks the 3D player below, so category and player type
    // agree.
    const int category = (isVoice ? 2 : 0) + (object == nullptr ? 1 : 0);
    const char* categoryName = getAudioCategory(category);
    // A string must not be built from a null pointer, so a missing category name becomes an empty
    // track.
    const tsd::string track = categoryName != nullptr ? categoryName : "";
    AudioPlay* sound =
        object == nullptr ? generateAudioPlay(cue.c_str(), track) : generateAudio3dPlay(cue.c_str(), track);
    if (sound == nullptr) {
        return nullptr;
    }
    sound->setEngineName(cue.c_str());
    if (object != nullptr) {
        ComponentBase* bound = firstNamed(object, event.getString("bind_comp"));
        if (auto* model = dynamic_cast<Model*>(bound)) {
            model->attachChild(sound, {0, 0, 0});
            sound->setParentJoint(event.getListItemName("bind_joint"));
        } else {
            object->attachChild(sound, {0, 0, 0});
        }
    } else {
        ComponentBase* root = getRoot() != nullptr ? getRoot() : this;
        root->attachChild(sound, {0, 0, 0});
    }
    return sound;
}

void EventerDemoDefault::_startSE_OneShot(const sEvent& event) {
    // The returned player is not entered in the list, so no end event refers to it; _startSE_Loop
    // does enter it, for _endSE_Loop to delete.
    createSoundPlayer(event, "se_name", false);
}

void EventerDemoDefault::_startSE_Loop(const sEvent& event) {
    if (ComponentBase* sound = createSoundPlayer(event, "se_name", false)) {
        addActiveEvent(event, sound);
    }
}

void EventerDemoDefault::_startVoice(const sEvent& event) {
    createSoundPlayer(event, "voice_name", true);
}

void EventerDemoDefault::_endSE_Loop(const sEvent& event) {
    const int index = findActiveEvent(event);
    ComponentBase* object = activeEventObject(index);
    // The link goes before the object is deleted, so the list does not keep an entry for a deleted
    // player. Unlike a loop effect, the sound has no choice of ending and is deleted outright.
    removeActiveEvent(index);
    if (object != nullptr) {
        if (ComponentManager* manager = findComponentManager()) {
            manager->deleteComponent(object);
        }
    }
}

} // namespace XelEngine::Component
