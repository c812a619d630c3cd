#include "Runtime/Private/System/ProfilerMarker.h"

#include "Xellib/Source/DevTool/PerformanceTotal.h"

namespace XelEngine {

namespace {

const ProfilerMarker* enabledMark(std::size_t phase) {
    if (phase >= kProfilerMarkers.size() || !kProfilerMarkers[phase].enabled)
        return nullptr;
    return &kProfilerMarkers[phase];
}

} // namespace

void registerProfilerMarkers() {
    for (const ProfilerMarker& mark : kProfilerMarkers) {
        if (!mark.enabled)
            continue;
        PerformanceTotal::getInstance().registerMarker(
            {"root", mark.name, {mark.color[0], mark.color[1], mark.color[2], 1.0f}});
    }
}

void beginProfilerMarker(std::size_t phase) {
    if (const ProfilerMarker* mark = enabledMark(phase))
        PerformanceTotal::getInstance().beginMarker(mark->name);
}

void endProfilerMarker(std::size_t phase) {
    if (const ProfilerMarker* mark = enabledMark(phase))
        PerformanceTotal::getInstance().endMarker(mark->name);
}

} // namespace XelEngine
