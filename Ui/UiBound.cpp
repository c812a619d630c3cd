/*
 * Ties the lifetime of the game's UI screens to a task and to the game's events. The pause and
 * common screens are initialised with the task, while the action screen is initialised and loaded
 * on StartGameLoad, built on EndGameLoad and released on EndGame. In between, StartActionGame and
 * EndActionGame switch the pause screen's elements and the common screen's in-game flags in
 * opposite directions. Each frame the task advances the common screen alone.
 */
#include "Ui/UiBound.h"

#include "Game/Presentation/C2DCamera.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <cstdio>
#include <exception>
#include <string>

TUiBound::TUiBound(CGameCom* game) : _common(game), _actUi(game), _pause(game) {
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        CreateUiRoot(manager)->setUniqueName(kUiRootName, true);
    }
    _pause.Init();
    _common.Init();
}

// The screens let go of their elements before the UI root itself is released. Without a component
// manager, the root and the camera are left untouched.
TUiBound::~TUiBound() {
    _pause.Release();
    _common.Release();
    _actUi.Release();
    if (XelEngine::findComponentManager() != nullptr) {
        ReleaseUiRoot();
        if (_camera != nullptr) {
            XelEngine::releaseOwnedComponent(_camera);
        }
    }
}

void TUiBound::LoadCommon(CFileCatalog* catalog) {
    _common.Load(catalog, "Common");
}

void TUiBound::CreateCamera() {
    // A repeated call keeps the existing camera, so its layers are added once.
    if (_camera != nullptr) {
        return;
    }
    _camera = C2DCamera::Create();
    for (int layer : kCameraLayers) {
        _camera->addLayer(layer);
    }
}

void TUiBound::BuildCommon() {
    _common.Build(CCommonUiCtrl::kPriority);
}

// All handlers but StartGame's capture this, so none of them may fire after the task is destroyed.
void TUiBound::BindHandlers(CEvent& hub) {
    hub.Bind(CHashWrap("StartGame"), [](void*) { return false; });
    hub.Bind(CHashWrap("StartGameLoad"), [this](void* catalog) {
        _gameCatalog = static_cast<CFileCatalog*>(catalog);
        _actUi.Init();
        _actUi.Load(_gameCatalog);
        return false;
    });
    // Building waits for this event because the files requested on StartGameLoad have to be there
    // first.
    hub.Bind(CHashWrap("EndGameLoad"), [this](void*) {
        _actUi.Build();
        SortUiRoot();
        return false;
    });
    hub.Bind(CHashWrap("ResetGame"), [this](void*) {
        _actUi.ResetPlayerStatus();
        _common.questClear.shown = 0;
        _common.questClear.checking = 0;
        return false;
    });
    hub.Bind(CHashWrap("StartActionGame"), [this](void*) {
        _pause.SetAllActive(false);
        _actUi.Start();
        _common.inGame = {1, 1};
        return false;
    });
    hub.Bind(CHashWrap("EndActionGame"), [this](void*) {
        _actUi.ResetPlayerStatus();
        _common.inGame = {0, 0};
        _pause.SetAllActive(true);
        return false;
    });
    hub.Bind(CHashWrap("EndGame"), [this](void*) {
        _actUi.Release();
        std::printf("endGame\n");
        std::fflush(stdout);
        return false;
    });
}

std::int32_t TUiBound::update() {
    try {
        _common.Update(GetTimerDeltaTime());
    } catch (const std::exception& error) {
        // The widgets run on their own; what reaches here is the screen's menu script naming what the
        // data lacks. Said once: the screen stays for the whole run, the game goes on.
        if (!_updateRefused) {
            // The flag silences later messages only; the common screen is still updated every
            // frame, and each exception ends just that frame's update.
            _updateRefused = true;
            Xellib::DebugLog::getInstance().printError(tsd::string(
                (std::string("common screen: ") + error.what() + "; its menu script skips what is missing")
                    .c_str()));
        }
    }
    return Running;
}
