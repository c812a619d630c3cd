#pragma once
// The "GameMode" screen on the screen kit: the story menu's and the chapter list's elements, the
// thumbnails and the time digits, the flow index of every chapter and mission, the touch areas and the
// texts of both pages, with the common screen over the game context. The file list names every pack, so
// a mode task can load the screen into its own catalogue.

#include "Game/Script/FlowIndex.h"
#include "Menu/MenuCommon.h"
#include "Menu/ScreenUiCtrls.h"
#include "SampleGame/MenuScreenWriters.h"
#include "SampleGame/Writers/FlowIndexWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "tests/support/ScreenKit.h"

#include <cstdio>
#include <string>
#include <vector>

namespace TestSupport {

class GameModeFixture : public ScreenFixture {
protected:
    static constexpr std::uint32_t kRight = MenuPad::kRight;
    static constexpr std::uint32_t kLeft = MenuPad::kLeft;
    static constexpr std::uint32_t kUp = MenuPad::kUp;
    static constexpr std::uint32_t kDown = MenuPad::kDown;
    static constexpr std::uint32_t kCancel = MenuPad::kCancel;
    static constexpr std::uint32_t kDecide = MenuPad::kDecide;
    static constexpr std::uint32_t kR1 = MenuPad::kR1;
    static constexpr std::uint32_t kL1 = MenuPad::kL1;

    static std::string numbered(const char* pattern, int a) {
        char name[64];
        std::snprintf(name, sizeof name, pattern, a);
        return name;
    }

    void SetUp() override {
        ScreenFixture::SetUp();
        // The file list names the thumbnail and time packs: requested with the screen, as a mode task's own
        // catalogue takes them.
        const GameModeScreenWriter writer;
        screen("GameMode", writer);
        // Away from the resting mouse cursor: the pad drives these screens.
        touchAreas(std::vector<std::array<std::int32_t, 4>>(60, {1000, 1000, 1010, 1010}));

        GameTextBlockWriter system;
        GameTextBlockWriter stages;
        for (const ScreenWriter::Text& text : writer.texts) {
            (text.category == 5 ? stages : system).add(text.name, text.text);
        }
        for (const char* language : {"ja", "en"}) {
            files.addGameTexts(language, {system, {}, {}, {}, {}, stages});
        }
        common.Init();
        common.gameCom = &game;
    }
    void TearDown() override {
        CFlowIndex::SetGlobal(nullptr);
        ScreenFixture::TearDown();
        common.Release();
    }

    // Writes every chapter and mission script into "flow_index" and publishes the index.
    void loadFlowIndex() {
        FlowIndexWriter writer;
        for (int i = 1; i <= 25; ++i) {
            writer.script(MakeFlowScriptName(i, 0, 0), "stage");
        }
        for (int i = 1; i <= 20; ++i) {
            writer.script(MakeFlowScriptName(i, 0, 1), "stage");
        }
        writer.script("global_behavior", "global");
        writeBytes("GameData/flow_index.cat", writer.build());
        flowCatalog.Initialize(1u << 20);
        flowCatalog.Request(CHashWrap("flow_index"), CHashWrap("cat"), "flow_index.cat", true);
        ASSERT_TRUE(pollUntilLoaded(flowCatalog));
        ASSERT_TRUE(LoadFlowIndex(&flowIndex, flowCatalog));
    }
    // Screens, texts and flow index loaded; every pack of the screens is also in the file list, where a
    // mode task's own catalogue finds it.
    void loadGameMode() {
        loadScreens();
        for (const auto& [name, pack] : packs) {
            files.listFile(name, name + ".cat");
        }
        files.boot();
        loadFlowIndex();
    }
    template <typename Screen> void setUp(Screen& screen) {
        screen.Init();
        screen.Load(&catalog, "GameMode");
        screen.Setup();
        ASSERT_TRUE(screen.IsBuilt());
    }
    // Frames of the screen with the common screen after it, as the UI task runs it; both see the frame's
    // buttons.
    template <typename Screen> void run(Screen& screen, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            MouseInput::frame();
            screen.Update(1.0f);
            common.Update(1.0f);
            frame();
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            row.pressed = row.held = row.repeated = 0;
        }
    }
    void open(const std::vector<int>& flags, const char* pattern) {
        for (int i : flags) {
            game.SetFlag(numbered(pattern, i).c_str(), 1);
        }
    }
    static std::string text(CScriptUi* element, int slot) {
        const char* shown = element->GetFontInfo().GetSlot(slot).text;
        return shown != nullptr ? shown : "(none)";
    }
    static bool jointShown(CScriptUi* element, const char* joint) {
        return element->GetJointVisible(element->GetJointIndex(joint)) != 0;
    }

    TextPackFolder files;
    CFileCatalog flowCatalog;
    CFlowIndex flowIndex;
    CCommonUiCtrl common;
};

} // namespace TestSupport
