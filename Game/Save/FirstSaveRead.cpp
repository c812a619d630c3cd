#include "Game/Save/FirstSaveRead.h"

#include "Common/GameText.h"
#include "Game/Save/CatchSaveResult.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/IEvent.h"
#include "Xellib/Source/System/SaveDataFile.h"

#include <cstdio>

namespace {

void logReadLine(const char* text) {
    Xellib::DebugLog::getInstance().printError(tsd::string(text));
}

void logGoingOn(const char* what, std::int32_t result) {
    char line[96];
    std::snprintf(line, sizeof line, "first save read: %s failed (%d); the game goes on without a save file",
                  what, result);
    logReadLine(line);
}

} // namespace

TFirstSaveRead::TFirstSaveRead(IEvent* applicationHub, std::int32_t doneEvent)
    : _doneEvent(doneEvent), _hub(applicationHub) {}

std::int32_t TFirstSaveRead::first() {
    _step = 0;
    return event(0);
}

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

void TFirstSaveRead::deleteBrokenSave() {
    send("DeleteSaveData");
    _step = 3;
}

std::int32_t TFirstSaveRead::update() {
    const CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    if (common != nullptr && common->commonWindow.mode != -1) {
        return Running;
    }
    deleteBrokenSave();
    return Idle;
}

void TFirstSaveRead::childTakenOut(Xellib::Task&) {
    postEvent(SaveDataFile::Failed);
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
        if (result == SaveDataFile::CheckFailed) {
            logReadLine("first save read: the save was refused (-2); a new game's image replaces it");
            if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
                common->commonWindow.OpenOk(GetSystemText("SAVEDATA_BROKEN", 0));
                return Running;
            }
            deleteBrokenSave();
            return Idle;
        }
        // The file may be a good save that could not be read this time: it is left as it is, and the
        // save data manager writes nothing over it this run.
        logReadLine("first save read: reading the save failed; the file is kept and nothing is saved over it "
                    "this run");
        return done();
    case 2:
        if (result != SaveDataFile::Done) {
            logGoingOn("the save write", result);
        }
        return done();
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
