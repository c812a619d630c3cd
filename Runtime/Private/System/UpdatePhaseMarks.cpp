/*
 * Brackets the phases of an update with PerformanceTotal markers, driven by the kUpdatePhaseMarks
 * table: registration walks its enabled entries, and begin and end look one up by index.
 */
#include "Runtime/Private/System/UpdatePhaseMarks.h"

#include "Xellib/Source/DevTool/PerformanceTotal.h"

namespace XelEngine {

namespace {

// Null for an index past the table as well as for a disabled entry, so begin and end skip the
// marks that were not registered.
const UpdatePhaseMark* enabledMark(std::size_t phase) {
    if (phase >= kUpdatePhaseMarks.size() || !kUpdatePhaseMarks[phase].enabled)
        return nullptr;
    return &kUpdatePhaseMarks[phase];
}

} // namespace

void registerUpdatePhaseMarks() {
    for (const UpdatePhaseMark& mark : kUpdatePhaseMarks) {
        if (!mark.enabled)
            continue;
        PerformanceTotal::getInstance().registerMarker(
            {"root", mark.name, {mark.color[0], mark.color[1], mark.color[2], 1.0f}});
    }
}

void beginUpdatePhaseMark(std::size_t phase) {
    if (const UpdatePhaseMark* mark = enabledMark(phase))
        PerformanceTotal::getInstance().beginMarker(mark->name);
}

void endUpdatePhaseMark(std::size_t phase) {
    if (const UpdatePhaseMark* mark = enabledMark(phase))
        PerformanceTotal::getInstance().endMarker(mark->name);
}

} // namespace XelEngine
