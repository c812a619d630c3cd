#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Least form: the common window as a one-button message or a two-button question: open with a text,
// closed (-1) once the player has answered; a question's result is 1 for the first button, 2 for the
// second or a cancel; a select list whose result is -1 when cancelled, else the chosen item is its top
// row plus cursor. The window's elements come with the UI framework. Update thread.
class CCommonWindow {
public:
    static constexpr std::size_t kNameSize = 64;
    using Names = const char (*)[kNameSize];

    // A select list of count names (enabled flags per name).
    void OpenList(const char* caption, Names names, const std::uint8_t* enabled, std::int32_t count) {
        OpenOk(caption);
        listNames.clear();
        for (std::int32_t i = 0; i < count && names != nullptr; ++i) {
            listNames.emplace_back(names[i]);
        }
        listEnabled.assign(enabled, enabled + (enabled != nullptr ? count : 0));
        listTop = 0;
        listOffset = 0;
        listCursor = 0;
    }
    // The player chose a list item (or cancelled with -1); the window closes.
    void Choose(std::int32_t item) {
        state = -1;
        listTop = 0;
        listOffset = item < 0 ? 0 : item;
        listCursor = listOffset;
        result = item < 0 ? -1 : 1;
    }
    void OpenOk(const char* message) {
        _message = message != nullptr ? message : "";
        state = 0;
        result = 0;
        question = false;
    }
    // A question with "YES" on the first button and "NO" on the second.
    void OpenYesNo(const char* message, bool firstSelected) {
        OpenOk(message);
        question = true;
        cursor = firstSelected ? 0 : 1;
    }
    // The player's answer closes the window; button 0 first, 1 second, any other a cancel.
    void Answer(std::int32_t button = 0) {
        state = -1;
        result = button == 0 ? 1 : 2;
    }
    bool IsOpen() const { return state != -1; }
    // Moves the open list's cursor to an item.
    void SetListCursor(std::int32_t item) { listCursor = item; }
    const std::string& GetMessage() const { return _message; }

    std::int32_t state = -1;
    // 0 while unanswered.
    std::int32_t result = 0;
    bool question = false;
    std::int32_t cursor = 0;
    // The open list: its top row, the cursor's row below the top, and the item its cursor is on.
    std::int32_t listTop = 0;
    std::int32_t listOffset = 0;
    std::int32_t listCursor = 0;
    std::vector<std::string> listNames;
    std::vector<std::uint8_t> listEnabled;

private:
    std::string _message;
};
