#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace Xellib {

// A file of the game's folder opened for binary reading. Not shared between threads.
class File {
public:
    File() noexcept = default;
    explicit File(std::string_view path) { open(path); }
    virtual ~File();
    virtual const char* className() const noexcept { return "File"; }

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens in "rb" and caches the size. Fails for paths outside the game's folder and for files
    // whose size does not fit the 32-bit size.
    bool open(std::string_view path);
    void close() noexcept;
    bool isOpen() const noexcept { return _block.handle != nullptr; }

    // Whether open would succeed, without reading or buffering anything.
    static bool canOpen(std::string_view path);

    // 0 without an open file.
    std::uint32_t getSize();
    // Reads length bytes from the start of the file: 0 when all arrived, -1 otherwise.
    int read(void* buffer, std::uint32_t length);

    // The system's one path rule (Platform::Windows::toNativePath): "\GameData\x" -> "GameData/x",
    // relative to the game folder; nullopt for an empty name, a drive letter or a ".." component.
    static std::optional<std::string> nativePath(std::string_view path);

private:
    struct Block {
        std::FILE* handle = nullptr;
        std::uint32_t size = 0;
        bool atStart = false; // nothing read since open: a read needs no seek
    };
    Block _block;
};

} // namespace Xellib
