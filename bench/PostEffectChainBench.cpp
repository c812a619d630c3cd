// One post-processed frame on the stand-in device as the engine runs it: the manager's beginFrame, a
// layer frame with every in-house effect switched on (SMAA with its lookup files), the chain run back
// into the layer, a scene capture, the Update thread's step and the present through the gamma pass.
// Against the same frame with every effect off (what the frame costs without the chain's work). CPU
// time of the one thread that does all of it, per frame; caches flushed between frames (not timed).
#include "Xellib/Source/Graphic/PostEffectManager.h"

#include "bench/BenchChain.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11RadialBlur.h"

namespace {

// Both benchmarks go through run, which shares one Fixture and calls its frame method with the
// effects on or off. The fixture writes the lookup files, moves the process to their folder, and
// starts the graphics singletons on a BenchChain with placeholder shaders. A frame must keep its
// order: the manager opens it, the layer frame runs inside, then come the update and the finish.
// The CPU time per frame goes to a global, and main reports the difference of the two as the cost
// of the effects.
constexpr std::uint8_t kBytecode[8] = {'D', 'X', 'B', 'C', 1, 2, 3, 4};
constexpr const char* kCodes[] = {"PECP", "GUSW", "GUSH", "HILM", "GLD0", "BLH0", "BLV0", "SBB0",
                                  "FXA0", "SMA0", "SMA1", "SMA2", "TONE", "CLG0", "HSCR", "CLCR",
                                  "GMMC", "RDAL", "DOF0", "CAS3", "LDTH", "2D00", "2DDC"};

// Counts only time this thread spends running, not time asleep or other threads' work. For
// example, 2 s and 500,000 ns give 2,000,500 microseconds.
double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void writeLookup(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    const std::vector<std::uint8_t> pack = TestSupport::dataTextureImage(1);
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before anything reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
}

struct Fixture {
    Fixture() {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "posteffect-bench";
        writeLookup(dir / "GameData/xel_sys/PostEffect/Smaa/AreaTex.lds");
        writeLookup(dir / "GameData/xel_sys/PostEffect/Smaa/SearchTex.lds");
        // Changes the working folder of the whole process, so that relative GameData paths lead to
        // the files just written. It is done before the engine is started below.
        std::filesystem::current_path(dir);

        Xellib::setCurrentSwapChain(&chain);
        Xellib::RenderState::getInstance()->initialize();
        Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
        for (int slot = 0; slot < Xellib::ConstantEngine::kBufferCount; ++slot) {
            constants->buffer(slot).initialize(Xellib::ConstantEngine::kBufferSizes[slot]);
        }
        for (const char* code : kCodes) {
            // The table holds bare pointers, which have lost the array length that shaderCode
            // wants. The cast restores it, and it holds only while every code is exactly four
            // characters plus the terminator.
            const std::uint32_t value = Xellib::shaderCode(*reinterpret_cast<const char(*)[5]>(code));
            Xellib::Shader::getInstance()->createVertexShader(value, 0, kBytecode, sizeof kBytecode, nullptr);
            Xellib::Shader::getInstance()->createPixelShader(value, 0, kBytecode, sizeof kBytecode);
        }
        Xellib::Render2D::getInstance()->initialize();
        manager->build();
        Xellib::PostEffectRenderer::getInstance()->createBuffers();
        manager->getLayerManager().registerLayers({Xellib::PostEffectTargetDesc{}});
        // 32 MiB, used only by flushBetweenFrames to push the frame's data out of the caches.
        flush.resize(32u << 20);
    }

    void frame(bool effects) {
        Xellib::ConstantEngine::getInstance()->markAllDirty();
        manager->beginFrame();
        Xellib::PostEffectFrameRequest request;
        // Sets every effect switch to the same value, so the two kinds of frame differ only in
        // this and in the blur below.
        request.effects.fill(effects ? 1 : 0);
        auto& layers = manager->getLayerManager();
        layers.beginFrame(request);
        // Started only when no blur is running, so later frames carry on with the same one and do
        // not pay for a start each time.
        if (effects && !Xellib::Dx11RadialBlur::getInstance()->isBlurring()) {
            Xellib::Dx11RadialBlur::getInstance()->start(0.6f, 1e9f);
        }
        manager->captureScene();
        layers.endFrame();
        // A fixed step, so the work of a frame does not depend on how fast the machine runs.
        manager->update(1.0f / 60.0f);
        Xellib::PostEffectManager::FinishOptions options;
        options.presentToBackBuffer = 1;
        options.restoreDepth = 1;
        manager->finishFrame(options);
    }

    BenchChain chain;
    Xellib::PostEffectManager* manager = Xellib::PostEffectManager::getInstance();
    std::vector<char> flush;
};

double g_allUs = 0.0;
double g_noneUs = 0.0;

void run(benchmark::State& state, bool effects, double& perFrame) {
    static Fixture f; // built once: graphics start-up is not what is measured
    // One untimed frame with the same setting, so that work done only the first time this setting
    // is used stays out of the average.
    f.frame(effects); // warm
    std::int64_t count = 0;
    double cpu = 0.0;
    for (auto _ : state) {
        flushBetweenFrames(state, f.flush);
        // The clock is read after the flush, which keeps the flush out of the sum whatever the
        // benchmark library's own timer does.
        const double begin = threadCpuMicros();
        f.frame(effects);
        cpu += threadCpuMicros() - begin;
        ++count;
    }
    // With no iterations there is nothing to divide by, and the result is 0.
    perFrame = count > 0 ? cpu / static_cast<double>(count) : 0.0;
    state.counters["cpu_us_per_frame"] = perFrame;
}

void BM_FrameEveryEffect(benchmark::State& state) {
    run(state, true, g_allUs);
}
BENCHMARK(BM_FrameEveryEffect);

void BM_FrameNoEffect(benchmark::State& state) {
    run(state, false, g_noneUs);
}
BENCHMARK(BM_FrameNoEffect);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        // Dividing by 166.67 turns microseconds into a percentage of a 16,670 microsecond frame:
        // 500 us is 3.00%. The chain's share means something only if both benchmarks ran, since a
        // skipped one counts as 0.
        std::printf(
            "Post-processed frame, every effect on: %.1f us CPU per frame (%.2f%% of 16.67 ms); every "
            "effect off: %.1f us; the chain's share %.1f us\n",
            g_allUs, g_allUs / 166.67, g_noneUs, g_allUs - g_noneUs);
    });
}
