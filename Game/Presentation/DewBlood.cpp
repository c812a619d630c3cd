#include "Game/Presentation/DewBlood.h"

#include "Game/Presentation/EffectNameVariants.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/ShaderCode.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kScreenLayer = 9;

Xellib::Vector4 add3(const Xellib::Vector4& a, const Xellib::Vector4& b, float scale = 1.0f) {
    return {a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale, a.w};
}

// The vector turned about z by angle, w kept.
Xellib::Vector4 rotateZ(float angle, const Xellib::Vector4& v) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z, v.w};
}

void ComputeSegmentBasis(DewSegment& s) {
    s.left = rotateZ(s.angle, {-0.5f * s.width, 0.0f, 0.0f, s.width});
    s.right = rotateZ(s.angle, {0.5f * s.width, 0.0f, 0.0f, s.width});
    s.direction = rotateZ(s.angle, {0.0f, -s.length, 0.0f, s.length});
}

float pairV(std::uint32_t pair, std::uint32_t pairs) {
    return pairs > 1 ? static_cast<float>(pair) * 0.5f / static_cast<float>(pairs - 1) : 0.0f;
}

} // namespace

CDewMesh::CDewMesh(std::uint32_t segments) {
    _shaderCode = Xellib::shaderCode("SCB0");
    const std::uint32_t count = std::min<std::uint32_t>(segments * 2, kMaxVertices);
    std::vector<Vertex> vertices(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        vertices[i] = {{0.0f, 0.0f, 0.0f},
                       {1.0f, 1.0f, 1.0f, 1.0f},
                       {static_cast<float>(i & 1u), pairV(i / 2, count / 2)}};
    }
    CreateBuffers(count, vertices.data());
}

void CDewMesh::UpdateTrail(std::uint32_t index, const DewSegment& segment) {
    if (_failed) {
        return;
    }
    const Xellib::Vector4 head = add3(segment.start, segment.direction, segment.progress);
    Xellib::Vector4 a = add3(head, segment.left);
    Xellib::Vector4 b = add3(head, segment.right);
    // A point that drifted sideways off the drop collapses onto it.
    for (Xellib::Vector4* point : {&a, &b}) {
        if (!(point->x > -0.5f && point->x < 0.5f)) {
            *point = {0.0f, 0.0f, 0.0f, point->w};
        }
    }
    // On the stack: a trail moves every frame it is drawn.
    std::array<Vertex, kMaxVertices> vertices;
    for (std::uint32_t i = 0; i < _vertexCount; ++i) {
        std::array<float, 3>& saved = _positions[i];
        if (i >= index * 2) {
            const Xellib::Vector4& p = (i & 1u) != 0 ? b : a;
            saved = {p.x, p.y, p.z};
        }
        vertices[i] = {{saved[0], saved[1], saved[2]},
                       {1.0f, 1.0f, 1.0f, 1.0f},
                       {static_cast<float>(i & 1u), pairV(i / 2, _vertexCount / 2)}};
    }
    WriteVertices(vertices.data());
}

CDewBloodComponent::CDewBloodComponent() {
    _setting = &_own;
}

CDewBloodComponent::~CDewBloodComponent() = default;

void CDewBloodComponent::registerClassNames() {
    CScreenBloodComponent::registerClassNames();
    registerClassName(kClassName);
}

void CDewBloodComponent::ApplySetting(const CDewBloodSetting& setting) {
    _own = setting;
    _own.Roll();
}

void CDewBloodComponent::update(float step) {
    _stepFactor.store(getTimeScale(), std::memory_order_relaxed);
    CScreenBloodComponent::update(step);
}

void CDewBloodComponent::StartSegment(const DewSegment& previous) {
    DewSegment& s = _segments.at(_current);
    const Xellib::Vector4 start = add3(previous.start, previous.direction);
    RandRange jitter{-0.5f, 0.5f, 0.0f};
    s.angle = jitter.roll() * _own.angleJitter + previous.angle;
    s.start = start;
    s.width = _own.widthRange.roll();
    s.length = _own.heightRange.roll();
    s.speed = _own.speedRange.roll();
    ComputeSegmentBasis(s);
}

void CDewBloodComponent::Build() {
    auto trail = std::make_unique<CDewMesh>(kSegments);
    _trail = trail.get();
    _mesh = std::move(trail);
    _segments.assign(kSegments, DewSegment{});
    _head = std::make_unique<CScreenMesh>();
    _head->Build();
    _head->SetShaderCode(Xellib::shaderCode("SCB0"));
    _trail->position = _own.position;
    _trail->reference = _own.reference;
    _trail->color = _own.color;
    _trail->UpdateLocal();
    _head->position = _own.position;
    _head->scale = _own.scale;
    _head->reference = _own.reference;
    _head->color = _own.color;
    _head->UpdateLocal();
    const DewSegment first = _segments[_current];
    StartSegment(first);
    SetMeshBuilt();
}

void CDewBloodComponent::Advance() {
    DewSegment& s = _segments.at(_current);
    s.progress = std::min(1.0f, s.progress + _stepFactor.load(std::memory_order_relaxed) * s.speed);
    _trail->UpdateTrail(_current, s);
    const Xellib::Vector4 at = add3(s.start, s.direction, s.progress);
    _head->position = {_own.position[0] + at.x, _own.position[1] + at.y, _own.position[2] + at.z,
                       _own.position[3]};
    _head->scale = {s.width * 0.5f, s.width * 0.5f * _own.reference[0] / _own.reference[1], 0.0f, 1.0f};
    _head->UpdateLocal();
    _trail->color[3] = DrawAlpha();
    _head->color = _trail->color;
    if (s.progress >= 1.0f && _current < kSegments - 1) {
        ++_current;
        StartSegment(s);
    }
}

void CDewBloodComponent::draw(Xellib::Camera* camera, int layer, bool useSynced) {
    GameObject::draw(camera, layer, useSynced);
    if (_trail == nullptr) {
        Build();
        return;
    }
    Advance();
    if (!IsReady() || _head->Failed()) {
        return;
    }
    DrawMesh(*_head);
    if (layer == kScreenLayer) {
        DrawMesh(*_trail);
    }
}

CScreenBloodComponent* CDewBloodSetting::Create() const {
    auto* dew = XelEngine::createComponent<CDewBloodComponent>(true);
    dew->requestStart(true);
    dew->ApplySetting(*this);
    return dew;
}

void SpawnDewBlood() {
    CDewBloodSetting& dew = DewBloodSetting();
    if (!RollScreenBloodPoint(dew.position)) {
        return;
    }
    dew.color = ScreenBloodColor();
    dew.Create();
}
