#pragma once

#include <cstdint>

class CFileCatalog;
class CGameCom;
class CMainMenuUiCtrl;
class CScriptUi;

// The money and play-time texts of the save-data panel, formatted from the saved variables.
// Threads: Update thread.
class CSaveDataSummary {
public:
    static constexpr std::int32_t kTextSize = 64;
    // 167 hours 38 minutes 59 seconds: the longest play time shown.
    static constexpr std::int32_t kPlayTimeMax = 603539;

    // Stores the context and formats both texts.
    void Fill(CGameCom* game);
    void RefreshMoneyAndTime();
    // "PLAYTIME_FORMAT" with the hours and minutes of the seconds, limited to 0..kPlayTimeMax.
    void FormatPlayTime(std::int32_t seconds);
    // The hours and minutes shown for a saved number of seconds.
    static void SplitPlayTime(std::int32_t seconds, std::int32_t& hours, std::int32_t& minutes);

    const char* GetMoneyText() const { return _moneyText; }
    const char* GetPlayTimeText() const { return _playTimeText; }

private:
    CGameCom* _game = nullptr;
    char _moneyText[kTextSize] = {};
    char _playTimeText[kTextSize] = {};
};

// The panel beside the main menu list ("dataPanel_wnd"): play time, money and the level of each unlocked
// heroine; it opens and closes with the list and stays hidden until the story has been started once.
// Threads: Update thread.
class CSaveDataPanel {
public:
    static constexpr std::int32_t kTextSize = 64;

    // Finds the panel ("invalid unordered_map<K, T> key" when missing) and rests it closed.
    void Bind(CGameCom* game, CMainMenuUiCtrl* controller, CFileCatalog* catalog);
    void Open();
    void Close();
    void Update();
    void RefreshCharacters();

    const CSaveDataSummary& GetSummary() const { return _summary; }
    const char* GetLevelText(std::int32_t heroine) const { return _levelTexts[heroine]; }
    CScriptUi* GetPanel() const { return _panel; }

    // -1 idle, 0 opening, 1 shown, 2 closing.
    std::int32_t state = -1;

private:
    bool StoryStarted() const;
    void WriteTitles();

    CGameCom* _game = nullptr;
    CMainMenuUiCtrl* _controller = nullptr;
    CFileCatalog* _catalog = nullptr;
    CSaveDataSummary _summary;
    CScriptUi* _panel = nullptr;
    char _levelTexts[3][kTextSize] = {};
};
