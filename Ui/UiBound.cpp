#include "Ui/UiBound.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <cstdio>

TUiBound::TUiBound(CGameCom* game) : _game(game) {
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        CreateUiRoot(manager)->setUniqueName(kUiRootName, true);
    }
    _pause.Init();
}

TUiBound::~TUiBound() {
    if (XelEngine::findComponentManager() != nullptr) {
        ReleaseUiRoot();
    }
}

void TUiBound::BindHandlers(CEvent& hub) {
    for (const char* name : {"StartGame", "StartGameLoad", "EndGameLoad", "ResetGame"}) {
        hub.Bind(CHashWrap(name), [](void*) { return false; });
    }
    hub.Bind(CHashWrap("StartActionGame"), [this](void*) {
        _pause.SetAllActive(false);
        ++_actionGames;
        return false;
    });
    hub.Bind(CHashWrap("EndActionGame"), [this](void*) {
        _pause.SetAllActive(true);
        return false;
    });
    hub.Bind(CHashWrap("EndGame"), [](void*) {
        std::printf("endGame\n");
        std::fflush(stdout);
        return false;
    });
}

std::int32_t TUiBound::update() {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->Update(GetTimerDeltaTime());
    }
    return Running;
}
