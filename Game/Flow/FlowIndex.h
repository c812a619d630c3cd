#pragma once

class CFileCatalog;
namespace DataPack {
class Head;
}

// The flow index of the stages' flow scripts.
// Least form: keeps the loaded "flow_index" pack and the catalogue published for it; the index records
// come with the flow controller. Update thread.
struct CFlowIndex {
    const DataPack::Head* pack = nullptr;
};

// Takes "flow_index" from the catalogue (none when it is absent or not loaded) and publishes the
// catalogue for the flow scripts.
void LoadFlowIndex(CFlowIndex& index, CFileCatalog* catalog);
// The catalogue published by LoadFlowIndex; null before.
CFileCatalog* GetFlowCatalog();
