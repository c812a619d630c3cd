#include "Platform/ReplaceFile.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace Platform {
namespace {

std::atomic<FileSync> g_fileSync{&::fsync};

int syncDescriptor(int descriptor) {
    return g_fileSync.load()(descriptor);
}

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

} // namespace

bool replaceFile(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    const std::string temporary = path + ".tmp";
    std::FILE* stream = std::fopen(temporary.c_str(), "wb");
    if (stream == nullptr) {
        return false;
    }
    bool ok = write(stream);
    ok = std::fflush(stream) == 0 && ok;
    ok = syncDescriptor(::fileno(stream)) == 0 && ok;
    ok = std::fclose(stream) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    syncFolder(path);
    return true;
}

void setFileSyncForTesting(FileSync sync) noexcept {
    g_fileSync.store(sync != nullptr ? sync : &::fsync);
}

} // namespace Platform
