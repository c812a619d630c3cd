#pragma once

#include <cstdint>
#include <vector>

class TPawnManager;

// Least form: the gadget kinds a stage loaded, how often the gadgets were spawned and removed; the
// gadget pawn scripts, the spawning from the placement and the flow's gadget commands come with the
// gadgets. Update thread.
class CGadgetManager {
public:
    void LoadGadgetScript(std::int32_t kind) { loadedKinds.push_back(kind); }
    void SpawnGadgets(TPawnManager* pawnManager) {
        (void)pawnManager;
        ++spawnCount;
    }
    void DisappearAll() { ++disappearCount; }

    std::vector<std::int32_t> loadedKinds;
    std::int32_t spawnCount = 0;
    std::int32_t disappearCount = 0;
};
