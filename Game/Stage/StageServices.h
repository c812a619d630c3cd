#pragma once
// What a loaded stage publishes process-wide for the flow commands, the stage's actors and the enemy
// AI: its current gadget manager, field sound, enemy manager, navigation mesh, barrier manager and
// placement events, and the AI switch that lets enemy AI act.
//
// Threads: Update thread.

#include <cstdint>

class CBarrierManager;
class CEnemyManager;
class CEventPack;
class CFieldSound;
class CGadgetManager;
class CNavMeshList;

struct StageServices {
    CGadgetManager* gadgets = nullptr;
    CFieldSound* fieldSound = nullptr;
    CEnemyManager* enemies = nullptr;
    CNavMeshList* navMesh = nullptr;
    CBarrierManager* barriers = nullptr;
    CEventPack* events = nullptr;
};

void PublishStageServices(const StageServices& services);
// Every pointer back to null.
void ClearStageServices();

// Null while no stage is loaded.
CGadgetManager* GetCurrentGadgetManager();
CFieldSound* GetStageFieldSound();
CBarrierManager* GetBarrierManager();

// Enemy AI acts only while the switch is set (from program start until the play task clears it).
// Update thread.
bool GetAISwitch();
void SetAISwitch(bool on);
