/*
 * Plays one effect on behalf of a game object, from the request to the object's own deletion. A
 * play only records its parameters; the next update starts the effect at the object's world matrix
 * and adds its step to a running time. The sync phase spends that time in an advance, which
 * carries out a pending stop, moves and steps the effect, then restarts a loop or ends the object.
 * Drawing queues the effect, and spends the time itself when synced values are not in use.
 */
#include "Runtime/Private/Effect/EffectObject.h"

#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Effect/EffectPlay.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace XelEngine {

EffectObject::EffectObject() : _handle(generateEffectPlay()) {
    setActive(false);
    setDrawLayer(1, false);
    setRotateOrder(0);
    _featureBits |= kSyncPhaseOnly;
    updateSubtreeFlags(this);
}

EffectObject::~EffectObject() {
    // The handle's own destructor leaves the instance running, so the effect is ended here at
    // once, together with the object.
    if (_handle != nullptr && _handle->isValid()) {
        _handle->stop(true);
    }
}

void EffectObject::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName("EffectObject");
}

const char* EffectObject::getClassName() const {
    return "EffectObject";
}

void EffectObject::onStart() {}

EffectObject* EffectObject::create(const EffectPlayParam& param, std::uint8_t deleteWithParent) {
    auto* effect = new EffectObject();
    effect->initializeOnce();
    effect->requestStart(true);
    if (ComponentManager* manager = getComponentManager()) {
        manager->setDeleteWithParent(effect, deleteWithParent);
    }
    effect->play(param);
    effect->setUserName(param.name);
    return effect;
}

void EffectObject::showOnLayer() {
    setDrawLayer(_param.layer4 != 0 ? 4 : 2, true);
}

void EffectObject::play(const EffectPlayParam& param) {
    // _param keeps the request as given, for restarts; _current is the working copy whose loop and
    // delete flags a stop may change.
    _param = param;
    _current = param;
    showOnLayer();
    setActive(true);
    _startPending = 1;
}

void EffectObject::stop(std::uint8_t mode, std::uint8_t deleteWhenEnded) {
    _stop = {1, mode, deleteWhenEnded};
}

// Starts a pending effect at the object's world matrix; it stays where it started for units that do not
// follow the object.
void EffectObject::apply(const Xellib::Matrix44& world) {
    if (_startPending == 0) {
        return;
    }
    _startPending = 0;
    if (_handle == nullptr) {
        return; // nothing can play: the next advance ends the object
    }
    EffectPlayRequest request;
    request.name = _param.name;
    request.matrix = world;
    request.mirror = _param.mirror;
    request.pass = _param.pass;
    request.order = _param.order;
    request.depthSort = _param.depthSort;
    EffectManager::getInstance()->play(request, *_handle);
    _handle->setWorldMatrix(world, &world);
}

void EffectObject::update(float step) {
    Xellib::Matrix44 world;
    getWorldMatrix(world);
    apply(world);
    GameObject::update(step);
    _accumulated += step;
}

void EffectObject::sync() {
    GameObject::sync();
    if (_startPending == 0 && _accumulated > 0.0f) {
        const float dt = _accumulated;
        _accumulated = 0.0f;
        advance(dt);
    }
    // The draw side reads these copies while the next update may start the effect again.
    _drawStartPending = _startPending;
    if (_handle != nullptr) {
        _handle->syncDrawState();
    }
}

void EffectObject::draw(Xellib::Camera*, int, bool) {
    const bool synced = useSyncedValues();
    if ((synced ? _drawStartPending : _startPending) != 0) {
        return;
    }
    // Without synced values, time not yet spent is spent here. It is zeroed before the call, so a
    // second draw before the next update advances nothing.
    if (!synced && _accumulated > 0.0f) {
        const float dt = _accumulated;
        _accumulated = 0.0f;
        advance(dt);
    }
    if (_handle != nullptr) {
        _handle->queueDraw();
    }
}

void EffectObject::advance(float dt) {
    // The stop comes before the step. With mode 1 the handle is cleared, its update does nothing,
    // loop is 0, and this same advance deactivates the object. With mode 0 the handle stays valid,
    // and advances return early until the instance has run out.
    if (_stop.requested != 0) {
        _current.deleteWhenEnded = _stop.deleteWhenEnded;
        _current.loop = 0;
        if (_handle != nullptr) {
            _handle->stop(_stop.mode != 0);
        }
        _stop = {};
    }
    Xellib::Matrix44 world;
    getWorldMatrix(world);
    if (_handle != nullptr) {
        _handle->setWorldMatrix(world, nullptr);
        _handle->update(dt);
        if (_handle->isValid()) {
            return;
        }
    }
    // Restarts within this advance: apply clears the pending flag just set, so drawing is not held
    // back until the next update.
    if (_current.loop != 0 && _handle != nullptr) {
        showOnLayer();
        _startPending = 1;
        apply(world);
        if (_handle->isValid()) {
            if (_accumulated > 0.0f) {
                _handle->update(_accumulated);
            }
            return;
        }
        // An effect that cannot start again ends the object instead of retrying every frame.
    }
    setActive(false);
    if (_current.deleteWhenEnded != 0) {
        if (ComponentManager* manager = getComponentManager()) {
            manager->deleteComponent(this);
        }
    }
}

} // namespace XelEngine
