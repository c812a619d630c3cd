#pragma once

#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <cstdint>
#include <string>

class CCommonUiCtrl;
class CFileCatalog;
class CGameCom;
class CMenuCtrlBase;
class CUiCtrlBase;

// A menu mode or screen task: created with the event it posts to its creator when it ends (its return
// event); its state is the number of the last event it received. Update thread.
class CMenuModeTask : public CTask {
public:
    CMenuModeTask(CGameCom* game, std::int32_t returnEvent) : _game(game), _returnEvent(returnEvent) {}

    std::int32_t update() override { return state(); }
    // Remembers the event as the task's state, then runs the task's step for it.
    std::int32_t event(std::int32_t number) final {
        _stepPending = false;
        _state = number;
        return Step(number);
    }
    void sync() override {}
    void draw() override {}
    // A throw out of the mode goes back to where it was opened from (BackEvent), after the mode's
    // CloseBorrowedScreens. The mode's own screens go with the mode.
    std::int32_t takeOut() override;
    std::string shownScreen() const override;

    std::int32_t GetModeState() const { return _state; }
    std::int32_t GetReturnEvent() const { return _returnEvent; }

protected:
    virtual std::int32_t Step(std::int32_t number) = 0;
    // A step for the task itself, delivered on the next update; while one is on its way, asking again
    // (an update waiting on a condition each frame) changes nothing.
    void PostStep(std::int32_t step) {
        if (!_stepPending) {
            _stepPending = true;
            PostEventAfter(this, 0.0f, step);
        }
    }
    bool IsStepPending() const { return _stepPending; }
    // Loads a screen over the catalogue and waits for it; the loading task posts the event.
    void LoadScreen(CMenuCtrlBase& screen, CFileCatalog& catalog, const char* name, std::int32_t event);
    // The loaded catalogue's entries done, the screen built, then the step.
    void BuildScreen(CMenuCtrlBase& screen, CFileCatalog& catalog, std::int32_t step);
    // The same for a screen the mode can run without: a screen its data cannot build is refused with a
    // log line and left unbuilt (it shows nothing), and the step still comes.
    void BuildScreenOrRefuse(CMenuCtrlBase& screen, CFileCatalog& catalog, std::int32_t step);
    // The common opening: with last event 3, once the info window has settled, closes it and posts 4.
    void OpenWhenInfoWindowSettled();
    // While the last event is 5: updates the screen with the display frame step and posts the step once
    // the screen's closing state reads -1 (at once without a screen).
    void WatchScreen(CMenuCtrlBase* screen, const std::int32_t* closingState, std::int32_t step);
    // Posts the return event to the creator; the task's state becomes 0 and it finishes.
    std::int32_t Report() { return ReportEvent(_returnEvent); }
    std::int32_t ReportEvent(std::int32_t event) {
        _state = 0;
        if (parent() != nullptr) {
            parent()->postEvent(event);
        }
        return Finished;
    }
    CGameCom* Game() const { return _game; }
    // The screen the mode drives now, for the take-out's line; LoadScreen and WatchScreen set it.
    void Shows(const CUiCtrlBase* screen) { _shown = screen; }
    // Screens the mode borrowed from others (the pause screen's pages) are closed on a take-out.
    virtual void CloseBorrowedScreens() {}
    // The event that goes back to where the mode was opened from: the return event, unless that one
    // starts something.
    virtual std::int32_t BackEvent() const { return _returnEvent; }

    std::int32_t _state = 0;

private:
    CGameCom* _game;
    const CUiCtrlBase* _shown = nullptr;
    std::int32_t _returnEvent;
    bool _stepPending = false;
};

// The common info window has settled (true without a common screen).
bool IsInfoWindowSettled();
// Closes the common info window when it is shown.
void CloseInfoWindowIfShown();
// Sets a loaded screen up; a screen its data cannot build is refused with a log line and left unbuilt
// (it shows nothing). Whether it was built.
bool SetupScreenOrRefuse(CMenuCtrlBase& screen);
// Opens the common info window in a variant (nothing without a common screen).
void OpenInfoWindow(std::int32_t variant);
// Closes the common message panel and hides the common menu title (nothing without a common screen).
void CloseHicPanel();
void HideMenuTitle();
// The display frame step (0 while the window has no focus or the store overlay is shown).
float DisplayFrameStep();
