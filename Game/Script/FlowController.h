#pragma once

#include "Game/Placement/Placement.h"
#include "Game/Script/FlowSet.h"
#include "Game/Script/Processor.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CFileCatalog;
class CGameCom;

// Runs a stage's flow: every frame the global behaviour, then entry 0 and the entry of the current
// flow step of the stage's script, on its own processor and command set; keeps the step and stage
// clocks in frames. The stage scene owns it. Load -> (files arrive) -> Setup -> Update each frame ->
// ReleaseScript. Update thread.
class CFlowController {
public:
    // game is the stage's context and outlives the controller.
    CFlowController(CGameCom* game, CFileCatalog* catalog, PlacementLists* lists);
    CFlowController(const CFlowController&) = delete;
    CFlowController& operator=(const CFlowController&) = delete;
    ~CFlowController();

    // Requests the script file and "flow_data" of the context's current flow script; a name the flow
    // index does not hold throws std::out_of_range("invalid unordered_map<K, T> key").
    void LoadCurrentScript();
    void LoadScript(const char* name);
    // Once the requested files have arrived: refills the placement lists and takes both code blocks.
    // False (one log line, no code kept) when a file or code block is missing.
    bool Setup();
    // Nothing before a successful Setup.
    void Update(float frameStep);
    // Gives the script's file back unless its request is still in flight; "flow_data" stays.
    void ReleaseScript();

    bool IsMissionSuccess() const;
    std::int32_t GetTutorialEvent() const;
    // The context's queued cutscene names; the context's list is emptied.
    std::vector<std::string> TakeQueuedDemoNames();
    // The field number of an area in the script's index data; none beyond it.
    std::optional<std::int32_t> GetFieldNumber(std::int32_t area) const;
    // The context's "FieldName" entry at that field number; null (logged) when the index data or the
    // list has none.
    const char* GetFieldName(std::int32_t area) const;

    float GetStepTime() const { return _stepTime; }
    // Step and stage clocks back to 0 (play restarts at a continue point).
    void ResetClocks() {
        _stepTime = 0.0f;
        _stageTime = 0.0f;
    }
    float GetStageTime() const { return _stageTime; }
    // The name hash of the loaded script's own file (its placement).
    CHashWrap GetScriptFileHash() const { return _script.fileHash; }
    bool HasCode() const { return _global.code.base != nullptr && _script.code.base != nullptr; }
    // A word of the current script's index data; none beyond it.
    std::optional<std::int32_t> ReadIndexWord(std::uint32_t offset) const;

private:
    struct Slot {
        DataPack::Span indexData;
        lamia::code_block code;
        // Entries of the block's offset table: it ends where the smallest offset read points.
        std::uint32_t entryCount = 0;
        CHashWrap fileHash;
        CHashWrap nameHash;
    };
    struct ProcessorBlock;

    void runEntry(const Slot& slot, std::int32_t entry);

    float _stepTime = 0.0f;
    float _stageTime = 0.0f;
    std::unique_ptr<FlowSet> _set;
    std::unique_ptr<ProcessorBlock> _processorBlock;
    Slot _global;
    Slot _script;
    CFileCatalog* _catalog;
    CGameCom* _game;
    PlacementLists* _lists;
    // Flow steps reported as outside the script, so each bad step is logged once.
    std::set<std::int32_t> _reportedSteps;
};
