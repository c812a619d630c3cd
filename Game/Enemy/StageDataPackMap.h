#pragma once
// The map from a data pack's name hash to its resource handle, published through one pointer: the stage
// scene fills it with the AI data packs it loaded, and the enemy AI finds its data there.
//
// Threads: Update thread.

#include "Xellib/Source/Resource/Handle.h"
#include "Xellib/Source/System/HashWrap.h"

using StageDataPackMap = HashTable<Xellib::Resource::Handle>;

// The running stage's map, null between stages.
StageDataPackMap* GetStageDataPackMap();
void SetStageDataPackMap(StageDataPackMap* map);
