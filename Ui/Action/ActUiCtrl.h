#pragma once

#include <cstdint>
#include <string>

class CActUiCtrl;
class CChapterClearUi;
class CGameCom;

// Least form: the HUD's information widget keeps the message it was last asked to show and its
// display frames, and opens through the HUD's information state; drawing comes with the HUD.
// Update thread.
class CInfoUi {
public:
    explicit CInfoUi(CActUiCtrl* hud) : _hud(hud) {}
    // Null texts show as empty ones.
    void Show(const char* mainText, const char* subText, float frames);

    std::string mainText;
    std::string subText;
    float displayFrames = 0.0f;
    std::int32_t shownCount = 0;

private:
    CActUiCtrl* _hud;
};

// Least form: the action HUD controller's global pointer, its game context, its chapter-clear widget,
// the switches the stage turns (started, refresh count, player status shown, the survival wave shown),
// the game-over display's two elements and state, the information widget's state, animation and
// message, and the talk window's closing; the HUD itself comes with the UI framework. Update thread.
class CActUiCtrl {
public:
    // An element of the HUD: whether it is shown and the animation it plays; a played animation ends
    // when the HUD (or a test) sets ended.
    struct Element {
        bool shown = false;
        std::string animation;
        bool ended = false;
        void Play(const char* name) {
            animation = name;
            ended = false;
        }
    };

    CActUiCtrl() = default;
    CActUiCtrl(const CActUiCtrl&) = delete;
    CActUiCtrl& operator=(const CActUiCtrl&) = delete;
    // Clears the global pointer when it is this controller.
    ~CActUiCtrl();

    // Stores this controller in the global pointer.
    void Init();
    // Null until a controller ran Init.
    static CActUiCtrl* GetInstance();

    // Play starts: the HUD shows.
    void Start() { started = true; }
    void Refresh() { ++refreshCount; }
    void CloseStatus() { statusShown = false; }
    void ShowSurvivalWave() { ++survivalWaveShown; }
    // The talk window plays its closing animation.
    void CloseTalkWindow() { ++talkWindowClosed; }

    CGameCom* gameCom = nullptr;
    // Null while the HUD has no chapter-clear widget.
    CChapterClearUi* chapterClearUi = nullptr;
    bool started = false;
    std::int32_t refreshCount = 0;
    bool statusShown = true;
    std::int32_t survivalWaveShown = 0;
    std::int32_t talkWindowClosed = 0;
    // The game-over display: 0 hidden, 1 playing "in", 2 looping.
    Element gameOver[2];
    std::int32_t gameOverState = 0;
    // The information widget: 0 hidden, 1 opening, 5 closing.
    Element info;
    std::int32_t infoState = 0;
    CInfoUi infoUi{this};
};
