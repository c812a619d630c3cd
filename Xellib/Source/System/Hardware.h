#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Xellib/Source/System/Singleton.h"

struct HWND__;

namespace Xellib {

class SwapChainVideo;

// The display singleton: owns the video swap chain and the window procedure.
// Main thread, except setWindowMode (also the Update thread) and the plain-value queries (any thread).
class Hardware {
public:
    struct Size {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    // Created on first use together with its swap chain; never deleted.
    static Hardware* getInstance();

    Hardware(const Hardware&) = delete;
    Hardware& operator=(const Hardware&) = delete;
    virtual ~Hardware();
    virtual const char* getClassName() const;

    SwapChainVideo* getSwapChain() const { return _swapChain.get(); }

    // 0 windowed, 1 popup, 2 borderless at monitor size; the window changes at the next flip.
    void setWindowMode(std::int32_t mode);
    void gainFocus();
    void loseFocus();
    Size getWindowSize() const;

    void setCloseConfirmation(std::u16string text, std::u16string caption);
    void setCloseCallbacks(std::function<void()> onShow, std::function<void()> onCancel);
    void setResizeCallbacks(std::function<void()> before, std::function<void()> after);

    // Set once the user confirmed closing the window; stays set.
    static bool isQuitRequested();
    // From now on a close of the window is taken as confirmed, without the box: for a close asked from
    // outside the game (the frame limit, a console's Ctrl-C) and for scripted play, where no one answers.
    // Any thread.
    static void confirmClosesFromNowOn();

    // The window's procedure. Main thread.
    static std::intptr_t windowProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam);

    // Tests only: a fresh singleton with a fresh swap chain, the quit flag and the close-box settings
    // cleared.
    static void resetForTesting();

private:
    friend class Xellib::Singleton<Hardware>;
    Hardware();

    std::unique_ptr<SwapChainVideo> _swapChain;
};

} // namespace Xellib

// Posts WM_CLOSE to the window, the same path as the user closing it.
void RequestWindowClose();
