#include "Runtime/Private/Obj/Component/Model/Model.h"

#include "Xellib/Source/Resource/TypePolicies.h"

#include <algorithm>
#include <cmath>

namespace XelEngine::Component {

void Model::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("Model");
}

void Model::setVisibleAnime(const Xellib::Resource::QmvRecord* table) {
    _visible.table = table;
    _visible.frame = _visible.loopStart;
    _visible.playing = 1;
}

void Model::updateVisibleAnime(float step) {
    if (_visible.playing != 0) {
        _visible.frame = step * _visible.speed + _visible.frame;
        if (_visible.frame > _visible.end) {
            _visible.frame = _visible.loop != 0 ? _visible.loopStart : _visible.end;
        }
    }
    const Xellib::Resource::QmvRecord* table = _visible.table;
    if (table == nullptr) {
        std::fill(_meshVisible.begin(), _meshVisible.end(), std::uint8_t{1});
        return;
    }
    _meshVisible.assign(static_cast<std::size_t>(table->count), 1);
    if (table->recordSize <= 0) {
        return;
    }
    const float last = static_cast<float>(table->recordSize - 1);
    const float frame = std::clamp(std::isfinite(_visible.frame) ? _visible.frame : 0.0f, 0.0f, last);
    for (std::size_t i = 0; i < _meshVisible.size(); ++i) {
        _meshVisible[i] =
            table->record(static_cast<std::int32_t>(i))[static_cast<std::size_t>(frame)] != 0 ? 1 : 0;
    }
}

Model::Matrix44 Model::getJointWorldMatrix(std::uint32_t) {
    Matrix44 world;
    getWorldMatrix(world);
    return world;
}

void Model::clearVisibleAnime() {
    _visible = VisibleAnime();
    std::fill(_meshVisible.begin(), _meshVisible.end(), std::uint8_t{1});
}

} // namespace XelEngine::Component
