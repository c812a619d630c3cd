#pragma once

#include <cstdint>

namespace XelEngine {

class ComponentManager;
class EngineMemory;

// The one component manager ("useManager"). Reports the assertion "useManager" and answers null while
// there is none. Any thread.
ComponentManager* getComponentManager();
// The manager or null, without a report (for code that may run before the engine exists).
ComponentManager* findComponentManager();
// Installs the one manager (engine start-up; tests). Not while components exist.
void setComponentManager(ComponentManager* manager);

// The engine memory object; reports "useManager" when the component manager does not exist.
EngineMemory* getEngineMemory();
void setEngineMemory(EngineMemory* memory);

// Engine start-up over the two arena blocks the engine root owns: the component manager, the engine
// memory over the blocks, the default class generators, the alert codes and the profiler markers. The objects
// it makes are kept until exit. Update thread, once per engine root.
void initialize(void* cpuBlock, void* gpuBlock);

} // namespace XelEngine
