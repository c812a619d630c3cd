#include "Game/Demo/ActorOffice.h"

#include "Common/NameHashConstants.h"
#include "Game/Boot/Load.h"
#include "Game/Demo/DemoInfo.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnScript.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <exception>
#include <utility>

namespace {

void logActor(const std::string& what, const std::exception& error) {
    Xellib::DebugLog::getInstance().printError(
        tsd::string(("cutscene actor " + what + ": " + error.what()).c_str()));
}

// Holds an actor's script for as long as the actor pawn lives: actors spawned under the stage's pawn
// manager outlive the cutscene's records.
class TActorScriptHolder : public CTask {
public:
    explicit TActorScriptHolder(std::shared_ptr<CPawnScript> script) : _script(std::move(script)) {}
    std::int32_t first() override { return Idle; }

private:
    std::shared_ptr<CPawnScript> _script;
};

// The end of a stage pawn's replacement, once: it takes the actor's place, then dies or acts again.
void bindReplacementEnd(TPawn* stagePawn, TPawn* actor, const CDemoPawnSetting& setting) {
    stagePawn->Bind(CHashWrap("EndDemoPawn"), [stagePawn, actor, move = setting.moveStagePawn,
                                               kill = setting.killStagePawn, mode = setting.role](void*) {
        if (move != 0) {
            JointMatrixRequest request;
            request.joint = CHashWrap("ido");
            actor->Send(NameHashConstants::GetJointMatrix, &request);
            // Left all zero when the actor has no model to answer with: the stage pawn stays put.
            if (request.matrix.m[3][3] != 0.0f) {
                stagePawn->SetMatrix(request.matrix);
            }
        }
        if (kill != 0) {
            for (const char* event : {"DropOrb", "Dead", "Disappear"}) {
                stagePawn->Send(CHashWrap(event), nullptr);
            }
        } else {
            stagePawn->Send(CHashWrap("Active"), nullptr);
        }
        actor->Send(CHashWrap("EnableNearCameraAlpha"), nullptr);
        if (mode == 1) {
            actor->Send(CHashWrap("Dead"), nullptr);
        }
        return true;
    });
}

} // namespace

TActorOffice::TActorOffice(TPlayerController* playerController, TPawnManager* pawnParent)
    : playerController(playerController), pawnParent(pawnParent) {
    actorRoot = newRoot();
}

TActorOffice::~TActorOffice() = default;

TActorRoot* TActorOffice::newRoot() {
    auto* root = new TActorRoot(pawnParent);
    appendChild(root);
    return root;
}

std::int32_t TActorOffice::event(std::int32_t argument) {
    if (argument != kLoaded) {
        return Idle;
    }
    for (CFileCatalog* catalog : pendingCatalogs) {
        catalog->MarkAllDone();
    }
    for (const auto& [name, setting] : castSettings) {
        if (setting.extra != nullptr) {
            setting.extra->MarkAllDone();
        }
    }
    placeActors(preparingName);
    if (parent() != nullptr) {
        parent()->postEvent(prepareMode);
    }
    return Idle;
}

DemoActor* TActorOffice::findActor(const std::string& scriptName) const {
    for (const std::unique_ptr<DemoActor>& actor : actors) {
        if (actor->scriptName == scriptName) {
            return actor.get();
        }
    }
    return nullptr;
}

DemoActor* TActorOffice::getActor(const std::string& scriptName, CFileCatalog* catalog) {
    if (DemoActor* existing = findActor(scriptName)) {
        return existing;
    }
    auto actor = std::make_unique<DemoActor>();
    actor->scriptName = scriptName;
    const auto found = castSettings.find(CHashWrap(scriptName.c_str()));
    actor->setting = found != castSettings.end() ? &found->second : nullptr;
    // Each cast's own catalogue: one cast's setting says nothing about the next cast's script.
    CFileCatalog* source =
        actor->setting != nullptr && actor->setting->extra != nullptr ? actor->setting->extra : catalog;
    actor->script = std::make_shared<CPawnScript>(source);
    if (actor->setting != nullptr) {
        if (actor->setting->script != nullptr) {
            actor->script->CopySelectedSlots(*actor->setting->script);
        }
        for (const auto& [hash, name] : actor->setting->names) {
            actor->script->SetSlotSelected(hash, true);
        }
    }
    try {
        actor->script->Load(scriptName.c_str());
    } catch (const std::exception& error) {
        logActor("script \"" + scriptName + "\" not read", error);
        return nullptr;
    }
    actors.push_back(std::move(actor));
    return actors.back().get();
}

bool TActorOffice::prepare(const RealTimeDemoRequest& request, CFileCatalog* catalog, std::int32_t mode) {
    const std::string demoName = request.name.c_str();
    if (const std::optional<DemoInfo> info = FindDemoInfo(demoName)) {
        for (const DemoInfoCast& cast : info->casts) {
            if (const DemoActor* actor = getActor(cast.scriptName, catalog)) {
                pendingCatalogs.insert(actor->script->GetCacheResource());
            }
        }
    }
    pendingCatalogs.erase(nullptr);
    bool requested = false;
    for (const std::unique_ptr<DemoActor>& actor : actors) {
        if (actor->requested != 0) {
            continue;
        }
        try {
            actor->script->LoadResources();
        } catch (const std::exception& error) {
            logActor("resources of \"" + actor->scriptName + "\" not all requested", error);
        }
        actor->requested = 1;
        requested = true;
    }
    if (!requested) {
        placeActors(demoName);
        return false;
    }
    prepareMode = mode;
    preparingName = demoName;
    TLoad* load = CreateLoadTask(this, kLoaded);
    for (CFileCatalog* pending : pendingCatalogs) {
        load->AddCacheResource(pending);
    }
    return true;
}

void TActorOffice::placeActors(const std::string& demoName) {
    const std::optional<DemoInfo> info = FindDemoInfo(demoName);
    if (!info) {
        return;
    }
    for (const DemoInfoCast& cast : info->casts) {
        if (actorRoot->actorPawns.count(cast.castName) != 0) {
            continue;
        }
        if (const DemoActor* actor = findActor(cast.scriptName)) {
            spawnActor(cast.castName, *actor);
        }
    }
}

void TActorOffice::spawnActor(const std::string& castName, const DemoActor& actor) {
    const CDemoPawnSetting* setting = actor.setting;
    TPawnManager* manager = actorRoot->pawnParent;
    TPawn* pawn = nullptr;
    if (manager != nullptr && setting != nullptr && setting->role != 0) {
        // Spawned as the manager spawns its own, but kept out of the stage's "Action" pawns until the
        // cutscene starts.
        pawn = CreatePawnTask(manager, manager->GetSystemEvent());
        BindRunSelecterHandler(pawn->ManagerEvent(), manager, pawn);
        pawn->SetOwner(manager);
        pawn->AddTag(CHashWrap("ActionWithDemo"));
    } else {
        pawn = CreatePawnTask(actorRoot, manager != nullptr ? manager->GetSystemEvent() : nullptr);
    }
    try {
        BuildPawnFromScript(actor.script.get(), pawn);
    } catch (const std::exception& error) {
        logActor("\"" + castName + "\" not built", error);
        pawn->setState(Finished);
        return;
    }
    pawn->appendChild(new TActorScriptHolder(actor.script));
    if (setting != nullptr && setting->pawn != nullptr) {
        bindReplacementEnd(setting->pawn, pawn, *setting);
        if (setting->syncAppearance != 0) {
            setting->pawn->Send(CHashWrap("SyncAppearance"), pawn);
        }
    }
    if (setting == nullptr || setting->role == 0) {
        pawn->Bind(CHashWrap("EndDemoPawn"), [pawn](void*) {
            pawn->Send(CHashWrap("Deactive"), nullptr);
            return true;
        });
    }
    actorRoot->actorPawns[castName] = pawn;
    for (const char* event : {"DisableGravity", "DisableTouch", "DisableAutoAction"}) {
        pawn->Send(CHashWrap(event), nullptr);
    }
    // Unseen until the cutscene shows the cast.
    std::int32_t render = 0;
    pawn->Send(CHashWrap("SetCharacterRender"), &render);
}

void TActorOffice::endDemo() {
    pendingCatalogs.clear();
    for (const auto& [name, setting] : castSettings) {
        if (setting.pawn != nullptr) {
            setting.pawn->Send(CHashWrap("EndDemoPawn"), nullptr);
        }
    }
    castSettings.clear();
    for (const auto& [name, pawn] : actorRoot->actorPawns) {
        pawn->Send(CHashWrap("EndDemoPawn"), nullptr);
    }
    PostEventAfter(actorRoot, 0.0f, TActorRoot::kRelease);
    actors.clear();
    actorRoot = newRoot();
}
