// One soft-body step of a character: UpdateCharacter with 200 particles in 8 chains of 25 links,
// 300 constraints (24 neighbour springs and 13 skip-one springs per chain, minus 4), 16 capsules and 8
// spheres on the body joints, against a plain loop on flat arrays doing the same work: each particle
// reads its joint, integrates, five passes over the springs, the collision loop over every capsule and
// sphere, a last spring pass and an output matrix per particle. Microseconds per step, the ratio and the
// heap allocations made per step (operator new counted). One thread does all the work.
#include "Game/Presentation/Physics/ModelAffector.h"
#include "Runtime/Private/Obj/Component/Model/Model.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/ChainImageWriter.h"
#include "SampleGame/Writers/ColliderImageWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "tests/support/ModelGraphics.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
// Counts calls to the replaced operator new from every thread. BM_UpdateCharacter reads it before
// and after its loop and uses only the difference, so allocations made during setup don't matter.
std::atomic<std::int64_t> g_allocations{0};
}

// Replaces the global allocator for the whole program. The default array form forwards here and is
// counted too; the over-aligned forms don't, so they stay out of the count. Relaxed order is
// enough because the counter guards no other data.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
    if (void* block = std::malloc(size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}
// Both delete forms must be replaced together with operator new, since its blocks come from malloc
// and have to go back through free.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using Clock = std::chrono::steady_clock;
using Xellib::Matrix44;
using Xellib::Vector4;

constexpr int kChains = 8;
constexpr int kLinks = 25;
constexpr int kParticles = kChains * kLinks;
// The 8 chains give 8 * 24 = 192 neighbour springs; the remaining 108 join links two apart.
constexpr int kConstraints = 300;
constexpr int kCapsules = 16;
constexpr int kSpheres = 8;
// Capsule i runs from body joint i to i + 1, so 16 capsules need 17 joints.
constexpr int kBodyJoints = kCapsules + 1;

// Each call of a benchmark function overwrites its results here, so the summary in main shows
// those of the last call.
double g_physicsUs = 0.0;
double g_plainUs = 0.0;
double g_allocationsPerStep = 0.0;

// The model and the chain image both take their joint names from here. The two must agree for a
// chain link to refer to a joint of the model.
std::string chainJoint(int k, int l) {
    return "c" + std::to_string(k) + "_" + std::to_string(l);
}
std::string bodyJoint(int i) {
    return "body" + std::to_string(i);
}

// A spine of body joints going up, and eight chains hanging from its top, 0.05 apart per link.
std::vector<std::uint8_t> characterModel() {
    TestSupport::Qmd2Writer w;
    w.flags(0x0497);
    for (int i = 0; i < 3; ++i) {
        w.vertex(TestSupport::Qmd2Writer::Vertex{});
    }
    w.joint("base", {0.0f, 0.0f, 0.0f}, -1);
    // "base" is joint 0, so body joint i has index i + 1 and its parent is index i.
    for (int i = 0; i < kBodyJoints; ++i) {
        w.joint(bodyJoint(i), {0.0f, i == 0 ? 0.2f : 0.1f, 0.0f}, i);
    }
    // Index 17 is the last body joint, the parent of every chain's first link. Chain joints start
    // at 18, and next must advance once per joint so that next - 1 is the link just written.
    const std::int32_t top = kBodyJoints;
    std::int32_t next = kBodyJoints + 1;
    for (int k = 0; k < kChains; ++k) {
        // 0.785 is about an eighth of a turn in radians, which spreads the eight chains evenly on
        // a circle of radius 0.2.
        const float angle = static_cast<float>(k) * 0.785f;
        for (int l = 0; l < kLinks; ++l) {
            const std::array<float, 3> offset =
                l == 0 ? std::array<float, 3>{0.2f * std::cos(angle), 0.0f, 0.2f * std::sin(angle)}
                       : std::array<float, 3>{0.0f, -0.05f, 0.0f};
            w.joint(chainJoint(k, l), offset, l == 0 ? top : next - 1);
            ++next;
        }
    }
    w.material(TestSupport::Qmd2Writer::code("SKN0"));
    w.mesh({0, 1, 2});
    w.node(0, 0, {TestSupport::Qmd2Writer::attach(2, 0), TestSupport::Qmd2Writer::attach(3, 0)});
    w.bounds({-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f});
    return w.build();
}

std::vector<std::uint8_t> chainImage() {
    TestSupport::ChainImageWriter w;
    // Every category gets the same values, so it doesn't matter which one a link uses. The plain
    // loop keeps the same 0.95 of the velocity.
    for (auto& c : w.sets[0].categories) {
        c.gravityScale = 1.0f;
        c.velocityKeep = 0.95f;
        c.constraints[0] = {0, {0.5f, 0.9f, 1.1f}};
    }
    for (int k = 0; k < kChains; ++k) {
        std::vector<TestSupport::ChainImageWriter::Link> links;
        for (int l = 0; l < kLinks; ++l) {
            // Only the first link of a chain carries a 1; the plain loop pins the same links.
            links.push_back({chainJoint(k, l), static_cast<std::uint8_t>(l == 0 ? 1 : 0)});
        }
        w.chains.push_back(links);
    }
    for (int k = 0; k < kChains && static_cast<int>(w.constraints.size()) < kConstraints; ++k) {
        for (int l = 0; l + 1 < kLinks; ++l) {
            w.constraints.push_back({static_cast<std::int16_t>(k), static_cast<std::int16_t>(l),
                                     static_cast<std::int16_t>(k), static_cast<std::int16_t>(l + 1)});
        }
    }
    // The list's size picks the link: at 192 entries, 192 % 23 = 8 gives a spring from link 8 to
    // link 10 of chain 0. The modulus keeps l + 2 at 24 or below. Chain and link repeat together
    // only after 184 steps, so the 108 springs are all different. BM_PlainLoop uses the same
    // formula and must change with this one.
    for (int k = 0; static_cast<int>(w.constraints.size()) < kConstraints; k = (k + 1) % kChains) {
        const int l = static_cast<int>(w.constraints.size()) % (kLinks - 2);
        w.constraints.push_back({static_cast<std::int16_t>(k), static_cast<std::int16_t>(l),
                                 static_cast<std::int16_t>(k), static_cast<std::int16_t>(l + 2)});
    }
    return w.build();
}

std::vector<std::uint8_t> colliderImage() {
    TestSupport::ColliderImageWriter w;
    for (int i = 0; i < kCapsules; ++i) {
        w.records.push_back(
            {TestSupport::ColliderImageWriter::kCapsule, bodyJoint(i), bodyJoint(i + 1), 15.0f});
    }
    // Spheres sit on every second body joint, 0 to 14. The radii 15 and 20 in this image
    // correspond to 0.15 and 0.2 in the plain loop.
    for (int i = 0; i < kSpheres; ++i) {
        w.records.push_back({TestSupport::ColliderImageWriter::kSphere, bodyJoint(2 * i), "", 20.0f});
    }
    return w.build();
}

// The engine pieces a model component needs, for the life of the program.
struct Engine {
    Engine() {
        arena.resize(1u << 20);
        // The arena's size is counted in Vector4 elements, so it is multiplied out to bytes. The
        // vector must not be resized afterwards, because memory was given its address.
        memory.setCpuArena(arena.data(), static_cast<std::uint32_t>(arena.size() * sizeof(Vector4)));
        XelEngine::setEngineMemory(&memory);
        XelEngine::setComponentManager(&manager);
    }
    std::vector<Vector4> arena;
    XelEngine::EngineMemory memory;
    XelEngine::ComponentManager manager;
    TestSupport::ModelGraphics gpu;
};

void BM_UpdateCharacter(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count. The
    // static engine is built on the first call and reused, while the model and the affector are
    // made anew each time.
    static Engine engine;
    engine.gpu.context()->setRecording(false);
    const std::vector<std::uint8_t> modelBytes = characterModel();
    Xellib::CQmd2 qmd;
    if (qmd.construct(modelBytes.data(), modelBytes.size(), nullptr, nullptr) != 1) {
        state.SkipWithError("model refused");
        return;
    }
    const std::vector<std::uint8_t> chains = chainImage();
    const std::vector<std::uint8_t> colliders = colliderImage();
    auto* model = XelEngine::createComponent<XelEngine::Component::Model>(false);
    model->setModel(&qmd, nullptr, 0);
    model->getInstance().update();
    auto* affector = XelEngine::createComponent<Physics::ModelAffector>(
        false, Physics::Image{chains.data(), chains.size()},
        Physics::Image{colliders.data(), colliders.size()}, Physics::Image{}, 0);
    model->attachChild(affector);
    Physics::ParticlePhysics& physics = affector->physics();
    // The ratio means something only if both loops handle the same amounts, so a soft body with
    // other counts ends the run instead of giving a misleading time.
    if (!physics.enabled() || physics.particleCount() != kParticles ||
        physics.constraintCount() != kConstraints || physics.capsuleCount() != kCapsules ||
        physics.sphereCount() != kSpheres) {
        state.SkipWithError("soft body not built as planned");
        return;
    }
    // Runs before the allocation count is read, so anything the first step allocates is not
    // charged to the measured steps.
    physics.UpdateCharacter(1.0f, 1.0f); // warm
    double total = 0.0;
    std::int64_t steps = 0;
    const std::int64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        const auto begin = Clock::now();
        physics.UpdateCharacter(1.0f, 1.0f);
        total += std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
        ++steps;
        benchmark::DoNotOptimize(physics.particles());
    }
    g_allocationsPerStep =
        static_cast<double>(g_allocations.load() - allocationsBefore) / static_cast<double>(steps);
    g_physicsUs = total / static_cast<double>(steps);
    // The model goes before the locals it was built from: qmd and the image bytes are destroyed
    // only when the function returns.
    delete model;
}
BENCHMARK(BM_UpdateCharacter)->Unit(benchmark::kMicrosecond);

// Velocity is not stored: it is the difference between the position and the previous one in px, py
// and pz.
struct PlainParticle {
    float x, y, z;
    float px, py, pz;
    int joint;
    bool pinned;
};
struct PlainSpring {
    int a, b;
    float rest;
};

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void BM_PlainLoop(benchmark::State& state) {
    // The first 200 matrices belong to the particles and the last 17 to the body. The body
    // matrices stay identity, so the collision loop adds each joint's height itself.
    std::vector<Matrix44> joints(kParticles + kBodyJoints, Matrix44::identity());
    std::vector<PlainParticle> particles(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        // Link 0 starts at height 2.0 and link 24 at 0.8. Previous and current positions are
        // equal, so nothing moves at first.
        const float y = 2.0f - 0.05f * static_cast<float>(i % kLinks);
        particles[static_cast<std::size_t>(i)] = {0.1f, y, 0.0f, 0.1f, y, 0.0f, i, i % kLinks == 0};
        joints[static_cast<std::size_t>(i)].m[1][3] = y;
    }
    std::vector<PlainSpring> springs;
    for (int k = 0; k < kChains; ++k) {
        for (int l = 0; l + 1 < kLinks; ++l) {
            springs.push_back({k * kLinks + l, k * kLinks + l + 1, 0.05f});
        }
    }
    for (int k = 0; static_cast<int>(springs.size()) < kConstraints; k = (k + 1) % kChains) {
        const int l = static_cast<int>(springs.size()) % (kLinks - 2);
        springs.push_back({k * kLinks + l, k * kLinks + l + 2, 0.1f});
    }
    std::vector<Matrix44> outputs(kParticles);
    // Moves only b, by half the error, along the line to a. With a distance of 0.07 and a rest
    // length of 0.05, move is 0.02 * 0.5 / 0.07, so b comes 0.01 closer; a spring that is too
    // short pushes b away. Neighbour springs are listed from the top down, so each correction is
    // seen by the next link in the same pass.
    const auto spring = [&](const PlainSpring& s) {
        PlainParticle& a = particles[static_cast<std::size_t>(s.a)];
        PlainParticle& b = particles[static_cast<std::size_t>(s.b)];
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // Nearly coincident ends give no usable direction and would divide by almost zero.
        if (d2 < 1e-5f) {
            return;
        }
        const float d = std::sqrt(d2);
        const float move = (d - s.rest) * 0.5f / d;
        if (!b.pinned) {
            b.x += dx * move;
            b.y += dy * move;
            b.z += dz * move;
        }
    };
    double total = 0.0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        constexpr float dt = 1.0f / 60.0f;
        for (PlainParticle& p : particles) {
            const Matrix44& j = joints[static_cast<std::size_t>(p.joint)];
            // Writing the previous position as well leaves a pinned particle without velocity,
            // however far its joint moved.
            if (p.pinned) {
                p.x = p.px = j.m[0][3];
                p.y = p.py = j.m[1][3];
                p.z = p.pz = j.m[2][3];
                continue;
            }
            // The new position must be computed before px, py and pz are overwritten, as it needs
            // the old difference. A particle at rest falls 3.9226599 / 3600, about 0.0011, in one
            // step.
            const float nx = p.x + (p.x - p.px) * 0.95f;
            const float ny = p.y + (p.y - p.py) * 0.95f - 3.9226599f * dt * dt;
            const float nz = p.z + (p.z - p.pz) * 0.95f;
            p.px = p.x;
            p.py = p.y;
            p.pz = p.z;
            p.x = nx;
            p.y = ny;
            p.z = nz;
        }
        // One pass halves the error of a lone spring whose a end stays put, so five passes leave
        // 1/32 of it: 0.02 becomes 0.000625.
        for (int pass = 0; pass < 5; ++pass) {
            for (const PlainSpring& s : springs) {
                spring(s);
            }
        }
        for (PlainParticle& p : particles) {
            for (int c = 0; c < kCapsules; ++c) {
                const Matrix44& a = joints[static_cast<std::size_t>(kParticles + c)];
                const Matrix44& b = joints[static_cast<std::size_t>(kParticles + c + 1)];
                // With identity matrices, capsule c spans heights 0.1 * c to 0.1 * (c + 1).
                const float ax = a.m[0][3], ay = a.m[1][3] + 0.1f * static_cast<float>(c), az = a.m[2][3];
                const float ex = b.m[0][3] - ax, ey = b.m[1][3] + 0.1f * static_cast<float>(c + 1) - ay,
                            ez = b.m[2][3] - az;
                const float len2 = ex * ex + ey * ey + ez * ez;
                // Finds the nearest point on the capsule's axis, held between its ends. For
                // capsule 2 and a particle at height 0.25, t is 0.05 * 0.1 / 0.01 = 0.5. A capsule
                // of no length uses its start point.
                const float t = len2 > 0.0f
                                    ? clamp01(((p.x - ax) * ex + (p.y - ay) * ey + (p.z - az) * ez) / len2)
                                    : 0.0f;
                const float dx = p.x - (ax + ex * t), dy = p.y - (ay + ey * t), dz = p.z - (az + ez * t);
                const float d2 = dx * dx + dy * dy + dz * dz;
                // Compares squares (0.0225 is 0.15 squared) so that a miss costs no square root.
                // The lower bound skips a particle on the axis, where there is no direction to
                // push. At distance 0.1, push is 0.5 and the particle ends at 0.15, on the
                // surface. Later colliders see the moved position.
                if (d2 < 0.0225f && d2 > 1e-10f) {
                    const float push = (0.15f - std::sqrt(d2)) / std::sqrt(d2);
                    p.x += dx * push;
                    p.y += dy * push;
                    p.z += dz * push;
                }
            }
            for (int s = 0; s < kSpheres; ++s) {
                // Sphere s reads body joint 2 * s, hence the 0.2 of height per sphere, twice the
                // capsules' spacing.
                const Matrix44& c = joints[static_cast<std::size_t>(kParticles + 2 * s)];
                const float dx = p.x - c.m[0][3], dy = p.y - c.m[1][3] - 0.2f * static_cast<float>(s),
                            dz = p.z - c.m[2][3];
                const float d2 = dx * dx + dy * dy + dz * dz;
                if (d2 < 0.04f && d2 > 1e-10f) {
                    const float push = (0.2f - std::sqrt(d2)) / std::sqrt(d2);
                    p.x += dx * push;
                    p.y += dy * push;
                    p.z += dz * push;
                }
            }
        }
        // Collision pushes stretch the springs, so they are corrected once more. No collision test
        // follows, so this pass has the last word on positions.
        for (const PlainSpring& s : springs) {
            spring(s);
        }
        for (std::size_t i = 0; i < particles.size(); ++i) {
            // Keeps the joint's rotation and replaces only the translation with the particle's
            // position.
            Matrix44 m = joints[static_cast<std::size_t>(particles[i].joint)];
            m.m[0][3] = particles[i].x;
            m.m[1][3] = particles[i].y;
            m.m[2][3] = particles[i].z;
            outputs[i] = m;
        }
        total += std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
        ++steps;
        // Nothing else reads the outputs, so without this the compiler could drop the work being
        // timed.
        benchmark::DoNotOptimize(outputs.data());
        benchmark::DoNotOptimize(particles.data());
    }
    g_plainUs = total / static_cast<double>(steps);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // If the plain loop was not run, g_plainUs is still 0 and the ratio is printed as 0 instead of
    // dividing by it.
    return runBenchmarks(argc, argv, [] {
        std::printf(
            "UpdateCharacter (%d particles, %d constraints, %d capsules, %d spheres): %.2f us per step, "
            "plain loop %.2f us, ratio %.2f (goal <= 1.5), %.2f allocations per step (goal 0)\n",
            kParticles, kConstraints, kCapsules, kSpheres, g_physicsUs, g_plainUs,
            g_plainUs > 0.0 ? g_physicsUs / g_plainUs : 0.0, g_allocationsPerStep);
    });
}
