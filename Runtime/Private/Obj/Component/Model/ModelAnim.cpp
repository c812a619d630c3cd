#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"

#include "Runtime/Private/Resource/ResourceManager.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Resource/TypePolicies.h"

#include <algorithm>
#include <cmath>

namespace XelEngine::Component {
namespace {

constexpr float kUnset = 239.0f;
constexpr std::uint8_t kUnsetLoop = 0xEF;

} // namespace

void ModelAnim::registerClassNames() {
    Model::registerClassNames();
    registerClassName("ModelAnim");
}

void ModelAnim::setMotion(Xellib::CQmo* motion) {
    _motion = motion;
    _layers.clear();
    _weights.clear();
    _param = MotionParam();
}

void ModelAnim::setMotions(const std::vector<Xellib::CQmo*>& motions) {
    if (motions.empty()) {
        stopMotion();
        return;
    }
    setMotion(motions.front());
    if (motions.size() > 1) {
        _layers = motions;
        _weights.assign(motions.size(), 1.0f);
    }
}

void ModelAnim::setMotionWeights(const std::vector<float>& weights) {
    std::copy_n(weights.begin(), std::min(weights.size(), _weights.size()), _weights.begin());
}

void ModelAnim::stopMotion() {
    _motion = nullptr;
    _layers.clear();
    _weights.clear();
}

void ModelAnim::setMotionParam(const MotionParam& param) {
    if (_motion == nullptr) {
        return;
    }
    for (auto [from, to] :
         {std::pair{param.currentFrame, &_param.currentFrame}, std::pair{param.playSpeed, &_param.playSpeed},
          std::pair{param.startFrame, &_param.startFrame}, std::pair{param.endFrame, &_param.endFrame},
          std::pair{param.fusionFrame, &_param.fusionFrame}}) {
        if (from != kUnset) {
            *to = from;
        }
    }
    if (param.loop != kUnsetLoop) {
        _param.loop = param.loop;
    }
}

MotionParam ModelAnim::getPlayState() const {
    if (_motion == nullptr) {
        return MotionParam();
    }
    MotionParam state = _param;
    state.endFrame = endFrame();
    return state;
}

float ModelAnim::endFrame() const {
    if (_param.endFrame >= 0.0f || _motion == nullptr) {
        return _param.endFrame;
    }
    return static_cast<float>(std::max(_motion->getFrameCount() - 1, 0));
}

bool ModelAnim::isMotionEnd() const {
    return _motion == nullptr || (_param.currentFrame >= endFrame() && _param.loop == 0);
}

void ModelAnim::update(float step) {
    if (visibleAnime().playing != 0) {
        updateVisibleAnime(step);
    }
    if (_motion == nullptr) {
        return;
    }
    const float end = endFrame();
    float frame = _param.currentFrame + step * _param.playSpeed;
    if (frame >= end) {
        const float span = end - _param.startFrame;
        frame = (_param.loop != 0 && span > 0.0f) ? _param.startFrame + std::fmod(frame - end, span) : end;
    }
    _param.currentFrame = frame;
}

std::string ModelAnim::getPairName(std::string_view) const {
    return {};
}

} // namespace XelEngine::Component
