#pragma once

#include "Game/Stage/DemoRequest.h"
#include "Xellib/Source/System/CTask.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CFileCatalog;
class CPawnScript;
class TPawn;
class TPawnManager;
class TPlayerController;
struct DemoInfoCast;

// One pawn script the casts of the current cutscene use: the loaded script (shared with the actors
// that stay in the stage), the cast setting of its name and whether its resources were requested.
struct DemoActor {
    std::string scriptName;
    std::shared_ptr<CPawnScript> script;
    CDemoPawnSetting* setting = nullptr;
    std::uint8_t requested = 0;
};

// The parent of one cutscene's actor pawns; finishing it (event 1) takes them with it. Update thread.
class TActorRoot : public CTask {
public:
    static constexpr std::int32_t kRelease = 1;

    explicit TActorRoot(TPawnManager* pawnParent) : pawnParent(pawnParent) {}

    std::int32_t first() override { return Idle; }
    std::int32_t event(std::int32_t argument) override { return argument == kRelease ? Finished : Idle; }

    // Cast name -> its actor.
    std::unordered_map<std::string, TPawn*> actorPawns;
    TPawnManager* pawnParent;
};

// Turns the casts of a cutscene into actor pawns built from the pawn scripts its information record
// names, standing in for the stage pawns the play task filed in castSettings, and at the end tells
// every actor and replaced stage pawn that the cutscene is over. Idles; reacts to its loader's event.
// Update thread.
class TActorOffice : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    // Posted by the office's loader when the scripts' resources have arrived.
    static constexpr std::int32_t kLoaded = 2;

    TActorOffice(TPlayerController* playerController, TPawnManager* pawnParent);
    ~TActorOffice() override;

    std::int32_t first() override { return Idle; }
    std::int32_t event(std::int32_t argument) override;

    // Loads the casts' scripts of the request's cutscene from each setting's catalogue, else from
    // catalog. True when their resources are loading (mode is posted to the parent when they have
    // arrived and the actors stand); false when the actors were placed at once.
    bool prepare(const RealTimeDemoRequest& request, CFileCatalog* catalog, std::int32_t mode);
    // Ends every replacement and actor, releases the scripts and starts a new, empty root.
    void endDemo();
    // The record of the script name, made and its script loaded on first use; null when the script
    // could not be read (logged).
    DemoActor* getActor(const std::string& scriptName, CFileCatalog* catalog);

    // Name hash of the actor's pawn script -> the stage pawn it stands in for.
    HashTable<CDemoPawnSetting> castSettings;
    std::vector<std::unique_ptr<DemoActor>> actors;
    std::set<CFileCatalog*> pendingCatalogs;
    std::string preparingName;
    TActorRoot* actorRoot = nullptr;
    TPlayerController* playerController;
    TPawnManager* pawnParent;
    std::int32_t prepareMode = -1;

private:
    DemoActor* findActor(const std::string& scriptName) const;
    void placeActors(const std::string& demoName);
    void spawnActor(const std::string& castName, const DemoActor& actor);
    TActorRoot* newRoot();
};
