#pragma once
// The engine profiler markers: the per-frame phases timed on the performance meter. Only switched-on
// markers are registered and timed; the others cost one test of the switch.
// Threads: begin and end from whichever thread runs the phase; registration once at engine start-up.

#include <array>
#include <cstddef>

namespace XelEngine {

struct ProfilerMarker {
    bool enabled;
    const char* name;
    float color[4];
    bool secondFlag; // false in every row; nothing reads it
};

enum ProfilerMarkerIndex : std::size_t {
    kPhaseModel = 0,
    kPhaseMotion = 1,
    kPhaseMatrix = 2,
    kPhaseUpdate = 3,
    kPhaseCollisionMove = 4,
};

inline constexpr std::array<ProfilerMarker, 5> kProfilerMarkers = {{
    {false, "E_model ", {1, 0, 0, 1}, false},
    {true, "E_motion", {0, 1, 0, 1}, false},
    {false, "E_matrix", {0, 0, 1, 1}, false},
    {false, "E_update ", {1, 0, 1, 1}, false},
    {true, "E_colMove", {1, 1, 0, 1}, false},
}};

// Registers every enabled mark under "root", in index order, with alpha 1.
void registerProfilerMarkers();
void beginProfilerMarker(std::size_t phase);
void endProfilerMarker(std::size_t phase);

} // namespace XelEngine
