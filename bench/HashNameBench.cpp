// The name hash over typical names of 8 to 40 bytes, against the standard library's string hash over
// the same names: ns per name and the ratio.
#include "Xellib/Source/System/HashName.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> typicalNames() {
    const char* const names[] = {
        "SetReverbPower",
        "UpdateDropShadowChaoseRange",
        "StartFriendTeleportAction",
        "GameData/files.adf",
        "FootstepsSoil",
        "LoafersDashStopRubble",
        "RequestRenderCoolTimingBar",
        "GetCharacterComponent",
        "ShiftShowPlayerInformation",
        "WindowMode",
        "AnisotropicFiltering",
        "Settings/Start",
        "EndGoddessRevovery",
        "UpdateInstanceAttackBuff",
        "LargeZombieFallDownRubble",
        "ResizeWindowPostEffect",
        "GameData/xel_sys/Shader/vshader.cat",
    };
    return {std::begin(names), std::end(names)};
}

double g_hashNanoseconds = 0.0;
double g_baselineNanoseconds = 0.0;

template <typename Hash> void hashAll(benchmark::State& state, double& perName, Hash hash) {
    const std::vector<std::string> names = typicalNames();
    std::uint64_t sink = 0;
    std::int64_t hashed = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const std::string& name : names) {
            sink += hash(name);
        }
        hashed += static_cast<std::int64_t>(names.size());
        benchmark::DoNotOptimize(sink);
    }
    const auto total =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
    perName = hashed > 0 ? total / static_cast<double>(hashed) : 0.0;
    state.SetItemsProcessed(hashed);
}

void BM_StdStringHash(benchmark::State& state) {
    hashAll(state, g_baselineNanoseconds,
            [](const std::string& name) { return std::hash<std::string_view>{}(name); });
}
BENCHMARK(BM_StdStringHash);

void BM_HashName(benchmark::State& state) {
    hashAll(state, g_hashNanoseconds, [](const std::string& name) { return Xellib::hashName(name.c_str()); });
}
BENCHMARK(BM_HashName);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_hashNanoseconds > 0.0 && g_baselineNanoseconds > 0.0) {
            std::printf("hashName: %.1f ns per name; std::hash: %.1f ns per name; ratio %.2f\n",
                        g_hashNanoseconds, g_baselineNanoseconds, g_hashNanoseconds / g_baselineNanoseconds);
        }
    });
}
