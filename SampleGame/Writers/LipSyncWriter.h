#pragma once

#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/System/HashName.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// Builds "Lipsync" data: a 32-byte header, the clip table (16 bytes a clip), the event table (8 bytes an
// event: tick time, code) and the clip name-hash table.
class LipSyncWriter {
public:
    struct Offsets {
        std::size_t clips = 0;
        std::size_t events = 0;
        std::size_t hashes = 0;
    };

    // Adds a clip for a spoken line; later events go to it.
    LipSyncWriter& clip(const std::string& line) {
        _clips.push_back(Clip{Xellib::hashName(line), {}});
        return *this;
    }
    LipSyncWriter& event(std::uint32_t tick, char code) {
        _clips.back().events.push_back({tick, static_cast<std::uint8_t>(code)});
        return *this;
    }

    std::vector<std::uint8_t> build(Offsets* where = nullptr) const {
        Offsets at;
        at.clips = 32;
        at.events = at.clips + 16 * _clips.size();
        std::size_t eventCount = 0;
        for (const Clip& c : _clips) {
            eventCount += c.events.size();
        }
        at.hashes = at.events + 8 * eventCount;
        ByteWriter out;
        out.zeros(8);
        out.u32(static_cast<std::uint32_t>(_clips.size()));
        out.u32(0);
        out.u32(static_cast<std::uint32_t>(at.clips));
        out.u32(static_cast<std::uint32_t>(at.events));
        out.u32(static_cast<std::uint32_t>(at.hashes));
        out.u32(0);
        std::int32_t first = 0;
        for (const Clip& c : _clips) {
            out.i32(first);
            out.i32(static_cast<std::int32_t>(c.events.size()));
            out.zeros(8);
            first += static_cast<std::int32_t>(c.events.size());
        }
        for (const Clip& c : _clips) {
            for (const Event& e : c.events) {
                out.u32(e.tick);
                out.u8(e.code);
                out.zeros(3);
            }
        }
        for (const Clip& c : _clips) {
            out.u32(c.hash);
        }
        if (where != nullptr) {
            *where = at;
        }
        return out.bytes();
    }

private:
    struct Event {
        std::uint32_t tick;
        std::uint8_t code;
    };
    struct Clip {
        std::uint32_t hash;
        std::vector<Event> events;
    };
    std::vector<Clip> _clips;
};

} // namespace TestSupport
