#pragma once
// A context with the variables the menus read, the common screen, the unlock manager and a parent
// task that records what the menus report, driven frame by frame (the common screen updated after
// each walk, as the UI task would).

#include "Game/Context/GameCom.h"
#include "Game/Unlock/UnlockTable.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/PadInput.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace TestSupport {

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        DeclareMenuVariables(pack);
        pack.region("play_var")
            .i32("StoryFlowIndex", 4)
            .i32("StoryArea", 2)
            .i32("StoryRestartEvent", 7)
            .i32("StoryDifficulty", 1);
        declare(pack);
        ASSERT_TRUE(pack.bind(game, catalog));
        game.eventObject = &hub;
        common.Init();
        hub.AddChild(&listener);
        listener.Bind(CHashWrap("WriteSaveData"), [this](void*) {
            ++saves;
            return false;
        });
    }
    void TearDown() override { parent.destroyChildren(); }
    // More variables of a test suite.
    virtual void declare(ScriptVariablePackWriter&) {}

    void frame() {
        parent.updateTree();
        if (commonAnimates) {
            common.Update(1.0f);
        }
    }
    // The buttons of pad 0 for one frame.
    void press(std::uint32_t buttons) {
        TestSupport::pressFor(buttons, [this] { frame(); });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            frame();
        }
    }
    // Frames until the parent heard something (at most n); the last event or -1.
    std::int32_t untilReport(int n = 30) {
        for (int i = 0; i < n && parent.events.empty(); ++i) {
            frame();
        }
        return parent.events.empty() ? -1 : parent.events.back();
    }
    static std::string numbered(const char* pattern, int a, int b = 0) {
        char name[64];
        std::snprintf(name, sizeof name, pattern, a, b);
        return name;
    }

    TempDir dir{true};
    ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
    CUnlockManager unlocks{game};
    CCommonUiCtrl common;
    CEvent hub;
    CEventDeleter listener;
    int saves = 0;
    // False holds the common screen's animations where they are.
    bool commonAnimates = true;
    RecordingTask parent;
};

} // namespace TestSupport
