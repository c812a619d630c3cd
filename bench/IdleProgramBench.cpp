// The real program over the generated sample data (sabrelune_sample_data), idle, as a user runs it, at
// 1920x1080 with VSync 1. Two runs:
// - 600 frames from the start: a 60 Hz display makes that 10 s of wall time (the pace), and the CPU
//   time (user + system, every thread) from the child's rusage;
// - once the title shows, 10 s at the title, CPU time of every thread from /proc before and after, as
//   a player who leaves the game at its title.
// The program should spend a small share of one core on either.
#include "bench/BenchMain.h"
#include "bench/SampleProgram.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The smoke run only shows that both runs still work: a second of each.
const int kFrames = isSmokeRun() ? 60 : 600;
const double kExpectedSeconds = kFrames / 60.0;
const auto kTitleWindow = std::chrono::seconds(isSmokeRun() ? 1 : 10);
constexpr auto kBootLimit = std::chrono::seconds(120);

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
Outcome g_title;

// User plus system time of every thread of a running process, in seconds.
double processCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold spaces: utime and stime are
    // the 14th and 15th fields of the line.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int index = 3; rest >> field; ++index) {
        if (index == 14) {
            utime = std::stoull(field);
        } else if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool fileHolds(const std::filesystem::path& path, const std::string& text) {
    std::ifstream in(path);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.find(text) != std::string::npos;
}

// Boots the program over the sample data; from the title on, kTitleWindow of wall time and the CPU
// time the process spent in it. Ctrl-C then closes it in order.
Outcome runAtTitle(const std::filesystem::path& program, const std::filesystem::path& folder) {
    Outcome outcome;
    const std::filesystem::path log = folder / "out.txt";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) {
            _exit(127);
        }
        unsetenv("SABRELUNE_MAX_FRAMES");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) {
        return outcome;
    }
    const auto bootEnds = std::chrono::steady_clock::now() + kBootLimit;
    int status = 0;
    while (!fileHolds(log, "Title screen shown.")) {
        if (waitpid(child, &status, WNOHANG) == child || std::chrono::steady_clock::now() > bootEnds) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBefore = processCpuSeconds(child);
    std::this_thread::sleep_for(kTitleWindow);
    const double cpuAfter = processCpuSeconds(child);
    outcome.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    outcome.cpu = cpuAfter - cpuBefore;
    kill(child, SIGINT);
    if (waitpid(child, &status, 0) != child) {
        return outcome;
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// One run of the program over a fresh sample-data folder; its wall time is the iteration's.
template <typename Run> void runOverSampleData(benchmark::State& state, Outcome& outcome, Run run) {
    const std::filesystem::path program = programPath();
    if (!std::filesystem::exists(program)) {
        state.SkipWithError("build the program first: sabrelune not found beside bench/");
        return;
    }
    for (auto _ : state) {
        GameFolder folder("idle");
        if (!writeSampleData(state, folder)) {
            return;
        }
        outcome = run(program, folder.root);
        if (outcome.status != 0) {
            state.SkipWithError("the program did not reach its title or did not exit cleanly");
            return;
        }
        state.SetIterationTime(outcome.wall);
    }
    state.counters["cpu_s"] = outcome.cpu;
    state.counters["core_%"] = outcome.cpu / outcome.wall * 100.0;
}

void BM_IdleProgram(benchmark::State& state) {
    runOverSampleData(state, g_last, runProgram);
}
BENCHMARK(BM_IdleProgram)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_IdleAtTitle(benchmark::State& state) {
    runOverSampleData(state, g_title, runAtTitle);
}
BENCHMARK(BM_IdleAtTitle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_last.wall > 0.0) {
        std::printf("idle program over the sample data, %d frames at 1920x1080 with VSync 1: wall %.3f s "
                    "(%+.2f%% of %.1f s, goal within "
                    "1%%), CPU %.3f s = %.1f%% of one core (goal under 3%%)\n",
                    kFrames, g_last.wall, (g_last.wall / kExpectedSeconds - 1.0) * 100.0, kExpectedSeconds,
                    g_last.cpu, g_last.cpu / g_last.wall * 100.0);
    }
    if (g_title.wall > 0.0) {
        std::printf(
            "idle at the title over the sample data, %.1f s: CPU %.3f s = %.1f%% of one core (goal under "
            "3%%)\n",
            g_title.wall, g_title.cpu, g_title.cpu / g_title.wall * 100.0);
    }
    return 0;
}
