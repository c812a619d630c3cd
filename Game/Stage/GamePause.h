#pragma once

#include "Menu/Music/MusicUiCtrl.h"
#include "Menu/Quest/QuestUiCtrl.h"
#include "Menu/ScreenUiCtrls.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/CTask.h"

#include <cstdint>
#include <string>

class CGameCom;
class TPlayerController;

// The pause of a stage: opens the pause screen, loads and runs the sub-screens the player opens from
// it (options, quests, music, tutorials) as child tasks and tells the play task how the pause ended
// (resume, restart or retire). A pause before the stage action has started shows nothing and ends as
// soon as the player controller's pause request has cleared. The world runs at time scale 1 while the
// task lives.
// first -> 3 opening (loading) -> 4 -> pause menu (5) <-> sub-screens (6-9: load, child task, return
// event) -> leaving: 0 resume (finished), 1 restart, 2 retire (idle while the play task acts).
// Update thread.
class TGamePause : public CTask {
public:
    enum PauseState : std::int32_t {
        kLeaving = 0,
        kMenu = 5,
        kOption = 6,
        kQuest = 7,
        kMusic = 8,
        kTutorial = 9,
        kRefused = 10,
    };
    static constexpr std::uint64_t kCatalogBytes = 0x4000000;

    // Return events: resume, restart, retire.
    TGamePause(CGameCom* game, const std::int32_t (&events)[3], TPlayerController* controller);
    // The world's time scale back to the product of the two time-scale factors.
    ~TGamePause() override;

    std::int32_t first() override;
    std::int32_t update() override;
    // The step machine; its result is the task's next state.
    std::int32_t event(std::int32_t argument) override;
    // A throw out of the pause ends it as a resume: its screens closed, the play task told, the stage
    // goes on.
    std::int32_t takeOut() override;
    std::string shownScreen() const override;

    // The player left the pause menu: releases the sub-screens, deactivates the pause screen and posts
    // 1 (restart asked for), 2 (retire asked for) or 0 (resume) to the task itself.
    virtual bool Resume();

    std::int32_t GetPauseState() const { return _pauseState; }
    // The music playing when the pause started or the music screen last closed.
    const char* GetBgmName() const { return _bgmName; }

    // Resume, restart, retire.
    std::int32_t events[3];

private:
    void recordBgm();
    void releaseScreens();
    void postParent(std::int32_t event);
    void closePauseScreen();
    // Init and Load of a sub-screen over the catalogue, and a loading task that posts the event.
    template <typename Screen> void load(Screen& screen, const char* name, std::int32_t event);

    std::int32_t _pauseState = kLeaving;
    CGameCom* _game;
    CQuestUiCtrl _quest;
    CMusicUiCtrl _music;
    COptionUiCtrl _option;
    CFileCatalog _catalog;
    TPlayerController* _controller;
    char _bgmName[64] = {};
};
