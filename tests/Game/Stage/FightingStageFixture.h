#pragma once

#include "Game/Boot/InstallGameServices.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Main/InputScript.h"
#include "Game/Pawn/Pawn.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "tests/Game/Stage/StageFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace StageTest {

// Logical pad bit of the attack button ("Pad_R_Left").
inline constexpr std::uint32_t kRLeft = 0x40;

template <typename Part> inline Part* findPart(TPawn* pawn) {
    for (Xellib::Task* t = pawn->firstChild(); t != nullptr; t = t->nextSibling()) {
        if (auto* part = dynamic_cast<Part*>(t)) {
            return part;
        }
    }
    return nullptr;
}

inline float planar(const Xellib::Vector4& p, const Xellib::Vector4& q) {
    return std::hypot(p.x - q.x, p.z - q.z);
}

// The action the character's action manager plays.
inline std::string actionOf(TPawn* pawn) {
    const char* name = nullptr;
    pawn->Send("GetActionName", &name);
    return name != nullptr ? name : "";
}

inline float distance(TPawn* a, TPawn* b) {
    const Xellib::Vector4 p = a->GetTrans();
    const Xellib::Vector4 q = b->GetTrans();
    return std::hypot(p.x - q.x, p.z - q.z);
}

// The story stage over the fighting data: the heroine at the start point and a zombie of placement
// list 0 that the enemy manager places. Frames run the task tree and then the engine, as the frame
// driver's update phase does; the pad is the logical pad the frame driver refreshes.
class FightingStage : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        InstallGameServices(); // as the program's entry does: the character component's AI maker
        XelEngine::installDefaultGenerators(); // as the engine root's start does: the attack senders
        Xellib::UnifiedPad::resetForTesting();
    }
    void TearDown() override {
        Xellib::UnifiedPad::resetForTesting();
        StageFixture::TearDown();
    }

    // Boots and plays. The engine root task's boot step registers the adjust data base it reads, before
    // any stage loads the fighters' action data; this stage stands in for that step.
    TGameScene* fight() {
        const std::function<void()> chosen = beforeStage;
        beforeStage = [this, chosen] {
            std::ifstream file(dir.path() / "GameData" / "adjdatabase.qadjdbpkg", std::ios::binary);
            adjust.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            EXPECT_FALSE(adjust.empty());
            XelEngine::Component::Action::ActAdjustDataBase::getInstance()->registAdjDataBase(adjust.data(),
                                                                                              adjust.size());
            if (chosen) {
                chosen();
            }
        };
        return play(1);
    }
    // One frame with the buttons held on the logical pad (pressed and released as they change).
    void engineFrame(std::uint32_t held = 0) {
        Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
        row.pressed = held & ~_held;
        row.released = _held & ~held;
        row.held = held;
        _held = held;
        frame();
        manager.update(1.0f);
        manager.sync();
    }
    // One frame with the script's next frame on the logical pad, through the pad's own edge logic.
    void scriptFrame(ScriptedPad& pad) {
        pad.applyToUnifiedPad();
        _held = Xellib::UnifiedPad::getInstance()->state().rows[0].held;
        frame();
        manager.update(1.0f);
        manager.sync();
    }
    bool engineUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) {
            engineFrame();
        }
        return done();
    }
    // Places entry 0 of list 0 through the stage's enemy manager and waits for its pawn.
    TPawn* placeZombie() {
        CEnemyManager* enemies = CEnemyManager::GetCurrent();
        EXPECT_NE(enemies, nullptr);
        if (enemies == nullptr || !enemies->AppearChara(0)) {
            ADD_FAILURE() << "no placement";
            return nullptr;
        }
        EXPECT_TRUE(engineUntil([&] { return !enemies->LivePawns(0).empty(); }));
        return enemies->LivePawns(0).empty() ? nullptr : enemies->LivePawns(0).front();
    }

    std::vector<char> adjust;

private:
    std::uint32_t _held = 0;
};

} // namespace StageTest
