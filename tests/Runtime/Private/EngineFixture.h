#pragma once

#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAssert.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Runtime/Private/XelEngine.h"
#include "tests/support/PageBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace EngineTest {

// The engine's assertion reports of the running case, as "expression@line".
inline std::vector<std::string>& reports() {
    static std::vector<std::string> list;
    return list;
}

inline void recordReport(const char* expression, const char*, int line) {
    reports().push_back(std::string(expression) + "@" + std::to_string(line));
}

// Deletes components in the order given (children before parents keeps every delete direct).
template <typename... T> void destroy(T*... components) {
    (delete components, ...);
}

// A component manager installed as the engine's one manager, with assertion reports recorded.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        reports().clear();
        _previous = XelEngine::setAssertReportHandler(&recordReport);
        manager = std::make_unique<XelEngine::ComponentManager>();
        XelEngine::setComponentManager(manager.get());
        XelEngine::WorldManager::resetForTesting();
        // Effect objects take their handle from the factory the engine's start-up installs.
        XelEngine::effectPlayGenerator = &XelEngine::newEffectPlay;
    }
    void TearDown() override {
        manager->deleteQueued();
        XelEngine::setComponentManager(nullptr);
        manager.reset();
        XelEngine::setAssertReportHandler(_previous);
        XelEngine::WorldManager::resetForTesting();
    }

    std::unique_ptr<XelEngine::ComponentManager> manager;

private:
    XelEngine::AssertReportHandler _previous = nullptr;
};

// An engine with a CPU arena, so components can own engine memory blocks. Components in created are
// deleted last to first before the manager goes.
class ArenaFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        arena.emplace(arenaVectors() * sizeof(Xellib::Vector4));
        memory.setCpuArena(arena->data(), arena->size32());
        XelEngine::setEngineMemory(&memory);
    }
    void TearDown() override {
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            delete *it;
        }
        EngineFixture::TearDown();
        XelEngine::setEngineMemory(nullptr);
    }

    // The arena's size in vectors; a screen of many elements asks for more.
    virtual std::size_t arenaVectors() const { return 1u << 18; }

    std::optional<TestSupport::PageBlock> arena;
    XelEngine::EngineMemory memory;
    std::vector<XelEngine::Component::ComponentBase*> created;
};

} // namespace EngineTest
