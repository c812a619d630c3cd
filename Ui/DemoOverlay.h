#pragma once

#include <cstdint>

class CGameCom;
class CScriptUi;

// A subtitle line a cutscene voice hands the overlay: the text (owned by the cutscene text table, valid
// while shown) and two values the overlay keeps without reading them.
struct DemoSubtitle {
    const char* text = nullptr;
    std::int32_t value = 0;
    float time = -1.0f;
};

// The cutscene overlay: subtitles of real-time cutscenes and a strip of control hints, shown only while
// "DispActUiAll" and "DispDemoJimakuUi" are set. Each shown line is counted until its voice ends; the
// last count-down fades the subtitle out while the overlay stays open for the next line.
// Threads: Update thread; the count-down comes from a voice's end listener, which the sound player calls
// from its own update on the Update thread, so it runs at once.
class CDemoOverlay {
public:
    static constexpr std::int32_t kHintSize = 64;

    CDemoOverlay() = default;
    CDemoOverlay(const CDemoOverlay&) = delete;
    CDemoOverlay& operator=(const CDemoOverlay&) = delete;

    void Setup(CGameCom* game, CScriptUi* frame, CScriptUi* subtitle, CScriptUi* hints);
    void Open();
    void ShowSubtitle(const DemoSubtitle& line);
    // One line's voice has ended.
    void CountDown();
    void Close();
    void Update(float dt);

    const DemoSubtitle& GetSubtitle() const { return _subtitle; }
    CScriptUi* GetSubtitleElement() const { return _subtitleElement; }
    CScriptUi* GetHintElement() const { return _hints; }
    const char* GetHintText() const { return _hint; }

    // -1 off, 0 on.
    std::int32_t mode = -1;
    float helpTime = 0.0f;
    std::uint8_t isOpen = 0;
    std::uint8_t helpOnInput = 1;
    std::int32_t pending = 0;

private:
    bool switchedOn() const;
    void refreshHint();

    CScriptUi* _frame = nullptr;
    CScriptUi* _subtitleElement = nullptr;
    CScriptUi* _hints = nullptr;
    DemoSubtitle _subtitle;
    CGameCom* _game = nullptr;
    char _hint[kHintSize] = {};
    char _hintSource[kHintSize] = {};
};
