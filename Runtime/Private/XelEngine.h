#pragma once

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

} // namespace XelEngine
