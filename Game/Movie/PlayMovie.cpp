#include "Game/Movie/PlayMovie.h"

#include "Common/StartSettingsReader.h"
#include "Game/Context/GameCom.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Pomlib/Audio/MoviePlayer.h"
#include "PostEffect/ScreenMesh.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/Audio/AudioRoot.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr std::int32_t kDemoTrack = 6;
constexpr std::uint32_t kSkipButtons = 0x300;

// Process-wide, as the movie tasks share them.
std::atomic<float> g_savedDemoVolume{1.0f};
std::atomic<bool> g_prologue{false};

class AlwaysSkippable : public TPlayMovie::Behavior {
public:
    bool CanSkip() const override { return true; }
};
AlwaysSkippable g_defaultBehavior;

float bitsToFloat(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

CStartSettingsReader& startSettings() {
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return *settings;
}

float demoTrackVolume() {
    XelEngine::IAudioRoot* root = XelEngine::getAudioRoot();
    perid::audio::device* device = root != nullptr ? root->getDevice() : nullptr;
    if (device == nullptr) {
        return 0.0f;
    }
    perid::audio::track* demo = device->find_track("demo");
    return demo != nullptr ? demo->get_volume() : 0.0f;
}

bool gameVolumeScales(float& demo, float& master) {
    CGameCom* game = CGameCom::GetGlobal();
    if (game == nullptr || !game->HasVariable("SndVolDemo") || !game->HasVariable("SndVolMaster")) {
        return false;
    }
    demo = game->GetVarFloat("SndVolDemo");
    master = game->GetVarFloat("SndVolMaster");
    return true;
}

float movieSoundVolume(const char* movieName) {
    return GetMovieSoundVolume(CHashWrap(movieName != nullptr ? movieName : ""));
}

} // namespace

float GetMovieSoundVolume(const CHashWrap& movieName) {
    CStartSettingsReader::Group& group = startSettings().GetGroup(CHashWrap("MovieSoundVolume"));
    return bitsToFloat(hashTableAt(group.firstNumbers, movieName));
}

MoviePlayInfo MoviePlayInfo::Read(const char* movieName) {
    const std::string record = std::string(movieName != nullptr ? movieName : "") + "MoviePlayInfo";
    CStartSettingsReader::Group& group = startSettings().GetGroup(CHashWrap(record.c_str()));
    MoviePlayInfo info;
    info.path = "GameData/Movie_localize/" + hashTableAt(group.texts, CHashWrap("FileName")) + ".usm";
    info.width = static_cast<std::int32_t>(hashTableAt(group.firstNumbers, CHashWrap("Width")));
    info.height = static_cast<std::int32_t>(hashTableAt(group.firstNumbers, CHashWrap("Height")));
    info.volume = bitsToFloat(hashTableAt(group.firstNumbers, CHashWrap("Volume")));
    info.systemFreq = static_cast<std::int32_t>(hashTableAt(group.firstNumbers, CHashWrap("SystemFreq")));
    return info;
}

TPlayMovie::TPlayMovie(const char* movieName, CGameCom* game, std::int32_t result, Behavior* behavior)
    : _info(MoviePlayInfo::Read(movieName)), _game(game), _result(result),
      _behavior(behavior != nullptr ? behavior : &g_defaultBehavior) {}

std::int32_t TPlayMovie::first() {
    g_savedDemoVolume.store(demoTrackVolume());
    g_prologue.store(_info.path.find("prologue") != std::string::npos);
    _ending.store(false);
    PostEventAfter(this, 0.0f, 0);
    return Idle;
}

std::int32_t TPlayMovie::event(std::int32_t argument) {
    switch (argument) {
    case 0:
        if (g_prologue.load()) {
            SoundManager::SetTrackVolume("demo", g_savedDemoVolume.load() * _info.volume);
            SoundManager::CreateAudioPlay("prologue", kDemoTrack);
        }
        return Running;
    case 1:
        return Idle;
    case 3:
        if (_game != nullptr) {
            _game->ApplyOptionSettings();
        }
        if (parent() != nullptr) {
            parent()->postEvent(_result);
        }
        return Finished;
    default:
        PostEventAfter(this, 3.0f, 3);
        return Idle;
    }
}

std::int32_t TPlayMovie::update() {
    if (_ending.load()) {
        return Idle;
    }
    if (firstChild() != nullptr || !_started.load()) {
        return Running;
    }
    CMoviePlayer* movie = SoundManager::GetMoviePlayer();
    const bool playing = movie != nullptr && movie->IsPlaying();
    if (_behavior->CanSkip() && (Xellib::Pad(0).held & kSkipButtons) == kSkipButtons) {
        _ending.store(true);
        End();
        return Running;
    }
    if (!playing) {
        _ending.store(true);
        End();
        return Idle;
    }
    return Running;
}

void TPlayMovie::draw() {
    CMoviePlayer* movie = SoundManager::GetMoviePlayer();
    if (!_started.load()) {
        if (movie != nullptr) {
            movie->Draw();
            movie->Play(_info.path.c_str(), g_savedDemoVolume.load() * _info.volume);
            movie->Update();
        }
        _started.store(true);
        _ending.store(false);
        return;
    }
    if (movie != nullptr) {
        if (!_ending.load()) {
            movie->Update();
        }
        movie->Draw();
    }
}

void TPlayMovie::End() {
    if (CMoviePlayer* movie = SoundManager::GetMoviePlayer()) {
        movie->Stop();
        movie->RestoreVSync();
    }
    SoundManager::StopTrack(kDemoTrack);
    SoundManager::SetTrackVolume("demo", g_savedDemoVolume.load());
    auto* wait = new TWaitTask(this, 1);
    appendChild(wait);
    wait->appendChild(new TTestamentTask(this, [](Xellib::Task* target) { target->postEvent(2); }));
}

TStaffRoll::TStaffRoll(const char* movieName, CGameCom* game, std::int32_t result)
    : TPlayMovie(movieName, game, result), _staffRollBehavior(game) {
    _behavior = &_staffRollBehavior;
}

bool TStaffRoll::FinalChapterBehavior::CanSkip() const {
    return _game != nullptr && _game->IsFinalChapterCleared();
}

std::int32_t TWaitTask::update() {
    CMoviePlayer* movie = SoundManager::GetMoviePlayer();
    if (movie != nullptr && movie->IsPlaying()) {
        return Running;
    }
    if (_owner != nullptr) {
        _owner->postEvent(_value);
    }
    return Finished;
}

TTestamentTask::~TTestamentTask() {
    if (_armed && _callable) {
        _callable(_target);
    }
}

void InstallMovieGameHooks() {
    CMoviePlayer::SetGameHooks({.volumeScales = &gameVolumeScales,
                                .movieSoundVolume = &movieSoundVolume,
                                .drawScreenQuad = &DrawTexturedScreenQuad});
}
