/*
 * Runs the first save read as a small state machine: each step sends one request to the hub, waits
 * for the result and chooses the next request from it. A read leads straight to the end on
 * success, to a write when no save exists, and otherwise to a message, a delete and a write. A
 * failed delete or write is logged, and the parent still gets the done event.
 */
#include "Game/FirstSaveRead.h"

#include "Common/GameText.h"
#include "Game/CatchSaveResult.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/IEvent.h"
#include "Xellib/Source/System/SaveDataFile.h"

#include <cstdio>

namespace {

CCommonWindow* commonWindow() {
    CCommonUiCtrl* screen = CCommonUiCtrl::GetInstance();
    return screen != nullptr ? &screen->commonWindow : nullptr;
}

void logGoingOn(const char* what, std::int32_t result) {
    char line[96];
    std::snprintf(line, sizeof line, "first save read: %s failed (%d); the game goes on without a save file",
                  what, result);
    Xellib::DebugLog::getInstance().printError(tsd::string(line));
}

} // namespace

TFirstSaveRead::TFirstSaveRead(IEvent* applicationHub, std::int32_t doneEvent)
    : _doneEvent(doneEvent), _hub(applicationHub) {}

std::int32_t TFirstSaveRead::first() {
    _step = 0;
    return event(0);
}

// The request goes out and a catcher child is appended for its result, which event() then reads
// according to _step.
void TFirstSaveRead::send(const char* request) {
    if (_hub == nullptr) {
        return;
    }
    _hub->GetParent()->Send(CHashWrap(request), nullptr);
    appendChild(new TCatchSaveResult(_hub));
}

std::int32_t TFirstSaveRead::done() {
    if (parent() != nullptr) {
        parent()->postEvent(_doneEvent);
    }
    return Finished;
}

std::int32_t TFirstSaveRead::event(std::int32_t result) {
    switch (_step) {
    case 0:
        send("ReadSaveData");
        _step = 1;
        return Idle;
    case 1:
        if (result == SaveDataFile::Done) {
            return done();
        }
        if (result == SaveDataFile::Missing) {
            send("WriteSaveData");
            _step = 2;
            return Idle;
        }
        // Any result but Done or Missing counts as broken. _step stays 1, and Running leaves the
        // next move to update().
        if (CCommonWindow* window = commonWindow()) {
            const char* text = GetGameText(0, "SAVEDATA_BROKEN", 0);
            window->OpenOk(text != nullptr ? text : "");
        }
        return Running;
    case 2:
        if (result != SaveDataFile::Done) {
            logGoingOn("the save write", result);
        }
        return done();
    // Step 3, the delete: on success a fresh save is written, which ends through step 2.
    default:
        if (result == SaveDataFile::Done) {
            send("WriteSaveData");
            _step = 2;
            return Idle;
        }
        logGoingOn("deleting the broken save", result);
        return done();
    }
}

std::int32_t TFirstSaveRead::update() {
    // Without the common screen nobody can be asked: the broken save is replaced at once.
    if (CCommonWindow* window = commonWindow(); window != nullptr && window->IsOpen()) {
        return Running;
    }
    send("DeleteSaveData");
    _step = 3;
    return Idle;
}
