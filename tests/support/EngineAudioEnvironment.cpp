#include "tests/support/EngineAudioEnvironment.h"

#include "Platform/Sound/Testing.h"
#include "Runtime/Private/Audio/AppAudioSetup.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Xellib/Source/Audio/AudioDevice.h"

#include <gtest/gtest.h>

namespace TestSupport {
namespace {

const SoundKit::Player* trackPlayer(int track) {
    perid::audio::device* device = XelEngine::getAudioRoot()->getDevice();
    return device->tracks().at(static_cast<std::size_t>(track))->native_handle();
}

} // namespace

EngineAudioEnvironment::EngineAudioEnvironment(const std::vector<CueSpec>& cues) {
    XelEngine::setComponentManager(&manager);
    writeCueSheet("GameData/Sound/acb/env.acb", cues);
    ::testing::internal::CaptureStdout();
    XelEngine::constructAppAudio(&_root, &_hub, {"none.acf", 50, 8, 8});
    XelEngine::getAudioRootObject()->loadSource({"GameData/Sound/acb/env.acb"}, "env", nullptr);
    ::testing::internal::GetCapturedStdout();
}

EngineAudioEnvironment::~EngineAudioEnvironment() {
    ::testing::internal::CaptureStdout();
    manager.deleteQueued();
    _root.destroyChildren();
    // The audio root the application audio released goes with the next deletion.
    manager.deleteQueued();
    ::testing::internal::GetCapturedStdout();
    XelEngine::setComponentManager(nullptr);
}

std::string EngineAudioEnvironment::playingOn(int track) const {
    for (SoundKit::PlaybackId id : SoundKit::Testing::playbacksOf(trackPlayer(track))) {
        const SoundKit::Testing::PlaybackInfo info = SoundKit::Testing::playback(id);
        if (info.status == SoundKit::Prep || info.status == SoundKit::Playing) {
            return info.cue;
        }
    }
    return "";
}

std::size_t EngineAudioEnvironment::startsOn(int track) const {
    return SoundKit::Testing::playbacksOf(trackPlayer(track)).size();
}

std::vector<std::string> EngineAudioEnvironment::cuesOn(int track) const {
    std::vector<std::string> cues;
    for (SoundKit::PlaybackId id : SoundKit::Testing::playbacksOf(trackPlayer(track))) {
        cues.push_back(SoundKit::Testing::playback(id).cue);
    }
    return cues;
}

} // namespace TestSupport
