#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// One game-text category block: the entry count, {text offset, name hash} per entry, then the texts.
class GameTextBlockWriter {
public:
    // Entries keep their order; repeated names become sub-indices 0, 1, ...
    GameTextBlockWriter& add(const std::string& name, const std::string& text);
    // An entry whose offset is written as given (for corrupt blocks).
    GameTextBlockWriter& addRawOffset(const std::string& name, std::int32_t offset);
    std::vector<std::uint8_t> build() const;

private:
    struct Entry {
        std::uint32_t nameHash;
        std::string text;
        bool rawOffset;
        std::int32_t offset;
    };
    std::vector<Entry> _entries;
};

// The two files of a cutscene-text pack: "text" (NUL-terminated texts) and "offset" ({identifier
// hash, text offset} records ending with identifier 0).
class DemoTextWriter {
public:
    DemoTextWriter& add(const std::string& identifier, const std::string& text);
    std::vector<std::uint8_t> textFile() const;
    std::vector<std::uint8_t> offsetFile() const;

private:
    std::vector<std::pair<std::string, std::string>> _texts;
};

} // namespace TestSupport
