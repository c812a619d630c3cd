// The cutscene player. One frame of a 2,000-event timeline on a cutscene with 10 built casts (the
// player's update, which counts the frame, and its move step, which fires the timeline into its
// eventer), against the event player's frame step alone over the same timeline and the same kind of
// eventer (goal: at most 1.3x). Both walk the same 2,000 frames, one per iteration, on the calling
// thread, whose CPU time is measured.
#include "Runtime/Private/Demo/DemoDataBase.h"
#include "Runtime/Private/Demo/DemoObject.h"
#include "Runtime/Private/Demo/DemoPlayer.h"
#include "Runtime/Private/Demo/EventerDemoDefault.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/DemoPackageWriter.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using XelEngine::Component::DemoPlayer;
using XelEngine::Component::EventerDemoDefault;
using XelEngine::Component::EventPlayerBase;

// Events and frames are equal in number, and both benchmarks fix their iterations at kFrames, so
// each walk passes every event's start once.
constexpr int kEvents = 2000;
constexpr int kCasts = 10;
constexpr int kFrames = 2000;

// Sets up the component manager and engine memory and registers the cutscene "bench", which both
// benchmarks look up by that name.
struct Engine {
    Engine() {
        XelEngine::setComponentManager(&manager);
        // The arena gets its full 64 MiB before its address is handed over; resizing it later
        // could move the bytes.
        arena.resize(64u << 20);
        memory.setCpuArena(arena.data(), static_cast<std::uint32_t>(arena.size()));
        XelEngine::setEngineMemory(&memory);
        TestSupport::DemoPackageWriter writer;
        // Far longer than the 2,000 frames walked, so the cutscene does not reach its end during
        // the measurement.
        writer.length(1.0e6f)
            .eventType("Key", 2, {{"skip_call", "INT", "0", "1"}, {"speed", "FLOAT", "1", ""}})
            .eventType("Cue", 1, {{"skip_call", "INT", "0", "1"}});
        for (int i = 0; i < kCasts; ++i) {
            writer.cast({.castName = "cast" + std::to_string(i)});
        }
        // Spread over the frames walked: about one event starting and one ending each frame.
        for (int e = 0; e < kEvents; ++e) {
            // Event e starts at frame e. Even ones are "Key" events lasting 30 frames, odd ones
            // "Cue" events with an end of -1: event 10 runs from 10 to 40 with speed "10", event
            // 11 starts at 11. Once under way, about 15 keys are open at a time.
            const float start = static_cast<float>(e % kFrames);
            if (e % 2 == 0) {
                writer.event({"Key", start, start + 30.0f, {{"speed", std::to_string(e)}}});
            } else {
                writer.event({"Cue", start, -1.0f, {}});
            }
        }
        const std::vector<std::uint8_t> package = writer.build();
        XelEngine::registDemoData(XelEngine::DemoDataBase::getInstance(), package.data(), package.size(),
                                  "bench");
    }
    XelEngine::ComponentManager manager;
    std::vector<std::uint8_t> arena;
    XelEngine::EngineMemory memory;
};

// Built on the first call and shared from then on, so the package is registered once whichever
// benchmark runs first.
Engine& engine() {
    static Engine e;
    return e;
}

double g_player = 0.0;
double g_base = 0.0;

// Each value is divided before it is added. For an empty list the loop does not run, so nothing is
// divided by zero and the result is 0.
double mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (double value : values) {
        sum += value / static_cast<double>(values.size());
    }
    return values.empty() ? 0.0 : sum;
}

void BM_DemoPlayerFrame(benchmark::State& state) {
    engine();
    auto* object = XelEngine::createComponent<XelEngine::DemoObject>(false);
    object->requestStart(true);
    if (!object->play("bench", nullptr)) {
        state.SkipWithError("the cutscene did not start");
        return;
    }
    DemoPlayer* player = object->getPlayer();
    std::vector<double> frames;
    for (auto _ : state) {
        const double begin = threadCpuNanoseconds();
        // The update has to come first: it counts the frame for which the move step then fires the
        // events. Both are inside the measured span.
        player->update(1.0f);
        player->applyMove();
        const double took = threadCpuNanoseconds() - begin;
        // The library expects seconds, hence the division. With UseManualTime it reports this
        // value in place of its own clock.
        state.SetIterationTime(took / 1e9);
        // Stored after the time is taken, so growth of the vector is not measured.
        frames.push_back(took);
    }
    g_player = mean(frames);
    player->stop();
    delete object;
    engine().manager.deleteQueued();
}
BENCHMARK(BM_DemoPlayerFrame)->UseManualTime()->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_EventPlayerStep(benchmark::State& state) {
    engine();
    // Takes the timeline out of the data registered by engine(), so that call must come first; the
    // other benchmark plays the same data.
    XelEngine::DemoData* demo = XelEngine::DemoDataBase::getInstance()->findDemo("bench");
    auto* player = XelEngine::createComponent<EventPlayerBase>(false);
    auto* eventer = XelEngine::createComponent<EventerDemoDefault>(false);
    player->addStartCallback(eventer, &EventerDemoDefault::startCallback);
    player->addEndCallback(eventer, &EventerDemoDefault::endCallback);
    player->setTimeline(&demo->events, XelEngine::DemoEventDataBase::getInstance());
    // An untimed step of zero length, from 0 to 0, with the last argument true; the timed steps
    // below pass false.
    player->stepFrame(0.0f, 0.0f, 1.0e6f, false, true);
    std::vector<double> frames;
    float frame = 0.0f;
    for (auto _ : state) {
        const double begin = threadCpuNanoseconds();
        // Each step covers one frame and starts where the previous one ended: the first goes from
        // 0 to 1, the last from 1999 to 2000. Floats hold whole numbers of this size exactly, so
        // no gap builds up.
        player->stepFrame(frame, frame + 1.0f, 1.0e6f, false, false);
        const double took = threadCpuNanoseconds() - begin;
        frame += 1.0f;
        state.SetIterationTime(took / 1e9);
        frames.push_back(took);
    }
    g_base = mean(frames);
    delete eventer;
    delete player;
}
BENCHMARK(BM_EventPlayerStep)->UseManualTime()->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        // A benchmark that was filtered out or skipped leaves its mean at zero, and then no ratio
        // is printed.
        if (g_player > 0.0 && g_base > 0.0) {
            std::printf("cutscene frame: %.2f us, event player step: %.2f us; %.2fx (goal <= 1.3)\n",
                        g_player / 1e3, g_base / 1e3, g_player / g_base);
        }
    });
}
