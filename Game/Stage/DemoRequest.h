#pragma once

#include "Xellib/Source/System/BasicString.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CFileCatalog;
class CPawnScript;
class IEvent;
class TPawn;
class TPawnManager;
class TPlayerController;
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

// Least form: the in-stage theater keeps its request queue and cast table and plays every cutscene as
// an empty one: a request taken starts (its start event posted to the play task) at the theater's next
// update and ends (its end event posted) at Finish, or at the update after when finishAtOnce is set;
// the loading, the actors and the cutscene core come with the real form. Update thread.
class TDemoTheater : public CTask {
public:
    // Appends the stage's cutscene illustrations and fade as children, listening on the scene hub.
    TDemoTheater(CFileCatalog* resources, TPlayerController* controller, IEvent* sceneHub,
                 TPawnManager* pawnManager);

    std::int32_t first() override { return Running; }
    std::int32_t update() override;

    // Takes a copy of the request into the queue; the copy's state becomes 2.
    void Request(const CDemoRequest& request);
    // Ends the cutscene that plays: a fade to black turns into a 30-frame fade back in when the request
    // asks for it, the illustrations go; nothing when none plays.
    void Finish();
    bool IsPlaying() const { return _playing; }

    std::vector<CDemoRequest> requests;
    // Cast name hash -> the stage pawn the cast stands in for.
    HashTable<CDemoCastEntry> casts;
    CFileCatalog* resources;
    TPlayerController* controller;
    IEvent* sceneHub;
    TPawnManager* pawnManager;
    TDemoIllust* illustTask = nullptr;
    TDemoFade* fadeTask = nullptr;
    bool finishAtOnce = true;

private:
    bool _playing = false;
};
