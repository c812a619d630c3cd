/*
 * Reads a field polygon's attribute word in two separate ways. Bits 8 to 12 choose a parkour jump,
 * whose actions and start event are written into the caller's order. Bits 0 to 6 give a surface
 * index through a table built once at start-up.
 */
#include "Game/Character/ParkourJump.h"

#include "Game/Character/ActionOrder.h"
#include "Platform/Rand.h"

namespace ParkourJumps {
const ParkourJump SmallJump1{"SmParkJamp01_in", "SmParkJamp01_loop", "OnSmParkJamp01"};
const ParkourJump SmallJump2{"SmParkJamp02_in", "SmParkJamp02_loop", "OnSmParkJamp02"};
const ParkourJump MiddleJump1{"MidParkJamp01_in", "MidParkJamp01_loop", "OnMidParkJamp01"};
const ParkourJump MiddleJump2{"MidParkJamp02_in", "MidParkJamp02_loop", "OnMidParkJamp02"};
const ParkourJump BigJump{"BigParkJamp_in", "BigParkJamp_loop", "OnBigParkJamp"};
const ParkourJump DiveJump{"DiveParkJamp_in", "DiveParkJamp_loop", "OnDiveParkJamp"};
const ParkourJump TopJump{"TopParkJamp_in", "TopParkJamp_loop", "OnTopParkJamp"};
} // namespace ParkourJumps

namespace {

std::unordered_map<std::uint32_t, std::int32_t, HashValueHasher> makeSurfaceTable() {
    std::unordered_map<std::uint32_t, std::int32_t, HashValueHasher> table;
    for (std::int32_t bit = 0; bit < 7; ++bit) {
        // Bit 3, for instance, is stored as key 8 with index 3.
        table.emplace(1u << bit, bit);
    }
    return table;
}

// The tests run in a fixed order, so a word with several marks takes the first: 0x600 gives a
// middle jump, not the big one.
const ParkourJump* pickJump(std::uint32_t attribute) {
    using namespace ParkourJumps;
    if (attribute & kParkourSmall) {
        return (Crt::rand() & 1) == 0 ? &SmallJump1 : &SmallJump2;
    }
    if (attribute & kParkourMiddle) {
        return (Crt::rand() & 1) == 0 ? &MiddleJump1 : &MiddleJump2;
    }
    if (attribute & kParkourBig) {
        return &BigJump;
    }
    if (attribute & kParkourDive) {
        return &DiveJump;
    }
    if (attribute & kParkourTop) {
        return &TopJump;
    }
    return nullptr;
}

} // namespace

const std::unordered_map<std::uint32_t, std::int32_t, HashValueHasher> FieldSurfaceBitIndex =
    makeSurfaceTable();

bool ChooseParkourJump(bool hit, std::uint32_t attribute, CActionOrder& order) {
    // kNoSurface has each bit set, so without this test it would pass as a small jump.
    if (!hit || attribute == kNoSurface) {
        return false;
    }
    const ParkourJump* jump = pickJump(attribute);
    if (jump == nullptr) {
        return false;
    }
    order.SetAction(0, jump->entry);
    order.SetAction(1, jump->loop);
    order.startEvent = jump->event;
    return true;
}

std::int32_t FieldSurfaceIndex(std::uint32_t attribute) {
    // The mask drops the parkour bits: 0x104 leaves 4, which the table maps to 2. A result of 0
    // can also mean that bit 0 alone is set.
    const std::uint32_t marks = attribute & 0x7Fu;
    if (marks == 0 || marks == 0x7Fu) {
        return 0;
    }
    const auto it = FieldSurfaceBitIndex.find(marks);
    return it != FieldSurfaceBitIndex.end() ? it->second : 0;
}
