#include "Xellib/Source/System/SaveDataFile.h"

#include "Xellib/Source/System/File.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kRoot = "savedata";

std::atomic<SaveDataFile::SyncFunction> g_sync{&::fsync};

int syncDescriptor(int descriptor) {
    return g_sync.load()(descriptor);
}

// A rename lives in the folder: until the folder itself is on the disk, a power loss can undo it.
// Best effort: the save is in place already, and some file systems cannot sync a folder.
void syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        syncDescriptor(descriptor);
        ::close(descriptor);
    }
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Folder and file name must name something inside "savedata"; an empty folder is "savedata" itself.
std::string underRoot(const tsd::string& folder) {
    return folder.size() == 0 ? std::string(kRoot) : std::string(kRoot) + "/" + folder.c_str();
}

std::optional<std::string> folderPath(const tsd::string& folder) {
    return Xellib::File::nativePath(underRoot(folder));
}

std::optional<std::string> fullPath(const tsd::string& folder, const tsd::string& file) {
    if (file.size() == 0) {
        return std::nullopt;
    }
    // A name ending in a separator names a folder, not a file.
    const char last = file.c_str()[file.size() - 1];
    if (last == '/' || last == '\\') {
        return std::nullopt;
    }
    return Xellib::File::nativePath(underRoot(folder) + "/" + file.c_str());
}

bool ensureFolder(const std::string& path) {
    return exists(path) || ::mkdir(path.c_str(), 0777) == 0;
}

bool writeAll(std::FILE* stream, const void* data, std::uint64_t size) {
    return size == 0 || std::fwrite(data, 1, size, stream) == size;
}

// The bytes before offset survive a write at an offset; a missing or short old file reads as zeros.
bool copyPrefix(const std::string& from, std::FILE* to, std::uint64_t length) {
    std::vector<char> buffer(64 * 1024);
    std::FILE* old = std::fopen(from.c_str(), "rb");
    std::uint64_t copied = 0;
    if (old != nullptr) {
        while (copied < length) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - copied));
            const std::size_t got = std::fread(buffer.data(), 1, want, old);
            if (got == 0) {
                break;
            }
            if (!writeAll(to, buffer.data(), got)) {
                std::fclose(old);
                return false;
            }
            copied += got;
        }
        const bool readFailed = std::ferror(old) != 0;
        std::fclose(old);
        if (readFailed) {
            return false;
        }
    }
    std::fill(buffer.begin(), buffer.end(), 0);
    while (copied < length) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - copied));
        if (!writeAll(to, buffer.data(), chunk)) {
            return false;
        }
        copied += chunk;
    }
    return true;
}

} // namespace

namespace {

template <typename Parameters>
void fill(SaveDataFile::Request& request, std::int32_t operation, Parameters SaveDataFile::Request::*slot,
          const Parameters& parameters) {
    request.*slot = parameters;
    request.operation = operation;
    request.result = SaveDataFile::Pending;
}

} // namespace

void SaveDataFile::SetRequest(Request& request, std::int32_t operation, const TestParameters& parameters) {
    fill(request, operation, &Request::test, parameters);
}

void SaveDataFile::SetRequest(Request& request, std::int32_t operation, const WriteParameters& parameters) {
    fill(request, operation, &Request::write, parameters);
}

void SaveDataFile::SetRequest(Request& request, std::int32_t operation, const ReadParameters& parameters) {
    fill(request, operation, &Request::read, parameters);
}

void SaveDataFile::SetRequest(Request& request, std::int32_t operation, const RemoveParameters& parameters) {
    fill(request, operation, &Request::remove, parameters);
}

std::int32_t SaveDataFile::EnsureRoot() {
    return ensureFolder(kRoot) ? 0 : -1;
}

std::int32_t SaveDataFile::Stat(const Request& request) {
    const auto path = fullPath(request.test.folder, request.test.file);
    return path && exists(*path) ? Done : Missing;
}

std::int32_t SaveDataFile::Write(const Request& request) {
    const WriteParameters& p = request.write;
    const auto folder = folderPath(p.folder);
    const auto path = fullPath(p.folder, p.file);
    if (!folder || !path || (p.size != 0 && p.data == nullptr)) {
        return Failed;
    }
    if (EnsureRoot() != 0 || !ensureFolder(*folder)) {
        return Failed;
    }
    const std::string temporary = *path + ".tmp";
    std::FILE* stream = std::fopen(temporary.c_str(), "wb");
    if (stream == nullptr) {
        return Failed;
    }
    bool ok = copyPrefix(*path, stream, p.offset) && writeAll(stream, p.data, p.size);
    ok = std::fflush(stream) == 0 && ok;
    ok = syncDescriptor(::fileno(stream)) == 0 && ok;
    ok = std::fclose(stream) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path->c_str()) != 0) {
        std::remove(temporary.c_str());
        return Failed;
    }
    syncFolder(*folder);
    return Done;
}

void SaveDataFile::SetSyncForTesting(SyncFunction sync) noexcept {
    g_sync.store(sync != nullptr ? sync : &::fsync);
}

std::int32_t SaveDataFile::Read(const Request& request) {
    const ReadParameters& p = request.read;
    const auto path = fullPath(p.folder, p.file);
    if (!path || (p.size != 0 && p.data == nullptr)) {
        return Failed;
    }
    std::FILE* stream = std::fopen(path->c_str(), "rb");
    if (stream == nullptr) {
        return Failed;
    }
    bool ok = p.offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
              fseeko(stream, static_cast<off_t>(p.offset), SEEK_SET) == 0;
    ok = ok && (p.size == 0 || std::fread(p.data, 1, p.size, stream) == p.size);
    std::fclose(stream);
    if (!ok) {
        return Failed;
    }
    return p.check == nullptr || p.check(p.data, p.size) ? Done : CheckFailed;
}

std::int32_t SaveDataFile::Remove(const Request& request) {
    const RemoveParameters& p = request.remove;
    const auto folder = folderPath(p.folder);
    const auto path = fullPath(p.folder, p.file);
    if (!folder || !path || EnsureRoot() != 0) {
        return Failed;
    }
    if (!exists(*folder) || !exists(*path)) {
        return Done;
    }
    return std::remove(path->c_str()) == 0 ? Done : Failed;
}
