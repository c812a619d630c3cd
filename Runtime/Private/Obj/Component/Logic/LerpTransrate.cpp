/*
 * Plays queued transform requests one at a time on the parent. Each update goes to advance, which
 * records the parent's local transform when a request starts, evaluates the request's curves and
 * adds only the change since the last evaluation. A finished request runs its completion, leaves
 * the queue and hands leftover time to the next. Requests flagged as a path share one named curve
 * in the common Curve set, built when the first of them starts and removed by endPath.
 */
#include "Runtime/Private/Obj/Component/Logic/LerpTransrate.h"

#include "Runtime/Private/System/Curve.h"

#include <algorithm>
#include <random>

namespace XelEngine::Component {

namespace {

using Xellib::Vector4;

// Start and target mixed by e on x, y and z; w from the start.
Vector4 mix(const Vector4& start, const Vector4& target, float e) {
    // The factor is not clamped, so a curve that leaves 0 to 1 overshoots. With start 0, target 8
    // and e 0.25 the result is 2.
    return {target.x * e + start.x * (1.0f - e), target.y * e + start.y * (1.0f - e),
            target.z * e + start.z * (1.0f - e), start.w};
}

// If the target stands at 12 while the curve goes from 2 to 3, it moves to 13, and the 10 that
// came from elsewhere is kept.
Vector4 moved(const Vector4& current, const Vector4& next, const Vector4& last) {
    return {current.x + (next.x - last.x), current.y + (next.y - last.y), current.z + (next.z - last.z),
            current.w};
}

} // namespace

LerpTransrate::LerpTransrate() : _state(std::make_unique<LerpState>()) {
    setRender(false, false);
    impl().syncVariable.setSync(false);
    // The serial goes into the path curve's name, which keeps components apart in the shared Curve
    // set.
    _state->ownerSerial = getSerial();
}

LerpTransrate::~LerpTransrate() {
    endPath();
}

void LerpTransrate::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("LerpTransrate");
}

const char* LerpTransrate::getClassName() const {
    return "LerpTransrate";
}

void LerpTransrate::onAttach() {
    ComponentBase::onAttach();
    // Without a parent the earlier target stays; advance does nothing while the target is null.
    if (getParent() != nullptr) {
        _target = getParent();
    }
}

std::string LerpTransrate::pathCurveName() const {
    return "LerpTransrate::" + std::to_string(_state->ownerSerial);
}

void LerpTransrate::endPath() {
    // An index of -1 means no path is built, so the next path request to start builds one.
    _state->pathIndex = -1;
    Curve::getInstance()->removeCurve(pathCurveName());
}

// The id is redrawn until no queued entry has it, so it is unique among queued requests only.
std::uint32_t LerpTransrate::addRequest(const LerpRequest& request) {
    std::mt19937 generator(std::random_device{}());
    std::uint32_t id = generator();
    const auto taken = [&](std::uint32_t candidate) {
        return std::any_of(_state->queue.begin(), _state->queue.end(),
                           [&](const LerpRequest& entry) { return entry.id == candidate; });
    };
    while (taken(id)) {
        id = generator();
    }
    LerpRequest entry = request;
    entry.id = id;
    entry.remainingTime = request.duration;
    // A completion passed in is dropped; it has to be set on the queued entry through findRequest.
    entry.completion = nullptr;
    _state->queue.push_back(std::move(entry));
    // A built path took its points from the shorter queue, so it is dropped here. A path request
    // already running goes on with the straight mix.
    endPath();
    return id;
}

// The pointer stays valid while more requests are added, because a deque's push_back does not move
// its elements, but it dies when the entry is popped.
LerpRequest* LerpTransrate::findRequest(std::uint32_t id) {
    for (LerpRequest& entry : _state->queue) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

LerpTransrate::Values LerpTransrate::evaluateRequest(const LerpRequest& entry) {
    LerpState& s = *_state;
    // Progress runs from 0 to 1: duration 4 with 3 remaining gives 0.25. Overshoot is clamped to
    // 1, and a duration of 0 gives 1 without dividing.
    const float p =
        entry.duration > 0.0f ? 1.0f - std::max(entry.remainingTime, 0.0f) / entry.duration : 1.0f;
    Curve* curves = Curve::getInstance();
    Values values{s.startPosition, s.startRotation, s.startScale};
    if (!entry.positionCurve.empty()) {
        const float e = curves->evaluate(entry.positionCurve, p);
        // The curve's first point is the first request's target, so that request (index 0) travels
        // there by the straight mix, and the request with index 1 uses segment 0.
        if (s.pathIndex >= 1) {
            const Vector4 point = curves->evaluateSegment(pathCurveName(), s.pathIndex - 1, e);
            values.position = {point.x, point.y, point.z, s.startPosition.w};
        } else {
            values.position = mix(s.startPosition, entry.targetPosition, e);
        }
    }
    if (!entry.rotationCurve.empty()) {
        values.rotation =
            mix(s.startRotation, entry.targetRotation, curves->evaluate(entry.rotationCurve, p));
    }
    if (!entry.scaleCurve.empty()) {
        values.scale = mix(s.startScale, entry.targetScale, curves->evaluate(entry.scaleCurve, p));
    }
    return values;
}

LerpTransrate::Values LerpTransrate::startRequest(const LerpRequest& entry) {
    LerpState& s = *_state;
    if (entry.path != 0 && s.pathIndex < 0) {
        // The path runs through this target and the targets of the path requests queued after it.
        const std::string name = pathCurveName();
        Curve* curves = Curve::getInstance();
        curves->addCurve(name);
        curves->addPoint(name, entry.targetPosition, 2);
        // The entry being started is the queue's front, so the scan begins at 1. For A and B with
        // the path flag and C without it, the points are A, B and C; nothing after C is added.
        for (std::size_t i = 1; i < s.queue.size(); ++i) {
            const LerpRequest& next = s.queue[i];
            if (next.positionCurve.empty()) {
                break;
            }
            curves->addPoint(name, next.targetPosition, 2);
            if (next.path == 0) {
                break;
            }
        }
        s.pathIndex = 0;
    } else if (entry.path != 0) {
        ++s.pathIndex;
    } else if (s.pathIndex >= 0) {
        endPath();
    }
    return evaluateRequest(entry);
}

void LerpTransrate::update(float step) {
    ComponentBase::update(step);
    advance(step);
}

void LerpTransrate::advance(float step) {
    LerpState& s = *_state;
    // Written as a negated comparison so that a NaN step is rejected along with zero and negative
    // ones.
    if (s.queue.empty() || !(step > 0.0f) || _target == nullptr) {
        return;
    }
    // Start values are taken when the request begins, not when it was queued, so it sets out from
    // wherever the target is by then.
    if (s.current == nullptr) {
        s.startPosition = _target->getLocalPosition();
        s.startRotation = _target->getLocalRotation();
        s.startScale = _target->getLocalScale();
        const Values started = startRequest(s.queue.front());
        s.lastPosition = started.position;
        s.lastRotation = started.rotation;
        s.lastScale = started.scale;
        s.current = &s.queue.front();
    }
    LerpRequest& front = s.queue.front();
    front.remainingTime -= step;
    const Values next = evaluateRequest(front);
    _target->setLocalPosition(moved(_target->getLocalPosition(), next.position, s.lastPosition));
    _target->setLocalRotation(moved(_target->getLocalRotation(), next.rotation, s.lastRotation));
    _target->setLocalScale(moved(_target->getLocalScale(), next.scale, s.lastScale));
    s.lastPosition = next.position;
    s.lastRotation = next.rotation;
    s.lastScale = next.scale;
    if (front.remainingTime > 0.0f) {
        return;
    }
    // The completion runs before the pop, so the entry it receives still exists.
    if (front.completion) {
        front.completion(this, front.id, front);
    }
    // Copied out because pop_front destroys the entry. With 3 left and a step of 5 this is -2, and
    // the next request advances by 2 in the same update.
    const float remaining = front.remainingTime;
    s.queue.pop_front();
    s.current = nullptr;
    if (!s.queue.empty() && remaining < 0.0f) {
        // The overshoot goes to the next request.
        advance(-remaining);
    }
    if (s.queue.empty()) {
        endPath();
    }
}

} // namespace XelEngine::Component
