#include "Xellib/Source/System/SaveDataFile.h"

#include "Platform/ReplaceFile.h"
#include "Xellib/Source/System/File.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr const char* kRoot = "savedata";

#ifdef _WIN32
// Untranslated bytes; a descriptor is never inherited by a child process there.
constexpr int kReadFlags = O_RDONLY | O_BINARY;

std::int64_t readDescriptor(int descriptor, void* data, std::size_t size) {
    return ::_read(descriptor, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

bool seekTo(int descriptor, std::uint64_t offset) {
    return ::_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) >= 0;
}

bool makeFolder(const std::string& path) {
    return ::_mkdir(path.c_str()) == 0;
}
#else
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;

std::int64_t readDescriptor(int descriptor, void* data, std::size_t size) {
    return ::read(descriptor, data, size);
}

bool seekTo(int descriptor, std::uint64_t offset) {
    return ::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool makeFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}
#endif

std::atomic<SaveDataFile::ReadFunction> g_read{&readDescriptor};

void resetFileHooks() {
    Platform::setFileSyncForTesting(nullptr);
    g_read.store(&readDescriptor);
}
const Xellib::SingletonResetRegistration g_hookReset(&resetFileHooks);

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Done, Missing when nothing is there, Failed when the file system would not say.
std::int32_t lookUp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return SaveDataFile::Done;
    }
    return errno == ENOENT || errno == ENOTDIR ? SaveDataFile::Missing : SaveDataFile::Failed;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads until size bytes or the end of the file; -1 on a read error.
std::int64_t readUpTo(int descriptor, void* data, std::uint64_t size) {
    std::uint64_t got = 0;
    while (got < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - got, 1u << 20));
        const std::int64_t n = g_read.load()(descriptor, static_cast<char*>(data) + got, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::uint64_t>(n);
    }
    return static_cast<std::int64_t>(got);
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
    return exists(path) || makeFolder(path);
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
    return path ? lookUp(*path) : Missing;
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
    const bool written = Platform::replaceFile(*path, [&](std::FILE* stream) {
        return copyPrefix(*path, stream, p.offset) && writeAll(stream, p.data, p.size);
    });
    return written ? Done : Failed;
}

void SaveDataFile::SetSyncForTesting(SyncFunction sync) noexcept {
    Platform::setFileSyncForTesting(sync);
}

void SaveDataFile::SetReadForTesting(ReadFunction read) noexcept {
    g_read.store(read != nullptr ? read : &readDescriptor);
}

std::int32_t SaveDataFile::Read(const Request& request) {
    const ReadParameters& p = request.read;
    const auto path = fullPath(p.folder, p.file);
    if (!path || (p.size != 0 && p.data == nullptr) ||
        p.offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return Failed;
    }
    const int descriptor = ::open(path->c_str(), kReadFlags);
    if (descriptor < 0) {
        return Failed;
    }
    const std::int64_t got = seekTo(descriptor, p.offset) ? readUpTo(descriptor, p.data, p.size) : -1;
    ::close(descriptor);
    if (got < 0) {
        return Failed;
    }
    // A short file is no whole image: refused like one the check refuses, never a read error.
    if (static_cast<std::uint64_t>(got) < p.size) {
        return CheckFailed;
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
    // A folder where the save should be is not the save: it stays, whatever it holds.
    if (isFolder(*path)) {
        return Failed;
    }
    return ::unlink(path->c_str()) == 0 ? Done : Failed;
}
