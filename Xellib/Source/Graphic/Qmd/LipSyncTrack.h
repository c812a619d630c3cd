#pragma once

#include "Xellib/Source/Resource/Handle.h"

#include <cstdint>
#include <utility>

namespace Xellib {

// What a "Lipsync" resource holds: the resident file image and its size.
struct LipSyncData {
    const std::uint8_t* image = nullptr;
    std::uint32_t size = 0;

    // Null when every clip's events lie inside the image; otherwise why not.
    static const char* check(const std::uint8_t* image, std::uint64_t size);
};

// Plays the timed mouth-shape events of one clip (a spoken line) and calls its owner back with the code
// of every event whose time has just been passed. Idle (clip -1) -> playing -> idle after the last event.
// Threads: all operations on the owner's thread (Update).
class LipSyncTrack {
public:
    using Callback = void (*)(std::uint8_t code, void* user);

    LipSyncTrack() = default;
    LipSyncTrack(const LipSyncTrack&) = delete;
    LipSyncTrack& operator=(const LipSyncTrack&) = delete;

    // The place that holds the current data pointer; the data is reached through it on every call.
    void setDataPlace(const LipSyncData* const* place) noexcept { _place = place; }
    // Keeps the "Lipsync" resource alive until the track goes or another handle replaces it.
    void setHandle(Resource::Handle handle) { _handle = std::move(handle); }
    void setCallback(Callback callback, void* user) noexcept {
        _callback = callback;
        _user = user;
    }

    // Restarts from the beginning of the first clip whose line has this name hash; idle when none has.
    void selectClip(std::uint32_t nameHash);
    // Plays the current clip forward by seconds; nothing without data, callback or clip.
    void advance(float seconds);

    std::int32_t getClip() const noexcept { return _clip; }
    float getElapsed() const noexcept { return _elapsed; }

private:
    const LipSyncData* data() const noexcept { return _place != nullptr ? *_place : nullptr; }
    void stop() noexcept {
        _elapsed = 0.0f;
        _clip = -1;
    }

    const LipSyncData* const* _place = nullptr;
    Resource::Handle _handle;
    float _elapsed = 0.0f;
    std::int32_t _clip = -1;
    Callback _callback = nullptr;
    void* _user = nullptr;
};

} // namespace Xellib
