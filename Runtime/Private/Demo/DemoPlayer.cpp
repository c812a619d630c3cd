/*
 * Plays one registered cutscene at a time: play looks up the record, binds its casts, remembers
 * the camera of layer 1 and starts the timeline, and stop undoes this. In between, update advances
 * the frame counter and applyMove steps the timeline over the range from prevFrame to curFrame. A
 * cast is either built here and deleted at the end, or handed over by the caller, altered for the
 * cutscene and given back. The bindings in _casts and the records in swapRecords carry what the
 * giving back needs, so they have to stay in the same cast order.
 */
#include "Runtime/Private/Demo/DemoPlayer.h"

#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/DataBase/TextConvert.h"
#include "Runtime/Private/Demo/DemoDataBase.h"
#include "Runtime/Private/Demo/EventerDemoBase.h"
#include "Runtime/Private/Obj/ActionGameObject.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"
#include "Runtime/Private/Obj/Component/Camera/Camera.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

#include <algorithm>
#include <mutex>

namespace XelEngine::Component {
namespace {

using Action::ActManager;
using Action::Eventer::EventerActionDefault;

// The cutscene camera carries the engine name the camera events look for.
class DemoCamera final : public Camera {
public:
    DemoCamera() { _engineName = "demoCamera"; }
};

// The cast's action tables into the action system's shared data bases (types already defined are
// kept), then its action packages into the manager; nothing here attaches, so no root lock is taken under
// the data bases' mutex.
void loadCastActData(ActManager* manager, const std::string& demoName, const std::string& castName) {
    // The copy from getCastActFiles shares its blocks with the data base record, so the lock is
    // held until the tables and packages have been read; an unregistration in between could take
    // the blocks away.
    std::lock_guard<std::recursive_mutex> lock(dataBaseMutex());
    const DemoCastActFile files = DemoActFileDataBase::getInstance()->getCastActFiles(demoName, castName);
    // The event table is loaded with the list data base as an argument, so the lists go in first.
    // A cast that has just one of the two tables loads neither.
    if (files.listTable.data != nullptr && files.eventTable.data != nullptr) {
        Action::ActAdjustListDataBase* lists = Action::ActAdjustListDataBase::getInstance();
        lists->loadFromText(files.listTable.data, files.listTable.size, 1, false);
        Action::ActAdjustEventDataBase::getInstance()->loadFromText(files.eventTable.data,
                                                                    files.eventTable.size, lists, 1, false);
    }
    if (manager != nullptr) {
        for (const DemoFileCopy& package : files.actPackages) {
            manager->registActData(package.data, package.size, 0);
        }
    }
}

// The two vectors are parallel: entry i of one belongs to entry i of the other, so both are erased
// at the same index. After an erase i stays where it is, because the next pair has moved into its
// place. With the pairs A, A, B and A to remove, i stays 0 for two erases and then passes B, so
// duplicates go in one call.
bool removeListener(std::vector<DemoListenerCallback>& callbacks, std::vector<ComponentBase*>& listeners,
                    DemoListenerCallback callback, ComponentBase* eventer) {
    bool removed = false;
    for (std::size_t i = 0; i < callbacks.size();) {
        if (callbacks[i] == callback && listeners[i] == eventer) {
            callbacks.erase(callbacks.begin() + static_cast<std::ptrdiff_t>(i));
            listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

} // namespace

// Decides whether skip has to run an event it jumps over. The event's own skip_call settles it
// when it is 1 (no) or 2 (yes); another value leaves it to the variable's group text read as a
// number, where odd means yes. With skip_call 0 and group "3", 3 % 2 is 1 and the event is run;
// with group "2" the remainder is 0 and it is not.
bool isSkipCallEvent(const sEvent& event) {
    const std::int32_t call = event.getInt("skip_call");
    if (call == 1) {
        return false;
    }
    if (call == 2) {
        return true;
    }
    return stringToInt(event.getVariableInfo("skip_call").group) % 2 != 0;
}

DemoPlayer::DemoPlayer() : _state(std::make_unique<DemoPlayState>()) {
    setActive(false);
    // A movement root: moves of the casts below are not passed on to the cutscene object.
    _featureBits |= 1u;
    updateSubtreeFlags(this);
    Camera* camera = createComponent<DemoCamera>(true);
    attachChild(camera);
    camera->updateWorldMatrix(false);
    camera->setAxisMode();
    camera->work().smoothEye = 0;
    camera->work().smoothTarget = 0;
    camera->setLocalPosition({0.0f, 0.0f, 0.0f, 1.0f});
    camera->setActive(false);
    // beginDemoCamera and endDemoCamera use this pointer without a null check, so the camera has
    // to live as long as the player can play.
    _state->camera = camera;
}

DemoPlayer::~DemoPlayer() {
    // Left playing, the casts would stay taken over and layer 1 and the listener on a dead camera.
    if (isPlaying()) {
        stop();
    }
}

void DemoPlayer::registerClassNames() {
    EventPlayerBase::registerClassNames();
    registerClassName("DemoPlayer");
}

// ---- playing ----

bool DemoPlayer::play(const std::string& name, const DemoPlayParam* param) {
    if (isPlaying()) {
        return false;
    }
    DemoData* record = DemoDataBase::getInstance()->findDemo(name);
    if (record == nullptr) {
        return false;
    }
    // Set before the casts, because setupCasts, buildCast and takeOver take the cutscene's name
    // from it.
    _current = record;
    setupCasts(param);
    if (param != nullptr) {
        _drawLayers = param->drawLayers;
    }
    DemoPlayState& s = *_state;
    s.savedCamera = nullptr;
    s.savedCameraOwner = {};
    if (ComponentManager* manager = getComponentManager()) {
        s.savedCamera = manager->getLayerCamera(1);
        if (s.savedCamera != nullptr) {
            // The manager gives the bare camera of the layer, which has no weak reference of its
            // own. The component that owns it is therefore looked up, so that endDemoCamera can
            // tell whether it still lives. When no component owns it, the reference stays empty
            // and endDemoCamera treats the camera as living.
            for (ComponentBase* component : manager->getCameras()) {
                auto* owner = dynamic_cast<Camera*>(component);
                if (owner != nullptr && &owner->getCamera() == s.savedCamera) {
                    s.savedCameraOwner = makeWeakComponent(owner);
                    break;
                }
            }
        }
    }
    setActive(true);
    if (param != nullptr) {
        s.curFrame = param->startFrame;
        // A negative loopEnd stands for the whole length: with a demo_frame of 300, -1 gives 300,
        // while 120 stays 120 and 0 stays 0.
        s.loopEnd = param->loopEnd >= 0.0f ? param->loopEnd : record->demo_frame;
        s.loop = param->loop;
    } else {
        s.curFrame = 0.0f;
        s.loopEnd = record->demo_frame;
        s.loop = 0;
    }
    // Called ahead of the first stepFrame, so the listeners know of the start before an event due
    // at the start frame runs.
    callListeners(true);
    setTimeline(&record->events, DemoEventDataBase::getInstance());
    clearEventBits();
    activeEventsList().clear();
    // The events due at the start frame start here, on the caller's thread.
    stepFrame(s.curFrame, s.curFrame, s.loopEnd, s.loop != 0, true);
    return true;
}

// Moves the frame counter but not the timeline, which applyMove steps afterwards. Reaching the
// length stops the cutscene here and clears _current, so a following applyMove has no timeline
// left to step. With a length of 300, frame 299.5 and a step of 1, curFrame becomes 300.5 and stop
// runs without skip, because nothing of the length remains.
void DemoPlayer::update(float step) {
    EventPlayerBase::update(step);
    if (_current == nullptr) {
        return;
    }
    _state->prevFrame = _state->curFrame;
    _state->curFrame += step;
    if (_state->curFrame >= _current->demo_frame) {
        stop();
    }
}

// Steps the range the last update left behind, so the two belong together in pairs; a second call
// without an update between would hand the same range to stepFrame again.
void DemoPlayer::applyMove() {
    if (_current != nullptr) {
        const DemoPlayState& s = *_state;
        stepFrame(s.prevFrame, s.curFrame, s.loopEnd, s.loop != 0, false);
    }
    EventPlayerBase::applyMove();
}

bool DemoPlayer::stop() {
    // A handler that stops the player again while it stops finds it stopping.
    if (!isPlaying() || _stopping) {
        return false;
    }
    _stopping = true;
    // Running events are ended first, while the casts and the camera are still bound; skip below
    // then deals with those that lie ahead.
    stopActiveEvents(nullptr);
    // A stop at frame 120 of 300 still has events ahead and goes through skip; one at 300 or later
    // does not.
    if (_current->demo_frame > _state->curFrame) {
        skip();
    }
    callListeners(false);
    // Has to come before releaseCasts, because it restores the interpolation modes from
    // swapRecords, which releaseCasts clears, and reaches the models of built casts, which
    // releaseCasts deletes.
    endDemoCamera();
    releaseCasts();
    setActive(false);
    // Dropped after the steps above, since skip reads the events and the cutscene's name through
    // it.
    _current = nullptr;
    _stopping = false;
    return true;
}

// Brings about the end state without playing the frames in between: marked events still ahead are
// run through the demo eventers, then the handed-over casts are put at their last places. Built
// casts are left where they are, because releaseCasts deletes them. The frame counter does not
// move.
void DemoPlayer::skip() {
    if (_current == nullptr) {
        return;
    }
    std::vector<EventerDemoBase*> eventers;
    if (GameObject* owner = getOwnerObject()) {
        // The search starts at the owner object and not at the player, because eventers may hang
        // beside the player, as the one DemoObject::play attaches does.
        eventers = owner->collectComponents<EventerDemoBase>(EventerDemoBase::kClassName);
    }
    if (!eventers.empty()) {
        for (sEvent& event : _current->events) {
            // With curFrame at 120, an event starting at 119 is passed over, while one at 120 or
            // later is run if it is marked for skipping.
            if (event.startFrame < _state->curFrame || !isSkipCallEvent(event)) {
                continue;
            }
            const std::int32_t timing = timingKind(event);
            for (EventerDemoBase* eventer : eventers) {
                eventer->startEvent(&event);
                // Kinds 0 and 2 get their end right after their start, as stop steps the timeline
                // no further; other kinds get the start alone.
                if (timing == 0 || timing == 2) {
                    eventer->endEvent(&event);
                }
            }
        }
    }
    // The last places are read under the data bases' mutex (the loader thread may change the cast
    // table) and applied after it, as in setupCasts: placing an object may take its tree's root lock.
    struct LastPlace {
        ComponentBase* object;
        Xellib::Vector4 position;
        Xellib::Vector4 rotation;
        Xellib::Vector4 scale;
    };
    std::vector<LastPlace> places;
    {
        std::lock_guard<std::recursive_mutex> lock(dataBaseMutex());
        DemoCastDataBase* castData = DemoCastDataBase::getInstance();
        for (const DemoCastBinding& binding : _casts) {
            ComponentBase* object = getWeakComponent(binding.objectRef);
            if (binding.handedOver == 0 || object == nullptr) {
                continue;
            }
            if (const DemoCast* cast = castData->findCast(_current->name, binding.name)) {
                places.push_back({object, cast->last_pos, cast->last_rot, cast->last_scl});
            }
        }
    }
    for (const LastPlace& place : places) {
        place.object->setLocalPosition(place.position);
        place.object->setLocalRotation(place.rotation);
        place.object->setLocalScale(place.scale);
    }
}

void DemoPlayer::callListeners(bool start) {
    // Copied: a listener may change the lists.
    const std::vector<DemoListenerCallback> callbacks = start ? _state->startCallbacks : _state->endCallbacks;
    const std::vector<ComponentBase*> listeners = start ? _state->startListeners : _state->endListeners;
    // The pass follows the copies, so a listener removed during it is still called and one added
    // during it has to wait for the next.
    for (std::size_t i = 0; i < callbacks.size(); ++i) {
        callbacks[i](listeners[i]);
    }
}

// ---- casts ----

void DemoPlayer::setupCasts(const DemoPlayParam* param) {
    _casts.clear();
    if (_current == nullptr) {
        return;
    }
    // The cast table is shared with the data-pack loader thread, so it is read under the data bases'
    // mutex; the casts are built and attached after it, since an attach takes its tree's root lock and
    // the move worker takes this mutex under a root lock (an event changing a variable).
    std::vector<DemoCast> casts;
    {
        std::lock_guard<std::recursive_mutex> lock(dataBaseMutex());
        for (const DemoCast* cast : DemoCastDataBase::getInstance()->getCasts(_current->name)) {
            casts.push_back(*cast);
        }
    }
    for (const DemoCast& cast : casts) {
        DemoCastBinding binding;
        binding.name = cast.cast_name;
        if (param != nullptr) {
            // The first non-null object given under the cast's name is taken; later entries of the
            // same name are ignored.
            for (const auto& [name, object] : param->namedObjects) {
                if (object != nullptr && name == cast.cast_name) {
                    binding.object = object;
                    binding.handedOver = 1;
                    break;
                }
            }
        }
        if (binding.object == nullptr) {
            // A swap cast is played by an object of the caller. Without one it gets no binding at
            // all, so findCast returns null for its name.
            if (cast.swap) {
                continue;
            }
            binding.object = buildCast(cast.cast_name);
        } else {
            takeOver(binding.object, cast.cast_name);
        }
        // Later steps reach the object through this reference, since it may be destroyed while the
        // cutscene plays.
        binding.objectRef = makeWeakComponent(binding.object);
        attachChild(binding.object);
        _casts.push_back(std::move(binding));
    }
}

ComponentBase* DemoPlayer::buildCast(const std::string& castName) {
    auto* object = createComponent<ActionGameObject>(false);
    object->state().resourceMarker = nullptr;
    object->requestStart(true);
    DemoCastDataBase::getInstance()->buildCastModels(object, _current->name, castName);
    object->attachChild(createComponent<EventerActionDefault>(true));
    object->setRender(false, true);
    // No velocity of its own moves a cast: the cutscene places it.
    for (Movement* movement : object->collectComponents<Movement>("Movement")) {
        movement->state().travelScale = 0.0f;
    }
    // The manager may be null: the shared tables are then still loaded, but no action package is
    // registered.
    loadCastActData(object->getActManager(), _current->name, castName);
    return object;
}

// Readies an object of the caller for the cutscene and records what releaseCasts and endDemoCamera
// must put back. Its own action managers are detached and kept aside, its collision blocks become
// static, and a new manager with the cast's action data takes over. The interpolation modes are
// merely noted here, as beginDemoCamera is what changes them.
void DemoPlayer::takeOver(ComponentBase* object, const std::string& castName) {
    DemoSwapRecord record;
    // Collected before the cutscene's own manager is attached, so that one does not end up among
    // the saved ones.
    for (ActManager* manager : object->collectComponents<ActManager>("ActManager")) {
        record.savedActManagers.push_back(manager);
        if (ComponentBase* parent = manager->getParent()) {
            parent->detachChild(manager);
        }
    }
    for (CollisionBlock* block : object->collectComponents<CollisionBlock>("CollisionBlock")) {
        // The flag is saved before it is overwritten, so a block that was static already stays so
        // after the cutscene.
        record.savedCollisions.emplace_back(makeWeakComponent(block), block->blockData().isStatic);
        block->blockData().isStatic = 1;
    }
    for (ModelAnim* anim : object->collectComponents<ModelAnim>("ModelAnim")) {
        record.savedAnimModes.emplace_back(makeWeakComponent(anim), anim->motionState().interpolateMode);
    }
    record.demoActManager = createComponent<ActManager>(true);
    record.demoActManagerRef = makeWeakComponent(record.demoActManager);
    loadCastActData(record.demoActManager, _current->name, castName);
    object->attachChild(record.demoActManager);
    record.demoActManager->attachChild(createComponent<EventerActionDefault>(true));
    _state->swapRecords.push_back(std::move(record));
}

// Deletes the built casts and gives the handed-over ones back with their own action managers and
// collision flags. Their interpolation modes have been restored by endDemoCamera before.
void DemoPlayer::releaseCasts() {
    ComponentManager* manager = getComponentManager();
    std::size_t swap = 0;
    for (const DemoCastBinding& binding : _casts) {
        ComponentBase* object = getWeakComponent(binding.objectRef);
        if (binding.handedOver == 0) {
            if (object != nullptr && manager != nullptr) {
                manager->deleteComponent(object);
            }
            continue;
        }
        if (swap >= _state->swapRecords.size()) {
            continue;
        }
        // The index counts handed-over casts alone: for the casts built, handed over, handed over,
        // the second binding takes record 0 and the third record 1. It moves on even when the
        // object has gone, so the later casts keep their own records.
        DemoSwapRecord& record = _state->swapRecords[swap++];
        if (object == nullptr) {
            continue;
        }
        // Keeping the world values leaves the object where the cutscene ended instead of letting
        // it jump when it loses the player as parent.
        if (ComponentBase* parent = object->getParent()) {
            parent->detachChild(
                object, {ComponentBase::KeepWorld, ComponentBase::KeepWorld, ComponentBase::KeepWorld});
        }
        // The cutscene's manager goes before the saved ones return, so the object does not carry
        // both.
        if (ComponentBase* demoManager = getWeakComponent(record.demoActManagerRef)) {
            if (ComponentBase* parent = demoManager->getParent()) {
                parent->detachChild(demoManager);
            }
            if (manager != nullptr) {
                manager->deleteComponent(demoManager);
            }
        }
        for (ActManager* saved : record.savedActManagers) {
            object->attachChild(saved);
        }
        for (const auto& [reference, flag] : record.savedCollisions) {
            if (auto* block = dynamic_cast<CollisionBlock*>(getWeakComponent(reference))) {
                block->blockData().isStatic = flag;
            }
        }
    }
    _state->swapRecords.clear();
}

// The result points into _casts, as do those of getCasts, and holds until setupCasts clears and
// refills the vector.
DemoCastBinding* DemoPlayer::findCast(std::string_view name) {
    for (DemoCastBinding& binding : _casts) {
        if (binding.name == name) {
            return &binding;
        }
    }
    return nullptr;
}

std::vector<DemoCastBinding*> DemoPlayer::getCasts() {
    std::vector<DemoCastBinding*> casts;
    for (DemoCastBinding& binding : _casts) {
        casts.push_back(&binding);
    }
    return casts;
}

// ---- camera ----

void DemoPlayer::beginDemoCamera() {
    DemoPlayState& s = *_state;
    if (AudioRootObject* audio = getAudioRootObject()) {
        // Saved just while nothing is saved yet. On a second call the cutscene camera is already
        // the listener and would otherwise be saved in place of the game's own.
        if (s.savedListener.raw == nullptr) {
            if (ComponentBase* listener = audio->getListener()) {
                s.savedListener = makeWeakComponent(listener);
            }
        }
        audio->setListener(s.camera);
    }
    if (s.savedCamera != nullptr) {
        Xellib::Camera& own = s.camera->getCamera();
        // The clip range is taken over from the camera that held layer 1 when play began.
        own.setNear(s.savedCamera->getNear());
        own.setFar(s.savedCamera->getFar());
    }
    for (const DemoCastBinding& binding : _casts) {
        if (ComponentBase* object = getWeakComponent(binding.objectRef)) {
            for (ModelAnim* anim : object->collectComponents<ModelAnim>("ModelAnim")) {
                anim->setInterpolateMode(2);
            }
        }
    }
    // An empty layer list means layer 1 alone.
    if (_drawLayers.empty()) {
        s.camera->addLayer(1);
    } else {
        for (std::int32_t layer : _drawLayers) {
            s.camera->addLayer(layer);
        }
    }
    s.cameraOn = 1;
}

// stop runs this even when beginDemoCamera was not called, so the parts below check first whether
// there is something to put back.
void DemoPlayer::endDemoCamera() {
    DemoPlayState& s = *_state;
    s.camera->work().motion = nullptr;
    ComponentManager* manager = getComponentManager();
    // A saved camera whose component has gone is not handed layer 1 again.
    const bool savedLives =
        s.savedCameraOwner.raw == nullptr || getWeakComponent(s.savedCameraOwner) != nullptr;
    // If layer 1 still shows the saved camera, nothing was switched and the layers are left alone.
    // Otherwise the saved camera gets layers 1 and 2 back.
    if (manager != nullptr && s.savedCamera != nullptr && savedLives &&
        s.savedCamera != manager->getLayerCamera(1)) {
        manager->clearLayerCamera(1);
        manager->setLayerCamera(s.savedCamera, 1, false);
        manager->setLayerCamera(s.savedCamera, 2, false);
    }
    if (s.savedListener.raw != nullptr) {
        if (AudioRootObject* audio = getAudioRootObject()) {
            // A listener that died in the meantime resolves to null, and the audio root then gets
            // null instead of keeping the cutscene camera.
            audio->setListener(getWeakComponent(s.savedListener));
        }
        // Emptied so that the next beginDemoCamera saves the listener afresh.
        s.savedListener = {};
    }
    // Built casts go back to mode 0, whereas handed-over ones get the modes takeOver noted for
    // each model.
    for (const DemoCastBinding& binding : _casts) {
        ComponentBase* object = getWeakComponent(binding.objectRef);
        if (binding.handedOver != 0 || object == nullptr) {
            continue;
        }
        for (ModelAnim* anim : object->collectComponents<ModelAnim>("ModelAnim")) {
            anim->setInterpolateMode(0);
        }
    }
    for (const DemoSwapRecord& record : s.swapRecords) {
        for (const auto& [reference, mode] : record.savedAnimModes) {
            if (auto* anim = dynamic_cast<ModelAnim*>(getWeakComponent(reference))) {
                anim->setInterpolateMode(mode);
            }
        }
    }
    s.cameraOn = 0;
}

// ---- listeners ----

void DemoPlayer::addStartListener(EventerDemoBase* eventer) {
    _state->startCallbacks.push_back(&EventerDemoBase::demoStartCallback);
    _state->startListeners.push_back(eventer);
}

void DemoPlayer::addEndListener(EventerDemoBase* eventer) {
    _state->endCallbacks.push_back(&EventerDemoBase::demoEndCallback);
    _state->endListeners.push_back(eventer);
}

bool DemoPlayer::removeStartListener(ComponentBase* eventer) {
    return removeListener(_state->startCallbacks, _state->startListeners, &EventerDemoBase::demoStartCallback,
                          eventer);
}

bool DemoPlayer::removeEndListener(ComponentBase* eventer) {
    return removeListener(_state->endCallbacks, _state->endListeners, &EventerDemoBase::demoEndCallback,
                          eventer);
}

} // namespace XelEngine::Component
