/*
 * Builds a catalogue image from file and group records, and supplies the disk and waiting helpers
 * that go with it. The named methods hash their texts and pass the results to the raw ones, so
 * both routes store the same kind of record. image() serialises the records in the order added,
 * and writeTo() sends that image through writeBytes.
 */
#include "SampleGame/Writers/FilesAdfWriter.h"

#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/HashName.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace TestSupport {

FilesAdfWriter& FilesAdfWriter::file(std::string_view shortName, std::string_view typeName,
                                     std::string_view path) {
    return fileRaw(Xellib::hashName(shortName), Xellib::hashName(typeName), path);
}

FilesAdfWriter& FilesAdfWriter::fileRaw(std::uint32_t key, std::uint32_t typeHash, std::string_view path) {
    _files.push_back({key, typeHash, std::string(path)});
    return *this;
}

FilesAdfWriter& FilesAdfWriter::group(std::string_view name, const std::vector<std::string>& members) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Members {"a", "b"} become (0, hash of "a") and (1, hash of "b"). They are not checked
        // against the files added.
        pairs.emplace_back(static_cast<std::uint32_t>(i), Xellib::hashName(members[i]));
    }
    return groupRaw(Xellib::hashName(name), pairs);
}

FilesAdfWriter& FilesAdfWriter::groupRaw(std::uint32_t key,
                                         const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
    _groups.push_back({key, pairs});
    return *this;
}

// Two counts come first, so a reader knows where files end and groups begin. Records are packed
// without alignment: one file with a 5-character path takes 12 + 5 bytes, and a group of two pairs
// takes 8 + 16.
std::vector<std::uint8_t> FilesAdfWriter::image() const {
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(_files.size()));
    out.u32(static_cast<std::uint32_t>(_groups.size()));
    for (const FileRecord& f : _files) {
        out.u32(f.key);
        out.u32(f.typeHash);
        // The length word is what delimits the path, since no terminator follows it.
        out.u32(static_cast<std::uint32_t>(f.path.size()));
        out.raw(f.path);
    }
    for (const GroupRecord& g : _groups) {
        out.u32(g.key);
        out.u32(static_cast<std::uint32_t>(g.pairs.size()));
        for (const auto& [first, fileKey] : g.pairs) {
            out.u32(first);
            out.u32(fileKey);
        }
    }
    return out.bytes();
}

void FilesAdfWriter::writeTo(const std::filesystem::path& path) const {
    writeBytes(path, image());
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // A bare file name has an empty parent path, which leaves no folder to create.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends up here, because writing to an unopened stream leaves it in a failed
    // state.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writeBytes(const std::filesystem::path& path, std::string_view text) {
    writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool pollUntilLoaded(const CFileCatalog& catalog) {
    // The check comes before the sleep, so a finished catalogue returns at once. 20000 passes of
    // at least 500 microseconds make the limit ten seconds or slightly more.
    for (int pass = 0; pass < 20000; ++pass) {
        if (catalog.IsLoaded()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

} // namespace TestSupport
