// One frame of 1,000 held decals through the deferred renderer (prepare, matrices, commit, textures,
// collect, draw: 1,000 instance records and 1,000 draws), and of 1,000 lights through the base renderer
// (the same collection, one instanced draw), against a plain loop writing the same 1,000
// 128-byte records with the same matrix work: us per frame and the ratio. Between frames the caches
// are flushed by streaming through 32 MiB, as a frame's other work would (not timed).
#include "Xellib/Source/Graphic/DeferredDecal.h"

#include "bench/BenchChain.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/Texture.h"

namespace {

constexpr int kLights = 1000;
constexpr std::uint8_t kBytecode[8] = {'D', 'X', 'B', 'C', 1, 2, 3, 4};

// The scene the three benchmarks share: 1,000 decals, 1,000 lights, a view and the two plain
// buffers. Each call of frames builds its own, before any timing starts.
struct Fixture {
    Fixture() {
        // The chain is a member, so it is already constructed when the body begins. It is made
        // current before the render state, constant buffers, shaders and renderers are set up.
        Xellib::setCurrentSwapChain(&chain);
        Xellib::RenderState::getInstance()->initialize();
        Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
        for (int slot = 0; slot < Xellib::ConstantEngine::kBufferCount; ++slot) {
            constants->buffer(slot).initialize(Xellib::ConstantEngine::kBufferSizes[slot]);
        }
        for (const std::uint32_t code : {Xellib::shaderCode("DDCS"), Xellib::shaderCode("DLOC")}) {
            Xellib::Shader::getInstance()->createVertexShader(code, 0xFF00001, kBytecode, sizeof kBytecode,
                                                              nullptr);
        }
        decals = std::make_unique<Xellib::DeferredDecal>(kLights);
        for (int i = 0; i < kLights; ++i) {
            handles.push_back(decals->acquire());
            handles.back().setTexture(&texture);
            // Lays the decals out on a grid 40 wide and 25 deep: decal 85 stands at x = 5, z = 2.
            // The lights below get the same positions.
            handles.back().get()->setPosition(static_cast<float>(i % 40), 0.0f, static_cast<float>(i / 40),
                                              1.0f);
            handles.back().setExtent(1.5f, 0.5f);
        }
        std::vector<std::shared_ptr<Xellib::PrimitiveBase>> box{std::make_shared<Xellib::BoxPrimitive>()};
        lights = std::make_unique<Xellib::DeferredLight>(
            kLights, std::make_unique<Xellib::PrimitiveSet>(std::move(box), kLights),
            std::make_unique<Xellib::LightList>());
        for (int i = 0; i < kLights; ++i) {
            // The returned pointers are kept in heldLights, so the lights stay held for as long as
            // the fixture lives.
            heldLights.push_back(lights->acquireSlot<Xellib::DecalObject>(&lights->meshes(), nullptr));
            heldLights.back()->setPosition(static_cast<float>(i % 40), 0.0f, static_cast<float>(i / 40),
                                           1.0f);
        }
        view.m[2][3] = -20.0f;
        // 32 floats, or 128 bytes, for each record: 128,000 bytes in all.
        records.resize(std::size_t{kLights} * 32);
        flush.resize(32u << 20);
    }

    void gap(benchmark::State& state) { flushBetweenFrames(state, flush); }

    BenchChain chain;
    Xellib::Texture texture;
    // Members are destroyed in reverse order, so the handles go before the decal renderer they
    // came from, heldLights before the light renderer, and the texture and chain after both. Keep
    // this order when adding members.
    std::unique_ptr<Xellib::DeferredDecal> decals;
    std::vector<Xellib::LightHandle> handles;
    std::unique_ptr<Xellib::DeferredLight> lights;
    std::vector<std::shared_ptr<Xellib::DecalObject>> heldLights;
    Xellib::Matrix44 view = Xellib::Matrix44::identity();
    std::vector<float> records;
    std::vector<char> flush;
};

// Microseconds per frame, written by frames through its perFrame reference. A benchmark that has
// not run leaves its figure at zero.
double g_rendererUs = 0.0;
double g_plainUs = 0.0;
double g_lightsUs = 0.0;

// Runs one frame per iteration on a single fixture and averages only the time spent in frame. The
// clock starts after the cache flush, so each frame begins with cold caches without paying for the
// flush. Every call overwrites perFrame, so the last run of the library counts.
template <typename Frame> void frames(benchmark::State& state, double& perFrame, Frame frame) {
    Fixture f;
    std::int64_t count = 0;
    double timed = 0.0;
    for (auto _ : state) {
        f.gap(state);
        const auto begin = std::chrono::steady_clock::now();
        frame(f);
        timed += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
        ++count;
    }
    perFrame = count > 0 ? timed / static_cast<double>(count) : 0.0;
    // One item is one decal, light or record, so the library's items per second can be compared
    // between the three benchmarks.
    state.SetItemsProcessed(count * kLights);
}

void BM_PlainRecords(benchmark::State& state) {
    frames(state, g_plainUs, [](Fixture& f) {
        float* out = f.records.data();
        // Walks the decals' own handles, so the loop reads the same objects as the decal renderer.
        // For each it takes the scaled matrix, multiplies it with the view and inverts the
        // product.
        for (const Xellib::LightHandle& h : f.handles) {
            const Xellib::Matrix44 scaled = h.get()->getScaledMatrix();
            Xellib::Matrix44 world;
            Xellib::multiplyMatrix(world, f.view, scaled);
            Xellib::Matrix44 inverse;
            Xellib::invertMatrix(inverse, world);
            // The first 48 bytes are three rows of four floats. The scaled matrix fills floats 0
            // to 11 of the record and the inverse floats 12 to 23; floats 24 to 31 keep the zeros
            // from resize, and out moves on by the full 32.
            std::memcpy(out, scaled.m, 48);
            std::memcpy(out + 12, inverse.m, 48);
            out += 32;
        }
        // Together these two keep the compiler from dropping the stores, whose results nothing
        // reads.
        benchmark::DoNotOptimize(f.records.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_PlainRecords);

void BM_CollectAndDrawDecals(benchmark::State& state) {
    frames(state, g_rendererUs, [](Fixture& f) {
        // The view is the same in every frame, so the constants are marked dirty again to give
        // each commit the work of a changed frame.
        Xellib::ConstantEngine::getInstance()->markAllDirty();
        Xellib::RenderUtil::DrawDesc desc;
        f.decals->prepareDraw(desc);
        // The matrices must be set before the commit that follows, or the draw would run with the
        // constants committed earlier.
        f.decals->setMatrices(f.view, Xellib::Matrix44::identity());
        Xellib::ConstantEngine::getInstance()->commit();
        f.decals->bindTextures();
        // Collects the records that draw then submits, so it has to come between the preparation
        // and the draw. desc is filled by prepareDraw and must be the one handed to draw.
        f.decals->update(f.view);
        f.decals->draw(desc);
    });
}
BENCHMARK(BM_CollectAndDrawDecals);

void BM_CollectAndDrawLights(benchmark::State& state) {
    // The same steps in the same order as for the decals, so the difference between the two
    // figures comes from the renderers themselves.
    frames(state, g_lightsUs, [](Fixture& f) {
        Xellib::ConstantEngine::getInstance()->markAllDirty();
        Xellib::RenderUtil::DrawDesc desc;
        f.lights->prepareDraw(desc);
        f.lights->setMatrices(f.view, Xellib::Matrix44::identity());
        Xellib::ConstantEngine::getInstance()->commit();
        f.lights->bindTextures();
        f.lights->update(f.view);
        f.lights->draw(desc);
    });
}
BENCHMARK(BM_CollectAndDrawLights);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_rendererUs > 0.0 && g_plainUs > 0.0) {
            std::printf("1,000 deferred decals collected and drawn: %.1f us per frame; the bare record loop: "
                        "%.1f us; ratio %.2f\n",
                        g_rendererUs, g_plainUs, g_rendererUs / g_plainUs);
        }
        // Both lines divide by the plain loop's figure, so without that benchmark neither is
        // printed.
        if (g_lightsUs > 0.0 && g_plainUs > 0.0) {
            std::printf(
                "1,000 deferred lights collected and drawn instanced: %.1f us per frame; ratio to the "
                "bare record loop %.2f\n",
                g_lightsUs, g_lightsUs / g_plainUs);
        }
    });
}
