#include "Pomlib/Audio/AppAudio.h"

#include <atomic>
#include <mutex>

#include "Xellib/Source/System/Singleton.h"

namespace SoundManager {
namespace {

constexpr int kTrackCount = 11;

std::atomic<bool> audioExit{false};
std::mutex logMutex;
std::vector<TrackOperation> trackLog;

const Xellib::SingletonResetRegistration g_reset(&ResetForTesting);

void record(char kind, int index) {
    if (audioExit.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(logMutex);
    trackLog.push_back({kind, index});
}

} // namespace

void PauseTrack(int index) {
    record('p', index);
}
void ResumeTrack(int index) {
    record('r', index);
}
void StopTrack(int index) {
    record('s', index);
}

void PauseAllTracks() {
    for (int i = 0; i < kTrackCount; ++i)
        PauseTrack(i);
}

void ResumeAllTracks() {
    for (int i = 0; i < kTrackCount; ++i)
        ResumeTrack(i);
}

void SetAudioExitFlag() {
    audioExit.store(true, std::memory_order_relaxed);
}
bool IsAudioExitFlagSet() {
    return audioExit.load(std::memory_order_relaxed);
}

std::vector<TrackOperation> TrackLogForTesting() {
    std::lock_guard lock(logMutex);
    return trackLog;
}

void ResetForTesting() {
    audioExit.store(false, std::memory_order_relaxed);
    std::lock_guard lock(logMutex);
    trackLog.clear();
}

} // namespace SoundManager
