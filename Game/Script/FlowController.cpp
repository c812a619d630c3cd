/*
 * Binds a stage's flow script to a script processor and runs it frame by frame. LoadScript looks
 * the name up in the flow index and requests two files; Setup then fills the placement lists from
 * the script's own file and takes both code blocks from "flow_data". Update runs the entries
 * through runEntry and afterwards advances the clocks, which the command set reads through
 * pointers. Until Setup has succeeded the slots hold no code and Update does nothing.
 */
#include "Game/Script/FlowController.h"

#include "Game/Context/GameCom.h"
#include "Game/Script/FlowIndex.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/FileRequest.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

// The processor keeps working on the table and the logger beside it, so both are declared before
// it and outlive it. The block stays in one place on the heap for that reason.
struct CFlowController::ProcessorBlock {
    ProcessorBlock(FlowSet& set, ScriptVariable* variables)
        : processor(table.data(), set, variables, &logger) {}

    std::array<lamia::detail::instruction*, lamia::processor::kCapacity> table{};
    lamia::detail::dontworking_logger logger;
    lamia::processor processor;
};

namespace {

const char* const kFlowData = "flow_data";

// Adds a frame step without ever reaching infinity; a negative step adds nothing.
void addSaturated(float& counter, float step) {
    // Written as a negated comparison so that a NaN step is turned away too.
    if (!(step > 0.0f)) {
        return;
    }
    // Adds at most the room left below the largest float, so even an infinite step leaves the
    // counter finite.
    counter += std::min(step, std::numeric_limits<float>::max() - counter);
}

// The offset table ends where the smallest offset read so far points: a word past that is code.
std::uint32_t countEntries(const lamia::code_block& code) {
    std::uint64_t end = code.size;
    std::uint32_t entries = 0;
    // With a 40-byte block starting with the words 12, 20 and 30, the first word lowers the end to
    // 12; the words at 4 and 8 still fit, the one at 12 does not, giving 3 entries. The 64-bit
    // sums cannot wrap.
    while ((std::uint64_t(entries) + 1) * 4 <= end) {
        end = std::min<std::uint64_t>(end, Xellib::loadU32(code.base + std::uint64_t(entries) * 4));
        ++entries;
    }
    return entries;
}

} // namespace

CFlowController::CFlowController(CGameCom* game, CFileCatalog* catalog, PlacementLists* lists)
    : _catalog(catalog), _game(game), _lists(lists) {
    // The set holds the addresses of this object's clocks, so the controller must not move. It is
    // built first because the processor block takes a reference to it.
    _set = std::make_unique<FlowSet>(game, &_stepTime, &_stageTime);
    _processorBlock = std::make_unique<ProcessorBlock>(*_set, &game->GetVariables());
}

CFlowController::~CFlowController() {
    // The processor refers to the command set and therefore goes first.
    _processorBlock.reset();
    _set.reset();
}

void CFlowController::LoadCurrentScript() {
    LoadScript(_game->GetFlowScriptName().GetString());
}

void CFlowController::LoadScript(const char* name) {
    const CFlowIndex* index = CFlowIndex::GetGlobal();
    if (index == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    // Looked up before the slot is cleared, so an unknown name throws and leaves the previous
    // script in place.
    const CFlowIndex::Script& script = index->At(CHashWrap(name));
    // Clearing the slot drops the old code, which stops Update until the next Setup. ReleaseScript
    // works from the file hash stored here, so the old script's file has to be released before
    // this point.
    _script = Slot{};
    _script.fileHash = CHashWrap(Xellib::loadU32(script.record + 4));
    _script.nameHash = CHashWrap(Xellib::loadU32(script.record));
    CFileRequest(_script.fileHash, _catalog).Issue();
    CFileRequest(CHashWrap(kFlowData), _catalog).Issue();
}

bool CFlowController::Setup() {
    try {
        const CFileCatalog::Entry* stageFile = _catalog->Find(_script.fileHash);
        if (stageFile == nullptr) {
            throw std::domain_error("Null pointer access. I am unavailable.");
        }
        ClearPlacement(*_lists);
        // Happens before the code blocks are looked up; a failure further down leaves the lists
        // already refilled.
        ReadPlacement(*_lists, stageFile->GetDataPack());

        const CFlowIndex* index = CFlowIndex::GetGlobal();
        if (index == nullptr) {
            throw std::out_of_range("invalid unordered_map<K, T> key");
        }
        const CFlowIndex::Script& global = index->At(CHashWrap("global_behavior"));
        // The values follow the member order of Slot: index data, code, entry count, file hash,
        // name hash. In a record the name hash is the first word and the file hash the second.
        _global = Slot{global.indexData,
                       {},
                       0,
                       CHashWrap(Xellib::loadU32(global.record + 4)),
                       CHashWrap(Xellib::loadU32(global.record))};
        _script.indexData = index->At(_script.nameHash).indexData;

        const CFileCatalog::Entry* flowData = _catalog->Find(CHashWrap(kFlowData));
        if (flowData == nullptr) {
            throw std::domain_error("Null pointer access. I am unavailable.");
        }
        const HashTable<DataPack::Span>& blocks = flowData->GetDataPack().GetBinaries();
        // Code blocks are keyed by the script's name hash, unlike the placement file, which is
        // found by its file hash. A missing block throws and ends in the handler below.
        const DataPack::Span& globalCode = hashTableAt(blocks, _global.nameHash);
        const DataPack::Span& scriptCode = hashTableAt(blocks, _script.nameHash);
        _global.code = {globalCode.address, globalCode.size};
        _script.code = {scriptCode.address, scriptCode.size};
        _global.entryCount = countEntries(_global.code);
        _script.entryCount = countEntries(_script.code);
        _reportedSteps.clear();
        return true;
    } catch (const std::exception& failure) {
        DebugPrintf("FlowController: the flow script cannot be set up: %s\n", failure.what());
        _global.code = {};
        _script.code = {};
        return false;
    }
}

void CFlowController::runEntry(const Slot& slot, std::int32_t entry) {
    const lamia::code_block& code = slot.code;
    if (entry < 0 || std::uint32_t(entry) >= slot.entryCount) {
        // The set is shared by both slots and keyed by the number alone, so a bad entry is logged
        // once until the next successful Setup.
        if (_reportedSteps.insert(entry).second) {
            DebugPrintf("FlowController: flow step %d is outside the script\n", entry);
        }
        return;
    }
    // The table word lies inside the block because countEntries counted only whole words there.
    // The offset it holds is limited to the block's size, so execution starts at the end at the
    // latest.
    const std::uint32_t offset = Xellib::loadU32(code.base + std::uint32_t(entry) * 4);
    _processorBlock->processor.run(code, code.base + std::min<std::uint32_t>(offset, code.size));
}

void CFlowController::Update(float frameStep) {
    if (!HasCode()) {
        return;
    }
    // Taken before any entry runs: a step change made by this frame's commands takes effect in the
    // next frame, and the comparison at the end can notice it.
    const std::int32_t step = _game->GetVar("FlowStep");
    runEntry(_global, 0);
    runEntry(_script, 0);
    runEntry(_script, step);

    addSaturated(_stepTime, frameStep);
    // Tested after the entries have run, so the stage clock already stands still in the frame
    // whose commands set the success.
    if (!IsMissionSuccess()) {
        addSaturated(_stageTime, frameStep);
    }
    if (_game->GetFlag("EnableCountFlowCommandFrame") != 0) {
        float frames = _game->GetVarFloat("FlowCommandFrame");
        addSaturated(frames, frameStep);
        _game->SetVarFloat("FlowCommandFrame", frames);
    }
    // Comes after the addition, so a new step begins at exactly 0 and not with the old step's
    // frame.
    if (_game->GetVar("FlowStep") != step) {
        _stepTime = 0.0f;
    }
}

void CFlowController::ReleaseScript() {
    const CFileCatalog::Entry* stageFile = _catalog->Find(_script.fileHash);
    if (stageFile == nullptr) {
        return;
    }
    if (stageFile->done || stageFile->HasArrived() || stageFile->HasFailed()) {
        // Both code blocks lie in "flow_data", so giving back the placement file leaves them in
        // place.
        _catalog->Release(_script.fileHash);
    }
}

bool CFlowController::IsMissionSuccess() const {
    return _game->GetVar("MissionSuccess") != 0;
}

std::int32_t CFlowController::GetTutorialEvent() const {
    return _game->GetVar("TutorialEvent");
}

std::vector<std::string> CFlowController::TakeQueuedDemoNames() {
    std::vector<std::string> names = std::move(_game->queuedCutscenes);
    // A moved-from vector has no guaranteed content; the clear makes the context's list empty for
    // certain.
    _game->queuedCutscenes.clear();
    return names;
}

std::optional<std::int32_t> CFlowController::GetFieldNumber(std::int32_t area) const {
    if (area < 0) {
        return std::nullopt;
    }
    // Areas are 8 bytes apart and the field number is the first word of each: area 3 reads at byte
    // 24.
    return ReadIndexWord(8u * static_cast<std::uint32_t>(area));
}

const char* CFlowController::GetFieldName(std::int32_t area) const {
    const std::optional<std::int32_t> field = GetFieldNumber(area);
    return field.has_value() ? _game->GetFieldNameAt(*field) : nullptr;
}

std::optional<std::int32_t> CFlowController::ReadIndexWord(std::uint32_t offset) const {
    return ReadFlowIndexWord(_script.indexData, offset);
}
