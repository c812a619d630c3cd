#pragma once
// The fourth mission of the survival select: one lantern bearer, an enemy whose pawn script builds every
// kind of part a pawn carries beside its body: a face, a lantern (a model part), a lamp that is a pawn of
// its own, an anchor object, a glow effect that stays, volumes, a focus point, experience, ecstasy,
// armour and a berserk ability. Each hit she takes raises her tension, and a moment after the first she
// goes berserk. Her hits also light her lantern (a model swap), tear her veil (hide), show her sparks
// (show) and start a hum (a sound part); she leaves a scorch (a decal) where she comes in and carries a
// red-black aura whose flag her fall marks. She is struck only through a damage volume round her chest,
// bursting in the cutscenes' spark (a text event); her lantern arm is masked until a hit bares it, her
// sparks die out after a hit (a hash event), a hit brightens her lantern's glass (a texture swap whose
// index an int event sets), and a wisp of her light follows the heroine. Her lamp, an
// object of its own that floats where she set it down, carries a light (a send volume) her receive volume
// senses, showing a halo while she stands by it, and a haze (a post-effect volume); her lantern keeps a
// haze of its own (a local post effect).

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class StageDataTree;

// The first chapter's clear opens the mission in the survival select (AddModeUnlocks).
inline constexpr std::int32_t kPawnMission = 4;
inline constexpr const char* kPawnMissionScript = "sm04_lv00spt";
inline constexpr const char* kLanternPawn = "zk06_lantern";
// The pawn script of the lamp she carries as a pawn of her own.
inline constexpr const char* kLampPawn = "zk06_lamp";
inline constexpr float kLanternHealth = 60.0f;
// Her models besides the body: the face, the lantern, the lamp, each a small body whose first vertex's x
// is its marker, so a draw tells which one it is.
inline constexpr float kFaceMarker = 3900.0f;
inline constexpr float kLanternMarker = 3901.0f;
inline constexpr float kLampMarker = 3902.0f;
// The lantern's lit look (a hit swaps it in), the veil a hit hides and the sparks a hit shows.
inline constexpr float kLitLanternMarker = 3903.0f;
inline constexpr float kVeilMarker = 3904.0f;
inline constexpr float kSparksMarker = 3905.0f;
// The halo she shows while she stands by her lamp (her volume senses its light).
inline constexpr float kHaloMarker = 3906.0f;
// The arm she keeps cloaked until hit, and her wisp (a pawn of its own that follows the heroine: its
// plain look, and the bright one its script's alias turns it into).
inline constexpr const char* kLanternArm = "LArm";
inline constexpr const char* kLanternWispPawn = "zk06_lantern_wisp";
inline constexpr float kLanternWispMarker = 3907.0f;
inline constexpr float kBrightLanternWispMarker = 3908.0f;
// The data pack of her lantern's glass textures: a dim one (its side in texels) it is built with and a
// bright one its lit look takes at each hit, an int event picking its index.
inline constexpr const char* kLanternTextures = "zk06_lantern_tex";
inline constexpr unsigned kDimGlassSide = 12;
inline constexpr unsigned kBrightGlassSide = 20;
// The hum her lantern makes a moment after each hit, and the flag her red-black aura marks when she falls.
inline constexpr const char* kLanternHumCue = "zk06_lantern_hum";
inline constexpr const char* kLanternAuraFlag = "KillRedBlack04";
// The berserk gauge her script fills at once and what each hit she takes adds (of its maximum).
inline constexpr float kLanternBerserkStart = 0.5f;
inline constexpr float kLanternTensionPerHit = 0.2f;

// The mission's stage, its enemy kind, her pawn scripts and models.
void AddPawnMission(StageDataTree& tree);

// The road: the first chapter, then back on the main menu the survival select's fourth mission, the
// character select's start and the fight.
inline constexpr const char* kPawnMissionRoad = "roads/pawn-mission.txt";
// The frame the stage has begun by, and the frame the road ends the run at (the result up).
inline constexpr int kPawnMissionFightFrom = 2940;
inline constexpr int kPawnMissionRoadFrames = 4000;
std::string PawnMissionRoad();

} // namespace TestSupport
