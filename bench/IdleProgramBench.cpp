// The real program over the generated sample data (sabrelune_sample_data), idle, as a user runs it, at
// 1920x1080 with VSync 1. A 60 Hz display makes 600 frames 10 s of wall time. Two runs:
// - from the start: 600 frames of the program from its launch, its boot's loading frames included, and
//   the CPU time (user + system, every thread) from the child's rusage;
// - at the title: the program's own entry run in a child process; once the title shows, 600 frames
//   counted from a frame's start to a frame's start by the frame driver's message pump, their wall time
//   and the process's CPU time (every thread) between the two, as a player who leaves the game at its
//   title.
// The idle frames are the title's: the boot's loading frames take what loading takes and are the
// loading benchmark's (BootToTitleBench). The program should spend a small share of one core.
// At the title the heap allocations of every thread are counted too (the program runs in this process).
#include "Game/Main/WinMain.h"
#include "Platform/D3D11/ContextRecords.h"
#include "Platform/Windows/Kernel.h"
#include "Platform/Windows/Testing.h"

#include "bench/BenchMain.h"
#include "bench/CountingNew.h"
#include "bench/SampleProgram.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pthread.h>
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
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <time.h>

namespace {

// The smoke run only shows that both runs still work: a second of each.
const int kFrames = isSmokeRun() ? 60 : 600;
const double kExpectedSeconds = kFrames / 60.0;
constexpr auto kBootLimit = std::chrono::seconds(120);
constexpr auto kFrame = std::chrono::nanoseconds(16'666'667);

// One thread's share of the run at the title.
struct ThreadFigures {
    char name[16] = {};
    double cpu = 0.0;
    std::int64_t switches = 0;
    std::int64_t waits = 0; // the voluntary switches: the thread waited or slept
};
constexpr int kThreadRows = 24;

struct Outcome {
    double wall = 0.0;
    double cpu = 0.0;
    double allocationsPerFrame = -1.0; // at the title, every thread's but the watcher's look at them
    int status = -1;
    ThreadFigures threads[kThreadRows];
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

bool fileHolds(const std::filesystem::path& path, const std::string& text) {
    std::ifstream in(path);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.find(text) != std::string::npos;
}

// CPU time of every thread of this process, in seconds.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

namespace Win = Platform::Windows::Testing;

// Every thread of this process by its name: CPU time on record (schedstat, nanoseconds) and context
// switches, voluntary or not. A thread that ended meanwhile is left out of both snapshots' difference.
struct ThreadSnapshot {
    std::string name;
    double cpu = 0.0;
    std::int64_t switches = 0;
    std::int64_t waits = 0;
};

std::string firstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::map<long, ThreadSnapshot> snapshotThreads() {
    std::map<long, ThreadSnapshot> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        ThreadSnapshot snapshot;
        snapshot.name = firstLine(entry.path() / "comm");
        std::istringstream(firstLine(entry.path() / "schedstat")) >> snapshot.cpu;
        snapshot.cpu *= 1e-9;
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") != std::string::npos) {
                const std::int64_t count = std::stoll(line.substr(line.find(':') + 1));
                snapshot.switches += count;
                snapshot.waits += line.rfind("voluntary", 0) == 0 ? count : 0;
            }
        }
        threads[std::stol(entry.path().filename().string())] = snapshot;
    }
    return threads;
}

// Each thread that lived through the run, in the order the threads started (names are cut to 15
// characters, and the pool's and the program's unnamed threads share theirs).
void recordThreads(const std::map<long, ThreadSnapshot>& before, const std::map<long, ThreadSnapshot>& after,
                   Outcome& outcome) {
    int row = 0;
    for (const auto& [id, last] : after) {
        const auto first = before.find(id);
        if (first == before.end() || row == kThreadRows) {
            continue;
        }
        ThreadFigures& figures = outcome.threads[row++];
        figures.cpu = last.cpu - first->second.cpu;
        figures.switches = last.switches - first->second.switches;
        figures.waits = last.waits - first->second.waits;
        std::snprintf(figures.name, sizeof figures.name, "%s", last.name.c_str());
    }
}

// Polls the frame count every millisecond until it reaches count: a frame's start, to a millisecond.
std::int64_t awaitFrame(std::int64_t count) {
    std::int64_t frames = Win::framesCounted();
    while (frames < count) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frames = Win::framesCounted();
    }
    return frames;
}

// In the program's process, beside its frames: once the title shows, kFrames frames from a frame's start
// to a frame's start, after which the program closes itself. Fills outcome; a title that never shows
// closes the program and leaves the outcome empty.
void watchTitle(const std::filesystem::path& log, Outcome& outcome) {
    const auto bootEnds = std::chrono::steady_clock::now() + kBootLimit;
    while (!fileHolds(log, "Title screen shown.")) {
        if (std::chrono::steady_clock::now() > bootEnds) {
            Win::simulateCloseSignal();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::int64_t first = awaitFrame(Win::framesCounted() + 1);
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBefore = processCpuSeconds();
    const auto threadsBefore = snapshotThreads();
    const std::int64_t allocationsBefore = g_allocations.load();
    Win::setMaxFrames(first + kFrames + 1);
    // Sleeps through the frames, then looks closely for the last one's end.
    std::this_thread::sleep_until(begin + kFrames * kFrame - std::chrono::milliseconds(50));
    awaitFrame(first + kFrames);
    outcome.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    outcome.cpu = processCpuSeconds() - cpuBefore;
    outcome.allocationsPerFrame = static_cast<double>(g_allocations.load() - allocationsBefore) / kFrames;
    recordThreads(threadsBefore, snapshotThreads(), outcome);
}

// The program's entry in a child process over the folder, as the program's main runs it; the child
// reports its outcome through a pipe.
Outcome runAtTitle(const std::filesystem::path&, const std::filesystem::path& folder) {
    Outcome outcome;
    int channel[2];
    if (pipe(channel) != 0) {
        return outcome;
    }
    const std::filesystem::path log = folder / "out.txt";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(folder.c_str()) != 0 || out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) {
            _exit(127);
        }
        unsetenv("SABRELUNE_MAX_FRAMES");
        Platform::D3D11::setContextsRecord(false);
        Outcome measured;
        std::thread watcher([&] {
            pthread_setname_np(pthread_self(), "watcher");
            watchTitle(log, measured);
        });
        char commandLine[] = "";
        int status = 1;
        try {
            status = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "sabrelune: %s\n", error.what());
        }
        watcher.join();
        measured.status = measured.wall > 0.0 ? status : 1;
        const bool written = write(channel[1], &measured, sizeof measured) == sizeof measured;
        std::fflush(nullptr);
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    if (child < 0) {
        close(channel[0]);
        return outcome;
    }
    Outcome measured;
    const bool read = ::read(channel[0], &measured, sizeof measured) == sizeof measured;
    close(channel[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read) {
        return outcome;
    }
    return measured;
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
    const auto report = [](const char* run, const Outcome& outcome) {
        if (outcome.wall > 0.0) {
            std::printf(
                "idle program over the sample data, %d frames %s at 1920x1080 with VSync 1: wall %.3f s "
                "(%+.2f%% of %.1f s, goal within 1%%), CPU %.3f s = %.1f%% of one core (goal under 3%%)\n",
                kFrames, run, outcome.wall, (outcome.wall / kExpectedSeconds - 1.0) * 100.0, kExpectedSeconds,
                outcome.cpu, outcome.cpu / outcome.wall * 100.0);
        }
    };
    report("from the start (boot included)", g_last);
    report("at the title", g_title);
    std::int64_t switches = 0;
    for (const ThreadFigures& thread : g_title.threads) {
        switches += thread.switches;
    }
    if (g_title.wall > 0.0) {
        std::printf("at the title, %.1f heap allocations a frame (goal 0), %.1f context switches a frame; by "
                    "thread (the "
                    "watcher is the benchmark's):\n",
                    g_title.allocationsPerFrame, static_cast<double>(switches) / kFrames);
        for (const ThreadFigures& thread : g_title.threads) {
            if (thread.name[0] != 0 && (thread.switches != 0 || thread.cpu > 0.0)) {
                std::printf("  %-16s %5.2f%% of a core, %5.2f switches a frame (%5.2f waits)\n", thread.name,
                            thread.cpu / g_title.wall * 100.0, static_cast<double>(thread.switches) / kFrames,
                            static_cast<double>(thread.waits) / kFrames);
            }
        }
    }
    return 0;
}
