#include "Platform/ReplaceFile.h"

#include <atomic>
#include <filesystem>

#ifdef _WIN32
#include "Platform/Windows/Path.h"

#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Platform {
namespace {

#ifdef _WIN32

int flushDescriptor(int descriptor) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) ? 0 : -1;
}

std::atomic<FileSync> g_fileSync{&flushDescriptor};
FileSync const g_defaultSync = &flushDescriptor;

// ReplaceFileW keeps the target's attributes but needs a target; the first write of a file moves it
// in. Write-through returns once the move is on the disk, so no folder sync follows.
bool putInPlace(const std::string& temporary, const std::string& path) {
    const std::wstring from = Windows::widePath(temporary);
    const std::wstring to = Windows::widePath(path);
    if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return true;
    }
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void syncFolder(const std::string&) {}

#else

std::atomic<FileSync> g_fileSync{&::fsync};
FileSync const g_defaultSync = &::fsync;

bool putInPlace(const std::string& temporary, const std::string& path) {
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

#endif

int syncDescriptor(int descriptor) {
    return g_fileSync.load()(descriptor);
}

#ifndef _WIN32

// A rename lives in the folder: until the folder itself is on the disk, a power loss can undo it.
// Best effort: the file is in place already, and some file systems cannot sync a folder.
void syncFolder(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        syncDescriptor(descriptor);
        ::close(descriptor);
    }
}

#endif

} // namespace

bool replaceFile(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    const std::string temporary = path + ".tmp";
    std::FILE* stream = std::fopen(temporary.c_str(), "wb");
    if (stream == nullptr) {
        return false;
    }
    bool ok = write(stream);
    ok = std::fflush(stream) == 0 && ok;
    ok = syncDescriptor(fileno(stream)) == 0 && ok;
    ok = std::fclose(stream) == 0 && ok;
    if (!ok || !putInPlace(temporary, path)) {
        std::remove(temporary.c_str());
        return false;
    }
    syncFolder(path);
    return true;
}

void setFileSyncForTesting(FileSync sync) noexcept {
    g_fileSync.store(sync != nullptr ? sync : g_defaultSync);
}

} // namespace Platform
