#pragma once

#include "Menu/Result/LevelUpPanel.h"
#include "Menu/Result/ResultData.h"
#include "Menu/Result/ResultPanel.h"
#include "Ui/UiCtrlBase.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CGameCom;

// The stage result screen ("Result"): the scores panel with its roll-ups, then the level-up messages and
// each levelled-up player's allocation, then the question what to do next, answered in the result code
// (-1 none; 0 the next chapter, 1 change characters, 3 back to the menu, 4 retry). The result scene
// owns it; it registers no global instance. Update thread.
class CResultUiCtrl : public CMenuCtrlBase {
public:
    using LEVELUP_INFO = ResultPlayerStatus;
    static constexpr UI_LAYER kLayer = 599;
    static constexpr std::int32_t kBackgroundPriority = 1099;
    static constexpr std::int32_t kMaxExperience = 9999999;

    explicit CResultUiCtrl(CGameCom* owner = nullptr) : CMenuCtrlBase(owner) {}
    ~CResultUiCtrl() override;

    // Empties the screen; idle, no result, no players, chapter 0.
    void Init() override;
    // Builds the elements and sets both panels up (a missing element or image raises
    // "invalid unordered_map<K, T> key"); built.
    void Setup() override;
    void UpdateScreen(float step) override;

    // Shows the result with the players' level-ups and the messages (shown from the last); nothing on a
    // screen that is not built.
    void Start(const CResultData& data, const std::array<LEVELUP_INFO, 2>& entries,
               const std::vector<std::string>& messages, std::int32_t chapter);
    // After the character select: asks the next choice again with every element active.
    void Resume();
    // While the character select runs: idle, every element inactive.
    void Hide();
    // Idle and every element (alone, not its subtree) not rendered.
    void HideAll();
    // The story goes on after this result: a game context in game mode 1 whose story-end kind is not 2,
    // and a chapter below 24.
    bool CanContinueStory() const { return StoryContinues(GetOwner(), _chapter); }
    static bool StoryContinues(const CGameCom* game, std::int32_t chapter);
    // The scene's name for the same rule.
    static bool HasNextChapter(const CGameCom& game, std::int32_t chapter) {
        return StoryContinues(&game, chapter);
    }

    std::int32_t GetState() const { return state; }
    CResultPanel& GetPanel() { return _panel; }
    CLevelUpPanel& GetLevelUpPanel() { return _levelUp; }

    // -1 idle, 0 to 6 the screen's sequence.
    std::int32_t state = -1;
    // The result code the scene reads.
    std::int32_t decision = -1;

private:
    void WriteExperience(const LEVELUP_INFO& entry);
    // Entry 1's allocation, or its experience written and on to the next choice.
    void OpenSecond();
    void ActOnChoice(std::int32_t choice);
    static bool HasLevelUp(const LEVELUP_INFO& entry) {
        return entry.levelledUp != 0 && entry.character >= 0;
    }

    CResultPanel _panel;
    CLevelUpPanel _levelUp;
    std::array<LEVELUP_INFO, 2> _entries{};
    std::int32_t _chapter = 0;
};
