#pragma once
// Least form: the registered cutscenes by name (oldest first) and the keep limit; the records, tables
// and resources of a cutscene come with the cutscene player.

#include "Xellib/Source/System/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XelEngine {

// Threads: the Update thread only (task events and the engine start-up).
class DemoDataBase {
public:
    static DemoDataBase* getInstance();
    // Null while it has not been created.
    static DemoDataBase* peek();
    DemoDataBase(const DemoDataBase&) = delete;
    DemoDataBase& operator=(const DemoDataBase&) = delete;
    virtual ~DemoDataBase() = default;
    virtual const char* getName() const { return "DemoDataBase"; }

    // Appends the name (a name registered again moves to the end).
    void registDemo(const std::string& name);
    // Nothing for a name that is not registered.
    void unregistDemo(const std::string& name);
    const std::vector<std::string>& demos() const { return _demos; }

    // Cutscenes kept registered; 0 means no limit.
    std::int32_t keepLimit = 0;

private:
    friend class Xellib::Singleton<DemoDataBase>;
    DemoDataBase() = default;
    std::vector<std::string> _demos;
};

// Creates the data base when needed, keeps at most 2 cutscenes and unregisters the oldest beyond that.
// Update thread.
void initDemoDataBase();

} // namespace XelEngine
