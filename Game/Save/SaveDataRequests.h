#pragma once

#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/SaveDataFile.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// What a save request task shares with its worker thread: the parameters are filled before the worker
// starts, the operation and its status are read and written by both sides.
struct SdmRequestBlock {
    std::atomic<std::int32_t> operation{SaveDataFile::OpNone};
    std::atomic<std::int32_t> status{SaveDataFile::Pending};
    SaveDataFile::Request file;
};

// One save-data request: a child task of the save data manager that runs its file operations one at a
// time on a worker thread, polls the result every frame and posts its final result to the manager.
// Threads: the task operations on the Update thread; the worker touches only the request block and the
// task's own buffers.
class TSdmBase : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    explicit TSdmBase(SdmRequestBlock* block) : _block(block) {}
    // Stops and joins a worker that is still running.
    ~TSdmBase() override;

    // 0 while the worker runs, then the operation's result code.
    std::int32_t GetResult() const { return _result.load(std::memory_order_acquire); }
    // Workers of every request still at their file work. Threads: any. A driver that lets every file
    // answer before the next frame waits for none.
    static std::int32_t WorkersAtWork();

protected:
    template <typename Parameters> void start(std::int32_t operation, const Parameters& parameters) {
        joinWorker();
        SaveDataFile::SetRequest(_block->file, operation, parameters);
        _block->status.store(SaveDataFile::Pending, std::memory_order_relaxed);
        _block->operation.store(operation, std::memory_order_release);
        _result.store(SaveDataFile::Pending, std::memory_order_release);
        workerStarts();
        _worker = std::thread(&TSdmBase::workerBody, this);
    }
    // Posts the result to the manager; the task is finished.
    std::int32_t finish(std::int32_t result);
    // Polls a one-operation request: finishes with the worker's answer once there is one.
    std::int32_t finishWhenAnswered(bool missingCountsAsDone);

    // Stops and joins the worker: a request's destructor calls it before the buffers the worker reads go.
    void stopWorker();

    std::int32_t _step = 0;
    SdmRequestBlock* _block;

private:
    void workerBody();
    void joinWorker();
    static void workerStarts();

    std::atomic<std::int32_t> _result{SaveDataFile::Pending};
    std::thread _worker;
    std::atomic<bool> _stop{false};
};

// Tests for the file, then reads it into a buffer of its own; only a whole image that passes the check
// is copied over the target, on the Update thread, so a refused file leaves the target as it was.
class TSdmLoad : public TSdmBase {
public:
    TSdmLoad(SdmRequestBlock* block, const char* folder, const char* name, std::uint8_t* target,
             std::uint64_t size, std::uint64_t offset, SaveDataFile::CheckFunction check);
    ~TSdmLoad() override { stopWorker(); }

    std::int32_t first() override { return Running; }
    std::int32_t update() override;

private:
    SaveDataFile::TestParameters _test;
    SaveDataFile::ReadParameters _read;
    std::uint8_t* _target;
    std::vector<std::uint8_t> _buffer;
};

// Writes a copy of the data taken when the request starts (creating the file or overwriting it), with
// the save indicator shown meanwhile.
class TSdmSave : public TSdmBase {
public:
    // Called with the copy on the Update thread before it is written (the save stores its checksum).
    using PrepareCopy = void (*)(std::uint8_t* copy, std::uint64_t size);

    TSdmSave(SdmRequestBlock* block, SaveDataFile::WriteParameters parameters, PrepareCopy prepare = nullptr);
    ~TSdmSave() override { stopWorker(); }

    std::int32_t first() override;
    std::int32_t update() override;

    const SaveDataFile::WriteParameters& GetParameters() const { return _write; }

private:
    std::int32_t done(std::int32_t result);

    SaveDataFile::WriteParameters _write;
    std::vector<std::uint8_t> _copy;
};

class TSdmExists : public TSdmBase {
public:
    TSdmExists(SdmRequestBlock* block, const char* folder, const char* name);
    ~TSdmExists() override { stopWorker(); }

    std::int32_t first() override;
    std::int32_t update() override;

private:
    SaveDataFile::TestParameters _test;
};

// Nothing to delete counts as deleted.
class TSdmDelete : public TSdmBase {
public:
    TSdmDelete(SdmRequestBlock* block, const char* folder, const char* name);
    ~TSdmDelete() override { stopWorker(); }

    std::int32_t first() override;
    std::int32_t update() override;

private:
    SaveDataFile::RemoveParameters _remove;
};
