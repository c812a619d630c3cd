#pragma once
// The scene controller: one top-level scene at a time, each created with the return event it posts
// when it ends; the event and the game context pick the next scene. Update thread.

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class CGameCom;

class TControlScene : public CTask {
public:
    enum Scene : std::int32_t {
        kNoScene = -1,
        kLicense = 0,
        kTitle = 1,
        kMenu = 2,
        kStage = 3,
        kResult = 4,
        kStaffRoll = 5,
    };
    enum ReturnEvent : std::int32_t {
        kQuitEvent = 1, // the menu's quit
        kStageEnded = 10,
        kMenuEnded = 11,
        kResultEnded = 12,
        kLicenseEnded = 13,
        kTitleEnded = 14,
        kStaffRollEnded = 15,
    };

    explicit TControlScene(CGameCom* game) : _game(game) {}

    std::int32_t first() override;
    std::int32_t update() override { return state(); }
    void sync() override {}
    void draw() override {}
    std::int32_t event(std::int32_t argument) override;

    // The next scene for a return event, from the game context; kNoScene ends the controller.
    Scene NextScene(std::int32_t event) const;
    // The staff-roll movie of the voice language (and, for Chinese voices, the text language).
    static const char* StaffRollMovie(std::int32_t voiceLanguage, std::int32_t textLanguage);

private:
    void createScene(Scene scene);
    void unlockStoryAchievements() const;

    CGameCom* _game;
};
