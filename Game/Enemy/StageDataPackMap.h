#pragma once
// Least form: the map from a data pack's name hash to its resource handle, published through one
// pointer; filling it (the stage scene loading its packs) comes with the stage scene.
//
// Threads: Update thread.

#include "Xellib/Source/Resource/Handle.h"
#include "Xellib/Source/System/HashWrap.h"

using StageDataPackMap = HashTable<Xellib::Resource::Handle>;

// The running stage's map, null between stages.
StageDataPackMap* GetStageDataPackMap();
void SetStageDataPackMap(StageDataPackMap* map);
