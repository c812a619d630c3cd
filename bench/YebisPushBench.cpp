// One frame of the kit adapter: the settings' 117 parameters written through the name look-ups, then
// the frame's push of every group into the kit stand-in (which records each call, as the kit keeps
// each value). Every effect group is switched on, so every optional call is made. Beside them, the copy
// of the settings block the post-effect task takes for drawing in each sync phase.
#include "PostEffect/PostEffectSettings.h"
#include "PostEffect/Yebis.h"
#include "PostEffect/YebisParameters.h"
#include "Xellib/Source/Graphic/TextureRecord.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

namespace {

double g_applyMicroseconds = 0.0;
double g_pushMicroseconds = 0.0;
double g_snapshotMicroseconds = 0.0;

alignas(16) std::array<std::uint8_t, 4096> g_cpu{};
std::array<std::uint8_t, 64> g_gpu{};

void startKit() {
    Yebis::InitializeDesc desc;
    desc.cpuHeap = g_cpu.data();
    desc.cpuHeapSize = g_cpu.size();
    desc.gpuHeap = g_gpu.data();
    desc.gpuHeapSize = g_gpu.size();
    Yebis::initialize(&desc);
    Yebis::ParameterBlock& b = Yebis::parameterBlock();
    for (Yebis::ParameterField* f :
         {&b.ssao.enable, &b.lightshaft.enable, &b.chromaticAberration.enable, &b.colorgrading.enable,
          &b.feedback.enable, &b.depthOfField.anamorphicEnable, &b.vignette.enable, &b.motionblur.enable}) {
        f->i = 1;
    }
}

void BM_ApplyKitParameters(benchmark::State& state) {
    startKit();
    PostEffectSettings settings;
    settings.kitParameters.fill(1.0f);
    timeIterations<std::micro>(state, g_applyMicroseconds, [&] {
        PostEffectSettings::ApplyKitParameters(settings, nullptr);
        benchmark::ClobberMemory();
    });
    Yebis::finalize();
}
BENCHMARK(BM_ApplyKitParameters);

void BM_PushFrame(benchmark::State& state) {
    startKit();
    const Xellib::TextureRecord colour;
    const Xellib::TextureRecord depth;
    PPFX::IPfxContext_Dx11& kit = *Yebis::context();
    timeIterations<std::micro>(state, g_pushMicroseconds, [&] {
        kit.calls.clear(); // keeps its capacity: the stand-in's recording stays the same size each frame
        Yebis::render(colour, depth);
        benchmark::DoNotOptimize(kit.calls.data());
    });
    Yebis::finalize();
}
BENCHMARK(BM_PushFrame);

void BM_SyncSnapshot(benchmark::State& state) {
    PostEffectSettings settings;
    settings.kitParameters.fill(1.0f);
    settings.colorGrading = "cg_stage01_evening_lut"; // longer than the inline buffer: a real allocation
    PostEffectSettings drawing;
    timeIterations<std::micro>(state, g_snapshotMicroseconds, [&] {
        drawing = settings;
        benchmark::DoNotOptimize(&drawing);
        settings.fogPower += 1.0f; // a changed block each frame, as during a blend
    });
}
BENCHMARK(BM_SyncSnapshot);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf("apply 117 kit parameters: %.2f us; push and render one kit frame: %.2f us; "
                    "copy the settings block for drawing: %.3f us\n",
                    g_applyMicroseconds, g_pushMicroseconds, g_snapshotMicroseconds);
    });
}
