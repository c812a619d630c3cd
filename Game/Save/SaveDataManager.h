#pragma once

#include "Game/Save/SaveDataRequests.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class CFileCatalog;
class CGameCom;

// Saves, loads, tests for and deletes the game context's save image as "savedata/SAVEDATA". Requests
// arrive as events on the application hub, wait in a queue holding each kind at most once and run one
// at a time as child tasks; every result is announced as "ResultSaveData". Also counts the play time.
// A save file that could not be read (-4) may still be a good save: until a later read or delete
// settles it, a save request answers -4 and writes nothing over it.
// State map: running (2) while waiting for requests, idle (3) while a request runs.
// Threads: Update thread; the file work runs on the request tasks' workers.
class TSaveDataManager : public CTask {
public:
    enum Request : std::int32_t { Load = 0, Save = 1, Exists = 2, Delete = 3 };
    static constexpr const char* kSaveName = "SAVEDATA";

    TSaveDataManager(CGameCom* game, CFileCatalog* catalog);
    ~TSaveDataManager() override;

    std::int32_t first() override;
    std::int32_t update() override;
    std::int32_t event(std::int32_t result) override;
    // A request taken out over damaged data answers as a failed one: the file on disk stays as it was.
    void childTakenOut(Xellib::Task& child) override;

    // Binds "WriteSaveData", "ReadSaveData", "ExistsSaveData", "DeleteSaveData", "IsProcSaveManager",
    // "StartPlayTime" and "StopPlayTime" on the hub; they stay bound while the manager lives. Results go
    // to the same hub.
    void BindHandlers(IEvent* applicationHub);

    // Appends a request unless the same kind already waits.
    void Queue(std::int32_t request);
    // A request waits or runs.
    bool IsProcessing() const;
    // The last read failed (-4): saves are refused.
    bool IsSaveFileUnread() const { return _saveFileUnread; }

    // The load check: a whole image whose checksum word matches and whose three player records hold
    // values in range.
    static bool CheckSaveImage(void* data, std::uint64_t size);
    // The save's three description lines from the play totals of the context.
    static std::string MakeDetailText(const CGameCom& game);
    // "save_icon_NN" for a "TextLanguage" value.
    static const char* SaveIconName(std::int32_t textLanguage);

    const SdmRequestBlock& GetRequestBlock() const { return *_block; }

private:
    void createRequest(std::int32_t request);
    IEvent* resultHub() const;

    bool _playTimeOn = false;
    float _playTime = 0.0f;
    CGameCom* _game;
    CFileCatalog* _catalog;
    std::unique_ptr<SdmRequestBlock> _block;
    std::deque<std::int32_t> _queue;
    std::int32_t _running = -1;
    bool _saveFileUnread = false;
    CEventDeleter _binding;
    IEvent* _hub = nullptr;
};
