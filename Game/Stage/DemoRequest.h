#pragma once

#include "Xellib/Source/System/BasicString.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CFileCatalog;
class CPawnScript;
class IEvent;
class TPawn;
class TPawnManager;
class TPlayerController;
class TActorOffice;
class TDemoCore;
class TDemoFade;
class TDemoIllust;

// A cutscene request of the stage: the cutscene, where it plays, the state the theater gives it, the
// events posted to the play task at its start and end (-1 none), and its three flags. Update thread.
struct CDemoRequest {
    tsd::string name;
    Xellib::Matrix44 transform = Xellib::Matrix44::identity();
    // 2 once the theater has taken the request.
    std::int32_t state = 0;
    std::int32_t startEvent = -1;
    std::int32_t endEvent = -1;
    std::uint8_t fadeFlag = 1;
    // The play task idles while the cutscene plays.
    std::uint8_t stopFlow = 1;
    // 1 for the flow script's cutscenes.
    std::uint8_t scriptFlag = 1;
};

// A stage pawn a cutscene cast stands in for: the names switched on in the cast's script, the pawn and
// its script, the catalogue a defeated enemy's cast loads from, its role and three flags the theater
// reads. Update thread.
struct CDemoCastEntry {
    // Name hash -> name ("EquipEkoSubWeapon" for the players of a flow-script cutscene).
    HashTable<std::string> names;
    CPawnScript* script = nullptr;
    TPawn* pawn = nullptr;
    CFileCatalog* extra = nullptr;
    std::int32_t role = 0;
    std::uint8_t killStagePawn = 0;
    std::uint8_t syncAppearance = 1;
    std::uint8_t moveStagePawn = 1;
};

using RealTimeDemoRequest = CDemoRequest;
using CDemoPawnSetting = CDemoCastEntry;

// A cutscene package the theater registers: its file, the name it registers under and the event
// posted to the play task when the request is removed (-1 none).
struct DemoLoadRequest {
    std::string packageName;
    std::string demoName;
    std::int32_t doneCode = -1;
};

// The stage's cutscenes, one at a time on one task: each queued request has its package loaded and
// registered, its actors prepared, then plays on a cutscene core with the HUD in cutscene mode, and at
// the core's end the actors go, the HUD and the fade come back and the request's end code reaches the
// play task. Owns the actor office, the illustrations and the fade for the stage's lifetime.
// Map per request: register (idle while loading) -> prepare actors (idle while loading) -> play (idle)
// -> event 4 ends it. Update thread.
class TDemoTheater : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    // Events posted to the theater.
    static constexpr std::int32_t kRegistered = 1;
    static constexpr std::int32_t kPreparedAndDropped = 2;
    static constexpr std::int32_t kPrepared = 3;
    static constexpr std::int32_t kDemoEnded = 4;
    // The cutscenes the data base keeps when nobody set its limit.
    static constexpr std::size_t kDefaultKeepLimit = 2;

    // Appends the actor office, the illustrations and the fade, in that order; the last two listen on
    // the scene hub.
    TDemoTheater(CFileCatalog* dataCatalog, TPlayerController* playerController, IEvent* sceneHub,
                 TPawnManager* pawnParent);

    std::int32_t first() override { return Running; }
    std::int32_t update() override;
    std::int32_t event(std::int32_t argument) override;

    // Takes a copy of the request into the play queue; the copy's state becomes 2.
    void addRequest(const RealTimeDemoRequest& request);
    void Request(const CDemoRequest& request) { addRequest(request); }
    // Creates the core that plays the request's cutscene with its actors; false (nothing started) when
    // the cutscene has no information record.
    bool startDemo(const RealTimeDemoRequest& request);
    // Unregisters every cutscene of the data base, oldest first, so none outlives its stage. Called by
    // the stage scene's teardown, after its tasks (the theater among them) have gone.
    static void unregistAllDemos();
    bool IsPlaying() const { return isPlaying != 0; }

    CFileCatalog* dataCatalog;
    TActorOffice* actorOffice = nullptr;
    TDemoIllust* illustTask = nullptr;
    TDemoFade* fadeTask = nullptr;
    IEvent* sceneHub;
    // The core of the cutscene that plays; null otherwise.
    TDemoCore* currentCore = nullptr;
    std::vector<DemoLoadRequest> loadQueue;
    std::vector<RealTimeDemoRequest> playQueue;
    std::deque<std::string> registeredDemos;
    std::vector<std::string> preparedDemos;
    std::uint8_t isPlaying = 0;

private:
    bool registered(const std::string& demoName) const;
    bool prepared(const std::string& demoName) const;
    std::int32_t serveLoad();
    std::int32_t play(const RealTimeDemoRequest& request);
    void endDemo();
    // Removes the first play request, posting its end code to the play task when not negative.
    void dropFirstRequest();
    void postToStage(std::int32_t code);
};
