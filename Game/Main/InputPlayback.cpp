#include "Game/Main/InputPlayback.h"

#include "Game/Main/WinMain.h"
#include "Game/Save/SaveDataRequests.h"
#ifndef _WIN32
#include "Platform/Windows/Testing.h"
#endif
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Xellib/Source/Input/ScriptedInput.h"
#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/System/Clock.h"
#include "Xellib/Source/System/Hardware.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

constexpr std::int64_t kFrameNanoseconds = 16'666'667;
// A load still at work after this long is reported and the frame goes on.
constexpr auto kSettleLimit = std::chrono::seconds(20);

} // namespace

void SettleLoads() {
    using Xellib::Resource::Arena;
    const Arena::ServeWhileWaiting serving;
    const auto limit = std::chrono::steady_clock::now() + kSettleLimit;
    bool settled = false;
    while (!settled && std::chrono::steady_clock::now() < limit) {
        settled = Arena::requestsInFlight() == 0 && TSdmBase::WorkersAtWork() == 0 &&
                  XelEngine::AudioRootObject::loadsAtWork() == 0;
        if (!settled) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    if (!settled) {
        std::printf("Input script: loads still at work after 20 s; the frame goes on.\n");
        std::fflush(stdout);
    }
}

InputPlayback::InputPlayback(InputScript script) : _pad(std::move(script)) {}

InputPlayback::~InputPlayback() {
    if (_installed) {
        SetBetweenFrames(nullptr);
        Xellib::Clock::setSteppedSource(nullptr);
#ifndef _WIN32
        Platform::Windows::Testing::setPerformanceCounterSource(nullptr);
#endif
        Xellib::ScriptedInput::stop();
        Xellib::Resource::Arena::holdRequests(false);
    }
}

void InputPlayback::Install(std::function<void()> watch) {
    _watch = std::move(watch);
    _installed = true;
    // Loads land between two frames only, so the frame that polls them first is the same every run.
    Xellib::Resource::Arena::holdRequests(true);
    // The frame's own pacing waits nothing, as the clock is stepped between two frames.
    Xellib::Clock::setSteppedSource([this] { return _clock; });
#ifndef _WIN32
    // The headless device paces its presents on the system counter: stepped too, a present waits no
    // real time, as a frame's pacing does not.
    Platform::Windows::Testing::setPerformanceCounterSource([this] { return _clock; });
#endif
    SetBetweenFrames([this] { betweenFrames(); });
#ifdef _WIN32
    // No one answers the box a close asks with (the headless stand-in answers it itself).
    Xellib::Hardware::confirmClosesFromNowOn();
#endif
}

void InputPlayback::betweenFrames() {
    SettleLoads();
    if (_watch) {
        _watch();
    }
    applyPad();
    if (_pad.finished() && !_finishedSaid) {
        _finishedSaid = true;
        std::printf("Input script: its last row played at frame %d; the game goes on.\n", _frames);
        std::fflush(stdout);
    }
    ++_frames;
    _clock += kFrameNanoseconds;
}

void InputPlayback::applyPad() {
    try {
        _pad.applyToXInput();
    } catch (const std::logic_error& error) {
        // A button the key configuration binds to no pad button cannot be pressed; the pad keeps its
        // last state for that frame.
        if (!_buttonRefused) {
            _buttonRefused = true;
            std::printf("Input script: %s; such rows are left out.\n", error.what());
            std::fflush(stdout);
        }
    }
}

std::unique_ptr<InputPlayback> InputPlaybackFromEnvironment() {
    const char* path = std::getenv("SABRELUNE_INPUT");
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    return std::make_unique<InputPlayback>(InputScript::load(path));
}
