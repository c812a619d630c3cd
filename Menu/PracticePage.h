#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CGameCom;
class CMainMenuUiCtrl;
class CScriptUi;

// The practice settings page the main menu hosts for the practice task: eight entries (health, berserk
// gauge, full ecstasy gauge, enemy, number of enemies, enemy level, no AI, locked enemy health) and a
// start button. Start writes the settings into the game context's practice block and names the
// practice flow script; the task reads state (-1 once closed) and result (0 start, 1 cancelled).
// Update thread (the hooks run in the engine's update of the elements).
class CPracticePage {
public:
    static constexpr std::int32_t kEntryCount = 8;
    static constexpr std::size_t kTextSize = 64;

    // A selectable enemy.
    struct ENEMY {
        std::int32_t unlockId = 0;
        std::int32_t largestCount = 0;
        // Sub-index of "ENEMY_TYPE" (category 1).
        std::int32_t nameIndex = 0;
        char name[kTextSize] = {};
    };

    // The values of the entries with the enemies the player has unlocked.
    class CPracticeSettings {
    public:
        // The unlocked enemies in table order (largest counts from the start settings' "PracticeEnemyMax",
        // the table's own where it has none), the values' defaults, difficulties 1..2 or 1..3 once
        // "OpenChapterDifficulty03" is set.
        void Reset(const CGameCom& game);
        // The value an entry takes for a proposed one (wrapping or clamping by entry); entry 4 also
        // keeps it. 0 for entries above 7; -1 for the enemy when none is unlocked.
        std::int32_t Normalize(std::int32_t entry, std::int32_t value);
        const ENEMY* GetEnemy() const;

        std::array<std::int32_t, kEntryCount> values{};
        std::vector<ENEMY> enemies;
        std::int32_t lowestDifficulty = 1;
        std::int32_t highestDifficulty = 2;
    };

    // Looks the page's elements up ("invalid unordered_map<K, T> key" when one is missing) and installs
    // the entries' hooks.
    void Bind(CGameCom* game, CMainMenuUiCtrl* controller);
    void Open();
    void Update();
    // The settings into the context's practice block.
    void ApplySettings();
    void RefreshValueTexts();
    bool IsBound() const { return _base != nullptr; }

    // -1 none, 0 start, 1 cancelled.
    std::int32_t result = -1;
    // -1 idle, 0 showing, 1 entry list, 2 start button, 3 closing.
    std::int32_t state = -1;
    std::int32_t cursor = 0;
    CPracticeSettings settings;
    std::array<std::array<char, kTextSize>, 6> valueTexts{};

    CScriptUi* GetBase() const { return _base; }
    CScriptUi* GetEntry(std::int32_t entry) const { return _entries.at(static_cast<std::size_t>(entry)); }
    CScriptUi* GetStartButton() const { return _startButton; }

private:
    void HandleListInput();
    void HandleStartInput();
    // Step 5 of the list input: what the move changed, heard and shown.
    void answerMove(std::int32_t before, std::int32_t previous, std::int32_t move);
    // Closes with the result: base "out", menu title and message panel closing.
    void close(std::int32_t outcome);
    // The entry's row lit while the cursor is on it in the list, dark otherwise.
    void showFocus(CScriptUi& element, std::int32_t entry) const;
    void showHelp(std::int32_t entry);
    void setLabels();
    void UpdateValueItem(CScriptUi& element);
    void UpdateToggleItem(CScriptUi& element);
    void UpdateStartButton(CScriptUi& element);
    void percentText(std::array<char, kTextSize>& out, std::int32_t value) const;

    CMainMenuUiCtrl* _controller = nullptr;
    CGameCom* _game = nullptr;
    CScriptUi* _base = nullptr;
    std::array<CScriptUi*, kEntryCount> _entries{};
    CScriptUi* _startButton = nullptr;
};
