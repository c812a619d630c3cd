#pragma once

#include "SampleGame/Writers/DataPackWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// Builds the "flow_index" data pack: the 40-byte records of "accessible" in order and each script's
// index data as an entry of its own name.
class FlowIndexWriter {
public:
    // A record of script `name` whose placement is the listed file `fileName`; index data only when
    // words are given.
    FlowIndexWriter& script(const std::string& name, const std::string& fileName,
                            const std::vector<std::int32_t>& indexWords = {});

    // The "accessible" records alone.
    std::vector<std::uint8_t> records() const;
    std::vector<std::uint8_t> build() const;

private:
    struct Script {
        std::string name;
        std::string fileName;
        std::vector<std::int32_t> indexWords;
    };
    std::vector<Script> _scripts;
};

// Builds the "flow_data" pack: one entry per script name holding its code block.
class FlowDataWriter {
public:
    FlowDataWriter& block(const std::string& scriptName, std::vector<std::uint8_t> code);
    std::vector<std::uint8_t> build() { return _pack.build(); }

private:
    DataPackWriter _pack;
};

} // namespace TestSupport
