#pragma once

#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnChild.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/RecordingTask.h"

#include <deque>
#include <string>
#include <vector>

namespace PawnPartTest {

// A main body part over a bare component: it answers the pawn's transform queries.
class BodyPart : public TPawnComponent {
public:
    BodyPart(CEvent* hub, const CStringHash& name) : TPawnComponent(hub, name) {
        XelEngine::Component::ComponentBase* component = nullptr;
        XelEngine::createComponentBase(XelEngine::getComponentManager(), component, false);
        SetComponent(component);
        BindTransformQueries();
        BindChildTarget(component);
    }
    std::int32_t first() override { return Idle; }
};

inline float oneFrame() {
    return 1.0f;
}

// A pawn under a stage task with an engine, world frames of one step each; frames() walks the tree.
class PawnPartFixture : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        setTimerDeltaTimeSourceForTesting(&oneFrame);
        pawn = CreatePawnTask(&stage, nullptr);
    }
    void TearDown() override {
        stage.destroyChildren();
        stage.setState(Xellib::Task::Finished);
        setTimerDeltaTimeSourceForTesting(nullptr);
        EngineFixture::TearDown();
    }
    BodyPart* body() { return AttachPart<BodyPart>(pawn, CStringHash("body")); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            stage.updateTree();
            stage.reapTree();
        }
    }
    void stopWorld(bool stopped) {
        XelEngine::WorldManager::getInstance()->params()->paused = stopped ? 1 : 0;
    }
    // Every event of that name sent on the pawn, with its block rendered by show.
    template <typename Show> std::vector<std::string>& watch(const char* event, Show show) {
        auto& list = _seen.emplace_back();
        pawn->Bind(CHashWrap(event), [&list, show](void* data) {
            list.push_back(show(data));
            return false;
        });
        return list;
    }

    TestSupport::RecordingTask stage;
    TPawn* pawn = nullptr;

private:
    std::deque<std::vector<std::string>> _seen;
};

} // namespace PawnPartTest
