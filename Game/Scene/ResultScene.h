#pragma once
// The result scene: after a story chapter, a mission or the survival stage it computes the result,
// stores the records, grants money, advances the story, marks the skills and levels the heroines
// reached, shows the result screen with the level-up messages and reports the player's choice in the
// context's result return choice. first -> 4 result -> 5 load -> 6 built -> 7 music stopped -> 8
// level-up -> 9 running -> 12-18 decisions. Update thread.

#include "Game/Scene/SceneBase.h"
#include "Menu/Result/ResultData.h"
#include "Menu/Result/ResultUiCtrl.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

class TResultScene : public CSceneTask {
public:
    enum State : std::int32_t { kIdle = 3, kLoading = 5, kBuilt = 6, kMusicStopped = 7, kRunning = 9 };
    // Result return choices.
    enum Choice : std::int32_t { kNext = 0, kMenu = 2, kMenuAfterEnd = 3, kRetry = 4 };

    TResultScene(CGameCom* game, std::int32_t returnEvent);
    ~TResultScene() override;

    std::int32_t first() override;
    std::int32_t update() override;
    void sync() override {}
    void draw() override {}
    std::int32_t event(std::int32_t number) override;

    // The records of a finished play: clear time, story position and chapter result, survival wave
    // record, mission result; then the unlocks of the result trigger.
    void StoreResults(bool story, std::int32_t chapter, std::int32_t difficulty, std::int32_t score,
                      std::int32_t time, std::int32_t rank);
    // The best clear time of the chapter at difficulty 3, in story played from its start or in chapter
    // replay.
    void RecordClearTime(std::int32_t chapter, std::int32_t time);

    std::int32_t GetState() const { return _state; }
    const CResultRecord& GetRecord() const { return _record; }
    CResultUiCtrl& GetResultUi() { return _resultUi; }
    const std::array<ResultPlayerStatus, 2>& GetStatuses() const { return _statuses; }
    const std::vector<std::string>& GetMessages() const { return _messages; }

private:
    void computeResult();
    void levelUp();
    void buildMessages();
    // An incomplete result screen (a missing element or picture) is not shown: a log line, then released.
    void refuseScreen(const std::exception& error);
    std::int32_t report(std::int32_t choice);

    std::int32_t _state = kIdle;
    CFileCatalog _catalog;
    CResultUiCtrl _resultUi;
    CResultRecord _record;
    std::int32_t _chapter = 0;
    bool _twoPartStage = false;
    std::array<ResultPlayerStatus, 2> _statuses{};
    std::vector<std::string> _messages;
};
