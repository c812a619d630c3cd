#include "Runtime/Private/Effect/EffectInstance.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Private/Effect/EffectData.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxMath.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"

namespace XelEngine {

namespace {

using Fx::Vector3f;
using Xellib::Matrix44;
using Xellib::Vector4;

constexpr float kEndlessFadeClock = -10000.0f;

Matrix44 operator*(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    Xellib::multiplyMatrix(out, a, b);
    return out;
}

Vector4 column3(const Matrix44& m) {
    return {m.m[0][3], m.m[1][3], m.m[2][3], 1.0f};
}

Matrix44 translationOnly(const Matrix44& m) {
    Matrix44 out = Matrix44::identity();
    for (int row = 0; row < 3; ++row) {
        out.m[row][3] = m.m[row][3];
    }
    return out;
}

Matrix44 withoutTranslation(const Matrix44& m) {
    Matrix44 out = m;
    for (int row = 0; row < 3; ++row) {
        out.m[row][3] = 0.0f;
    }
    return out;
}

Vector4 columnLengths(const Matrix44& m) {
    Vector4 s;
    Xellib::getMatrixScale(s, m);
    return s;
}

// The chain of child nodes behind a node, counted without the node; the registration refused cycles, the
// cap keeps a hand-built set from looping.
std::int32_t childChainLength(const EffectDataSet& set, std::int64_t node) {
    std::int32_t length = 0;
    while (node >= 0 && node < set.nodeCount && length <= set.nodeCount) {
        const std::int64_t particle = set.nodes[node].particle;
        if (particle < 0 || particle >= set.particleCount) {
            break;
        }
        node = set.particles[particle].childNode;
        if (node < 0 || node >= set.nodeCount) {
            break;
        }
        ++length;
    }
    return length;
}

void* allocate(std::uint64_t bytes) {
    EngineMemory* memory = getEngineMemory();
    if (memory == nullptr || bytes == 0 || bytes > UINT32_MAX) {
        return nullptr;
    }
    return memory->allocCpu(static_cast<std::uint32_t>(bytes), 16);
}

void freeBlock(void* block) {
    if (block != nullptr) {
        if (EngineMemory* memory = getEngineMemory()) {
            memory->free(block);
        }
    }
}

} // namespace

bool EffectInstance::fill(const Fx::EffectRecord& effect, const EffectDataSet& dataSet) {
    time = -1.0f;
    elapsed = 0.0f;
    nameHash = effect.nameHash;
    translation = effect.translation;
    rotation = effect.rotation;
    scale = effect.scale;
    unitCount = effect.unitCount;
    units = effect.units();
    set = &dataSet;
    emitting = 1;

    std::uint64_t emitterTotal = 0;
    for (std::int32_t u = 0; u < unitCount; ++u) {
        emitterTotal += 1 + static_cast<std::uint64_t>(childChainLength(dataSet, units[u].node));
    }
    if (unitCount > 0) {
        unitCopy = static_cast<Fx::EffectUnit*>(allocate(std::uint64_t(unitCount) * sizeof(Fx::EffectUnit)));
        emitters = static_cast<Fx::fxEmitterBase*>(allocate(emitterTotal * sizeof(Fx::fxEmitterBase)));
        if (unitCopy == nullptr || emitters == nullptr) {
            freeBlock(unitCopy);
            freeBlock(emitters);
            unitCopy = nullptr;
            emitters = nullptr;
            return false;
        }
        std::memcpy(unitCopy, units, std::size_t(unitCount) * sizeof(Fx::EffectUnit));
        units = unitCopy;
    }
    emitterCount = static_cast<std::int32_t>(emitterTotal);
    std::int32_t next = 0;
    for (std::int32_t u = 0; u < unitCount; ++u) {
        std::int64_t node = units[u].node;
        Fx::fxEmitterBase* first = new (&emitters[next++]) Fx::fxEmitterBase();
        first->bind(&dataSet, &dataSet.nodes[node]);
        units[u].emitter = reinterpret_cast<std::uintptr_t>(first);
        Fx::fxEmitterBase* previous = first;
        for (std::int32_t c = childChainLength(dataSet, node); c > 0; --c) {
            node = dataSet.particles[dataSet.nodes[node].particle].childNode;
            Fx::fxEmitterBase* child = new (&emitters[next++]) Fx::fxEmitterBase();
            child->bind(&dataSet, &dataSet.nodes[node]);
            previous->next = child;
            previous = child;
        }
    }

    // Particle bytes are summed in 64 bits: an effect too large for the arena starts nothing.
    std::uint64_t particleBytes = 0;
    for (std::int32_t e = 0; e < emitterCount; ++e) {
        particleBytes += emitters[e].getParticleMemorySize();
    }
    if (particleBytes > 0) {
        particleBlock = allocate(particleBytes);
        if (particleBlock == nullptr) {
            release();
            return false;
        }
    }
    auto* slot = static_cast<Fx::fxCoreBase*>(particleBlock);
    for (std::int32_t e = 0; e < emitterCount; ++e) {
        const std::int32_t count = emitters[e].capacity();
        emitters[e].particles = count > 0 ? slot : nullptr;
        for (std::int32_t i = 0; i < count; ++i) {
            new (slot++) Fx::fxCoreBase();
        }
    }
    return true;
}

Fx::fxEmitterBase* EffectInstance::unitEmitter(std::int32_t unit) const {
    return reinterpret_cast<Fx::fxEmitterBase*>(static_cast<std::uintptr_t>(units[unit].emitter));
}

void EffectInstance::start(const Matrix44& worldMatrix, bool mirror) {
    if (time > -1.0f) {
        return;
    }
    startWorld = worldMatrix;
    for (std::int32_t u = 0; u < unitCount; ++u) {
        unitEmitter(u)->reset();
    }
    time = 0.0f;
    const Vector3f effectScale = mirror ? Vector3f{-scale.x, scale.y, scale.z} : scale;
    const Matrix44 effectLocal = Fx::composeTransform(translation, rotation, effectScale);
    for (std::int32_t u = 0; u < unitCount; ++u) {
        const Fx::EffectUnit& unit = units[u];
        const Matrix44 w =
            worldMatrix * effectLocal * Fx::composeTransform(unit.translation, unit.rotation, unit.scale);
        Fx::fxEmitterBase* emitter = unitEmitter(u);
        emitter->unitMatrix = w;
        emitter->unitPosition = emitter->previousUnitPosition = column3(w);
    }
    step(worldMatrix, true, mirror);
}

void EffectInstance::step(const Matrix44& worldMatrix, bool emit, bool mirror) {
    const Vector3f effectScale = mirror ? Vector3f{-scale.x, scale.y, scale.z} : scale;
    const Matrix44 effectRS = Fx::composeRotationScale(rotation, effectScale);
    Matrix44 effectLocal = effectRS;
    effectLocal.m[0][3] = translation.x;
    effectLocal.m[1][3] = translation.y;
    effectLocal.m[2][3] = translation.z;
    const Matrix44 instanceMatrix = worldMatrix * effectLocal;
    for (std::int32_t u = 0; u < unitCount; ++u) {
        Fx::fxEmitterBase* emitter = unitEmitter(u);
        emitter->instanceMatrix = instanceMatrix;
        if (time >= static_cast<float>(units[u].startFrame)) {
            emitter->update();
            place(u, worldMatrix, emit, effectLocal, effectRS);
            emitter->advanceTime();
        }
    }
    time += Fx::frameStep();
}

// Where a unit's particles live follows its placement flags: bit 0 the object's space, bit 1 world space
// with the emission following the object, bit 2 a space that follows the object's position only, none
// world space at the place where the effect started.
void EffectInstance::place(std::int32_t index, const Matrix44& received, bool emit,
                           const Matrix44& effectLocal, const Matrix44& effectRS) {
    const Fx::EffectUnit& unit = units[index];
    Fx::fxEmitterBase& emitter = *unitEmitter(index);
    const Matrix44 unitRS = Fx::composeRotationScale(unit.rotation, unit.scale);
    Matrix44 unitLocal = unitRS;
    unitLocal.m[0][3] = unit.translation.x;
    unitLocal.m[1][3] = unit.translation.y;
    unitLocal.m[2][3] = unit.translation.z;
    Matrix44 w = received;
    const std::uint8_t flags = unit.placement;
    if ((flags & 1) != 0) {
        emitter.outerMatrix = world;
        w = translationOnly(w);
        emitter.unitMatrix = w * effectLocal * unitLocal;
        emitter.unitPosition = column3(emitter.unitMatrix);
    } else if ((flags & 2) != 0) {
        emitter.outerMatrix = Matrix44::identity();
        emitter.previousUnitPosition = emitter.node->shape == 3 ? emitter.unitPosition : column3(w);
        emitter.unitMatrix = w * effectLocal * unitLocal;
        emitter.unitPosition = column3(emitter.unitMatrix);
    } else if ((flags & 4) != 0) {
        w = translationOnly(w);
        const Matrix44 q = translationOnly(effectLocal * unitLocal);
        emitter.outerMatrix = w * q * unitRS;
    } else {
        w = startWorld;
        emitter.outerMatrix = Matrix44::identity();
    }
    if (!emit || !emitter.canEmit()) {
        return;
    }
    const Matrix44 worldRS = withoutTranslation(w);
    Matrix44 spawn;
    Matrix44 emitWorld;
    if ((flags & 4) != 0) {
        const Vector4 lengths = columnLengths(worldRS * effectRS);
        emitWorld = Matrix44::identity();
        emitWorld.m[0][0] = lengths.x * unit.scale.x;
        emitWorld.m[1][1] = lengths.y * unit.scale.y;
        emitWorld.m[2][2] = lengths.z * unit.scale.z;
        spawn = Matrix44::identity();
    } else {
        emitWorld = worldRS * effectRS * unitRS;
        spawn = (flags & 1) != 0 ? effectLocal * unitLocal : w * effectLocal * unitLocal;
    }
    const Vector4 received3 = columnLengths(received);
    const Vector4 emitScale{received3.x * scale.x * unit.scale.x, received3.y * scale.y * unit.scale.y,
                            received3.z * scale.z * unit.scale.z, 1.0f};
    emitter.emit(spawn, emitWorld, emitScale, nullptr, nullptr);
}

bool EffectInstance::isAlive() const {
    if (time < 0.0f) {
        return false;
    }
    for (std::int32_t u = 0; u < unitCount; ++u) {
        if (static_cast<float>(units[u].startFrame) > time) {
            return true;
        }
    }
    for (std::int32_t e = 0; e < emitterCount; ++e) {
        const Fx::fxEmitterBase& emitter = emitters[e];
        for (std::int32_t i = 0; i < emitter.capacity(); ++i) {
            if (emitter.particles[i].alive != Fx::fxCoreBase::kFree) {
                return true;
            }
        }
    }
    return false;
}

void EffectInstance::stop(bool immediate) {
    for (std::int32_t u = 0; u < unitCount; ++u) {
        Fx::fxEmitterBase* emitter = unitEmitter(u);
        if (emitter->node != nullptr && emitter->node->fadeOut >= 0) {
            const float from = emitter->node->lastFrame == -1 ? kEndlessFadeClock
                                                              : static_cast<float>(emitter->node->lastFrame);
            emitter->clock = emitter->previousClock = from;
        }
    }
    if (immediate) {
        for (std::int32_t u = 0; u < unitCount; ++u) {
            unitEmitter(u)->reset();
        }
        time = -1.0f;
        release();
        return;
    }
    emitting = 0;
    for (std::int32_t u = 0; u < unitCount; ++u) {
        Fx::fxEmitterBase* emitter = unitEmitter(u);
        const Fx::ParticleRecord* record = emitter->particleRecord();
        if (record == nullptr) {
            continue;
        }
        for (std::int32_t i = 0; i < emitter->capacity(); ++i) {
            Fx::fxCoreBase& p = emitter->particles[i];
            if (record->lifeMode == 1 || p.life < 0) {
                p.alive = Fx::fxCoreBase::kFree;
                p.age = 0.0f;
            }
        }
    }
}

void EffectInstance::release() {
    for (std::int32_t e = 0; e < emitterCount; ++e) {
        for (std::int32_t i = 0; i < emitters[e].capacity(); ++i) {
            emitters[e].particles[i].~fxCoreBase();
        }
    }
    for (std::int32_t e = 0; e < emitterCount; ++e) {
        emitters[e].~fxEmitterBase();
    }
    freeBlock(particleBlock);
    freeBlock(emitters);
    freeBlock(unitCopy);
    particleBlock = nullptr;
    emitters = nullptr;
    unitCopy = nullptr;
    emitterCount = 0;
    unitCount = 0;
    units = nullptr;
    set = nullptr;
    time = -1.0f;
    serial.store(0, std::memory_order_release);
    inUse.store(false, std::memory_order_release);
}

} // namespace XelEngine
