#pragma once
// The mission select's fifth mission, "the relay": a stage of its own whose flow script drives every
// instruction of the flow machine and the stage and presentation commands the other stages leave
// alone. The player only watches: the heroine is moved to the relay, a crowd of zombies comes and is
// called off again, the relay's signal figure (worked out by the script) shows in the information
// window, the music pauses and resumes, a barrier rises and falls, the screen fades, and the clear logo
// ends the mission in success.

#include <cstdint>
#include <vector>

namespace TestSupport {

class StageDataTree;
class UnlockTableWriter;

inline constexpr int kRelayMission = 5;
inline constexpr const char* kRelayScript = "sm05_lv00spt";
inline constexpr const char* kRelayStageFile = "stage_sm05";
// The texts the information window shows: its title (game texts 5) and its line (game texts 0), a
// format whose figure is the signal the script works out.
inline constexpr const char* kRelayInfoTitle = "Relay tower";
inline constexpr const char* kRelayInfoLine = "Signal %d received";
inline constexpr int kRelaySignal = 17;
// The relay's zombies (group 1 of the stage's characters).
inline constexpr int kRelayZombies = 3;

// The relay's flow: step 1 (half a second in) saves the checkpoint, works the signal out with every
// operand type, names the chapter, starts the clock, the music and the information window, moves the
// heroine to the relay and marks the destination, brings the zombies and starts the command frame
// count; step 2 (a second later) reads every query, steers the zombies' AI, raises and drops a barrier,
// pauses and resumes the music, fades, calls the zombies off and takes the marker away; step 3 plays
// the clear logo; step 4 ends the stage when the logo has played.
std::vector<std::uint8_t> RelayMissionCode();

// The first chapter's clear opens the relay in the mission select.
void AddRelayUnlock(UnlockTableWriter& table);
// The relay's script, stage file, event points and zombies, and its texts.
void AddRelayMission(StageDataTree& tree);

} // namespace TestSupport
