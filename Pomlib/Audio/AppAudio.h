#pragma once
// Track operations of the application audio. Least form: the tracks and the audio task come with
// the application audio; until then the operations only keep the log below.

#include <vector>

namespace SoundManager {

void PauseTrack(int index);
void ResumeTrack(int index);
void StopTrack(int index);
// Rows 0 to 10 in order.
void PauseAllTracks();
void ResumeAllTracks();

// Set by the start-up code after its final stop of the tracks; the track operations then do nothing.
void SetAudioExitFlag();
bool IsAudioExitFlagSet();

// Tests only: track operations carried out so far ('p' pause, 'r' resume, 's' stop, with the row).
struct TrackOperation {
    char kind;
    int index;
    bool operator==(const TrackOperation&) const = default;
};
std::vector<TrackOperation> TrackLogForTesting();
void ResetForTesting();

} // namespace SoundManager
