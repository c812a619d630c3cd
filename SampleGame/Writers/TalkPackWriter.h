#pragma once

#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// The "talk_pack" data pack: "head" (16-byte talk records ended by a zero id), "info" (40-byte lines:
// speaker index, unused word, seconds, 32-byte line name) and "list" (16-byte speaker names).
class TalkPackWriter {
public:
    struct Line {
        std::string name;
        float seconds = 1.0f;
        std::int16_t speaker = 0;
    };

    // A speaker record; the first one added is index 0.
    TalkPackWriter& speaker(std::string_view name) {
        const std::size_t at = _list.zeros(16);
        std::memcpy(_list.bytes().data() + at, name.data(), std::min<std::size_t>(name.size(), 16));
        return *this;
    }
    // A talk whose lines follow the lines written so far. A name of 32 characters or more is written
    // without its NUL.
    TalkPackWriter& talk(std::string_view name, const std::vector<Line>& lines, std::int16_t priority = 0,
                         bool random = false) {
        const auto offset = static_cast<std::int32_t>(_info.size());
        for (const Line& line : lines) {
            _info.i16(line.speaker);
            _info.u16(0);
            _info.f32(line.seconds);
            const std::size_t at = _info.zeros(32);
            std::memcpy(_info.bytes().data() + at, line.name.data(),
                        std::min<std::size_t>(line.name.size(), 32));
        }
        return record(Xellib::hashName(name), static_cast<std::uint32_t>(lines.size()), priority, random,
                      offset);
    }
    // A head record as given, for talks that point outside "info".
    TalkPackWriter& record(std::uint32_t id, std::uint32_t lineCount, std::int16_t priority, bool random,
                           std::int32_t lineOffset) {
        _head.u32(id);
        _head.u32(lineCount);
        _head.i16(priority);
        _head.i16(random ? 1 : 0);
        _head.i32(lineOffset);
        return *this;
    }
    // Without the closing zero record "head" ends with its last talk.
    TalkPackWriter& terminated(bool present) {
        _terminated = present;
        return *this;
    }

    std::vector<std::uint8_t> head() const {
        ByteWriter bytes = _head;
        if (_terminated) {
            bytes.zeros(16);
        }
        return bytes.bytes();
    }
    std::vector<std::uint8_t> info() const { return _info.bytes(); }
    std::vector<std::uint8_t> list() const { return _list.bytes(); }

    std::vector<std::uint8_t> build() const {
        DataPackWriter pack;
        pack.add("head", "bin", head()).add("info", "bin", info()).add("list", "bin", list());
        return pack.build();
    }

private:
    ByteWriter _head;
    ByteWriter _info;
    ByteWriter _list;
    bool _terminated = true;
};

} // namespace TestSupport
