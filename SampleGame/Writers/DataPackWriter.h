#pragma once

#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// Builds ".cat" data packs: a block table, a head block whose entry 0 is the head document, and the
// contained files in the order their file elements occur in the document.
class DataPackWriter {
public:
    DataPackWriter();

    // A file element under the current group: name hash and text from name, kind hash from extension.
    DataPackWriter& add(std::string_view name, std::string_view extension, std::vector<std::uint8_t> bytes);
    DataPackWriter& addRaw(std::uint32_t nameHash, std::uint32_t kindHash, std::string_view text,
                           std::vector<std::uint8_t> bytes);
    // A document of the system document pack, filed under the hash of category + name.
    DataPackWriter& addDocument(std::string_view category, std::string_view name,
                                std::vector<std::uint8_t> bytes);
    // Groups nest the following file elements until the matching end.
    DataPackWriter& beginGroup(std::uint32_t tag = 7);
    DataPackWriter& endGroup();

    // Blocks ahead of the head block carry a non-zero flag word; with withHead false no block has flag 0.
    DataPackWriter& leadingBlocks(int count) {
        _leadingBlocks = count;
        return *this;
    }
    DataPackWriter& withHead(bool present) {
        _withHead = present;
        return *this;
    }

    std::vector<std::uint8_t> build();
    // Offset of the head block in the last build.
    std::uint32_t headOffset() const { return _headOffset; }

private:
    BinaryXmlWriter _document;
    std::vector<BinaryXmlWriter::NodeId> _groups;
    std::vector<std::vector<std::uint8_t>> _files;
    int _leadingBlocks = 0;
    bool _withHead = true;
    std::uint32_t _headOffset = 0;
};

} // namespace TestSupport
