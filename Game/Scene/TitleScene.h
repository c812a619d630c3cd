#pragma once
// The title: the title screen with the version text until a key, a fade to black, then the return
// event to the scene controller. first -> (catalogue) 1 -> (screen loaded) 2 -> 3 -> 4 -> 5 title ->
// 6 fade -> 7 finished. Update thread; draw on the main thread.

#include "Game/Scene/SceneBase.h"
#include "Menu/TitleUiCtrl.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <atomic>
#include <cstdint>

class CGameCom;

class TTitleScene : public CSceneTask {
public:
    static constexpr const char* kVersionText = "Ver 1.01";
    static constexpr float kVersionX = 1600.0f;
    static constexpr float kVersionY = 80.0f;

    TTitleScene(CGameCom* game, std::int32_t returnEvent);
    ~TTitleScene() override;

    std::int32_t first() override;
    std::int32_t update() override;
    void sync() override {}
    void draw() override;
    std::int32_t event(std::int32_t step) override;

    std::int32_t GetStep() const { return _step; }
    CTitleUiCtrl& GetTitleUi() { return _title; }

private:
    std::atomic<std::int32_t> _step{0};
    CFileCatalog _catalog;
    CTitleUiCtrl _title;
};
