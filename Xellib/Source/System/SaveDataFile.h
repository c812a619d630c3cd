#pragma once

#include "Xellib/Source/System/BasicString.h"

#include <cstddef>
#include <cstdint>

// Runs one save-data operation on a file under "savedata" and answers its result code.
// A request is touched by one worker thread at a time.
class SaveDataFile {
public:
    enum Operation : std::int32_t {
        OpNone = -1,
        OpTest = 0,
        OpWrite = 1,
        OpWriteAgain = 2,
        OpRead = 3,
        OpRemove = 4
    };
    enum Result : std::int32_t { Pending = 0, Done = 1, CheckFailed = -2, Missing = -3, Failed = -4 };

    using CheckFunction = bool (*)(void* data, std::uint64_t size);

    struct TestParameters {
        tsd::string folder;
        tsd::string file;
    };
    struct WriteParameters {
        // Carried for the save manager; this backend does not read them.
        tsd::string text0;
        tsd::string text1;
        tsd::string text2;
        std::uint64_t value0 = 0;
        std::uint64_t value1 = 0;
        tsd::string folder;
        tsd::string file;
        const void* data = nullptr;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
        std::uint64_t value2 = 0;
    };
    struct ReadParameters {
        tsd::string folder;
        tsd::string file;
        void* data = nullptr;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
        CheckFunction check = nullptr;
    };
    struct RemoveParameters {
        tsd::string folder;
        tsd::string file;
    };

    struct Request {
        std::int32_t operation = OpNone;
        std::int32_t result = Pending;
        TestParameters test;
        WriteParameters write;
        ReadParameters read;
        RemoveParameters remove;
    };

    // Copies the parameters, sets the operation and clears the result.
    static void SetRequest(Request& request, std::int32_t operation, const TestParameters& parameters);
    static void SetRequest(Request& request, std::int32_t operation, const WriteParameters& parameters);
    static void SetRequest(Request& request, std::int32_t operation, const ReadParameters& parameters);
    static void SetRequest(Request& request, std::int32_t operation, const RemoveParameters& parameters);

    static std::int32_t Stat(const Request& request);
    // Writes through a temporary file renamed over the old one, so a failed write keeps the old save.
    static std::int32_t Write(const Request& request);
    // A file shorter than offset + size is refused (CheckFailed); a read error or a folder in the
    // file's place is a failure.
    static std::int32_t Read(const Request& request);
    static std::int32_t Remove(const Request& request);
    // 0, or -1 when "savedata" is missing and cannot be created.
    static std::int32_t EnsureRoot();

    // Test-only: what flushes a file or folder to the disk (nullptr: fsync).
    using SyncFunction = int (*)(int descriptor);
    static void SetSyncForTesting(SyncFunction sync) noexcept;
    // Test-only: what reads a file's bytes (nullptr: read); -1 with errno set is a read error.
    using ReadFunction = std::int64_t (*)(int descriptor, void* data, std::size_t size);
    static void SetReadForTesting(ReadFunction read) noexcept;
};
