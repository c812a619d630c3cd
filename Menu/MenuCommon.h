#pragma once
// The common screen's widgets as the stage selects, the story menu and the practice page use them:
// message panel, menu title, the black filter pair behind dialogs and the info window. Each call does
// nothing without a common screen. Update thread.

#include <array>
#include <cstdint>

class CCommonWindow;
class CScriptUi;

// The pad bits the menus read (pressed for decide and cancel, repeat for the moves).
namespace MenuPad {
inline constexpr std::uint32_t kUp = 1u << 0;
inline constexpr std::uint32_t kRight = 1u << 1;
inline constexpr std::uint32_t kDown = 1u << 2;
inline constexpr std::uint32_t kLeft = 1u << 3;
inline constexpr std::uint32_t kCancel = 1u << 4;
inline constexpr std::uint32_t kDecide = 1u << 7;
inline constexpr std::uint32_t kR1 = 1u << 8;
inline constexpr std::uint32_t kL1 = 1u << 9;
} // namespace MenuPad

// A game text of the category, the empty text when missing.
const char* MenuText(const char* name, int subIndex, int category = 0);
// A right click this frame (the menus' cancel).
bool IsMenuRightClicked();
// Plays the animation unless it is the element's current one.
void PlayAnimUnlessCurrent(CScriptUi* element, const char* animation);
// No animation, or the current one at its end.
bool IsAnimDone(const CScriptUi* element);
// Yes and No of a start window: the selected button lit, the other one dark.
void ShowSelectedButton(const std::array<CScriptUi*, 2>& buttons, std::int32_t selected);
// The start window's opening step: once its "in" has ended both buttons show; true then.
bool ShowButtonsOnceIn(CScriptUi* window, const std::array<CScriptUi*, 2>& buttons);
// The step after a button was pushed: once the push has played, the window plays "out" and the buttons
// hide; true then.
bool LeaveWindowAfterPush(CScriptUi* window, const std::array<CScriptUi*, 2>& buttons, std::int32_t pushed);

// The message panel with a description and a key help (texts of up to 2047 characters are cut).
void OpenMenuHelp(const char* description, const char* keyHelp);
// Starts closing the message panel; nothing when hidden or closing.
void CloseMenuHelp();
// Hidden (not shown and not closing).
bool IsMenuHelpHidden();
void SetMenuTitle(std::int32_t title, std::int32_t priority);
// Plays the title's "out" unless it is closing or none is shown.
void CloseMenuTitle();
bool IsMenuTitleHidden();
// The black filter behind a dialog at a draw priority, and its closing.
void OpenMenuFilters(std::int32_t priority);
void CloseMenuFilters();
// The info window (the transition curtain): opened in a variant unless opening or open; closing asked
// when shown; settled when at rest or looping; closed when its state is 0.
void OpenMenuInfoWindow(std::int32_t variant);
void CloseMenuInfoWindow();
bool IsMenuInfoWindowSettled();
bool IsMenuInfoWindowClosed();
// The common dialog window, null without a common screen.
CCommonWindow* GetMenuCommonWindow();
