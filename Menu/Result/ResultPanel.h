#pragma once

#include <array>
#include <cstdint>
#include <string>

class CFileCatalog;
class CGameCom;
class CResultData;
class CScriptUi;
class CUiCtrlBase;

// The number in decimal with "," between groups of three digits counted from the right.
std::string FormatWithCommas(std::int64_t value);

// The result screen's scores part: stage title, play time, the three scores and the rank, then the
// bonus list, the money and experience roll-ups and the question what to do next. Its element text
// slots point into its own buffers, so the panel lives as long as the screen. Update thread.
class CResultPanel {
public:
    static constexpr std::size_t kTextSize = 64;
    static constexpr std::int32_t kBonusLines = 23;
    static constexpr std::int32_t kVisibleLines = 6;
    static constexpr std::int32_t kLastScroll = kBonusLines - kVisibleLines;
    using Text = std::array<char, kTextSize>;

    // One player position's experience gauge while it rolls up.
    struct EXP_BAR {
        // Player, target and shown experience (both within the level table), level and gauges of the
        // saved level.
        void Init(const CResultData& data, std::int32_t position);
        // Shown experience a step nearer the target; its level and gauges follow. True when the bar
        // reached a new level.
        bool Step();

        std::int32_t position = 0;
        const CResultData* data = nullptr;
        std::int32_t playerId = -1;
        float gauge = 0.0f;
        float targetGauge = 0.0f;
        std::int32_t targetExp = 0;
        std::int32_t shownExp = 0;
        std::int32_t level = 0;
        bool levelUp = false;
    };

    // One line of the bonus list.
    struct BONUS_LINE {
        std::int32_t index = 0;
        std::int32_t count = 0;
        std::int32_t score = 0;
        Text name{};
        Text countText{};
        Text scoreText{};
    };

    CResultPanel() = default;
    CResultPanel(const CResultPanel&) = delete;
    CResultPanel& operator=(const CResultPanel&) = delete;

    // Finds the panel's elements (a missing one raises "invalid unordered_map<K, T> key"), installs their
    // hooks and the fixed captions.
    void Setup(CGameCom* game, CUiCtrlBase* screen, CFileCatalog* catalog);
    // Shows the result of the data for the chapter: scores, rank, pictures, bonus lines and money; phase 0.
    // A missing image of "rank_icon", "result_chara" or "expchara_Icon" raises
    // "invalid unordered_map<K, T> key".
    void Start(const CResultData& data, std::int32_t chapter);
    void Update(float step);
    // Asks what to do next (phase 8) with the key help of the mode.
    void OpenNextChoice(bool storyContinues);

    std::int32_t GetPhase() const { return _phase; }
    // 0 none; 1 to 4 the player's choice.
    std::int32_t GetChoice() const { return _choice; }
    std::int32_t GetScroll() const { return _scroll; }
    std::int32_t GetMoneyToRoll() const { return _moneyToRoll; }
    std::int32_t GetMoneyShown() const { return _moneyShown; }
    const EXP_BAR& GetBar(std::int32_t position) const {
        return _bars.at(static_cast<std::size_t>(position));
    }
    const BONUS_LINE& GetLine(std::int32_t line) const { return _lines.at(static_cast<std::size_t>(line)); }

private:
    void WaitScoreInput();
    void ShowBonus();
    void StepMoneyRollUp();
    void SkipMoneyRollUp();
    void SkipExpRollUp();
    void RefreshExpTexts();
    void RefreshMoneyTexts();
    void HandleNextChoiceInput();
    void FillBonusLines();
    void FillScoreTexts();
    void ApplyTextScales();
    std::int32_t PlayerPicture(std::int32_t position) const;

    void OnScoreWindowFrame(CScriptUi& element);
    void OnCharaFrame(CScriptUi& element);
    void OnTimeFrame(CScriptUi& element);
    void OnScoreFrame(CScriptUi& element);
    void OnBonusWindowFrame(CScriptUi& element);
    void OnBonusLineFrame(CScriptUi& element);
    void OnMoneyWindowFrame(CScriptUi& element);
    void OnExpPanelFrame(CScriptUi& element);

    CGameCom* _game = nullptr;
    CUiCtrlBase* _screen = nullptr;
    CFileCatalog* _catalog = nullptr;
    CScriptUi* _background = nullptr;
    CScriptUi* _chara = nullptr;
    CScriptUi* _scoreWindow = nullptr;
    CScriptUi* _bonusWindow = nullptr;
    CScriptUi* _moneyWindow = nullptr;
    CScriptUi* _timePanel = nullptr;
    std::array<CScriptUi*, 2> _scorePanels{};
    CScriptUi* _rank = nullptr;
    std::array<CScriptUi*, 2> _expPanels{};
    std::array<CScriptUi*, kVisibleLines> _bonusPanels{};

    std::int32_t _phase = -1;
    const CResultData* _data = nullptr;
    std::int32_t _chapter = 0;
    bool _finalStoryChapter = false;
    std::int32_t _choice = 0;
    std::int32_t _scroll = 0;
    std::int32_t _moneyToRoll = 0;
    std::int32_t _moneyShown = 0;
    float _wait = 0.0f;
    bool _expRolling = false;
    std::array<std::int32_t, 2> _playerIds{-1, -1};
    std::array<EXP_BAR, 2> _bars{};
    std::array<BONUS_LINE, kBonusLines> _lines{};

    std::array<Text, 3> _moneyCaptions{};
    Text _bonusTitle{};
    std::array<Text, 4> _scoreCaptions{};
    Text _playTime{};
    Text _timeScore{};
    Text _coolScore{};
    Text _violentScore{};
    Text _totalScore{};
    Text _title{};
    Text _moneyToRollText{};
    Text _moneyShownText{};
    std::array<Text, 2> _levelTexts{};
    std::array<Text, 2> _expTexts{};
};
