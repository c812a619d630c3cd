#include "Runtime/Private/Obj/Component/Action/ActManager.h"

#include "Platform/Rand.h"
#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/Component/Move/RotateMovement.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "Runtime/Private/System/EngineAlert.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Xellib/Source/Resource/TypePolicies.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace XelEngine::Component::Action {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
// The tags of the event lists a play keeps from one action to the next.
struct OldContinuing;
struct NewContinuing;

void appendMovements(ComponentBase* component, std::uint32_t hash, std::vector<Movement*>& out) {
    if (component->hasClassHash(hash)) {
        if (auto* movement = dynamic_cast<Movement*>(component)) {
            out.push_back(movement);
        }
    }
    for (ComponentBase* child : component->getChildren()) {
        appendMovements(child, hash, out);
    }
}

// The movements of the component's tree in walk order, into a list the caller keeps.
void collectMovements(ComponentBase* component, std::vector<Movement*>& out) {
    static const std::uint32_t kMovementClass = Xellib::hashName("Movement");
    out.clear();
    appendMovements(component, kMovementClass, out);
}

constexpr float kUnset = 239.0f;
constexpr std::uint8_t kUnsetLoop = 0xEF;

bool sameData(const sEvent& a, const sEvent& b, std::int32_t size) {
    if (size <= 0 || a.data == b.data) {
        return true;
    }
    if (a.data == nullptr || b.data == nullptr) {
        return false;
    }
    return std::memcmp(a.data, b.data, static_cast<std::size_t>(size)) == 0;
}

// Removes every position of two parallel lists holding (a, b).
template <class A, class B> bool erasePairs(std::vector<A>& as, std::vector<B>& bs, const A& a, const B& b) {
    bool removed = false;
    for (std::size_t i = 0; i < as.size() && i < bs.size();) {
        if (as[i] == a && bs[i] == b) {
            as.erase(as.begin() + static_cast<std::ptrdiff_t>(i));
            bs.erase(bs.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

} // namespace

// ---- action changes ----

void ActManager::addActionChangeQuery(ComponentBase* eventer, ActionChangeQuery query) {
    _impl->queryCallbacks.push_back(query);
    _impl->queryEventers.push_back(eventer);
}

bool ActManager::removeActionChangeQuery(ComponentBase* eventer, ActionChangeQuery query) {
    return erasePairs(_impl->queryCallbacks, _impl->queryEventers, query, eventer);
}

void ActManager::addActionChangeListener(ActionChangeListener callback, void* data) {
    _impl->listenerCallbacks.push_back(callback);
    _impl->listenerData.push_back(data);
}

bool ActManager::removeActionChangeListener(ActionChangeListener callback, void* data) {
    return erasePairs(_impl->listenerCallbacks, _impl->listenerData, callback, data);
}

bool ActManager::canChangeAction(const std::string& newName) {
    if (_impl->actionName.empty() || _impl->askingQueries != 0) {
        return true;
    }
    _impl->askingQueries = 1;
    bool allowed = true;
    // Copied, into lists the thread keeps: a query may change the list.
    Xellib::ThreadScratch<std::vector<ActionChangeQuery>, ActionChangeQuery> keptQueries;
    Xellib::ThreadScratch<std::vector<ComponentBase*>, ActManager> keptEventers;
    std::vector<ActionChangeQuery>& queries = keptQueries.get();
    std::vector<ComponentBase*>& eventers = keptEventers.get();
    queries = _impl->queryCallbacks;
    eventers = _impl->queryEventers;
    for (std::size_t i = queries.size(); i-- > 0;) {
        allowed = queries[i](eventers[i], _impl->actionName, newName, _impl->currentRecord) && allowed;
    }
    _impl->askingQueries = 0;
    return allowed;
}

// ---- playing ----

void ActManager::findContinuingEvents(const ActRecord& record, std::vector<sEvent*>& oldEvents,
                                      std::vector<sEvent*>& newEvents) {
    const ActAdjustEventDataBase* types = ActAdjustEventDataBase::getInstance();
    for (const sEvent& next : record.events) {
        if (next.typeIndex < 0 || static_cast<std::size_t>(next.typeIndex) >= types->events().size()) {
            continue;
        }
        const std::int32_t timing = types->events()[static_cast<std::size_t>(next.typeIndex)].timing;
        if (!(timing == 0 || (timing == 2 && next.startFrame <= 0.0f))) {
            continue;
        }
        const std::int32_t size = types->getDataSize(next.typeIndex);
        for (sEvent* active : getActiveEvents()) {
            if (active->name == next.name && sameData(*active, next, size)) {
                oldEvents.push_back(active);
                newEvents.push_back(const_cast<sEvent*>(&next));
            }
        }
    }
}

Movement* ActManager::resolveMovement() const {
    return dynamic_cast<Movement*>(getWeakComponent(_impl->movement));
}

void ActManager::applyMoveRotCtrl(std::int32_t control, float moveRate, float rotRate) {
    GameObject* owner = getOwnerObject();
    if (owner == nullptr) {
        return;
    }
    Xellib::ThreadScratch<std::vector<Movement*>, Movement> scratch;
    std::vector<Movement*>& movements = scratch.get();
    collectMovements(owner, movements);
    // A rate is restored only while it still holds what this manager set.
    auto restore = [](float& rate, float set, float old) {
        if (std::fabs(rate - set) < 0.001f) {
            rate = old;
        }
    };
    if (!_impl->savedSpeeds.empty()) {
        for (Movement* movement : movements) {
            for (const SavedMoveRotSpeed& saved : _impl->savedSpeeds) {
                if (saved.movementComponent != movement) {
                    continue;
                }
                restore(movement->state().inputScale, saved.newMoveRate, saved.oldMoveRate);
                if (auto* rotating = dynamic_cast<RotateMovement*>(movement)) {
                    restore(rotating->rotateState().turnRate, saved.newRotRate, saved.oldRotRate);
                }
                break;
            }
        }
        _impl->savedSpeeds.clear();
    }
    const float newMove = (control == 2 || control == 3) ? 0.0f : moveRate;
    const float newRot = (control == 1 || control == 3) ? 0.0f : rotRate;
    for (Movement* movement : movements) {
        SavedMoveRotSpeed saved;
        saved.movementComponent = movement;
        saved.control = control;
        saved.oldMoveRate = movement->state().inputScale;
        saved.newMoveRate = newMove;
        movement->state().inputScale = newMove;
        if (auto* rotating = dynamic_cast<RotateMovement*>(movement)) {
            saved.oldRotRate = rotating->rotateState().turnRate;
            saved.newRotRate = newRot;
            rotating->rotateState().turnRate = newRot;
        }
        _impl->savedSpeeds.push_back(saved);
    }
}

void ActManager::setupTransitions(const ActTableRecord& table) {
    std::int32_t counts[7] = {};
    for (const std::int32_t code : table.nextFlow) {
        if (code >= 0 && code <= 6) {
            ++counts[code];
        }
    }
    const int r = Crt::rand();
    std::int32_t* codes = _impl->transitionCodes;
    std::string* names = _impl->transitionNames;
    for (std::size_t j = 0; j < 3; ++j) {
        codes[j] = 0;
        names[j].clear();
        if (table.nextFlow[j] == 0) {
            continue;
        }
        codes[j] = table.nextFlow[j];
        names[j] = table.nextName[j];
        // Codes outside the counted ones take no part in the random swap.
        if (codes[j] < 0 || codes[j] > 6) {
            continue;
        }
        for (std::size_t k = 0; k < j; ++k) {
            if (codes[k] == codes[j]) {
                if (r % counts[codes[j]] == 0) {
                    std::swap(names[k], names[j]);
                }
                break;
            }
        }
    }
    auto take = [&](std::size_t to, std::size_t from) {
        codes[to] = codes[from];
        names[to] = std::move(names[from]);
        codes[from] = 0;
        names[from].clear();
    };
    if (codes[1] == 0) {
        take(1, 2);
    }
    if (codes[0] == 0) {
        take(0, 1);
    }
}

void ActManager::playMotionEntry(const ActionMotionEntry& entry, const ActTableRecord& table,
                                 const ActRecord* record, const MotionPlayParams* overrides) {
    const std::uint32_t target = entry.targetName.empty() ? 0 : Xellib::hashName(entry.targetName);
    Xellib::ThreadScratch<std::vector<ModelAnim*>, ModelAnim> kept;
    std::vector<ModelAnim*>& anims = kept.get();
    anims.clear();
    if (!entry.targetName.empty()) {
        for (const auto& [hash, anim] : _impl->modelAnims) {
            if (hash == target) {
                anims.push_back(anim);
            }
        }
    }
    if (!anims.empty() && getWeakComponent(_impl->motionAnim) == nullptr) {
        _impl->motionAnim = makeWeakComponent(anims.front());
    }
    for (ModelAnim* anim : anims) {
        {
            Lock lock(dataBaseMutex());
            if (Xellib::CQmo* motion = Private::findMotion(entry.qmoName.c_str())) {
                anim->setMotion(motion);
            } else if (const ActMotionBlendRecord* blend =
                           ActMotionBlendDataBase::getInstance()->find(entry.qmoName)) {
                BlendWeights weights;
                computeBlendWeights(weights, blend->entries, _impl->blendParameter);
                anim->setMotions(weights.blendMotions);
                anim->setMotionWeights(weights.blendWeights);
                _impl->blendActive = 1;
            } else {
                anim->stopMotion();
            }
            if (const Xellib::Resource::QmvRecord* variant =
                    Private::findMotionVariant(entry.qmvName.c_str())) {
                anim->setVisibleAnime(variant);
            } else {
                anim->clearVisibleAnime();
            }
        }
        MotionPlayParams params;
        params.loop = table.isLoop;
        params.endFrame = table.endFrame;
        if (record != nullptr) {
            if (record->totalFrame >= 0.0f) {
                params.endFrame = record->totalFrame + table.startFrame;
            }
            if (record->loop != -1) {
                params.loop = record->loop == 1 ? 1 : 0;
            }
        }
        params.currentFrame = params.startFrame = table.startFrame;
        params.playSpeed = table.playSpeed;
        params.fusionFrame = table.fusionFrame;
        if (!entry.cmpStartFrame.empty()) {
            params.currentFrame = params.startFrame = stringToFloat(entry.cmpStartFrame);
        }
        if (!entry.cmpEndFrame.empty()) {
            params.endFrame = stringToFloat(entry.cmpEndFrame);
        }
        if (!entry.cmpPlaySpeed.empty()) {
            params.playSpeed = stringToFloat(entry.cmpPlaySpeed);
        }
        if (!entry.cmpFusion.empty()) {
            params.fusionFrame = stringToFloat(entry.cmpFusion);
        }
        if (!entry.cmpLoop.empty()) {
            params.loop = stringToBool(entry.cmpLoop) ? 1 : 0;
        }
        if (overrides != nullptr) {
            if (overrides->startFrame != kUnset) {
                params.currentFrame = params.startFrame = overrides->startFrame;
            }
            for (auto [from, to] : {std::pair{overrides->endFrame, &params.endFrame},
                                    std::pair{overrides->playSpeed, &params.playSpeed},
                                    std::pair{overrides->fusionFrame, &params.fusionFrame}}) {
                if (from != kUnset) {
                    *to = from;
                }
            }
            if (overrides->loop != kUnsetLoop) {
                params.loop = overrides->loop;
            }
        }
        anim->setMotionParam(params);
        Model::VisibleAnime& visible = anim->visibleAnime();
        if (params.currentFrame != kUnset) {
            visible.frame = params.currentFrame;
        }
        if (params.playSpeed != kUnset) {
            visible.speed = params.playSpeed;
        }
        if (params.startFrame != kUnset) {
            visible.loopStart = params.startFrame;
        }
        if (params.endFrame != kUnset && visible.table != nullptr) {
            visible.end =
                params.endFrame < 0.0f ? static_cast<float>(visible.table->recordSize - 1) : params.endFrame;
        }
        if (params.loop != kUnsetLoop) {
            visible.loop = params.loop != 0 ? 1 : 0;
        }
        anim->updateVisibleAnime(0.0f);
    }
}

void ActManager::playAction(const char* name, const MotionPlayParams* overrides) {
    const std::string requested = name == nullptr ? std::string() : std::string(name);
    const std::string oldName = _impl->actionName;
    ActRecord* record = nullptr;
    ActTableRecord* table = nullptr;
    std::string tableName;
    {
        Lock lock(dataBaseMutex());
        const std::uint32_t hash = Xellib::hashName(requested);
        for (ActRecord& candidate : _actRecords) {
            if (candidate.nameHash == hash) {
                record = &candidate;
                break;
            }
        }
        tableName = (record != nullptr && !record->refActName.empty()) ? record->refActName : requested;
        table = findActTable(tableName);
    }
    if (table == nullptr) {
        engineAlert("action_not_find", tableName);
        return;
    }
    _impl->requestedName = tableName;

    Xellib::ThreadScratch<std::vector<sEvent*>, OldContinuing> oldScratch;
    Xellib::ThreadScratch<std::vector<sEvent*>, NewContinuing> newScratch;
    std::vector<sEvent*>& oldContinuing = oldScratch.get();
    std::vector<sEvent*>& newContinuing = newScratch.get();
    oldContinuing.clear();
    newContinuing.clear();
    if (record != nullptr) {
        findContinuingEvents(*record, oldContinuing, newContinuing);
        stopActiveEvents(&oldContinuing);
        applyMoveRotCtrl(record->moveRotCtrl, record->moveSpeed, record->rotSpeed);
    } else {
        stopActiveEvents(nullptr);
        applyMoveRotCtrl(0, 1.0f, 1.0f);
    }
    if (!canChangeAction(_impl->requestedName)) {
        return;
    }

    _impl->motionAnim = WeakComponentRef();
    _impl->blendActive = 0;
    for (const ActionMotionEntry& entry : table->motions) {
        playMotionEntry(entry, *table, record, overrides);
    }
    setupTransitions(*table);
    if (ComponentBase* parent = getParent()) {
        Xellib::ThreadScratch<std::vector<Movement*>, Movement> scratch;
        std::vector<Movement*>& movements = scratch.get();
        collectMovements(parent, movements);
        if (!movements.empty()) {
            _impl->movement = makeWeakComponent(movements.front());
        }
    }
    _impl->currentRecord = record;
    _impl->currentTable = table;

    if (record == nullptr) {
        const std::size_t slash = table->name.rfind('\\');
        _impl->folderName = slash == std::string::npos ? std::string() : table->name.substr(0, slash + 1);
        _impl->actionName = slash == std::string::npos ? table->name : table->name.substr(slash + 1);
    } else {
        _impl->folderName = record->folderName + "\\";
        _impl->actionName = record->actName;
        setTimeline(&record->events, ActAdjustEventDataBase::getInstance());
        clearEventBits();
    }
    _impl->folderParts.clear();
    for (std::size_t from = 0, slash; (slash = _impl->folderName.find('\\', from)) != std::string::npos;
         from = slash + 1) {
        _impl->folderParts.push_back(_impl->folderName.substr(from, slash - from));
    }
    _impl->actionFrame = 0.0f;
    _impl->actionTime = 0.0f;

    // Copied, into lists the thread keeps: a listener may change the list.
    Xellib::ThreadScratch<std::vector<ActionChangeListener>, ActionChangeListener> keptListeners;
    Xellib::ThreadScratch<std::vector<void*>, ActionChangeListener> keptData;
    std::vector<ActionChangeListener>& listeners = keptListeners.get();
    std::vector<void*>& data = keptData.get();
    listeners = _impl->listenerCallbacks;
    data = _impl->listenerData;
    for (std::size_t i = listeners.size(); i-- > 0;) {
        listeners[i](data[i], oldName, _impl->actionName, _impl->currentRecord);
    }
    runFrameEvents(_impl->actionFrame, _impl->actionFrame, &newContinuing);
}

void ActManager::stopAction(bool clearMotions) {
    canChangeAction(std::string());
    stopActiveEvents(nullptr);
    if (clearMotions) {
        for (const auto& [hash, anim] : _impl->modelAnims) {
            anim->stopMotion();
        }
    }
    _impl->currentTable = nullptr;
    _impl->currentRecord = nullptr;
}

std::string ActManager::getCurrentActionName(std::string* actionName, std::string* folderName) const {
    const bool current = _impl->currentTable != nullptr;
    if (actionName != nullptr) {
        *actionName = current ? _impl->actionName : std::string();
    }
    if (folderName != nullptr) {
        *folderName = current ? _impl->folderName : std::string();
    }
    return _impl->actionName;
}

// ---- frames ----

float ActManager::getMotionLength() const {
    if (_impl->currentRecord != nullptr && _impl->currentRecord->totalFrame >= 0.0f) {
        return _impl->currentRecord->totalFrame;
    }
    if (const auto* anim = dynamic_cast<const ModelAnim*>(getWeakComponent(_impl->motionAnim))) {
        const MotionParam state = anim->getPlayState();
        return state.endFrame - state.startFrame;
    }
    return 0.0f;
}

bool ActManager::isMotionFinished() const {
    const auto* anim = dynamic_cast<const ModelAnim*>(getWeakComponent(_impl->motionAnim));
    if (anim != nullptr && anim->getPlayState().loop != 0) {
        return false;
    }
    bool finished = anim != nullptr && anim->isMotionEnd();
    if (_impl->currentRecord != nullptr && _impl->currentRecord->totalFrame >= 0.0f) {
        finished = _impl->actionFrame >= _impl->currentRecord->totalFrame;
    }
    return finished;
}

bool ActManager::transitionHolds(std::int32_t code) const {
    if (code == 1) {
        return isMotionFinished();
    }
    const Movement* movement = resolveMovement();
    if (movement == nullptr) {
        return false;
    }
    const MovementState& state = movement->state();
    const float vertical = state.velocity.y + state.fallVelocity.y;
    switch (code) {
    case 2:
        return vertical > 0.0f;
    case 3:
        return std::fabs(10.0f * WorldManager::getInstance()->params()->gravityStep) > std::fabs(vertical);
    case 4:
        return vertical < 0.0f;
    case 5:
        return state.onFloor == 0;
    case 6:
        return state.onFloor != 0;
    default:
        return false;
    }
}

void ActManager::update(float step) {
    Impl& impl = *_impl;
    const float prev = impl.actionFrame;
    const auto* anim = dynamic_cast<const ModelAnim*>(getWeakComponent(impl.motionAnim));
    if (anim != nullptr && !anim->isMotionEnd()) {
        impl.actionFrame = anim->getFrame() - anim->getPlayState().startFrame;
    } else {
        impl.actionFrame += step;
    }
    impl.actionTime += step;
    if (impl.currentTable == nullptr) {
        return;
    }
    for (std::size_t j = 0; j < 3; ++j) {
        const std::int32_t code = impl.transitionCodes[j];
        if (code == 0) {
            break;
        }
        if (code >= 1 && code <= 6 && transitionHolds(code)) {
            const std::string target = impl.transitionNames[j];
            playAction(target.c_str(), nullptr);
            return;
        }
    }
    if (impl.currentRecord != nullptr) {
        runFrameEvents(prev, impl.actionFrame, nullptr);
    }
}

void ActManager::runFrameEvents(float prev, float cur, const std::vector<sEvent*>* continuing) {
    if (_impl->currentTable == nullptr || _impl->currentRecord == nullptr) {
        return;
    }
    const float length = getMotionLength();
    const bool loop = _impl->currentTable->isLoop != 0;
    activeEventsList().clear();
    sizeActiveBits();
    std::vector<EventFrameFlags> flags = takeFlagStorage();
    evaluateEventFlags(prev, cur, length, loop, continuing != nullptr, flags);
    if (continuing != nullptr) {
        std::vector<sEvent>& events = _impl->currentRecord->events;
        for (const sEvent* event : *continuing) {
            for (std::size_t i = 0; i < events.size() && i < flags.size(); ++i) {
                if (&events[i] != event) {
                    continue;
                }
                if (flags[i].start != 0) {
                    flags[i].start = 0;
                } else {
                    flags[i].end = 1;
                }
                break;
            }
        }
    }
    fireEvents(flags);
    returnFlagStorage(std::move(flags));
}

// ---- blend weights ----

BlendWeights& ActManager::computeBlendWeights(BlendWeights& out,
                                              const std::vector<ActMotionBlendEntry>& points,
                                              const float position[4]) {
    out.blendMotions.clear();
    out.blendWeights.clear();
    const float qx = position[0];
    const float qy = position[1];
    const float qz = position[2];
    const float q2 = qx * qx + qy * qy + qz * qz;
    auto distance2 = [&](const ActMotionBlendEntry& p) {
        const float dx = p.rateX - qx;
        const float dy = p.rateY - qy;
        return dx * dx + dy * dy + qz * qz;
    };
    std::vector<float> distances;
    std::vector<float> factors;
    for (const ActMotionBlendEntry& point : points) {
        if (point.motionFile.empty()) {
            continue;
        }
        float s = 0.0f;
        const float di2 = distance2(point);
        for (const ActMotionBlendEntry& other : points) {
            if (s >= 1.0f) {
                break;
            }
            if (&other == &point || other.motionFile.empty()) {
                continue;
            }
            const float dj2 = distance2(other);
            const float px = point.rateX - other.rateX;
            const float py = point.rateY - other.rateY;
            const float pair2 = px * px + py * py;
            if (!(di2 > dj2 && q2 > 0.0f && pair2 > 0.0f)) {
                continue;
            }
            const float dj = std::sqrt(dj2);
            const float pair = std::sqrt(pair2);
            const float ux = (other.rateX - qx) / dj;
            const float uy = (other.rateY - qy) / dj;
            const float uz = -qz / dj;
            const float c = ux * (px / pair) + uy * (py / pair) + uz * 0.0f;
            if (c > 0.5f) {
                s += (c - 0.5f) * 2.0f;
            }
        }
        Xellib::CQmo* motion = Private::findMotion(point.motionFile.c_str());
        if (motion == nullptr) {
            continue;
        }
        out.blendMotions.push_back(motion);
        out.blendWeights.push_back(0.0f);
        distances.push_back(std::sqrt(di2));
        factors.push_back(std::clamp(1.0f - s, 0.0f, 1.0f));
    }
    if (distances.empty()) {
        return out;
    }
    float total = 0.0f;
    std::size_t zeros = 0;
    for (const float d : distances) {
        total += d;
        zeros += d <= 0.0f ? 1 : 0;
    }
    if (zeros > 0) {
        for (std::size_t i = 0; i < distances.size(); ++i) {
            out.blendWeights[i] = distances[i] <= 0.0f ? 1.0f / static_cast<float>(zeros) : 0.0f;
        }
        return out;
    }
    float sum = 0.0f;
    for (std::size_t i = 0; i < distances.size(); ++i) {
        out.blendWeights[i] = (total / distances[i]) * factors[i];
        sum += out.blendWeights[i];
    }
    if (!(sum > 0.0f)) {
        // Every kept point was damped (the nearest one's motion is not registered): the nearest kept
        // point plays alone.
        const std::size_t nearest = static_cast<std::size_t>(
            std::min_element(distances.begin(), distances.end()) - distances.begin());
        std::fill(out.blendWeights.begin(), out.blendWeights.end(), 0.0f);
        out.blendWeights[nearest] = 1.0f;
        return out;
    }
    for (float& weight : out.blendWeights) {
        weight /= sum;
    }
    return out;
}

} // namespace XelEngine::Component::Action
