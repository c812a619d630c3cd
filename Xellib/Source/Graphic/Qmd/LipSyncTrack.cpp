/*
 * Reads a resident image through offsets stored in its header: a name-hash table to find a clip, a
 * clip table giving that clip's run of events, and the event table itself. check walks all clips
 * in a given image; selectClip turns a hash into a clip index and rewinds; advance then moves the
 * clock and reports the events crossed. Playing state is just the clip index and elapsed seconds,
 * and advance looks the image up again on each call, so no event pointer outlives a call.
 */
#include "Xellib/Source/Graphic/Qmd/LipSyncTrack.h"

#include "Xellib/Source/System/LittleEndian.h"

namespace Xellib {

namespace {

constexpr std::uint64_t kHeaderSize = 28;
constexpr std::uint64_t kClipCount = 8;
constexpr std::uint64_t kClipTable = 16;
constexpr std::uint64_t kEventTable = 20;
constexpr std::uint64_t kHashTable = 24;
constexpr std::uint64_t kClipSize = 16;
constexpr std::uint64_t kEventSize = 8;

// A clip's events as indices into the event table, checked against the image; false when they do not fit.
bool clipEvents(const std::uint8_t* image, std::uint64_t size, std::uint64_t clip, std::uint64_t& first,
                std::uint64_t& count) {
    if (size < kHeaderSize || clip >= loadU32(image + kClipCount)) {
        return false;
    }
    // Offsets are widened to 64 bits before the arithmetic, so large 32-bit values from the image
    // cannot wrap round and pass the range checks. Only the first 8 bytes of the 16-byte record
    // are read, hence the 8.
    const std::uint64_t record = std::uint64_t(loadU32(image + kClipTable)) + clip * kClipSize;
    if (!fitsInImage(record, 8, size)) {
        return false;
    }
    const std::int32_t f = loadI32(image + record);
    const std::int32_t n = loadI32(image + record + 4);
    // A negative value would turn into a huge unsigned index in the casts below.
    if (f < 0 || n < 0) {
        return false;
    }
    first = std::uint64_t(f);
    count = std::uint64_t(n);
    const std::uint64_t events = loadU32(image + kEventTable);
    return fitsInImage(events + first * kEventSize, count * kEventSize, size);
}

// Converts seconds to whole sixtieths, rounding down: 0.5 becomes 30. The negated test also sends
// NaN to 0, and the upper limit matters because converting an out-of-range float to an integer is
// undefined.
std::uint32_t ticks(float seconds) {
    const float t = seconds * 60.0f;
    if (!(t >= 0.0f)) {
        return 0;
    }
    if (t >= 4294967296.0f) {
        return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(t);
}

} // namespace

const char* LipSyncData::check(const std::uint8_t* image, std::uint64_t size) {
    if (image == nullptr || size < kHeaderSize) {
        return "header cut short";
    }
    const std::uint64_t clips = loadU32(image + kClipCount);
    if (!fitsInImage(loadU32(image + kHashTable), 4 * clips, size)) {
        return "clip name table outside the image";
    }
    for (std::uint64_t clip = 0; clip < clips; ++clip) {
        std::uint64_t first = 0;
        std::uint64_t count = 0;
        if (!clipEvents(image, size, clip, first, count)) {
            return "clip or events outside the image";
        }
    }
    return nullptr;
}

void LipSyncTrack::selectClip(std::uint32_t nameHash) {
    _clip = -1;
    _elapsed = 0.0f;
    const LipSyncData* current = data();
    if (current == nullptr || current->image == nullptr || current->size < kHeaderSize) {
        return;
    }
    const std::uint8_t* image = current->image;
    const std::uint64_t clips = loadU32(image + kClipCount);
    const std::uint64_t table = loadU32(image + kHashTable);
    // The index is kept in a signed 32-bit field where -1 means idle, so larger clip counts are
    // refused.
    if (!fitsInImage(table, 4 * clips, current->size) || clips > 0x7FFFFFFF) {
        return;
    }
    for (std::uint64_t i = 0; i < clips; ++i) {
        if (loadU32(image + table + 4 * i) == nameHash) {
            _clip = static_cast<std::int32_t>(i);
            return;
        }
    }
}

void LipSyncTrack::advance(float seconds) {
    const LipSyncData* current = data();
    if (current == nullptr || current->image == nullptr || _callback == nullptr || _clip < 0) {
        return;
    }
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    if (!clipEvents(current->image, current->size, std::uint64_t(_clip), first, count) || count == 0) {
        // No events to reach (or none readable): the clip is over at once.
        stop();
        return;
    }
    // Each step covers the ticks after t0 up to and including t1, so consecutive steps neither
    // repeat nor skip an event. Going from 0.5 to 0.75 seconds reports times 31 to 45.
    const float old = _elapsed;
    _elapsed = old + seconds;
    const std::uint32_t t0 = ticks(old);
    const std::uint32_t t1 = ticks(_elapsed);
    const std::uint8_t* events = current->image + loadU32(current->image + kEventTable);
    for (std::uint64_t e = first; e < first + count; ++e) {
        const std::uint8_t* event = events + e * kEventSize;
        const std::uint32_t time = loadU32(event);
        // Stopping here relies on a clip's events being stored in ascending time.
        if (time > t1) {
            break;
        }
        if (time > t0) {
            _callback(event[4], _user);
        }
    }
    // The comparison is strict: a last event at tick 45 is reported when t1 is 45, but the clip
    // goes idle only once t1 reaches 46.
    if (loadU32(events + (first + count - 1) * kEventSize) < t1) {
        stop();
    }
}

} // namespace Xellib
