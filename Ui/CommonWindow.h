#pragma once

#include <cstdint>
#include <string>

// Least form: the common window as a one-button message: open with a text, closed (-1) once the player
// has answered; the window's elements come with the UI framework. Update thread.
class CCommonWindow {
public:
    void OpenOk(const char* message) {
        _message = message != nullptr ? message : "";
        state = 0;
    }
    // The player's answer closes the window.
    void Answer() { state = -1; }
    bool IsOpen() const { return state != -1; }
    const std::string& GetMessage() const { return _message; }

    std::int32_t state = -1;

private:
    std::string _message;
};
