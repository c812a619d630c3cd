#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <unordered_map>

class CActionOrder;

// One parkour jump: an entry action, a loop action and the event the order carries.
struct ParkourJump {
    CStringHash entry;
    CStringHash loop;
    CHashWrap event;
};

namespace ParkourJumps {
extern const ParkourJump SmallJump1;
extern const ParkourJump SmallJump2;
extern const ParkourJump MiddleJump1;
extern const ParkourJump MiddleJump2;
extern const ParkourJump BigJump;
extern const ParkourJump DiveJump;
extern const ParkourJump TopJump;
} // namespace ParkourJumps

// Parkour marks of the field polygon attribute word.
inline constexpr std::uint32_t kParkourSmall = 0x100;
inline constexpr std::uint32_t kParkourMiddle = 0x200;
inline constexpr std::uint32_t kParkourBig = 0x400;
inline constexpr std::uint32_t kParkourDive = 0x800;
inline constexpr std::uint32_t kParkourTop = 0x1000;
// The attribute word of a probe that hit nothing usable.
inline constexpr std::uint32_t kNoSurface = 0xFFFFFFFFu;

// The field's single-bit surface marks (bits 0 to 6) to their index 0 to 6.
extern const std::unordered_map<std::uint32_t, std::int32_t, HashValueHasher> FieldSurfaceBitIndex;

// Fills the order's two actions and its start event for the first parkour mark the word carries
// (small, middle, big, dive, top); false, order untouched, when there is no hit or no mark.
// The small and middle jumps pick one of two by the parity of rand(). Threads: Update thread.
bool ChooseParkourJump(bool hit, std::uint32_t attribute, CActionOrder& order);

// Index of the word's single surface mark; 0 when no mark or all seven are set. Two to six marks have no
// entry in the table: such a polygon also reads as surface 0 rather than ending the game on bad data.
std::int32_t FieldSurfaceIndex(std::uint32_t attribute);
