/*
 * Runs one link in a chain of particle emitters over a fixed array of slots whose length comes
 * from the bound node. emit checks the clock against the node's timing and fills slots through
 * fxCoreBase::spawn. update ages them and emits the child at particles that ask for it, and
 * advanceTime then moves the clock and sets the interval flag that the next emit reads. draw walks
 * the node's linked draw records and hands its faded colour to the child. bind has to come first,
 * since without a node emit, update and draw return at once.
 */
#include "Runtime/Private/Effect/FxEmitter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Runtime/Private/Effect/EffectData.h"
#include "Runtime/Private/Effect/FxDraw.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "Xellib/Source/Graphic/DataTexture.h"

namespace Fx {

namespace {

using Xellib::Matrix44;
using Xellib::Vector4;

Vector4 emitterTranslationOf(const Matrix44& m) {
    return {m.m[0][3], m.m[1][3], m.m[2][3], 1.0f};
}

void setTranslation(Matrix44& m, const Vector4& p) {
    m.m[0][3] = p.x;
    m.m[1][3] = p.y;
    m.m[2][3] = p.z;
}

std::int16_t truncatedFrame(float clock) {
    // Truncation toward zero, clamped to the i16 range (a NaN clock reads as frame 0).
    if (!(clock == clock)) {
        return 0;
    }
    const float t = std::trunc(clock);
    // The clamp has to precede the cast, because converting a float outside the target's range is
    // undefined. A clock of 2.9 gives 2, -2.9 gives -2 and 40000 gives 32767.
    return static_cast<std::int16_t>(std::clamp(t, -32768.0f, 32767.0f));
}

} // namespace

fxEmitterBase::~fxEmitterBase() = default;

void fxEmitterBase::bind(const XelEngine::EffectDataSet* dataSet, EmitterNode* emitterNode) {
    set = dataSet;
    node = emitterNode;
}

std::int32_t fxEmitterBase::capacity() const {
    return node != nullptr ? std::max<std::int32_t>(node->capacity, 0) : 0;
}

const ParticleRecord* fxEmitterBase::particleRecord() const {
    if (node == nullptr || set == nullptr || node->particle < 0 || node->particle >= set->particleCount) {
        return nullptr;
    }
    return &set->particles[node->particle];
}

const DrawRecord* fxEmitterBase::firstDrawRecord() const {
    if (node == nullptr || set == nullptr || node->firstDraw < 0 || node->firstDraw >= set->drawCount) {
        return nullptr;
    }
    return &set->draws[node->firstDraw];
}

std::uint32_t fxEmitterBase::getParticleMemorySize() const {
    return static_cast<std::uint32_t>(capacity()) * static_cast<std::uint32_t>(sizeof(fxCoreBase));
}

std::int16_t fxEmitterBase::getFrame() const {
    return truncatedFrame(clock);
}

// Answers from state that other calls leave behind: hasFreeSlot from update, burstDone from emit
// and intervalCrossed from advanceTime. A lastFrame of -1 means no end, and a perEmission of -1
// means a single burst. With a lastFrame of 30, frame 30 may still emit and frame 31 may not.
bool fxEmitterBase::canEmit() const {
    if (node == nullptr || hasFreeSlot == 0 || node->perEmission == 0) {
        return false;
    }
    if (node->lastFrame != -1 && getFrame() > node->lastFrame) {
        return false;
    }
    if (node->perEmission == -1) {
        return burstDone == 0;
    }
    return node->interval == 0 || intervalCrossed != 0;
}

fxEmitterState fxEmitterBase::spawnState() const {
    fxEmitterState state;
    state.node = node;
    state.record = particleRecord();
    state.draw = firstDrawRecord();
    state.worldMatrix = worldMatrix;
    state.spawnTime = spawnTime;
    state.clock = clock;
    state.spawnAtParticle = spawnAtParticle != 0;
    return state;
}

// Past lastFrame this returns before storing anything; otherwise the position, matrix, scale and
// target are kept even if nothing spawns, because update reads them later. target is held as a
// pointer, so the vector behind it has to stay valid while updates run.
void fxEmitterBase::emit(const Matrix44& spawnMatrix, const Matrix44& world, const Vector4& emitterScale,
                         const Vector4* inheritedVelocity, const Vector4* emitTarget) {
    if (node == nullptr || (node->lastFrame != -1 && getFrame() > node->lastFrame)) {
        return;
    }
    emissionPosition = emitterTranslationOf(spawnMatrix);
    worldMatrix = world;
    scale = emitterScale;
    target = emitTarget;
    if (node->perEmission == 0 || particles == nullptr) {
        return;
    }
    // A copy, because spawnAlongPath moves the translation as it walks.
    Matrix44 spawn = spawnMatrix;
    if (node->perEmission == -1) {
        if (burstDone == 0) {
            const fxEmitterState state = spawnState();
            if (state.record != nullptr && state.draw != nullptr) {
                for (std::int32_t i = 0; i < capacity(); ++i) {
                    fxCoreBase::spawn(particles[i], state, spawn, inheritedVelocity);
                }
            }
            // Set even when a record was missing, so the burst gets one try until reset clears the
            // flag.
            burstDone = 1;
        }
    } else if (node->interval == 0 || intervalCrossed != 0) {
        spawnParticles(particles, spawn, inheritedVelocity);
    }
}

// Fills slots from 0 upwards with an identity world matrix and no inherited velocity, without
// testing lastFrame, interval or burstDone. A perEmission of -1 makes count negative, so nothing
// spawns.
void fxEmitterBase::emitBurstAtOrigin(const Matrix44& spawnMatrix, const Vector4* emitTarget) {
    worldMatrix = Matrix44::identity();
    target = emitTarget;
    if (node == nullptr || particles == nullptr) {
        return;
    }
    const fxEmitterState state = spawnState();
    if (state.record == nullptr || state.draw == nullptr) {
        return;
    }
    const std::int32_t count = std::min<std::int32_t>(node->perEmission, capacity());
    for (std::int32_t i = 0; i < count; ++i) {
        fxCoreBase::spawn(particles[i], state, spawnMatrix, nullptr);
    }
}

void fxEmitterBase::spawnParticles(fxCoreBase* slots, Matrix44& spawnMatrix,
                                   const Vector4* inheritedVelocity) {
    if (node == nullptr || slots == nullptr) {
        return;
    }
    // Shape 3 is placed by distance travelled, so perEmission does not limit it.
    if (node->shape == 3) {
        spawnAlongPath(spawnMatrix, inheritedVelocity);
        return;
    }
    const fxEmitterState state = spawnState();
    if (state.record == nullptr || state.draw == nullptr) {
        return;
    }
    std::int32_t attempts = 0;
    for (std::int32_t i = 0; i < capacity() && attempts < node->perEmission; ++i) {
        if (slots[i].alive == fxCoreBase::kFree) {
            fxCoreBase::spawn(slots[i], state, spawnMatrix, inheritedVelocity);
            ++attempts; // a declined attempt counts and leaves its slot free
        }
    }
}

// Particles fill the way from the spawn point back towards the previous unit position, one every spacing
// units, and stop once the remaining way is no longer than one spacing.
void fxEmitterBase::spawnAlongPath(Matrix44& spawnMatrix, const Vector4* inheritedVelocity) {
    const fxEmitterState state = spawnState();
    if (state.record == nullptr || state.draw == nullptr) {
        return;
    }
    // The first shape vector's z is the spacing. With a spacing of 2 and the previous position 5
    // units away, particles are tried at distances 2 and 4, and the walk ends with 1 unit left.
    const float spacing = node->shapeVectors[0].z;
    Vector4 p = emitterTranslationOf(spawnMatrix);
    const Vector4 way{previousUnitPosition.x - p.x, previousUnitPosition.y - p.y,
                      previousUnitPosition.z - p.z, 0.0f};
    const float distance = std::sqrt(Xellib::dot3(way, way));
    // Negated comparisons, so that a NaN spacing or distance also lands here, ahead of the
    // division by distance.
    if (!(spacing > 0.0f) || !(distance > 0.0f)) {
        // Nothing to walk: one attempt where the unit is.
        for (std::int32_t i = 0; i < capacity(); ++i) {
            if (particles[i].alive == fxCoreBase::kFree) {
                fxCoreBase::spawn(particles[i], state, spawnMatrix, inheritedVelocity);
                break;
            }
        }
        return;
    }
    const Vector4 d{way.x / distance * spacing, way.y / distance * spacing, way.z / distance * spacing, 0.0f};
    for (std::int32_t i = 0; i < capacity(); ++i) {
        // An occupied slot is passed over without moving p, so gaps in the array leave none along
        // the path.
        if (particles[i].alive != fxCoreBase::kFree) {
            continue;
        }
        const Vector4 left{previousUnitPosition.x - p.x, previousUnitPosition.y - p.y,
                           previousUnitPosition.z - p.z, 0.0f};
        if (Xellib::dot3(left, left) <= spacing * spacing) {
            return;
        }
        p = {p.x + d.x, p.y + d.y, p.z + d.z, 1.0f};
        setTranslation(spawnMatrix, p);
        fxCoreBase::spawn(particles[i], state, spawnMatrix, inheritedVelocity);
    }
}

// One pass over the slots: whether any was free before this frame, and the update of each.
std::uint8_t fxEmitterBase::updateSlots(fxCoreBase* slots) {
    const ParticleRecord* record = particleRecord();
    const DrawRecord* draw = firstDrawRecord();
    const std::int32_t count = slots != nullptr ? capacity() : 0;
    std::uint8_t free = 0;
    // Without both records nothing can be updated, so the scan just looks for the first free slot.
    if (record == nullptr || draw == nullptr) {
        for (std::int32_t i = 0; i < count && free == 0; ++i) {
            free = slots[i].alive == fxCoreBase::kFree ? 1 : 0;
        }
        return free;
    }
    const std::int16_t frame = getFrame();
    for (std::int32_t i = 0; i < count; ++i) {
        // Read before the update, so a slot freed in this pass is reported one frame later.
        free |= slots[i].alive == fxCoreBase::kFree ? 1 : 0;
        fxCoreBase::update(slots[i], *record, *draw, frame, target);
    }
    return free;
}

void fxEmitterBase::updateParticles(fxCoreBase* slots) {
    updateSlots(slots);
}

void fxEmitterBase::update() {
    if (node == nullptr || particles == nullptr) {
        return;
    }
    hasFreeSlot = updateSlots(particles);
    if (!hasChild()) {
        return;
    }
    next->spawnAtParticle = 1;
    if (const ParticleRecord* record = particleRecord()) {
        for (std::int32_t i = 0; i < capacity(); ++i) {
            fxCoreBase& p = particles[i];
            // States 1 and 2 both ask for a child emission. Afterwards 1 falls back to 0, while 2
            // moves to 3, which this loop skips.
            if (p.childState != 1 && p.childState != 2) {
                continue;
            }
            Matrix44 rotation;
            Xellib::eulerToMatrix(rotation, p.rotation);
            Matrix44 spawn;
            Xellib::multiplyMatrix(
                spawn, translationMatrix(fxCoreBase::worldPosition(p, *record, worldMatrix)), rotation);
            // The child has a single clock for the parent's particles, so it takes this particle's
            // counter before emit tests the frame limit and builds the spawn state.
            next->clock = static_cast<float>(p.childCounter);
            next->emit(spawn, worldMatrix, scale, &p.handOver, target);
            p.childState = p.childState == 1 ? 0 : 3;
        }
    }
    // Runs once after the loop, so the child advances one step however many particles emitted it,
    // and new child particles get their first update in the same pass.
    next->update();
    next->advanceTime();
}

void fxEmitterBase::advanceTime() {
    const float step = frameStep();
    previousClock = clock;
    clock += step;
    if (node != nullptr && node->interval != 0) {
        // Set when the clock's whole frame enters a new multiple of interval. With an interval of
        // 5, moving from 9.5 to 10.5 compares 2 with 1 and sets it; 10.5 to 11.5 compares 2 with 2
        // and clears it.
        intervalCrossed =
            truncatedFrame(clock) / node->interval > truncatedFrame(previousClock) / node->interval ? 1 : 0;
    }
    previousAccumulatedTime = accumulatedTime;
    accumulatedTime += step;
    // A step that changes the whole part snaps down to the whole number: 1.75 to 2.25 gives 2,
    // while 2.25 to 2.75 gives 2.75.
    spawnTime = std::trunc(accumulatedTime) != std::trunc(previousAccumulatedTime)
                    ? std::floor(accumulatedTime)
                    : accumulatedTime;
}

// False when nothing is to be drawn; else alpha takes the fade-out.
bool fxEmitterBase::fadeAlpha(float& alpha) const {
    const std::int32_t f = node->fadeOut;
    if (f < 0) {
        return true;
    }
    const std::int32_t e = node->lastFrame;
    if (e >= 0) {
        const std::int32_t n = getFrame();
        if (n > e + f) {
            return false;
        }
        if (e < n && f > 0) {
            // With lastFrame 30 and fadeOut 10, frame 35 halves alpha, frame 40 takes it to 0, and
            // frame 41 has already returned false above.
            alpha *= 1.0f - static_cast<float>(n - e) / static_cast<float>(f);
        }
    } else if (e == -1 && clock < -10.0f) {
        // Without an end frame, a clock below -10 is measured from -10000: at -9995 with a fadeOut
        // of 10, t is 5 and alpha is halved.
        const float t = clock + 10000.0f;
        if (std::trunc(t) > static_cast<float>(f)) {
            return false;
        }
        if (f > 0) {
            alpha *= 1.0f - t / static_cast<float>(f);
        }
    }
    return true;
}

void fxEmitterBase::draw(const Vector4* drawColour, std::uint8_t flags) {
    if (node == nullptr || set == nullptr || set->particleCount <= 0 || set->drawCount <= 0) {
        return;
    }
    colour = drawColour != nullptr ? *drawColour : Vector4{1.0f, 1.0f, 1.0f, 1.0f};
    // The fade works on the stored colour, which the child receives below. Once the fade is over,
    // the return here leaves the child undrawn too.
    if (!fadeAlpha(colour.w)) {
        return;
    }
    drawFlags = flags;
    fxShaderDx11::getInstance()->setP30(0.0f);
    fxShaderAccessor::getInstance()->clearTextureStages();
    std::int64_t index = node->firstDraw;
    for (int drawn = 0; drawn < kMaxDrawRecords && index >= 0 && index < set->drawCount; ++drawn) {
        DrawRecord& record = set->draws[index];
        drawRecord(record);
        index = record.next;
    }
    if (hasChild()) {
        next->outerMatrix = outerMatrix;
        next->draw(&colour, 0);
    }
}

void fxEmitterBase::reserved0() {}
void fxEmitterBase::reserved1() {}
void fxEmitterBase::reserved2() {}

void fxEmitterBase::reset() {
    if (particles == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < capacity(); ++i) {
        fxCoreBase& p = particles[i];
        p.position = p.rotation = p.velocity = p.rotationSpeed = {0.0f, 0.0f, 0.0f, 1.0f};
        p.scale = p.baseScale = {1.0f, 1.0f, 1.0f, 1.0f};
        p.alive = fxCoreBase::kFree;
        p.childState = 0;
        p.ageFraction = 0.0f;
        p.life = 0;
    }
    if (hasChild()) {
        next->reset();
    }
    // Clearing the flag lets a burst emitter fire again.
    burstDone = 0;
    clock = 0.0f;
    previousClock = 0.0f;
}

void fxEmitterBase::bindTexture(fxShaderAccessor& accessor, std::int32_t number, std::int32_t stage) {
    if (set == nullptr || set->textureCount <= 0 || set->textures == nullptr || set->textures[0] == nullptr ||
        number < 0 || number >= set->textures[0]->getCount()) {
        return;
    }
    accessor.setTextureStage(set->textures[0], number, stage);
}

// list needs room for capacity() pointers. They point into the particle array, so they last no
// longer than it does.
std::int32_t fxEmitterBase::gatherParticles(fxCoreBase** list, const DrawRecord& record,
                                            bool sortAllowed) const {
    std::int32_t count = 0;
    if (particles == nullptr) {
        return 0;
    }
    for (std::int32_t i = 0; i < capacity(); ++i) {
        if (particles[i].alive != fxCoreBase::kFree) {
            list[count++] = &particles[i];
        }
    }
    if (count < 2 || !sortAllowed || record.depthSort == 0) {
        return count;
    }
    const fxShaderDx11& shader = *fxShaderDx11::getInstance();
    Matrix44 viewLocal;
    Xellib::multiplyMatrix(viewLocal, shader.getView(), shader.getLocal());
    Matrix44 full;
    Xellib::multiplyMatrix(full, shader.getProject(), viewLocal);
    std::vector<std::pair<float, fxCoreBase*>> keyed(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const Vector4& p = list[i]->position;
        // The key is the z row of project x view x local, without a divide by w. It is worked out
        // once per particle, ahead of the sort.
        keyed[i] = {full.m[2][0] * p.x + full.m[2][1] * p.y + full.m[2][2] * p.z + full.m[2][3], list[i]};
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::int32_t i = 0; i < count; ++i) {
        list[i] = keyed[i].second;
    }
    return count;
}

// Infinity sends free slots to the end; by ageFraction alone a reset slot, which holds 0, would
// count as the youngest. The stable sort keeps the incoming order among equal ages.
void fxEmitterBase::sortParticlesByAge(fxCoreBase** list, std::int32_t count) {
    auto key = [](const fxCoreBase* p) {
        return p->alive == fxCoreBase::kFree ? std::numeric_limits<float>::infinity() : p->ageFraction;
    };
    std::stable_sort(list, list + count,
                     [&](const fxCoreBase* a, const fxCoreBase* b) { return key(a) < key(b); });
}

} // namespace Fx
