#pragma once
// The application audio built for a test: the kits reset, a cue sheet of long cues loaded, the
// application audio task with its eleven tracks over a stub audio root, all torn down at the end.

#include "Pomlib/Audio/AppAudio.h"
#include "Xellib/Source/Audio/AudioRoot.h"
#include "Xellib/Source/Audio/AudioSource.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// An audio root over a device it does not own; records cue-sheet requests.
class StubAudioRoot final : public XelEngine::IAudioRoot {
public:
    explicit StubAudioRoot(perid::audio::device* device) : _device(device) {}
    perid::audio::device* getDevice() override { return _device; }
    bool registerCueSheet(const char* path, const char* name,
                          XelEngine::IConstructedAudioSourceListener* listener) override;
    void releaseCueSheet(const char* name) override;
    void addReference() override { ++references; }
    void releaseReference() override;

    std::vector<std::string> registered;
    std::vector<std::string> released;
    int references = 1;

private:
    perid::audio::device* _device;
    std::vector<std::pair<std::string, perid::audio::source>> _sources;
};

class AppAudioEnvironment {
public:
    // WithTask builds the application audio task; TracksOnly builds the same eleven tracks, the root
    // and a movie player without the task, for runs whose start-up resets the memory registry.
    enum class Mode { WithTask, TracksOnly };

    // Cues written to "GameData/Sound/acb/test.acb" and loaded; each lasts the given seconds.
    explicit AppAudioEnvironment(std::vector<std::string> cues = {"long"}, double seconds = 1000.0,
                                 Mode mode = Mode::WithTask);
    ~AppAudioEnvironment();
    AppAudioEnvironment(const AppAudioEnvironment&) = delete;
    AppAudioEnvironment& operator=(const AppAudioEnvironment&) = delete;

    SoundManager::TAppAudio& task() { return *_task; }
    StubAudioRoot& root() { return *static_cast<StubAudioRoot*>(*_slot); }
    perid::audio::device& device();
    perid::audio::track* track(int index);

private:
    IEvent _hub;
    std::unique_ptr<SoundManager::TAppAudio> _task;
    XelEngine::IAudioRoot** _slot = nullptr;
    // TracksOnly
    std::unique_ptr<perid::audio::device> _device;
    std::vector<std::unique_ptr<perid::audio::track>> _tracks;
    XelEngine::IAudioRoot* _root = nullptr;
    std::unique_ptr<CMoviePlayer> _movie;
};

} // namespace TestSupport
