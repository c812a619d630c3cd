#include "SampleGame/EffectContent.h"

#include "SampleGame/ModeContent.h"
#include "SampleGame/StageDataTree.h"

namespace TestSupport {

void AddEffectUnlock(UnlockTableWriter& table) {
    AddMissionUnlock(table, kEffectMission);
}

void AddEffectMission(StageDataTree& tree) {
    AddPlainMission(tree, kEffectMission, kEffectStageFile);
}

} // namespace TestSupport
