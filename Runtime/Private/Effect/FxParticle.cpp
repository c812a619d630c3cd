#include "Runtime/Private/Effect/FxParticle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Private/Effect/FxMath.h"
#include "Xellib/Source/System/Singleton.h"
#include "Xellib/Source/System/WrapAngle.h"

namespace Fx {

namespace {

using Xellib::Matrix44;
using Xellib::Vector4;

constexpr float kPi = 3.14159265358979f;
// Each thread that advances effects keeps its own step (the update thread, sync workers, the main thread).
thread_local float t_frameStep = 1.0f;

void resetFxParticleForTesting() {
    t_frameStep = 1.0f;
}
const Xellib::SingletonResetRegistration g_resetFxParticle(&resetFxParticleForTesting);

float lerp(float a, float b, float r) {
    return a + (b - a) * r;
}

Vector4 particleScaled(const Vector4& v, float s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}

float length3(const Vector4& v) {
    return std::sqrt(Xellib::dot3(v, v));
}

Vector4 normalised3(const Vector4& v) {
    const float l = length3(v);
    return l > 0.0f ? Vector4{v.x / l, v.y / l, v.z / l, v.w} : v;
}

// The upper 3x3 of m with its column lengths divided out, applied to v.
Vector4 rotateOnly(const Matrix44& m, const Vector4& v) {
    Vector4 s;
    Xellib::getMatrixScale(s, m);
    const float len[3] = {s.x != 0.0f ? s.x : 1.0f, s.y != 0.0f ? s.y : 1.0f, s.z != 0.0f ? s.z : 1.0f};
    float r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = m.m[i][0] / len[0] * v.x + m.m[i][1] / len[1] * v.y + m.m[i][2] / len[2] * v.z;
    }
    return {r[0], r[1], r[2], v.w};
}

Vector4 direction(const Matrix44& m, const Vector4& v) {
    Vector4 out;
    Xellib::transformDirection(out, m, v);
    out.w = v.w;
    return out;
}

Vector4 scaleCurves(const ParticleRecord& record, float t, const Vector4& base) {
    return {fxCurve::evaluate(record.scale[0], t) * base.x, fxCurve::evaluate(record.scale[1], t) * base.y,
            fxCurve::evaluate(record.scale[2], t) * base.z, 1.0f};
}

void die(fxCoreBase& p) {
    p.alive = fxCoreBase::kFree;
    p.childState = 0;
    p.age = 0.0f;
}

void handOverOnce(fxCoreBase& p, const ParticleRecord& record) {
    p.childCounter = 0;
    p.childState = 2;
    p.handOver = particleScaled(p.velocity, record.handOver);
}

} // namespace

float frameStep() {
    return t_frameStep;
}

void setFrameStep(float step) {
    t_frameStep = step;
}

fxCoreBase::fxCoreBase() = default;
fxCoreBase::~fxCoreBase() = default;
void fxCoreBase::onSpawn(const ParticleRecord&, const DrawRecord&) {}
void fxCoreBase::onUpdate(const ParticleRecord&, const DrawRecord&, std::int16_t) {}

void fxCoreBase::spawn(fxCoreBase& p, const fxEmitterState& emitter, const Matrix44& spawnMatrix,
                       const Vector4* inheritedVelocity) {
    const ParticleRecord& record = *emitter.record;
    const DrawRecord& draw = *emitter.draw;
    EmitterNode& node = *emitter.node;
    const float k = std::trunc(randomFraction() * 100.0f);
    if (emitter.spawnTime != std::trunc(emitter.spawnTime) || k > static_cast<float>(record.chance)) {
        return;
    }
    p.age = 0.0f;
    p.alive = kAlive;
    p.childCounter = record.childNode >= 0 ? 0 : static_cast<std::int32_t>(emitter.clock);
    p.ageFraction = 0.0f;
    p.seed = randomFraction();
    p.life = static_cast<std::int32_t>(lerp(record.lifeLo * 60.0f, record.lifeHi * 60.0f, randomFraction()));
    p.damping = lerp(record.dampingLo, record.dampingHi, randomFraction());
    p.orbitBase = randomRange(record.orbitBaseLo, record.orbitBaseHi);
    p.orbitRange = randomRange(record.orbitRangeLo, record.orbitRangeHi);
    if (record.absoluteRotation != 0) {
        p.rotationSpeed = randomRange(record.rotationLo, record.rotationHi);
        p.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    } else {
        p.rotationSpeed = randomRange(record.rotationSpeedLo, record.rotationSpeedHi);
        p.rotation = randomRange(record.rotationLo, record.rotationHi);
    }
    p.spawnMatrix = emitter.worldMatrix;

    const Vector3f* v = node.shapeVectors;
    switch (node.shape) {
    case 1:
    case 3: {
        const float s = lerp(v[2].x, v[3].x, randomFraction());
        const float theta = randomFraction() * 2.0f * kPi;
        const float phi =
            node.shape == 1 ? lerp(v[0].y, v[1].y, randomFraction()) * kPi : randomFraction() * 2.0f * kPi;
        // rotY(theta) . rotZ(phi) . (0, 1, 0, 0)
        const Vector4 d{-std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta),
                        0.0f};
        p.velocity = particleScaled(d, s);
        const float r = randomFraction();
        p.position = {lerp(d.x * v[0].x, d.x * v[1].x, r), lerp(d.y * v[0].x, d.y * v[1].x, r),
                      lerp(d.z * v[0].x, d.z * v[1].x, r), 1.0f};
        break;
    }
    case 2: {
        const float a = lerp(v[0].y, v[1].y, randomFraction());
        const float c = std::cos(a), s = std::sin(a);
        const Vector4 u = randomRange(v[2], v[3]);
        p.velocity = {c * u.x + s * u.z, u.y, -s * u.x + c * u.z, u.w};
        const float x = lerp(v[0].x, v[1].x, randomFraction());
        p.position = {c * x, 0.0f, -s * x, 1.0f};
        break;
    }
    default: {
        p.velocity = randomRange(v[2], v[3]);
        node.shapeVectors[1] = {-v[0].x, -v[0].y, -v[0].z};
        p.position = randomRange(v[0], node.shapeVectors[1]);
        break;
    }
    }
    if (emitter.spawnAtParticle) {
        p.velocity = rotateOnly(spawnMatrix, p.velocity);
    }
    if (draw.kind != 13) {
        p.position = transformPoint(spawnMatrix, p.position);
    }
    p.velocity = direction(emitter.worldMatrix, p.velocity);
    if (inheritedVelocity != nullptr) {
        p.velocity = {p.velocity.x + inheritedVelocity->x, p.velocity.y + inheritedVelocity->y,
                      p.velocity.z + inheritedVelocity->z, p.velocity.w + inheritedVelocity->w};
    }
    const Vector4 range = randomRange(record.scaleLo, record.scaleHi);
    const float uniform = lerp(record.uniformScaleLo, record.uniformScaleHi, randomFraction());
    p.baseScale = {range.x * uniform, range.y * uniform, range.z * uniform, p.baseScale.w};
    p.scale = scaleCurves(record, 0.0f, p.baseScale);
    p.wobble = randomFraction() * record.wobble;
    Xellib::getMatrixScale(p.spawnScale, spawnMatrix);

    const int columns = std::max(1, static_cast<int>(draw.sheet[0]));
    const int rows = std::max(1, static_cast<int>(draw.sheet[1]));
    p.cell = draw.uvMode == 4 ? static_cast<std::int16_t>(randomInt() % (columns * rows)) : 0;
    if (draw.kind == 4) {
        if (draw.modelChoice != -2) {
            p.modelIndex = draw.modelChoice;
        } else if (draw.modelCount > 0) {
            p.modelIndex = static_cast<std::int16_t>(randomInt() % draw.modelCount);
        }
    } else if (draw.kind == 5) {
        p.rotationSpeed = p.velocity;
    }
    if (draw.orientation == 3) {
        p.facing = length3(p.velocity) != 0.0f
                       ? p.velocity
                       : transformPoint(emitter.worldMatrix, {0.0f, 0.0f, 1.0f, 1.0f});
    } else if (draw.kind == 8) {
        p.facing = transformPoint(spawnMatrix, {0.0f, 0.0f, 0.0f, 1.0f});
    } else if (draw.kind == 14 && draw.orientation == 4) {
        p.facing = normalised3(p.velocity);
    } else {
        p.facing = p.position;
    }
    p.randomColour = draw.randomColour != 0 ? randomRange(draw.colourA, draw.colourB)
                                            : Vector4{0.0f, 0.0f, 0.0f, p.randomColour.w};
    p.onSpawn(record, draw);
}

void fxCoreBase::update(fxCoreBase& p, const ParticleRecord& record, const DrawRecord& draw,
                        std::int16_t frame, const Vector4* target) {
    if (p.alive == kFree) {
        return;
    }
    const float step = frameStep();
    p.age += step;
    p.ageFraction = p.age / static_cast<float>(p.life);
    const std::uint8_t mode = record.lifeMode;
    if ((mode == 0 || (mode == 3 && p.alive == kLate)) && p.ageFraction >= 1.0f) {
        die(p);
        return;
    }
    if ((mode == 1 || mode == 2) && p.ageFraction >= 1.0f) {
        p.ageFraction -= std::floor(p.ageFraction);
    } else if (mode == 3 && p.alive != kLate && p.ageFraction > 0.5f) {
        p.alive = kLate;
    }
    if (mode == 2 && p.position.y < 0.0f) {
        if (record.childNode >= 0) {
            p.childState = 1;
            p.handOver = particleScaled(p.velocity, record.handOver);
        }
        die(p);
        return;
    }
    const float t = p.ageFraction;
    if (record.motionMode == 2) {
        p.position = target != nullptr ? *target : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        p.velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    } else if (record.motionMode == 1) {
        const float s = length3(p.velocity);
        const Vector4 toward = target != nullptr ? Vector4{target->x - p.position.x, target->y - p.position.y,
                                                           target->z - p.position.z, 0.0f}
                                                 : Vector4{-p.position.x, -p.position.y, -p.position.z, 0.0f};
        const Vector4 d = normalised3(toward);
        const float turn = fxCurve::evaluate(record.damping, t) * randomFraction() * p.damping;
        const Vector4 mixed{p.velocity.x * (1.0f - turn) + d.x * turn,
                            p.velocity.y * (1.0f - turn) + d.y * turn,
                            p.velocity.z * (1.0f - turn) + d.z * turn, p.velocity.w};
        const Vector4 n = normalised3(mixed);
        p.velocity = {n.x * s, n.y * s, n.z * s, p.velocity.w};
    } else {
        p.velocity.y -= record.gravity * p.spawnScale.y * 0.0016333333f * step;
        const float a =
            lerp(record.accelerationLo, record.accelerationHi, fxCurve::evaluate(record.acceleration, t));
        if (a != 0.0f) {
            const Vector4 n = normalised3(p.velocity);
            p.velocity.x += n.x * step * a;
            p.velocity.y += n.y * step * a;
            p.velocity.z += n.z * step * a;
        }
        const float factor = fxCurve::evaluate(record.damping, t) * p.damping;
        const float keep = step == 1.0f ? factor : std::pow(factor, step); // a whole frame needs no power
        p.velocity.x *= keep;
        p.velocity.y *= keep;
        p.velocity.z *= keep;
        if (p.wobble != 0.0f) {
            const float angle = wrapAngle(kPi * fxCurve::evaluate(record.wobbleCurve, t) * 2.0f *
                                          (randomFraction() - 0.5f) * p.wobble);
            // v as a row vector times rotY(angle) . rotX(angle).
            const float c = std::cos(angle), s = std::sin(angle);
            const float m[3][3] = {{c, s * s, s * c}, {0.0f, c, -s}, {-s, c * s, c * c}};
            const Vector4 v = p.velocity;
            p.velocity = {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
                          v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                          v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2], v.w};
        }
    }
    p.position.x += p.velocity.x * step;
    p.position.y += p.velocity.y * step;
    p.position.z += p.velocity.z * step;
    p.scale = scaleCurves(record, t, p.baseScale);

    float* rotation[3] = {&p.rotation.x, &p.rotation.y, &p.rotation.z};
    const float offset[3] = {p.rotationSpeed.x, p.rotationSpeed.y, p.rotationSpeed.z};
    const float start[3] = {record.rotationSpeedLo.x, record.rotationSpeedLo.y, record.rotationSpeedLo.z};
    const float end[3] = {record.rotationSpeedHi.x, record.rotationSpeedHi.y, record.rotationSpeedHi.z};
    for (int i = 0; i < 3; ++i) {
        const float curve = fxCurve::evaluate(record.rotation[i], t);
        *rotation[i] = record.absoluteRotation != 0 ? lerp(start[i], end[i], curve) + offset[i]
                                                    : *rotation[i] + curve * offset[i] * step;
    }
    p.rotation = wrapAngles(p.rotation);

    if ((draw.kind == 5 || (draw.next >= 0 && draw.orientation == 4)) &&
        Xellib::dot3(p.velocity, p.velocity) > 0.000001f) {
        p.facing = normalised3(p.velocity);
    }
    const int cells = static_cast<int>(draw.sheet[0]) * static_cast<int>(draw.sheet[1]);
    if (draw.uvMode == 2) {
        p.cell = static_cast<std::int16_t>(draw.sheet[0] * draw.sheet[1] * t);
    } else if ((draw.uvMode == 3 || draw.uvMode == 5) && cells != 0) {
        // Frames per cell below 1 count as 1.
        const int perCell = std::max(1, static_cast<int>(draw.tile[0]));
        if (static_cast<int>(p.age) % perCell == 0) {
            p.cell = static_cast<std::int16_t>((p.cell + 1) % cells);
        }
    }
    if (mode != 2 && record.childNode >= 0) {
        if (t > record.childStart) {
            ++p.childCounter;
        }
        if (p.childState != 3) {
            if (record.childStart >= 1.0f) {
                if (p.age + 1.0f >= static_cast<float>(p.life)) {
                    handOverOnce(p, record);
                }
            } else if (record.childStart >= record.childEnd) {
                if (t > record.childStart) {
                    handOverOnce(p, record);
                }
            } else if (record.childStart < t && t < record.childEnd) {
                p.childState = 1;
                p.handOver = particleScaled(p.velocity, record.handOver);
            } else {
                p.childState = 0;
            }
        }
    }
    p.onUpdate(record, draw, frame);
}

Vector4 fxCoreBase::worldPosition(const fxCoreBase& p, const ParticleRecord& record, const Matrix44& m) {
    Matrix44 rotation;
    Xellib::eulerToMatrix(rotation, p.rotation);
    return worldPosition(p, record, m, rotation);
}

Vector4 fxCoreBase::worldPosition(const fxCoreBase& p, const ParticleRecord& record, const Matrix44& m,
                                  const Matrix44& rotation) {
    const float t = p.ageFraction;
    const Vector4 o{fxCurve::evaluate(record.orbit[0], t) * p.orbitRange.x + p.orbitBase.x,
                    fxCurve::evaluate(record.orbit[1], t) * p.orbitRange.y + p.orbitBase.y,
                    fxCurve::evaluate(record.orbit[2], t) * p.orbitRange.z + p.orbitBase.z,
                    p.orbitRange.w + p.orbitBase.w};
    // (M x R) applied to the point, as M applied to R's turn of it: two point transforms, no product.
    const auto& r = rotation.m;
    float turned[4];
    for (int i = 0; i < 4; ++i) {
        turned[i] = r[i][0] * o.x + r[i][1] * o.y + r[i][2] * o.z + r[i][3];
    }
    const auto& w = m.m;
    float q[4];
    for (int i = 0; i < 4; ++i) {
        q[i] = w[i][0] * turned[0] + w[i][1] * turned[1] + w[i][2] * turned[2] + w[i][3] * turned[3];
    }
    return {q[0] + p.position.x, q[1] + p.position.y, q[2] + p.position.z, p.position.w + q[3]};
}

Vector4 fxCoreBase::plainColour(const fxCoreBase& p, const DrawRecord& draw) {
    auto channel = [&](int i) {
        return std::clamp(fxCurve::evaluate(draw.curves[i], p.ageFraction), 0.0f, 1.0f);
    };
    return {channel(0), channel(1), channel(2), channel(3)};
}

Vector4 fxCoreBase::colour(const fxCoreBase& p, const DrawRecord& draw) {
    Vector4 c = plainColour(p, draw);
    if (draw.randomColour != 0) {
        c.x *= p.randomColour.x;
        c.y *= p.randomColour.y;
        c.z *= p.randomColour.z;
    }
    return c;
}

} // namespace Fx
