#pragma once

#include <array>
#include <cstdint>

class CCommonUiCtrl;
class CGameCom;
class CScriptUi;

// The tutorial viewer of the common screen: one tutorial entry of up to three pages, each with a title,
// a text and two pictures named by markers at the front of the text. The pause menu, the stage's
// tutorial events and the gallery open it and wait for state -1. Update thread.
class CTutorialViewer {
public:
    static constexpr std::int32_t kPageCount = 3;
    static constexpr std::size_t kGlyphSize = 32;
    static constexpr std::size_t kTitleSize = 64;
    static constexpr std::size_t kPageTextSize = 1024;
    static constexpr std::size_t kExpandedSize = 2048;

    struct Page {
        std::int32_t pictureCount = 0;
        char text[kPageTextSize] = {};
        char pictures[2][kTitleSize] = {};
    };
    struct Entry {
        std::int32_t number = 0;
        std::int32_t pageCount = 0;
        char title[kTitleSize] = {};
        std::array<Page, kPageCount> pages{};
    };

    CTutorialViewer() = default;
    CTutorialViewer(const CTutorialViewer&) = delete;
    CTutorialViewer& operator=(const CTutorialViewer&) = delete;

    // The viewer of the common screen; null while no common screen exists.
    static CTutorialViewer* GetCommon();

    // Looks up ("tutorial", 0) ("invalid unordered_map<K, T> key" when missing) and plays "out" on it.
    void Setup(CGameCom* game, CCommonUiCtrl* screen);
    // With cancelOnFirstPageStays, cancel on the first page does not close the viewer.
    void Open(std::int32_t tutorial, bool cancelOnFirstPageStays);
    void Close();
    void Update();

    // A missing page has no pictures and an empty text.
    static void LoadTutorial(Entry& entry, std::int32_t number);

    const Entry& GetEntry() const { return _entry; }
    const char* GetPageCounter() const { return _counter; }
    const char* GetPageText() const { return _expanded.data(); }
    CScriptUi* GetElement() const { return _element; }

    std::int32_t page = 0;
    std::int32_t scroll = 0;
    std::int32_t lines = 0;
    // -1 hidden, 0 opening, 1 open, 2 closing.
    std::int32_t state = -1;
    std::uint8_t cancelClosesOnFirstPage = 0;

private:
    void input();
    void refreshPage();
    void expandGlyph(const char* name, char (&glyph)[kGlyphSize]);

    CScriptUi* _element = nullptr;
    CCommonUiCtrl* _screen = nullptr;
    CGameCom* _game = nullptr;
    char _counter[kGlyphSize] = {};
    char _decideGlyph[kGlyphSize] = {};
    std::array<char, kExpandedSize> _expanded{};
    Entry _entry;
    char _l1Glyph[kGlyphSize] = {};
    char _r1Glyph[kGlyphSize] = {};
    float _textOffset = 0.0f;
};
