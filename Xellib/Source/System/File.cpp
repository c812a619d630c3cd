#include "Xellib/Source/System/File.h"

#include <limits>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "Platform/Windows/Path.h"

namespace Xellib {

File::~File() {
    close();
}

std::optional<std::string> File::nativePath(std::string_view path) {
    return Platform::Windows::toNativePath(path);
}

bool File::open(std::string_view path) {
    close();
    const auto native = nativePath(path);
    if (!native) {
        return false;
    }
    _block.handle = std::fopen(native->c_str(), "rb");
    if (_block.handle == nullptr) {
        return false;
    }
    // Folders open fine with fopen here but cannot be read.
    struct stat info {};
    if (::fstat(::fileno(_block.handle), &info) != 0 || !S_ISREG(info.st_mode)) {
        close();
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::uint32_t>::max()) {
        close();
        return false;
    }
    _block.size = static_cast<std::uint32_t>(info.st_size);
    // Reads always take whole ranges from the start: a stdio buffer would only add a copy, an allocation
    // and the library's own fstat.
    std::setvbuf(_block.handle, nullptr, _IONBF, 0);
    _block.atStart = true;
    return true;
}

bool File::canOpen(std::string_view path) {
    const auto native = nativePath(path);
    if (!native) {
        return false;
    }
#ifdef _WIN32
    // The attributes answer without opening the file; an access list refusing it shows only at the open.
    WIN32_FILE_ATTRIBUTE_DATA info{};
    const std::wstring wide = Platform::Windows::widePath(*native);
    return !wide.empty() && GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && info.nFileSizeHigh == 0;
#else
    // The inode answers without opening the file, which would cost two system calls more (and a FIFO's open
    // would wait for a writer).
    struct stat info {};
    if (::stat(native->c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    // A mode that lets everyone read settles it; an access list refusing such a file shows only at the open.
    constexpr mode_t kReadableByAll = S_IRUSR | S_IRGRP | S_IROTH;
    if ((info.st_mode & kReadableByAll) == kReadableByAll) {
        return true;
    }
    // Anything narrower is asked of the kernel with the ids open would use.
    return ::faccessat(AT_FDCWD, native->c_str(), R_OK, AT_EACCESS) == 0;
#endif
}

void File::close() noexcept {
    if (_block.handle != nullptr) {
        std::fclose(_block.handle);
    }
    _block = Block{};
}

std::uint32_t File::getSize() {
    if (_block.handle == nullptr) {
        return 0;
    }
    if (_block.size != 0) {
        return _block.size;
    }
    const auto position = ftello(_block.handle);
    std::fseek(_block.handle, 0, SEEK_SET);
    const auto start = ftello(_block.handle);
    std::fseek(_block.handle, 0, SEEK_END);
    const auto end = ftello(_block.handle);
    std::fseek(_block.handle, position, SEEK_SET);
    if (position < 0 || start < 0 || end < start) {
        return 0;
    }
    _block.size = static_cast<std::uint32_t>(end - start);
    return _block.size;
}

int File::read(void* buffer, std::uint32_t length) {
    if (_block.handle == nullptr) {
        return -1;
    }
    if (!_block.atStart && std::fseek(_block.handle, 0, SEEK_SET) != 0) {
        return -1;
    }
    if (length == 0) {
        return 0;
    }
    _block.atStart = false;
    return std::fread(buffer, 1, length, _block.handle) == length ? 0 : -1;
}

} // namespace Xellib
