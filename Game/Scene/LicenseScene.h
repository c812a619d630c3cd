#pragma once
// The boot notice: the boot logo movie, the four boot logos, then the warning text; ends by posting
// its return event to the scene controller. It checks and stores nothing.
// first -> 0 -> (catalogue) 1 -> (screen loaded) 2 -> 3 movie -> 4..8 logos -> 9 -> 10, 11 warning
// -> 12 -> 13 finished. Update thread; draw on the main thread.

#include "Game/Scene/SceneBase.h"
#include "Menu/TitleUiCtrl.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <atomic>
#include <cstdint>

class CGameCom;

class TLicenseScene : public CSceneTask {
public:
    TLicenseScene(CGameCom* game, std::int32_t returnEvent);
    ~TLicenseScene() override;

    std::int32_t first() override;
    std::int32_t update() override;
    void sync() override {}
    void draw() override;
    std::int32_t event(std::int32_t step) override;

    std::int32_t GetStep() const { return _step; }
    bool IsMoviePlaying() const { return _movie; }
    CTitleUiCtrl& GetTitleUi() { return _title; }
    CFileCatalog& GetCatalog() { return _catalog; }

private:
    void startLogo(std::int32_t logo);

    CFileCatalog _catalog;
    std::atomic<std::int32_t> _step{-1};
    CTitleUiCtrl _title;
    std::atomic<bool> _movie{false};
};
