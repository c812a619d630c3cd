#include "Ui/UiBound.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <cstdio>

TUiBound::TUiBound(CGameCom* game) : _game(game), _actUi(game) {
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        CreateUiRoot(manager)->setUniqueName(kUiRootName, true);
    }
    _pause.Init();
}

TUiBound::~TUiBound() {
    _actUi.Release();
    if (XelEngine::findComponentManager() != nullptr) {
        ReleaseUiRoot();
    }
}

void TUiBound::BindHandlers(CEvent& hub) {
    hub.Bind(CHashWrap("StartGame"), [](void*) { return false; });
    hub.Bind(CHashWrap("StartGameLoad"), [this](void* catalog) {
        _actUi.Init();
        _actUi.Load(static_cast<CFileCatalog*>(catalog));
        return false;
    });
    hub.Bind(CHashWrap("EndGameLoad"), [this](void*) {
        _actUi.Build();
        SortUiRoot();
        return false;
    });
    hub.Bind(CHashWrap("ResetGame"), [this](void*) {
        _actUi.ResetPlayerStatus();
        return false;
    });
    hub.Bind(CHashWrap("StartActionGame"), [this](void*) {
        _pause.SetAllActive(false);
        _actUi.Start();
        ++_actionGames;
        return false;
    });
    hub.Bind(CHashWrap("EndActionGame"), [this](void*) {
        _actUi.ResetPlayerStatus();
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
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->Update(GetTimerDeltaTime());
    }
    return Running;
}
