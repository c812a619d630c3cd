/*
 * Assembles a data pack in memory from files added one by one. Each add puts a describing element
 * into the head document and the bytes into a flat list, and the two stay in step because addRaw
 * is the one place that extends either with a file. Groups shape the document tree alone and leave
 * the file list flat. build() then nests two layouts: the head block with its own offset table,
 * inside an outer table of blocks.
 */
#include "SampleGame/Writers/DataPackWriter.h"

#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/System/HashName.h"

namespace TestSupport {

DataPackWriter::DataPackWriter() : _document(1) {
    _groups.push_back(_document.root());
}

DataPackWriter& DataPackWriter::addRaw(std::uint32_t nameHash, std::uint32_t kindHash, std::string_view text,
                                       std::vector<std::uint8_t> bytes) {
    const auto node = _document.element(_groups.back(), 0);
    _document.value(node, 0, nameHash).value(node, 1, kindHash).string(node, 2, text);
    _files.push_back(std::move(bytes));
    return *this;
}

DataPackWriter& DataPackWriter::add(std::string_view name, std::string_view extension,
                                    std::vector<std::uint8_t> bytes) {
    return addRaw(Xellib::hashName(name), Xellib::hashName(extension), name, std::move(bytes));
}

DataPackWriter& DataPackWriter::addDocument(std::string_view category, std::string_view name,
                                            std::vector<std::uint8_t> bytes) {
    // The two parts are joined without a separator before hashing: "Motion" and "CoolFinish" are
    // filed as "MotionCoolFinish".
    const std::string joined = std::string(category) + std::string(name);
    return add(joined, "bin", std::move(bytes));
}

DataPackWriter& DataPackWriter::beginGroup(std::uint32_t tag) {
    _groups.push_back(_document.element(_groups.back(), tag));
    return *this;
}

DataPackWriter& DataPackWriter::endGroup() {
    // The root stays on the stack, so a surplus endGroup does nothing and _groups.back() is always
    // valid.
    if (_groups.size() > 1) {
        _groups.pop_back();
    }
    return *this;
}

std::vector<std::uint8_t> DataPackWriter::build() {
    // Head block: entry 0 the document, then the files, each 16-aligned.
    std::vector<std::vector<std::uint8_t>> entries;
    entries.push_back(_document.build());
    // The document takes entry 0, so the file added first is entry 1, the second entry 2, and so
    // on.
    entries.insert(entries.end(), _files.begin(), _files.end());
    const auto count = static_cast<std::uint32_t>(entries.size());
    ByteWriter head;
    head.u32(0x44414548);
    head.u32(count);
    head.zeros(12);
    // Both tables are reserved as zeros and patched once positions are known. With two entries
    // they start at bytes 20 and 28 and end at 36, so the first entry begins at 48.
    const std::size_t offsets = head.zeros(4 * count);
    const std::size_t sizes = head.zeros(4 * count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = head.align(16);
        head.raw(entries[i]);
        // Entry offsets count from the start of the head block, not from the start of the pack.
        head.patchU32(offsets + 4 * i, static_cast<std::uint32_t>(at));
        head.patchU32(sizes + 4 * i, static_cast<std::uint32_t>(entries[i].size()));
    }

    const std::uint32_t blocks = static_cast<std::uint32_t>(_leadingBlocks) + 1;
    ByteWriter out;
    out.u32(0x20544143);
    out.u32(blocks);
    out.u32(0);
    const std::size_t blockOffsets = out.zeros(4 * blocks);
    const std::size_t blockSizes = out.zeros(4 * blocks);
    const std::size_t blockFlags = out.zeros(4 * blocks);
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const std::size_t at = out.align(16);
        // The head block is always the last one, after any leading blocks.
        const bool isHead = b + 1 == blocks;
        if (isHead) {
            out.raw(head.bytes());
            _headOffset = static_cast<std::uint32_t>(at);
        } else {
            out.raw(std::string_view("leading block..."));
        }
        out.patchU32(blockOffsets + 4 * b, static_cast<std::uint32_t>(at));
        // The size is taken before the next block is aligned, so it excludes the padding between
        // blocks.
        out.patchU32(blockSizes + 4 * b, static_cast<std::uint32_t>(out.size() - at));
        // Without a head, the block's bytes are still written and _headOffset is still set; just
        // its flag changes from 0 to 1.
        out.patchU32(blockFlags + 4 * b, isHead && _withHead ? 0u : 1u);
    }
    return out.bytes();
}

} // namespace TestSupport
