/*
 * Shows the title screen as a sequence of events, each storing its number in _step and scheduling
 * the next. The load tasks post events 1 and 2 when their files are in, short timers carry the
 * sequence on to 5, and there it rests until update sees the screen's mode go to kNone. That
 * starts the fade, whose end posts the last event, which releases the screen and ends the task.
 * Both update and draw decide by _step alone whether they may touch the title.
 */
#include "Game/Scene/TitleScene.h"

#include "Common/Fade.h"
#include "Game/Boot/Load.h"
#include "Game/Main/WinMain.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Font/DrawContext.h"
#include "Xellib/Source/Font/DrawParam.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/SwapChainVideo.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr std::uint64_t kTitleSceneArenaBytes = 0x8000000; // 128 MiB
constexpr float kFadeSeconds = 0.3f;

} // namespace

TTitleScene::TTitleScene(CGameCom* game, std::int32_t returnEvent)
    : CSceneTask(game, returnEvent), _title(game) {}

TTitleScene::~TTitleScene() = default;

std::int32_t TTitleScene::first() {
    _catalog.Initialize(kTitleSceneArenaBytes);
    _title.Init();
    CreateLoadTask(this, 1)->AddCacheResource(&_catalog);
    return Idle;
}

std::int32_t TTitleScene::event(std::int32_t step) {
    _step = step;
    switch (step) {
    case 1:
        _catalog.MarkAllDone();
        // The screen's files go through the same catalogue, so a second load task has to finish
        // before Setup runs in event 3.
        _title.Load(&_catalog, "Title");
        CreateLoadTask(this, 2)->AddCacheResource(&_catalog);
        return Idle;
    case 2:
        PostEventAfter(this, 0.0f, 3);
        return Idle;
    case 3:
        _catalog.MarkAllDone();
        try {
            _title.Setup();
        } catch (const std::exception& error) {
            // Without its screen the title waits for nothing and the menu follows.
            Xellib::DebugLog::getInstance().printError(
                tsd::string((std::string("title screen refused: ") + error.what()).c_str()));
        }
        PostEventAfter(this, 0.0f, 4);
        return Idle;
    case 4:
        // Only a built screen gets the mode kTitle. In step 5 update takes kNone as the end of the
        // title, so the scene still moves on when Setup failed.
        if (_title.IsBuilt()) {
            _title.mode = CTitleUiCtrl::kTitle;
            try {
                _title.StartTitle();
            } catch (const std::exception& error) {
                _title.title.state = -1;
                Xellib::DebugLog::getInstance().printError(
                    tsd::string((std::string("title refused: ") + error.what()).c_str()));
            }
            // The one line a headless run shows of the title.
            std::printf("Title screen shown.\n");
            std::fflush(stdout);
        }
        PostEventAfter(this, 0.0f, 5);
        return Idle;
    case 5:
        return Running;
    case 6:
        // The fade posts event 7 after kFadeSeconds; the screen's release waits for that event.
        CreateFadeTask(this)->Start(0.0f, 1.0f, kFadeSeconds, 7);
        if (_title.IsBuilt()) {
            _title.mode = CTitleUiCtrl::kNone;
            _title.HideAll();
        }
        return Idle;
    case 7:
        // Leaves the range 3 to 5 that update works in before the screen is released, and keeps
        // draw from showing the version text.
        _step = 0;
        _title.Release();
        return End();
    default:
        return Idle;
    }
}

std::int32_t TTitleScene::update() {
    // Read once, because _step is atomic and may be changed by another call; the tests below must
    // all see the same value.
    const std::int32_t step = _step;
    CTitleUiCtrl* title = CTitleUiCtrl::GetInstance();
    if (step >= 3 && step <= 5 && title != nullptr) {
        title->Update(Xellib::Hardware::getInstance()->getSwapChain()->getFrameStep());
        if (title->mode == CTitleUiCtrl::kNone && step == 5) {
            _step = -1; // one post: the fade starts once
            PostEventAfter(this, 0.0f, 6);
        }
    }
    return Running;
}

void TTitleScene::draw() {
    if (_step != 5) {
        return;
    }
    Xellib::Font::DrawParam param;
    Xellib::Font::findFontSet(param, "BasicFont");
    param.position[0] = kVersionX;
    param.position[1] = kVersionY;
    param.topColor[0] = 0.0f;
    param.topColor[1] = 0.0f;
    param.topColor[2] = 0.0f;
    param.topColor[3] = 1.0f;
    // Without the font set, edge and outline keep the defaults of DrawParam and the text is still
    // drawn.
    if (param.fontSet != nullptr) {
        param.edgeFactor = param.fontSet->edgeFactor();
        param.outlineWidth = param.fontSet->outlineWidth();
    }
    Xellib::Font::DrawContext context;
    context.drawText(kVersionText, -1, param);
}
