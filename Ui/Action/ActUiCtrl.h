#pragma once

#include "Ui/Action/BossGauge.h"
#include "Ui/Action/PlayerGaugeSet.h"
#include "Ui/Action/ReloadUi.h"

#include <array>
#include <cstdint>

class CActUiBase;
class CChapterClearUi;
class CFileCatalog;
class CGameCom;
class CInfoUi;
class CTalkWinUi;
struct InfoParam;

// The action HUD: a fixed table of 98 widgets built from the "Action" scene script, the boss gauges,
// the two player gauge sets and the reload prompt. It applies the HUD's display switches every frame
// and hides itself during real-time cutscenes. The UI task owns it; the rest of the game reaches it
// through GetInstance (null while no HUD is initialised) and the few named widgets.
// Unbuilt -> Init, Load -> Build (all inactive) -> Start (Refresh works) -> Release.
// Threads: Update thread (task updates and event handlers).
class CActUiCtrl {
public:
    static constexpr std::int32_t kWidgetCount = 98;
    static constexpr const char* kScreen = "Action";
    // Widget indices the rest of the game uses.
    enum Widget : std::int32_t {
        kPinchFilter = 0,
        kTalkWindow = 31,
        kComboJoint = 32,
        kTime = 33,
        kRightUpJoint = 36,
        kInfo = 37,
        kMainWeapon = 41,
        kSubWeapon = 42,
        kReloadIcon = 45,
        kCoolTiming = 82,
        kLockon = 90,
        kChapterClear = 92,
        kReloadFilter = 94,
        kGameOverFirst = 95,
        kGameOverSecond = 96,
    };

    explicit CActUiCtrl(CGameCom* game = nullptr);
    // Releases the widgets.
    ~CActUiCtrl();
    CActUiCtrl(const CActUiCtrl&) = delete;
    CActUiCtrl& operator=(const CActUiCtrl&) = delete;

    // Null until a controller ran Init; cleared by Release.
    static CActUiCtrl* GetInstance();

    // Creates the 98 widgets (a widget whose registry record cannot be filed stays null); widgets of an
    // earlier Init are released first.
    void Init();
    // Remembers the catalogue and requests the "Action" scene script's models and the kill texts.
    void Load(CFileCatalog* catalog);
    // Sets up and wires the widgets from the "Action" scene script; a script without the 98 records, or
    // a missing widget, leaves the HUD unbuilt with a log line.
    void Build();
    // Shows the HUD for stage play and lets the quest-clear notice announce; nothing before Build.
    void Start();
    // The per-frame update; nothing before Start.
    void Refresh();
    void UpdateVisibility();
    // "out" on the status widgets; nothing before Build.
    void CloseStatus();
    void ResetPlayerStatus();
    // Hides every widget, remembering what was shown, and opens the cutscene overlay.
    void BeginRealTimeDemo(bool hintAllowed);
    // Shows again what was shown before the cutscene.
    void EndRealTimeDemo();
    // The survival wave banner in game modes 2 and 3.
    void ShowSurvivalWave();
    // Deletes the widgets and their registry records; the global instance is cleared.
    void Release();

    // Widget i, null when absent or outside the table.
    CActUiBase* GetWidget(std::int32_t index) const;
    CTalkWinUi* GetTalkWinUi() const;
    CInfoUi* GetInfoUi() const;
    // Widget 92; null while missing.
    CChapterClearUi* GetChapterClearUi() const;
    const CPlayerGaugeSet& GetPlayerGaugeSet(std::int32_t set) const {
        return _gaugeSets.at(std::size_t(set));
    }
    const CReloadFilter& GetReloadFilter() const { return _reloadFilter; }
    const CBossGaugeWin& GetBossGauge(std::int32_t g) const { return _bossGauges.at(std::size_t(g)); }
    const CBossGaugeWin3& GetTripleBossGauge(std::int32_t t) const { return _bossGauges3.at(std::size_t(t)); }
    bool IsBuilt() const { return _built != 0; }
    bool IsStarted() const { return _started != 0; }

    // The owner; the text tags read it through the instance.
    CGameCom* gameCom = nullptr;
    // The game-over banner: 0 idle, 1 "in" playing, 2 "loop" playing (the game-over task drives it).
    std::int32_t gameOverState = 0;

private:
    template <typename T> void Create(std::int32_t index, std::int32_t line);
    void CreateWidgets();
    void DeleteWidget(std::int32_t index);
    // Active = on for the widget (and its children); nothing for a null slot.
    void SetActive(std::int32_t index, bool on);
    void SetRender(std::int32_t index, bool on, bool children);
    bool Flag(const char* name) const;
    void SetupGaugeSet(std::int32_t set);

    std::array<CActUiBase*, kWidgetCount> _widgets{};
    std::array<std::uint8_t, kWidgetCount> _savedRender{};
    std::array<CBossGaugeWin, 2> _bossGauges;
    std::array<CBossGaugeWin3, 3> _bossGauges3;
    CBossGaugeWin3Group _bossGroup;
    std::array<CPlayerGaugeSet, 2> _gaugeSets;
    CReloadFilter _reloadFilter;
    CReloadIcon _reloadIcon;
    CFileCatalog* _catalog = nullptr;
    std::uint8_t _built = 0;
    std::uint8_t _started = 0;
    std::array<CActUiBase*, 2> _gameOver{};
};
