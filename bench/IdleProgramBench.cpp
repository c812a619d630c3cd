// The real program, idle, as a user runs it: 600 frames at 1920x1080 with VSync 1 in a fresh game
// folder. A 60 Hz display makes that 10 s of wall time; the program should spend a small share of one core
// on it. Wall time from fork to exit, CPU time (user + system, every thread) from the child's rusage.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kFrames = 600;
constexpr double kExpectedSeconds = kFrames / 60.0;

// The program sits next to the bench folder in the build tree.
std::filesystem::path programPath() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sabrelune";
}

struct GameFolder {
    GameFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sabrelune-idle-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root = pattern;
        std::filesystem::create_directories(root / "GameData");
        std::ofstream(root / "GameData" / "Config.ini") << "[System]\nWindowMode=0\nWindowWidth=1920\n"
                                                           "WindowHeight=1080\nVSync=1\nFPS=60\n";
    }
    ~GameFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
};

struct Outcome {
    double wall = 0.0;
    double cpu = 0.0;
    int status = -1;
};

Outcome runProgram(const std::filesystem::path& program, const std::filesystem::path& folder) {
    Outcome outcome;
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        setenv("SABRELUNE_MAX_FRAMES", std::to_string(kFrames).c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        return outcome;
    }
    outcome.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    outcome.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

Outcome g_last;

void BM_IdleProgram(benchmark::State& state) {
    const std::filesystem::path program = programPath();
    if (!std::filesystem::exists(program)) {
        state.SkipWithError("build the program first: sabrelune not found beside bench/");
        return;
    }
    for (auto _ : state) {
        GameFolder folder;
        g_last = runProgram(program, folder.root);
        if (g_last.status != 0) {
            state.SkipWithError("the program did not exit cleanly");
            return;
        }
        state.SetIterationTime(g_last.wall);
    }
    state.counters["cpu_s"] = g_last.cpu;
    state.counters["core_%"] = g_last.cpu / g_last.wall * 100.0;
}
BENCHMARK(BM_IdleProgram)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_last.wall > 0.0) {
        std::printf(
            "idle program, %d frames at 1920x1080 with VSync 1: wall %.3f s (%+.2f%% of %.1f s, goal within "
            "3%%), CPU %.3f s = %.1f%% of one core (goal under 10%%)\n",
            kFrames, g_last.wall, (g_last.wall / kExpectedSeconds - 1.0) * 100.0, kExpectedSeconds,
            g_last.cpu, g_last.cpu / g_last.wall * 100.0);
    }
    return 0;
}
