#pragma once

#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// Builds qmo1 motion images (plain or camera) from nodes and their keys, in the documented layout:
// 64-byte head (144 with the camera block), node name hashes, clip record, track table, keys.
// Header-only so benchmarks can build their motions too.
class QmoWriter {
public:
    enum Kind : std::uint16_t { kQuantised = 0, kKey8 = 1, kKey16 = 2 };
    // Channels of a node in track order.
    enum Channel { kTx = 0, kTy, kTz, kRx, kRy, kRz, kSx, kSy, kSz };

    struct Key {
        std::uint16_t frame = 0;
        float value = 0.0f; // quantised kind: the stored 16-bit value
        std::uint16_t mode = 2;
    };
    // Where the sections went, for tests that corrupt them.
    struct Offsets {
        std::size_t hashes = 0;
        std::size_t clip = 0;
        std::size_t tracks = 0; // first track record of node 0
        std::size_t keys = 0;
        std::size_t camera = 0;
    };

    QmoWriter& kind(Kind k) {
        _kind = k;
        return *this;
    }
    QmoWriter& frames(std::int16_t count) {
        _frames = count;
        return *this;
    }
    QmoWriter& positionScale(float scale) {
        _positionScale = scale;
        return *this;
    }
    // Unused track records placed before node 0's, so the clip's first track index is not 0.
    QmoWriter& leadingTracks(std::uint32_t count) {
        _leadingTracks = count;
        return *this;
    }
    // Adds a node; later keys go to it.
    QmoWriter& node(const std::string& name) {
        _nodes.push_back(Node{name, {}, {}});
        return *this;
    }
    QmoWriter& key(int channel, std::uint16_t frame, float value, std::uint16_t mode = 2) {
        _nodes.back().channels[static_cast<std::size_t>(channel)].push_back(Key{frame, value, mode});
        return *this;
    }
    // A key at every frame 0 .. frames - 1: from + perFrame x frame.
    QmoWriter& ramp(int channel, float from, float perFrame) {
        for (std::int16_t f = 0; f < _frames; ++f) {
            key(channel, static_cast<std::uint16_t>(f), from + perFrame * f);
        }
        return *this;
    }
    // Overrides the track's stored last-key frame (otherwise the frame of its last key).
    QmoWriter& lastFrame(int channel, std::uint16_t frame) {
        _nodes.back().lastFrames[static_cast<std::size_t>(channel)] = frame + 1;
        return *this;
    }
    // Makes it a camera motion with its 80-byte camera block.
    QmoWriter& camera(float aspect, float nearZ, float farZ, float apertureInches, float focalLengthMm) {
        _camera = true;
        _aspect = aspect;
        _near = nearZ;
        _far = farZ;
        _aperture = apertureInches;
        _focal = focalLengthMm;
        return *this;
    }

    std::vector<std::uint8_t> build(Offsets* where = nullptr) const {
        const std::size_t nodes = _nodes.size();
        const std::size_t headSize = _camera ? 144 : 64;
        Offsets at;
        at.camera = _camera ? 64 : 0;
        at.hashes = headSize;
        at.clip = up16(headSize + 4 * nodes);
        const std::size_t trackTable = at.clip + 16;
        const std::size_t trackCount = _leadingTracks + 9 * nodes;
        at.tracks = trackTable + 12 * std::size_t(_leadingTracks);
        at.keys = trackTable + up16(12 * trackCount);
        std::size_t keyCount = 0;
        for (const Node& n : _nodes) {
            for (const auto& c : n.channels) {
                keyCount += c.size();
            }
        }

        ByteWriter out;
        out.raw(std::string_view("qmo1"));
        out.u32(16);
        out.u16(static_cast<std::uint16_t>(_kind));
        out.u16(static_cast<std::uint16_t>(at.camera));
        out.f32(_positionScale);
        out.i32(1); // clip units
        out.i32(static_cast<std::int32_t>(at.clip));
        out.zeros(16);
        out.i32(static_cast<std::int32_t>(at.hashes));
        out.i32(static_cast<std::int32_t>(trackCount));
        out.i32(static_cast<std::int32_t>(trackTable));
        out.i32(static_cast<std::int32_t>(keyCount));
        out.i32(static_cast<std::int32_t>(at.keys));
        out.zeros(4);
        if (_camera) {
            out.zeros(48);
            out.f32(_aspect);
            out.f32(_near);
            out.f32(_far);
            out.f32(_aperture);
            out.f32(0.0f);
            out.f32(_focal);
            out.zeros(8);
        }
        for (const Node& n : _nodes) {
            out.u32(Xellib::hashName(n.name));
        }
        out.align(16);
        out.i16(_frames);
        out.i16(static_cast<std::int16_t>(nodes));
        out.u32(0);
        out.u32(_leadingTracks);
        out.u32(0);
        out.zeros(12 * std::size_t(_leadingTracks));
        std::int32_t firstKey = 0;
        for (const Node& n : _nodes) {
            for (std::size_t c = 0; c < 9; ++c) {
                const auto& keys = n.channels[c];
                const std::uint16_t last = n.lastFrames[c] != 0
                                               ? static_cast<std::uint16_t>(n.lastFrames[c] - 1)
                                           : keys.empty() ? 0
                                                          : keys.back().frame;
                out.i32(firstKey);
                out.u16(static_cast<std::uint16_t>(keys.size()));
                out.u16(0);
                out.u16(last);
                out.u16(0);
                firstKey += static_cast<std::int32_t>(keys.size());
            }
        }
        out.align(16);
        for (const Node& n : _nodes) {
            for (const auto& keys : n.channels) {
                for (const Key& k : keys) {
                    out.u16(k.frame);
                    if (_kind == kQuantised) {
                        out.i16(static_cast<std::int16_t>(k.value));
                    } else {
                        out.u16(_kind == kKey16 ? k.mode : 0);
                        out.f32(k.value);
                        if (_kind == kKey16) {
                            out.zeros(8);
                        }
                    }
                }
            }
        }
        if (where != nullptr) {
            *where = at;
        }
        return out.bytes();
    }

private:
    struct Node {
        std::string name;
        std::array<std::vector<Key>, 9> channels;
        std::array<std::uint32_t, 9> lastFrames; // frame + 1, 0 = from the keys
    };
    static std::size_t up16(std::size_t n) { return (n + 15) / 16 * 16; }

    Kind _kind = kKey8;
    std::int16_t _frames = 1;
    float _positionScale = 1.0f;
    std::uint32_t _leadingTracks = 0;
    std::vector<Node> _nodes;
    bool _camera = false;
    float _aspect = 0.0f;
    float _near = 0.0f;
    float _far = 0.0f;
    float _aperture = 0.0f;
    float _focal = 0.0f;
};

} // namespace TestSupport
