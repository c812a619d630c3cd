#pragma once

#include "Xellib/Source/System/FixedString.h"

#include <cstdint>

class CCommonUiCtrl;
class CGameCom;
class CScriptUi;

// The display length of a text: one per character (a UTF-8 sequence counts once, a byte that starts
// none counts one) and two per tag ("<" through the next ">" or the end); 0 for no text.
std::int32_t MeasureTextUnits(const char* text);

// The message panel ("hic_panel"): one or two lines of help on plates whose length follows the text; a
// text too long for its plate scrolls through it. Update thread.
class CHicPanel {
public:
    // The two lines a screen hands over; a longer text than 2047 characters is cut.
    struct TEXT {
        tsd::fixed_string<2048> text0;
        tsd::fixed_string<2048> text1;
    };
    static constexpr std::size_t kTextSize = 2048;

    CHicPanel() = default;
    CHicPanel(const CHicPanel&) = delete;
    CHicPanel& operator=(const CHicPanel&) = delete;

    // Looks up ("hic_panel", 0); a missing element raises "invalid unordered_map<K, T> key".
    void Setup(CGameCom* game, CCommonUiCtrl* screen);
    void Open(const TEXT& text);
    // Starts closing; nothing when hidden or closing already.
    void Close();
    void Update(float dt);

    CScriptUi* GetElement() const { return _element; }
    const char* GetText0() const { return _text0; }
    const char* GetText1() const { return _text1; }
    // The plate width of a display length in the current text language.
    static float PlateWidth(std::int32_t count);

    std::int32_t count0 = 0;
    float scroll0 = 0.0f;
    std::int32_t count1 = 0;
    float scroll1 = 0.0f;
    // -1 hidden, 0 opening asked, 1 texts replaced while shown, 2 opening, 3 open, 4 closing.
    std::int32_t state = -1;

private:
    void bindAndMeasure();
    void layout(float dt);

    CScriptUi* _element = nullptr;
    CGameCom* _game = nullptr;
    char _text0[kTextSize] = {};
    char _text1[kTextSize] = {};
    char _raw1[kTextSize] = {};
    char _raw0[kTextSize] = {};
};

// The notice window ("ui_infoWindow"): a modal message with one "YES" button over the black filter;
// decide or cancel dismisses it. Update thread.
class CCommonNoticeWindow {
public:
    static constexpr std::size_t kTextSize = 2048;

    CCommonNoticeWindow() = default;
    CCommonNoticeWindow(const CCommonNoticeWindow&) = delete;
    CCommonNoticeWindow& operator=(const CCommonNoticeWindow&) = delete;

    void Setup(CScriptUi* element, CScriptUi* button, CScriptUi* filter, CGameCom* game);
    // A text over 2047 characters is cut.
    void Open(const char* text);
    void Close();
    void Update();

    const char* GetText() const { return _text; }
    CScriptUi* GetElement() const { return _element; }

    // 0 hidden, 1 opening, 2 open, 3 closing.
    std::int32_t state = 0;

private:
    CScriptUi* _element = nullptr;
    CScriptUi* _button = nullptr;
    CScriptUi* _filter = nullptr;
    CGameCom* _game = nullptr;
    char _text[kTextSize] = {};
};
