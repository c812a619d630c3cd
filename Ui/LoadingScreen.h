#pragma once

#include <array>
#include <cstdint>

class CCommonUiCtrl;
class CFileCatalog;
class CGameCom;
class CScriptUi;

// The loading screen of the common screen: a random gameplay tip the player can page through and ten
// blood drops that light one by one as the loading code reports progress. The loading code starts it,
// writes progress, sets state 1 when done, waits for -1 (or 2) and then closes it. Update thread.
class CLoadingScreen {
public:
    static constexpr std::int32_t kDropCount = 10;
    static constexpr std::int32_t kLastTip = 30;
    static constexpr std::size_t kTitleSize = 64;
    static constexpr std::size_t kTextSize = 2048;

    struct Tip {
        std::int32_t number = 0;
        char title[kTitleSize] = {};
        char text[kTextSize] = {};
    };

    CLoadingScreen() = default;
    CLoadingScreen(const CLoadingScreen&) = delete;
    CLoadingScreen& operator=(const CLoadingScreen&) = delete;

    // The loading screen of the common screen; null while no common screen is initialised.
    static CLoadingScreen* GetInstance();

    // Looks up ("loading_base", 0) and ("loading_logo", 0); a missing one raises
    // "invalid unordered_map<K, T> key".
    void Setup(CGameCom* game, CCommonUiCtrl* screen, CFileCatalog* catalog);
    // Nothing unless hidden.
    void StartBloodIcon();
    void Close();
    void Update(float dt);
    // The loading code is done: state 1; a screen already hidden has gone (2) at once.
    void AwaitClose() { state = state == -1 ? 2 : 1; }

    // A missing title or text is the empty text.
    static void LoadTip(Tip& record, std::int32_t number);

    const Tip& GetShownTip(std::size_t which) const { return _shown.at(which); }
    CScriptUi* GetBoard() const { return _board; }
    CScriptUi* GetLogo() const { return _logo; }

    std::int32_t tip = 0;
    std::int32_t wantedTip = 0;
    // -1 hidden, 0 showing, 1 finishing, 2 finished.
    std::int32_t state = -1;
    float progress = 0.0f;
    std::array<std::uint8_t, kDropCount> lit{};
    float dropTimer = 0.0f;

private:
    void tipInput();
    void layout(float dt);

    CScriptUi* _board = nullptr;
    CScriptUi* _logo = nullptr;
    CCommonUiCtrl* _screen = nullptr;
    std::int32_t _boundTip = -1;
    std::int32_t _boundWanted = -1;
    CGameCom* _game = nullptr;
    CFileCatalog* _catalog = nullptr;
    Tip _current;
    std::array<Tip, 2> _shown;
    std::array<char, kTextSize> _expanded[2] = {};
};
