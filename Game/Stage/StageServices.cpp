#include "Game/Stage/StageServices.h"

#include "Game/Enemy/EnemyManager.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "Pomlib/Navi/NavMeshList.h"
#include "Xellib/Source/System/Singleton.h"

namespace {

struct PublishedStage {
    CGadgetManager* gadgets = nullptr;
    CFieldSound* fieldSound = nullptr;
    CBarrierManager* barriers = nullptr;
    // Set at program start; the play task clears it while the action game does not run.
    bool aiSwitch = true;
};

PublishedStage& published() {
    return Xellib::Singleton<PublishedStage>::instance();
}

} // namespace

void PublishStageServices(const StageServices& services) {
    PublishedStage& stage = published();
    stage.gadgets = services.gadgets;
    stage.fieldSound = services.fieldSound;
    stage.barriers = services.barriers;
    CEnemyManager::SetCurrent(services.enemies);
    CNavMeshList::SetGlobal(services.navMesh);
    CEventPack::SetGlobal(services.events);
}

void ClearStageServices() {
    PublishStageServices(StageServices{});
}

CGadgetManager* GetCurrentGadgetManager() {
    return published().gadgets;
}

CFieldSound* GetStageFieldSound() {
    return published().fieldSound;
}

CBarrierManager* GetBarrierManager() {
    return published().barriers;
}

bool GetAISwitch() {
    return published().aiSwitch;
}

void SetAISwitch(bool on) {
    published().aiSwitch = on;
}
