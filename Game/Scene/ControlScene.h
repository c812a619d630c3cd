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
        kSceneTakenOut = 16, // posted by the controller itself when the net took its scene out
    };

    explicit TControlScene(CGameCom* game) : _game(game) {}

    std::int32_t first() override;
    std::int32_t update() override { return state(); }
    void sync() override {}
    void draw() override {}
    std::int32_t event(std::int32_t argument) override;
    // A scene taken out over damaged data: back to the title, or to the menu once the title has been
    // passed (the player's save is in play); a screen that cannot come up sends to the other one.
    void childTakenOut(Xellib::Task& child) override;

    // The next scene for a return event, from the game context; kNoScene ends the controller.
    Scene NextScene(std::int32_t event) const;
    // The staff-roll movie of the voice language (and, for Chinese voices, the text language).
    static const char* StaffRollMovie(std::int32_t voiceLanguage, std::int32_t textLanguage);

private:
    void createScene(Scene scene);
    void unlockStoryAchievements() const;

    CGameCom* _game;
    Scene _current = kNoScene;
    Scene _afterTakeOut = kTitle;
    bool _pastTitle = false;
};
