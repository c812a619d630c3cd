/*
 * Drives save requests against real files under "savedata" in the working directory, with a
 * temporary directory for each case that touches the disk. The helpers build a request, fill it
 * through SetRequest and run it at once, so a case reads as a series of file operations with their
 * result codes. Outcomes are also checked on the disk itself, without going through the code under
 * test. The read and sync hooks are shared by the process and have to be set back to nullptr after
 * use.
 */
#include "Xellib/Source/System/SaveDataFile.h"

#include "SampleGame/Writers/FilesAdfWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The request is handed a pointer to the caller's bytes, which stay alive for the whole call.
// SetRequest only marks it Pending; the work happens in Write.
std::int32_t write(const char* folder, const char* file, const std::string& data, std::uint64_t offset = 0) {
    SaveDataFile::Request request;
    SaveDataFile::WriteParameters p;
    p.folder = folder;
    p.file = file;
    p.data = data.data();
    p.size = data.size();
    p.offset = offset;
    SaveDataFile::SetRequest(request, SaveDataFile::OpWrite, p);
    EXPECT_EQ(request.operation, SaveDataFile::OpWrite);
    EXPECT_EQ(request.result, SaveDataFile::Pending);
    return SaveDataFile::Write(request);
}

// The size of the string is the number of bytes asked for, so the caller must size it beforehand.
std::int32_t read(const char* folder, const char* file, std::string& into, std::uint64_t offset = 0,
                  SaveDataFile::CheckFunction check = nullptr) {
    SaveDataFile::Request request;
    SaveDataFile::ReadParameters p;
    p.folder = folder;
    p.file = file;
    p.data = into.data();
    p.size = into.size();
    p.offset = offset;
    p.check = check;
    SaveDataFile::SetRequest(request, SaveDataFile::OpRead, p);
    return SaveDataFile::Read(request);
}

std::int32_t stat(const char* folder, const char* file) {
    SaveDataFile::Request request;
    SaveDataFile::SetRequest(request, SaveDataFile::OpTest, SaveDataFile::TestParameters{folder, file});
    return SaveDataFile::Stat(request);
}

std::int32_t remove(const char* folder, const char* file) {
    SaveDataFile::Request request;
    SaveDataFile::SetRequest(request, SaveDataFile::OpRemove, SaveDataFile::RemoveParameters{folder, file});
    return SaveDataFile::Remove(request);
}

TEST(SaveDataFile, RequestStartsEmpty) {
    SaveDataFile::Request request;
    // -1 marks a request with no operation set.
    EXPECT_EQ(request.operation, -1);
    EXPECT_EQ(request.result, 0);
    EXPECT_EQ(request.write.folder.size(), 0u);
    EXPECT_EQ(request.read.check, nullptr);
}

TEST(SaveDataFile, TestWriteReadRemoveRoundTrip) {
    TestSupport::TempDir dir(true);
    EXPECT_EQ(stat("slot", "save.bin"), SaveDataFile::Missing);
    // Neither "savedata" nor the folder exist yet.
    EXPECT_EQ(write("slot", "save.bin", "progress"), SaveDataFile::Done);
    EXPECT_EQ(contents("savedata/slot/save.bin"), "progress");
    // The data goes through a temporary file beside the save, and a finished write must not leave
    // it behind.
    EXPECT_FALSE(std::filesystem::exists("savedata/slot/save.bin.tmp"));
    EXPECT_EQ(stat("slot", "save.bin"), SaveDataFile::Done);

    std::string back(8, '\0');
    EXPECT_EQ(read("slot", "save.bin", back), SaveDataFile::Done);
    EXPECT_EQ(back, "progress");
    // Four bytes from offset 4 of "progress" are "ress".
    std::string tail(4, '\0');
    EXPECT_EQ(read("slot", "save.bin", tail, 4), SaveDataFile::Done);
    EXPECT_EQ(tail, "ress");

    EXPECT_EQ(remove("slot", "save.bin"), SaveDataFile::Done);
    EXPECT_EQ(stat("slot", "save.bin"), SaveDataFile::Missing);
    // Removing what is already gone counts as done, even when the folder never existed.
    EXPECT_EQ(remove("slot", "save.bin"), SaveDataFile::Done);
    EXPECT_EQ(remove("nofolder", "save.bin"), SaveDataFile::Done);
}

TEST(SaveDataFile, AnEmptyFolderMeansTheSaveFolderItself) {
    TestSupport::TempDir dir(true);
    EXPECT_EQ(stat("", "SAVEDATA"), SaveDataFile::Missing);
    EXPECT_EQ(write("", "SAVEDATA", "game"), SaveDataFile::Done);
    EXPECT_EQ(contents("savedata/SAVEDATA"), "game");
    std::string back(4, '\0');
    EXPECT_EQ(read("", "SAVEDATA", back), SaveDataFile::Done);
    EXPECT_EQ(back, "game");
    EXPECT_EQ(remove("", "SAVEDATA"), SaveDataFile::Done);
    EXPECT_FALSE(std::filesystem::exists("savedata/SAVEDATA"));
    // Only the file goes; the save folder itself stays for the next write.
    EXPECT_TRUE(std::filesystem::is_directory("savedata"));
}

TEST(SaveDataFile, CheckFailureKeepsTheBytesRead) {
    TestSupport::TempDir dir(true);
    ASSERT_EQ(write("slot", "save.bin", "data"), SaveDataFile::Done);
    std::string back(4, '\0');
    // The check runs on the caller's buffer after the read, so a refusal does not take the bytes
    // back. The second check confirms that it gets the buffer and the requested size.
    EXPECT_EQ(read("slot", "save.bin", back, 0, [](void*, std::uint64_t) { return false; }),
              SaveDataFile::CheckFailed);
    EXPECT_EQ(back, "data");
    EXPECT_EQ(read("slot", "save.bin", back, 0,
                   [](void* d, std::uint64_t n) { return n == 4 && *static_cast<char*>(d) == 'd'; }),
              SaveDataFile::Done);
}

TEST(SaveDataFile, AShortFileIsRefusedAndReadErrorsFail) {
    TestSupport::TempDir dir(true);
    ASSERT_EQ(write("slot", "save.bin", "abc"), SaveDataFile::Done);
    std::string four(4, '\0');
    // Even a check that takes anything cannot pass a short file.
    EXPECT_EQ(read("slot", "save.bin", four, 0, [](void*, std::uint64_t) { return true; }),
              SaveDataFile::CheckFailed);
    std::string one(1, '\0');
    // Offset 3 is the very end of a 3-byte file, so nothing is read and it counts as short. A file
    // that cannot be opened is Failed instead.
    EXPECT_EQ(read("slot", "save.bin", one, 3), SaveDataFile::CheckFailed);
    EXPECT_EQ(read("slot", "missing.bin", one), SaveDataFile::Failed);

    // Stands in for a device error, which must be told apart from a short file: Failed, not
    // CheckFailed.
    SaveDataFile::SetReadForTesting([](int, void*, std::size_t) -> std::int64_t {
        errno = EIO;
        return -1;
    });
    EXPECT_EQ(read("slot", "save.bin", four), SaveDataFile::Failed);
    SaveDataFile::SetReadForTesting(nullptr);
    EXPECT_EQ(contents("savedata/slot/save.bin"), "abc");
}

TEST(SaveDataFile, AFolderWhereTheSaveShouldBeIsAFailureAndStays) {
    TestSupport::TempDir dir(true);
    // The first round leaves the folder empty, the second puts another folder in it. The empty one
    // matters because a general remove call would delete an empty folder without complaint.
    for (const char* inside : {"", "inside"}) {
        std::filesystem::create_directories(std::filesystem::path("savedata/SAVEDATA") / inside);
        std::string buffer(4, '\0');
        // The test only asks whether the name exists, so a folder passes it.
        EXPECT_EQ(stat("", "SAVEDATA"), SaveDataFile::Done) << inside;
        EXPECT_EQ(read("", "SAVEDATA", buffer), SaveDataFile::Failed) << inside;
        EXPECT_EQ(remove("", "SAVEDATA"), SaveDataFile::Failed) << inside;
        EXPECT_TRUE(std::filesystem::is_directory("savedata/SAVEDATA")) << inside;
        std::filesystem::remove_all("savedata/SAVEDATA");
    }
}

TEST(SaveDataFile, WriteAtOffsetKeepsEarlierBytes) {
    TestSupport::TempDir dir(true);
    ASSERT_EQ(write("slot", "save.bin", "ABCDEF"), SaveDataFile::Done);
    // Bytes before the offset are kept and the old tail is dropped: "AB" stays, "xy" follows and
    // "CDEF" is gone.
    ASSERT_EQ(write("slot", "save.bin", "xy", 2), SaveDataFile::Done);
    EXPECT_EQ(contents("savedata/slot/save.bin"), "ABxy");
    // Past the old end the gap reads as zeros.
    ASSERT_EQ(write("slot", "save.bin", "z", 6), SaveDataFile::Done);
    // The length 7 is given because a plain literal would end at the first zero.
    EXPECT_EQ(contents("savedata/slot/save.bin"), std::string("ABxy\0\0z", 7));
}

TEST(SaveDataFile, FailedWriteKeepsThePreviousSave) {
    TestSupport::TempDir dir(true);
    ASSERT_EQ(write("slot", "save.bin", "old save"), SaveDataFile::Done);
    // The temporary file cannot be created, so nothing may touch the old one.
    std::filesystem::create_directories("savedata/slot/save.bin.tmp");
    EXPECT_EQ(write("slot", "save.bin", "new"), SaveDataFile::Failed);
    EXPECT_EQ(contents("savedata/slot/save.bin"), "old save");

    // The folder exists and nothing blocks other.bin, but the request asks for 8 bytes without
    // ever setting a data pointer.
    SaveDataFile::Request request;
    SaveDataFile::WriteParameters p;
    p.folder = "slot";
    p.file = "other.bin";
    p.size = 8;
    SaveDataFile::SetRequest(request, SaveDataFile::OpWriteAgain, p);
    EXPECT_EQ(SaveDataFile::Write(request), SaveDataFile::Failed);
}

namespace SyncLog {
// What each sync saw: a folder, and whether the final save name existed at that moment.
std::vector<std::pair<bool, bool>> calls;
int record(int descriptor) {
    // The word struct is needed, since stat alone names a function here.
    struct stat info {};
    ::fstat(descriptor, &info);
    calls.emplace_back(S_ISDIR(info.st_mode), std::filesystem::exists("savedata/slot/save.bin"));
    return 0;
}
} // namespace SyncLog

TEST(SaveDataFile, FolderIsSyncedAfterTheRename) {
    TestSupport::TempDir dir(true);
    // The list outlives the case, so a repeated run has to start it empty.
    SyncLog::calls.clear();
    SaveDataFile::SetSyncForTesting(&SyncLog::record);
    const std::int32_t result = write("slot", "save.bin", "data");
    // Put back before the assertion, which leaves the case on failure and would otherwise leave
    // the hook in place.
    SaveDataFile::SetSyncForTesting(nullptr);
    ASSERT_EQ(result, SaveDataFile::Done);
    // First the temporary file is synced while the final name does not exist yet, then the folder
    // once the rename has made it. Syncing the folder earlier would not cover the new name.
    const std::vector<std::pair<bool, bool>> expected{{false, false}, {true, true}};
    EXPECT_EQ(SyncLog::calls, expected);
}

TEST(SaveDataFile, UncreatableFolderFails) {
    TestSupport::TempDir dir(true);
    EXPECT_EQ(SaveDataFile::EnsureRoot(), 0);
    EXPECT_TRUE(std::filesystem::is_directory("savedata"));
    // A plain file takes the folder's name, so the folder cannot be made and no save can be found
    // below it.
    TestSupport::writeBytes("savedata/slot", "not a folder");
    EXPECT_EQ(write("slot", "save.bin", "x"), SaveDataFile::Failed);
    EXPECT_EQ(stat("slot", "save.bin"), SaveDataFile::Missing);
}

TEST(SaveDataFile, NamesCannotLeaveTheSaveFolder) {
    TestSupport::TempDir dir(true);
    TestSupport::writeBytes("victim.bin", "keep");
    // victim.bin lies beside "savedata", so one step up from there, or two from "slot", would
    // reach it. Empty file names are refused as well.
    const std::pair<const char*, const char*> cases[] = {
        {"..", "victim.bin"}, {"slot", "../../victim.bin"}, {"slot", ""}, {"", ""}, {"", "../victim.bin"}};
    for (const auto& [folder, file] : cases) {
        std::string buffer(4, '\0');
        EXPECT_EQ(write(folder, file, "evil"), SaveDataFile::Failed) << folder << "/" << file;
        EXPECT_EQ(read(folder, file, buffer), SaveDataFile::Failed) << folder << "/" << file;
        EXPECT_EQ(remove(folder, file), SaveDataFile::Failed) << folder << "/" << file;
        // The test has no failure answer for a bad name; it reports the save as missing.
        EXPECT_EQ(stat(folder, file), SaveDataFile::Missing) << folder << "/" << file;
    }
    EXPECT_EQ(contents("victim.bin"), "keep");
}

} // namespace
