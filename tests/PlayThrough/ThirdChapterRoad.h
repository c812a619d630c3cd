#pragma once
// The first three chapters by pad alone up to the third's play, for the roads that play on in it.

#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"

#include <string>

namespace Road {

// The first two chapters cleared and saved on the way (the second's cutscene skipped) and the story's
// continue into the third: its stage comes up at 3641, its flow opens the tutorial at 3797 and the decide
// button's taps, which go on to kThirdChapterTapsTo, take her through it; play starts at 3842.
inline constexpr int kSecondResultFrom = 3350;
inline constexpr int kThirdChapterTapsTo = 3840;
inline std::string ThirdChapterScript() {
    using namespace TestSupport;
    constexpr int kSecondChapterTapsTo = 2500;
    constexpr int kSecondChapterSkipAt = 2505;
    constexpr int kSecondChapterFightFrom = 2610;
    constexpr int kSecondChapterRounds = 14;
    return "0 -\n" + RoadTaps("Pad_R_Down", 10, kRoadSkipCutsceneAt, 30) +
           SampleCutsceneSkipScript(kRoadSkipCutsceneAt) +
           SampleFightScript(kRoadFightRounds, kRoadFightFrom) +
           RoadTaps("Pad_R_Right", kRoadResultFrom, kRoadResultTo, 20) +
           RoadTaps("Pad_R_Down", kRoadResultTo + 10, kSecondChapterTapsTo, 30) +
           SampleCutsceneSkipScript(kSecondChapterSkipAt) +
           SampleFightScript(kSecondChapterRounds, kSecondChapterFightFrom) +
           RoadTaps("Pad_R_Right", kSecondResultFrom, kSecondResultFrom + 200, 20) +
           RoadTaps("Pad_R_Down", kSecondResultFrom + 210, kThirdChapterTapsTo, 30);
}

} // namespace Road
