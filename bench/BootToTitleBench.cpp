// The loading work of the game over the generated sample data (what sabrelune_sample_data writes), set
// against a plain fopen/fread of the same files, with the page cache cold (every file of the game
// folder synced and dropped before the run: the state of a first start) and warm (just written). One
// run of each.
//
// From the start to the title line, the real program as a user runs it (1920x1080, VSync 1), its
// output and the opens of files under its game folder (inotify) stamped as they arrive. Its load steps:
// - "boot data": from the start of the process to "Boot data loaded." (start-up and the first load's
//   steps, the first save read included);
// - "notice screens": from there to "Notice screens loaded." (the controller's first scene and the
//   screens it shows the notices with);
// - "title screen": from "Notices shown." (the end of the notice scene) to "Title screen shown.".
// The seconds in between, when the logo movie, the logos and the warning are shown by design, are
// not load steps.
//
// From the title to the stage, in this process (the program takes no scripted input): the sample data
// booted as the frame driver's phases run it, frames a real frame (16.67 ms) apart as with VSync 1:
// - "main menu": the title's end posted to the scene controller until the menu has its screens built
//   and started (the reward notices that follow are shown for set times);
// - "stage": the first story chapter chosen as the story menu chooses it, from the frame of the stage's
//   first request (the loading screen shows a second before it, by design) until the stage plays (its
//   field built, the heroine placed: the context's player pawn is set).
// Each runs in a child process of its own, so that the game's process-wide state starts fresh.
//
// The baseline is the distinct files all the steps of a sequence opened, each read whole once, in one
// go, in the same cache state the game found them in (dropped from the page cache first for the cold
// run): what reading the game's files costs when nothing else is done. Goal: the load steps at most 3x
// that read.
#include "Game/Context/GameCom.h"
#include "Game/Scene/ControlScene.h"
#include "Game/Scene/MenuScene.h"
#include "Game/Scene/Reward.h"
#include "SampleGame/SampleStageTree.h"

#include "bench/BenchMain.h"
#include "bench/ColdCache.h"
#include "bench/InProcessGame.h"
#include "bench/SampleProgram.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kRunLimit = std::chrono::seconds(120);
constexpr auto kCloseLimit = std::chrono::seconds(20);
constexpr auto kFrame = std::chrono::nanoseconds(16'666'667);
constexpr int kPhaseFrameLimit = 3000;
constexpr double kGoal = 3.0;

constexpr const char* kBootLoaded = "Boot data loaded.";
constexpr const char* kNoticesLoaded = "Notice screens loaded.";
constexpr const char* kNoticesShown = "Notices shown.";
constexpr const char* kTitleShown = "Title screen shown.";

double secondsSince(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Every regular file under the folder.
std::vector<fs::path> filesUnder(const fs::path& root) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    return files;
}

// Written pages cannot be dropped: everything goes to the disk first.
void dropFolderFromPageCache(const fs::path& root) {
    ::sync();
    for (const fs::path& file : filesUnder(root)) {
        dropFromPageCache(file.string());
    }
}

// The opens of files under a folder, as paths relative to it; folders created later are watched too.
class OpenWatch {
public:
    explicit OpenWatch(const fs::path& root) : _root(root), _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watchTree(root);
    }
    ~OpenWatch() {
        if (_fd >= 0) {
            ::close(_fd);
        }
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    int fd() const { return _fd; }

    // The files opened since the last call, in order.
    std::vector<fs::path> take() {
        std::vector<fs::path> opened;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t length = ::read(_fd, buffer, sizeof buffer);
            if (length <= 0) {
                return opened;
            }
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const auto folder = _folders.find(event->wd);
                if (folder == _folders.end() || event->len == 0) {
                    continue;
                }
                const fs::path path = folder->second / event->name;
                if ((event->mask & IN_ISDIR) != 0) {
                    if ((event->mask & IN_CREATE) != 0) {
                        watchTree(path);
                    }
                } else if ((event->mask & IN_OPEN) != 0) {
                    opened.push_back(path.lexically_relative(_root));
                }
            }
        }
    }

private:
    void watchTree(const fs::path& folder) {
        add(folder);
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; it != end; it.increment(ec)) {
            if (it->is_directory()) {
                add(it->path());
            }
        }
    }
    void add(const fs::path& folder) {
        const int watch = inotify_add_watch(_fd, folder.c_str(), IN_OPEN | IN_CREATE | IN_ONLYDIR);
        if (watch >= 0) {
            _folders[watch] = folder;
        }
    }

    fs::path _root;
    int _fd;
    std::unordered_map<int, fs::path> _folders;
};

// One load step of the game and the files it opened.
struct Step {
    std::string name;
    double seconds = 0.0;
    std::set<fs::path> files;
    std::uintmax_t bytes = 0;
};

struct Sequence {
    std::vector<Step> steps;
    std::size_t files = 0; // distinct, over every step
    std::uintmax_t bytes = 0;
    double readSeconds = 0.0;
    bool measured = false;
};

// Reads every file any step opened whole with fopen/fread, each once, in one go.
void readInOneGo(const fs::path& root, Sequence& sequence) {
    std::set<fs::path> files;
    for (Step& step : sequence.steps) {
        step.bytes = 0;
        for (const fs::path& file : step.files) {
            std::error_code error;
            step.bytes += fs::file_size(root / file, error);
            files.insert(file);
        }
    }
    std::vector<char> buffer(std::size_t{1} << 20);
    sequence.bytes = 0;
    const auto begin = Clock::now();
    for (const fs::path& file : files) {
        std::FILE* in = std::fopen((root / file).c_str(), "rb");
        if (in == nullptr) {
            continue;
        }
        std::size_t read = 0;
        while ((read = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
            sequence.bytes += read;
        }
        std::fclose(in);
    }
    sequence.readSeconds = secondsSince(begin);
    sequence.files = files.size();
}

// ---- From the start to the title: the real program.

struct Stamped {
    double at = 0.0; // seconds from the start of the process
    std::string text;
};

struct ProgramTrace {
    std::vector<Stamped> lines;
    std::vector<Stamped> opens;
    bool titled = false;
    int status = -1;
};

// Runs the program in the folder until its title line, then closes it with Ctrl-C.
ProgramTrace runToTitle(const fs::path& program, const fs::path& folder) {
    ProgramTrace trace;
    OpenWatch watch(folder);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return trace;
    }
    const auto begin = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0 || dup2(out[1], 1) < 0 || dup2(out[1], 2) < 0) {
            _exit(127);
        }
        unsetenv("SABRELUNE_MAX_FRAMES");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return trace;
    }
    std::string pending;
    bool outputOpen = true;
    // Reads what has arrived; each line and open is stamped with the time it arrived.
    const auto collect = [&](int timeoutMs) {
        pollfd watched[2] = {{watch.fd(), POLLIN, 0}, {out[0], POLLIN, 0}};
        ::poll(watched, outputOpen ? 2 : 1, timeoutMs);
        const double now = secondsSince(begin);
        for (const fs::path& path : watch.take()) {
            trace.opens.push_back({now, path.string()});
        }
        if (!outputOpen || (watched[1].revents & (POLLIN | POLLHUP)) == 0) {
            return;
        }
        char chunk[4096];
        const ssize_t length = ::read(out[0], chunk, sizeof chunk);
        if (length <= 0) {
            outputOpen = false;
            return;
        }
        pending.append(chunk, static_cast<std::size_t>(length));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            trace.lines.push_back({now, pending.substr(0, end)});
            trace.titled = trace.titled || trace.lines.back().text == kTitleShown;
        }
    };
    const auto runEnds = begin + kRunLimit;
    while (!trace.titled && outputOpen && Clock::now() < runEnds) {
        collect(100);
    }
    kill(child, SIGINT);
    const auto closeEnds = Clock::now() + kCloseLimit;
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < closeEnds) {
        collect(20); // keeps the pipe from filling while it closes
    }
    if (ended != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ::close(out[0]);
    trace.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return trace;
}

std::optional<double> lineTime(const ProgramTrace& trace, const std::string& text) {
    for (const Stamped& line : trace.lines) {
        if (line.text == text) {
            return line.at;
        }
    }
    return std::nullopt;
}

// The load steps of a run that reached its title; empty when a line is missing.
std::vector<Step> bootSteps(const ProgramTrace& trace) {
    const auto boot = lineTime(trace, kBootLoaded);
    const auto notices = lineTime(trace, kNoticesLoaded);
    const auto noticesShown = lineTime(trace, kNoticesShown);
    const auto title = lineTime(trace, kTitleShown);
    if (!boot || !notices || !noticesShown || !title) {
        return {};
    }
    std::vector<Step> steps{{.name = "boot data", .seconds = *boot},
                            {.name = "notice screens", .seconds = *notices - *boot},
                            {.name = "title screen", .seconds = *title - *noticesShown}};
    const double starts[] = {0.0, *boot, *noticesShown};
    const double ends[] = {*boot, *notices, *title};
    for (const Stamped& open : trace.opens) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (open.at >= starts[i] && open.at <= ends[i]) {
                steps[i].files.insert(open.text);
            }
        }
    }
    return steps;
}

// ---- From the title to the stage: in a child process.

// Frames a real frame apart until done; the seconds from the start of the step to the end of the frame
// done first answered true, nullopt when it never did. The step starts now, or with the first frame
// that opens a file when fromFirstOpen (what comes before is shown for a set time by design). The files
// opened from the start on are added to files.
std::optional<double> pacedUntil(InProcessGame& game, OpenWatch& watch, bool fromFirstOpen,
                                 const std::function<bool()>& done, std::set<fs::path>& files) {
    auto next = Clock::now();
    std::optional<Clock::time_point> begin;
    if (!fromFirstOpen) {
        begin = next;
    }
    for (int frame = 0; frame < kPhaseFrameLimit; ++frame) {
        const auto frameBegins = Clock::now();
        game.frame();
        const std::vector<fs::path> opened = watch.take();
        if (!begin && !opened.empty()) {
            begin = frameBegins;
        }
        if (begin) {
            files.insert(opened.begin(), opened.end());
            if (done()) {
                return secondsSince(*begin);
            }
        }
        next += kFrame;
        std::this_thread::sleep_until(next);
    }
    return std::nullopt;
}

// In the child: boots in the folder, then runs the two load steps and writes them to the pipe as lines
// "step <seconds> <name>" followed by "file <path>" lines, or a line "fail <why>" where it stopped. Exit
// status 0 when both ran.
int playTitleToStage(const fs::path& folder, bool cold, int report) {
    const auto fail = [report](const std::string& why) {
        const std::string line = "fail " + why + "\n";
        return ::write(report, line.data(), line.size()) >= 0 ? 1 : 1;
    };
    if (chdir(folder.c_str()) != 0) {
        return fail("no game folder");
    }
    OpenWatch watch(folder);
    std::ostringstream out;
    {
        InProcessGame game;
        if (!game.boot()) {
            return fail("the boot did not reach its first scene");
        }
        game.registerAdjustDataBase();
        if (cold) {
            dropFolderFromPageCache(folder);
        }
        watch.take();
        const auto step = [&](const char* name, bool fromFirstOpen, const std::function<bool()>& done) {
            std::set<fs::path> files;
            const std::optional<double> seconds = pacedUntil(game, watch, fromFirstOpen, done, files);
            if (!seconds) {
                return false;
            }
            out << "step " << *seconds << ' ' << name << '\n';
            for (const fs::path& path : files) {
                out << "file " << path.string() << '\n';
            }
            return true;
        };
        game.endScenesWith(TControlScene::kTitleEnded);
        // Its screens loaded and built (or refused) and the menu started, the scene checks the rewards to
        // announce (their notices are shown for set times) and then takes the menu's input.
        const bool menu = step("main menu", false, [&game] {
            for (const Xellib::Task* scene = game.loader().GetControlScene()->firstChild(); scene != nullptr;
                 scene = scene->nextSibling()) {
                if (dynamic_cast<const TMenuScene*>(scene) == nullptr) {
                    continue;
                }
                if (scene->state() == Xellib::Task::Running) {
                    return true;
                }
                for (const Xellib::Task* child = scene->firstChild(); child != nullptr;
                     child = child->nextSibling()) {
                    if (dynamic_cast<const TReward*>(child) != nullptr) {
                        return true;
                    }
                }
            }
            return false;
        });
        if (!menu) {
            return fail("the main menu did not start within " + std::to_string(kPhaseFrameLimit) + " frames");
        }
        game.chooseFirstChapter();
        game.endScenesWith(TControlScene::kMenuEnded);
        // The loading screen shows for a second before the stage's first request.
        if (!step("stage", true, [&game] { return game.game().playerPawn != nullptr; })) {
            return fail("the stage did not play within " + std::to_string(kPhaseFrameLimit) + " frames");
        }
    }
    const std::string text = out.str();
    if (::write(report, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return 1;
    }
    return 0;
}

std::vector<Step> runTitleToStage(const fs::path& folder, bool cold, std::string& why) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return {};
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        ::close(out[0]);
        // Its output would interleave with the benchmark's table.
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        _exit(playTitleToStage(folder, cold, out[1]));
    }
    ::close(out[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t length; (length = ::read(out[0], chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(length));
    }
    ::close(out[0]);
    int status = 0;
    const bool exited = child >= 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
    std::vector<Step> steps;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("fail ", 0) == 0) {
            why = line.substr(5);
        } else if (line.rfind("step ", 0) == 0) {
            std::istringstream fields(line.substr(5));
            Step step;
            fields >> step.seconds;
            fields >> std::ws;
            std::getline(fields, step.name);
            steps.push_back(step);
        } else if (line.rfind("file ", 0) == 0 && !steps.empty()) {
            steps.back().files.insert(line.substr(5));
        }
    }
    if (!exited || WEXITSTATUS(status) != 0) {
        if (why.empty()) {
            why = exited ? "the game's process ended with status " + std::to_string(WEXITSTATUS(status))
                         : "the game's process did not end by itself";
        }
        return {};
    }
    return steps;
}

// ---- The benchmarks.

Sequence g_boot[2];  // cold, warm
Sequence g_stage[2]; // cold, warm

const char* cacheName(bool cold) {
    return cold ? "cold" : "warm";
}

// One run over a fresh folder: the game's steps, then the plain read of their files in one go in the
// same cache state; the iteration's time is the steps' total.
template <typename Run> void measure(benchmark::State& state, Sequence& sequence, bool cold, Run run) {
    if (!fs::exists(programPath())) {
        state.SkipWithError("build the program first: sabrelune not found beside bench/");
        return;
    }
    for (auto _ : state) {
        GameFolder folder(std::string("load-") + cacheName(cold));
        TestSupport::SampleStageTree().write(folder.root);
        if (cold) {
            dropFolderFromPageCache(folder.root);
        }
        std::string why;
        std::vector<Step> steps = run(folder.root, cold, why);
        if (steps.empty()) {
            state.SkipWithError(("the game did not reach the end of its load steps: " + why).c_str());
            return;
        }
        if (cold) {
            dropFolderFromPageCache(folder.root);
        }
        sequence.steps = std::move(steps);
        readInOneGo(folder.root, sequence);
        double total = 0.0;
        for (const Step& step : sequence.steps) {
            total += step.seconds;
        }
        state.SetIterationTime(total);
        sequence.measured = true;
    }
}

void BM_BootToTitle(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    measure(state, g_boot[cold ? 0 : 1], cold, [](const fs::path& folder, bool, std::string& why) {
        const ProgramTrace trace = runToTitle(programPath(), folder);
        if (!trace.titled) {
            why = "the program did not show its title";
        } else if (trace.status != 0) {
            why = "the program did not close cleanly (status " + std::to_string(trace.status) + ")";
        }
        std::vector<Step> steps = trace.titled && trace.status == 0 ? bootSteps(trace) : std::vector<Step>{};
        if (steps.empty() && why.empty()) {
            why = "a load step's line is missing from the program's output";
        }
        return steps;
    });
}
BENCHMARK(BM_BootToTitle)
    ->ArgName("cold")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_TitleToStage(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    measure(state, g_stage[cold ? 0 : 1], cold, runTitleToStage);
}
BENCHMARK(BM_TitleToStage)
    ->ArgName("cold")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct Totals {
    double seconds = 0.0;
    double readSeconds = 0.0;
    bool measured = true;
};

Totals printSequence(const char* title, const Sequence& sequence, Totals totals) {
    if (!sequence.measured) {
        std::printf("  %s: not measured\n", title);
        totals.measured = false;
        return totals;
    }
    double seconds = 0.0;
    for (const Step& step : sequence.steps) {
        std::printf("  %-15s %-15s %9.1f ms  %3zu files %9.1f KB\n", title, step.name.c_str(),
                    step.seconds * 1e3, step.files.size(), step.bytes / 1024.0);
        seconds += step.seconds;
    }
    std::printf("  %-15s %-15s %9.1f ms  %3zu files %9.1f KB read in one go in %.2f ms", title, "all steps",
                seconds * 1e3, sequence.files, sequence.bytes / 1024.0, sequence.readSeconds * 1e3);
    // A sequence that opens no file (what it asks for is not in the file list) has no ratio.
    if (sequence.files == 0) {
        std::printf("  (no file)\n");
    } else {
        std::printf("  %7.1fx\n", seconds / sequence.readSeconds);
    }
    totals.seconds += seconds;
    totals.readSeconds += sequence.readSeconds;
    return totals;
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf("\nLoad steps of the game (request to loaded and built, frames 16.67 ms apart) against "
                    "fopen/fread of the same files, each once, in one go:\n");
        double ratios[2] = {0.0, 0.0};
        for (const bool cold : {true, false}) {
            const int i = cold ? 0 : 1;
            std::printf("%s page cache:\n", cacheName(cold));
            Totals totals = printSequence("start to title", g_boot[i], {});
            totals = printSequence("title to stage", g_stage[i], totals);
            if (totals.measured) {
                ratios[i] = totals.seconds / totals.readSeconds;
                std::printf("  total: %.1f ms against %.2f ms = %.1fx (goal at most %.0fx)\n",
                            totals.seconds * 1e3, totals.readSeconds * 1e3, ratios[i], kGoal);
            }
        }
        if (ratios[0] > 0.0 && ratios[1] > 0.0) {
            std::printf("load steps against fread: cold %.1fx, warm %.1fx (goal at most %.0fx)\n", ratios[0],
                        ratios[1], kGoal);
        } else {
            std::printf("load steps against fread: not measured\n");
        }
    });
}
