#pragma once

#include "Common/TextTag.h"
#include "Ui/UiBase.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

class CFileCatalog;
class CGameCom;
class CScriptUi;
class CUiBase;
namespace Xellib {
class DataTexture;
}

// The menus' logical pad bits and mouse click bits.
namespace MenuInput {
inline constexpr std::uint32_t kUp = 1u << 0;
inline constexpr std::uint32_t kRight = 1u << 1;
inline constexpr std::uint32_t kDown = 1u << 2;
inline constexpr std::uint32_t kLeft = 1u << 3;
inline constexpr std::uint32_t kCancel = 1u << 4;
inline constexpr std::uint32_t kTriangle = 1u << 5;
inline constexpr std::uint32_t kSquare = 1u << 6;
inline constexpr std::uint32_t kDecide = 1u << 7;
inline constexpr std::uint32_t kLeftClick = 0x1;
inline constexpr std::uint32_t kRightClick = 0x2;
// The mouse buttons clicked this frame.
std::uint32_t Clicks();
} // namespace MenuInput

// The image item of the catalogue's data pack of that name; an absent pack or item raises
// "invalid unordered_map<K, T> key".
Xellib::DataTexture* FindPackImage(const CFileCatalog* catalog, const char* pack, const char* item);
// A system sound of the menus, played only while the system sound player is ready.
void PlayMenuSe(const char* name);
// The style (by name, kept by pointer) a text slot of the element is drawn with.
void SetSlotStyle(CUiBase& element, std::int32_t slot, const char* style);
// Both scales of a text slot of the element.
void SetSlotScale(CUiBase& element, std::int32_t slot, float scale);
// A game text of the current language; "" when the table lacks it.
const char* MenuText(int category, const char* name, int subIndex);
// A text buffer formatted through the checked formatter.
template <std::size_t N>
void FormatInto(std::array<char, N>& out, const char* format,
                std::initializer_list<FormatArgument> arguments) {
    FormatText(out.data(), static_cast<int>(N), format, arguments.begin(),
               static_cast<int>(arguments.size()));
}
// A frame hook calling back with the element it runs on.
UiHook ElementHook(std::function<void(CScriptUi& element)> call);
// The element's current animation is this one and has reached its end.
bool AnimEnded(const CUiBase& element, const char* animation);

// The cursor over a scrolled list: the current entry is top + pos. Plain record.
struct CListCursor {
    // 1 the cursor moved, 2 the list scrolled, 0 nothing (an end without wrap).
    std::int32_t MoveNext();
    std::int32_t MovePrev();

    std::int32_t pos = 0;
    std::int32_t count = 0;
    std::int32_t top = 0;
    std::int32_t visible = 0;
    bool wrap = false;
};

// The menu background "ui_mainmenu_bg" of the pause and equipment screens. Update thread.
class CMenuBackground {
public:
    // Installs the frame hook that keeps the background slightly enlarged.
    void Init(CScriptUi* element, CGameCom* game);
    // Renders it (alone) looping; nothing when it is rendered already.
    void Show();
    // The owner's update: a requested hide (state 1) switches the element off and resets its display.
    void UpdateHide();
    CScriptUi* GetElement() const { return _element; }

    // -1 idle, 0 shown, 1 hide requested.
    std::int32_t state = -1;

private:
    CScriptUi* _element = nullptr;
    CGameCom* _game = nullptr;
};

// The pause screen's free-camera logo "freeCamera_logo". Update thread.
class CFreeCameraLogo {
public:
    // The catalogue holds the per-language "Pause_..." packs.
    void Init(CScriptUi* element, CGameCom* game, CFileCatalog* catalog);
    void Show();
    // The "freeCamera" item of the text language's pause pack on the joint "freeCamera_rogo"; another
    // language index leaves the picture as it is. An absent item raises "invalid unordered_map<K, T> key".
    void SetPicture();
    // Any of the twelve low pad buttons pressed, or a left or right click, dismisses the free camera.
    void Update();

    // 0 shown, 1 the player dismissed the free camera.
    std::int32_t state = 0;

private:
    CScriptUi* _element = nullptr;
    CGameCom* _game = nullptr;
    CFileCatalog* _catalog = nullptr;
};

// The pause screen's tutorial list: titles and unlocked flags of the tutorials it offers. Update thread.
class CTutorialList {
public:
    static constexpr std::int32_t kTutorials = 15;
    static constexpr std::size_t kTextSize = 64;

    explicit CTutorialList(CGameCom* game = nullptr) : _game(game) {}
    // Titles "TUTORIAL_TITLE_%03d" and flags "OpenTutorial%02d" of tutorials 1 to count.
    void Fill();
    const char* GetTitle(std::int32_t i) const { return title.at(static_cast<std::size_t>(i)).data(); }

    std::int32_t pollState = -1;
    std::int32_t result = 0;

private:
    CGameCom* _game;
    std::int32_t _reserved = 0;

public:
    std::int32_t count = 0;
    std::array<bool, kTutorials> unlocked{};
    std::array<std::array<char, kTextSize>, kTutorials> title{};
};
