#pragma once

#include "SampleGame/Writers/ByteWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CFileCatalog;

namespace TestSupport {

// Builds "files.adf" catalogue images: file records (key, type hash, path) then group records.
class FilesAdfWriter {
public:
    // key = name hash of shortName, type = name hash of typeName, path relative to "GameData/".
    FilesAdfWriter& file(std::string_view shortName, std::string_view typeName, std::string_view path);
    FilesAdfWriter& fileRaw(std::uint32_t key, std::uint32_t typeHash, std::string_view path);
    // Pairs are (index in the list, name hash of the member's short name).
    FilesAdfWriter& group(std::string_view name, const std::vector<std::string>& members);
    FilesAdfWriter& groupRaw(std::uint32_t key,
                             const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);

    std::vector<std::uint8_t> image() const;
    // Writes the image to path, creating its folders.
    void writeTo(const std::filesystem::path& path) const;

private:
    struct FileRecord {
        std::uint32_t key;
        std::uint32_t typeHash;
        std::string path;
    };
    struct GroupRecord {
        std::uint32_t key;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    };
    std::vector<FileRecord> _files;
    std::vector<GroupRecord> _groups;
};

// Writes bytes to path, creating its folders; shared by tests that lay out a data tree.
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void writeBytes(const std::filesystem::path& path, std::string_view text);

// Polls a catalogue as an owner does once per frame until everything requested has loaded; false when
// the loader thread has not finished after about ten seconds.
bool pollUntilLoaded(const CFileCatalog& catalog);

} // namespace TestSupport
