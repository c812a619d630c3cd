#include "tests/support/AppAudioEnvironment.h"

#include "Platform/Sound/Testing.h"
#include "Pomlib/Audio/MoviePlayer.h"
#include "SampleGame/Writers/SoundFileWriter.h"
#include "Xellib/Source/Audio/Allocator.h"
#include "Xellib/Source/Audio/AudioDevice.h"

#include <gtest/gtest.h>

namespace TestSupport {

bool StubAudioRoot::registerCueSheet(const char* path, const char* name,
                                     XelEngine::IConstructedAudioSourceListener* listener) {
    registered.push_back(path);
    perid::audio::source details(new perid::audio::source::details(path));
    if (!details.get()->exists()) {
        return false;
    }
    _sources.emplace_back(name, details);
    if (listener != nullptr) {
        listener->onSourceConstructed({});
    }
    return true;
}

void StubAudioRoot::releaseCueSheet(const char* name) {
    released.push_back(name);
    for (auto it = _sources.begin(); it != _sources.end(); ++it) {
        if (it->first == name) {
            _sources.erase(it);
            return;
        }
    }
}

void StubAudioRoot::releaseReference() {
    if (--references == 0) {
        delete this;
    }
}

AppAudioEnvironment::AppAudioEnvironment(std::vector<std::string> cues, double seconds, Mode mode) {
    SoundKit::Testing::reset();
    MovieKit::Testing::reset();
    SoundManager::ResetForTesting();
    std::vector<CueSpec> specs;
    for (const std::string& cue : cues) {
        specs.push_back({cue, seconds});
    }
    writeCueSheet("GameData/Sound/acb/test.acb", specs);
    SoundManager::SetEngineAudioHooks(
        {.createAudioRoot = [](perid::audio::device* device) -> XelEngine::IAudioRoot* {
             return new StubAudioRoot(device);
         },
         .createAudioPlay = nullptr});
    ::testing::internal::CaptureStdout();
    if (mode == Mode::WithTask) {
        _task = std::make_unique<SoundManager::TAppAudio>(&_hub);
        _slot = _task->createAudioManager({"GameData/Sound/ps4_QK7.acf", 50, 64, 32});
    } else {
        perid::audio::device_config config;
        config.threadModel = perid::audio::manual_process;
        config.serverFrequency = 50;
        config.allocator = perid::default_allocator();
        _device = std::make_unique<perid::audio::device>(std::move(config));
        for (const SoundManager::TrackRow& row : SoundManager::kTrackTable) {
            _tracks.push_back(std::make_unique<perid::audio::track>(
                row.name, perid::audio::track_setup{.waverCount = row.wavers, .kind = row.kind}));
            _device->add_track(_tracks.back().get());
        }
        _root = new StubAudioRoot(_device.get());
        _slot = &_root;
        // No movie texture: the runs under test reset the memory registry at graphics start-up, which
        // would forget a block taken before it.
        _movie = std::make_unique<CMoviePlayer>();
        _movie->CreatePool();
        SoundManager::SetMoviePlayerForTesting(_movie.get());
    }
    SoundManager::SetAudioRootSlot(_slot);
    XelEngine::setAudioRoot(*_slot);
    root().registerCueSheet("GameData/Sound/acb/test.acb", "Sound/acb/test.acb", nullptr);
    ::testing::internal::GetCapturedStdout();
}

AppAudioEnvironment::~AppAudioEnvironment() {
    ::testing::internal::CaptureStdout();
    XelEngine::setAudioRoot(nullptr);
    _task.reset();
    if (_root != nullptr) {
        _root->releaseReference();
        _root = nullptr;
        SoundManager::SetMoviePlayerForTesting(nullptr);
        _movie.reset();
        _tracks.clear();
        _device.reset();
    }
    SoundManager::SetAudioRootSlot(nullptr);
    SoundManager::SetEngineAudioHooks({});
    SoundManager::ResetForTesting();
    ::testing::internal::GetCapturedStdout();
}

perid::audio::device& AppAudioEnvironment::device() {
    return _task ? *_task->device() : *_device;
}

perid::audio::track* AppAudioEnvironment::track(int index) {
    return device().tracks().at(static_cast<std::size_t>(index));
}

} // namespace TestSupport
