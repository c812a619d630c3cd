#include "Game/Save/SaveDataRequests.h"

#include "Ui/CommonUiCtrl.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<std::int32_t> g_workersAtWork{0};

} // namespace

std::int32_t TSdmBase::WorkersAtWork() {
    return g_workersAtWork.load(std::memory_order_acquire);
}

void TSdmBase::workerStarts() {
    g_workersAtWork.fetch_add(1, std::memory_order_acq_rel);
}

TSdmBase::~TSdmBase() {
    stopWorker();
}

void TSdmBase::stopWorker() {
    _stop.store(true, std::memory_order_release);
    joinWorker();
}

void TSdmBase::joinWorker() {
    if (_worker.joinable()) {
        _worker.join();
    }
}

void TSdmBase::workerBody() {
    struct AtWork {
        ~AtWork() { g_workersAtWork.fetch_sub(1, std::memory_order_acq_rel); }
    } atWork;
    while (!_stop.load(std::memory_order_acquire)) {
        const std::int32_t operation = _block->operation.load(std::memory_order_acquire);
        if (operation != SaveDataFile::OpNone) {
            std::int32_t status = SaveDataFile::Pending;
            switch (operation) {
            case SaveDataFile::OpTest:
                status = SaveDataFile::Stat(_block->file);
                break;
            case SaveDataFile::OpWrite:
            case SaveDataFile::OpWriteAgain:
                status = SaveDataFile::Write(_block->file);
                break;
            case SaveDataFile::OpRead:
                status = SaveDataFile::Read(_block->file);
                break;
            case SaveDataFile::OpRemove:
                status = SaveDataFile::Remove(_block->file);
                break;
            default:
                break;
            }
            _block->status.store(status, std::memory_order_release);
            if (status != SaveDataFile::Pending) {
                _block->operation.store(SaveDataFile::OpNone, std::memory_order_release);
            }
        }
        const std::int32_t status = _block->status.load(std::memory_order_acquire);
        _result.store(status, std::memory_order_release);
        if (status != SaveDataFile::Pending) {
            return;
        }
        std::this_thread::yield();
    }
}

std::int32_t TSdmBase::finish(std::int32_t result) {
    if (parent() != nullptr) {
        parent()->postEvent(result);
    }
    return Finished;
}

std::int32_t TSdmBase::finishWhenAnswered(bool missingCountsAsDone) {
    const std::int32_t result = GetResult();
    if (result == SaveDataFile::Pending) {
        return Running;
    }
    return finish(missingCountsAsDone && result == SaveDataFile::Missing ? SaveDataFile::Done : result);
}

TSdmLoad::TSdmLoad(SdmRequestBlock* block, const char* folder, const char* name, std::uint8_t* target,
                   std::uint64_t size, std::uint64_t offset, SaveDataFile::CheckFunction check)
    : TSdmBase(block), _test{folder, name}, _target(target), _buffer(static_cast<std::size_t>(size)) {
    _read.folder = folder;
    _read.file = name;
    _read.data = _buffer.data();
    _read.size = size;
    _read.offset = offset;
    _read.check = check;
}

std::int32_t TSdmLoad::update() {
    if (_step == 0) {
        start(SaveDataFile::OpTest, _test);
        _step = 1;
        return Running;
    }
    const std::int32_t result = GetResult();
    if (result == SaveDataFile::Pending) {
        return Running;
    }
    if (_step == 1) {
        if (result != SaveDataFile::Done) {
            return finish(result);
        }
        start(SaveDataFile::OpRead, _read);
        _step = 2;
        return Running;
    }
    if (result == SaveDataFile::Done && _target != nullptr) {
        std::memcpy(_target, _buffer.data(), _buffer.size());
    }
    return finish(result);
}

TSdmSave::TSdmSave(SdmRequestBlock* block, SaveDataFile::WriteParameters parameters, PrepareCopy prepare)
    : TSdmBase(block), _write(std::move(parameters)) {
    const auto* data = static_cast<const std::uint8_t*>(_write.data);
    if (data != nullptr) {
        _copy.assign(data, data + _write.size);
        if (prepare != nullptr) {
            prepare(_copy.data(), _copy.size());
        }
        _write.data = _copy.data();
    }
}

std::int32_t TSdmSave::first() {
    if (CCommonUiCtrl* screen = CCommonUiCtrl::GetInstance()) {
        screen->savingIcon.Show();
    }
    return Running;
}

std::int32_t TSdmSave::done(std::int32_t result) {
    if (CCommonUiCtrl* screen = CCommonUiCtrl::GetInstance()) {
        screen->savingIcon.Hide();
    }
    return finish(result);
}

std::int32_t TSdmSave::update() {
    if (_step == 0) {
        start(SaveDataFile::OpTest, SaveDataFile::TestParameters{_write.folder, _write.file});
        _step = 1;
        return Running;
    }
    const std::int32_t result = GetResult();
    if (result == SaveDataFile::Pending) {
        return Running;
    }
    if (_step == 1) {
        if (result != SaveDataFile::Missing && result != SaveDataFile::Done) {
            return done(result);
        }
        start(result == SaveDataFile::Missing ? SaveDataFile::OpWrite : SaveDataFile::OpWriteAgain, _write);
        _step = 2;
        return Running;
    }
    return done(result);
}

TSdmExists::TSdmExists(SdmRequestBlock* block, const char* folder, const char* name)
    : TSdmBase(block), _test{folder, name} {}

std::int32_t TSdmExists::first() {
    start(SaveDataFile::OpTest, _test);
    return Running;
}

std::int32_t TSdmExists::update() {
    return finishWhenAnswered(false);
}

TSdmDelete::TSdmDelete(SdmRequestBlock* block, const char* folder, const char* name)
    : TSdmBase(block), _remove{folder, name} {}

std::int32_t TSdmDelete::first() {
    start(SaveDataFile::OpRemove, _remove);
    return Running;
}

std::int32_t TSdmDelete::update() {
    return finishWhenAnswered(true);
}
