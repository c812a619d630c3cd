#include "Game/Stage/DemoRequest.h"

#include "Game/Character/CharacterComponent.h"
#include "Game/Demo/ActorOffice.h"
#include "Game/Demo/DemoCore.h"
#include "Game/Demo/DemoInfo.h"
#include "Game/Demo/DemoScreen.h"
#include "Game/Demo/LoadRegistDemoData.h"
#include "Game/Pawn/Pawn.h"
#include "Runtime/Private/Demo/DemoDataBase.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include <algorithm>
#include <optional>

namespace {

// The fade back in after a cutscene that ended on black.
constexpr float kFadeBackFrames = 30.0f;

bool holds(const auto& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void removeFirst(std::vector<std::string>& names, const std::string& name) {
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) {
        names.erase(found);
    }
}

std::size_t keepLimit() {
    const XelEngine::DemoDataBase* dataBase = XelEngine::DemoDataBase::peek();
    return dataBase != nullptr && dataBase->keepLimit > 0 ? static_cast<std::size_t>(dataBase->keepLimit)
                                                          : TDemoTheater::kDefaultKeepLimit;
}

void sendOn(IEvent* hub, const char* name) {
    if (hub != nullptr) {
        hub->GetParent()->Send(CHashWrap(name), nullptr);
    }
}

} // namespace

TDemoTheater::TDemoTheater(CFileCatalog* dataCatalog, TPlayerController* playerController, IEvent* sceneHub,
                           TPawnManager* pawnParent)
    : dataCatalog(dataCatalog), sceneHub(sceneHub) {
    actorOffice = new TActorOffice(playerController, pawnParent);
    appendChild(actorOffice);
    illustTask = new TDemoIllust(sceneHub, dataCatalog);
    appendChild(illustTask);
    fadeTask = new TDemoFade(sceneHub);
    appendChild(fadeTask);
}

bool TDemoTheater::registered(const std::string& demoName) const {
    return holds(registeredDemos, demoName);
}

bool TDemoTheater::prepared(const std::string& demoName) const {
    return holds(preparedDemos, demoName);
}

void TDemoTheater::addRequest(const RealTimeDemoRequest& request) {
    playQueue.push_back(request);
    playQueue.back().state = 2;
}

std::int32_t TDemoTheater::update() {
    if (!loadQueue.empty()) {
        if (const std::int32_t state = serveLoad(); state != Running) {
            return state;
        }
    }
    if (playQueue.empty()) {
        return Running;
    }
    const RealTimeDemoRequest& request = playQueue.front();
    const std::string name = request.name.c_str();
    if (!registered(name)) {
        const std::optional<DemoInfo> info = FindDemoInfo(name);
        if (!info) {
            dropFirstRequest();
            return Running;
        }
        const bool queued = std::any_of(loadQueue.begin(), loadQueue.end(),
                                        [&](const DemoLoadRequest& load) { return load.demoName == name; });
        if (!queued) {
            loadQueue.push_back({info->packageName, name, -1});
        }
        return Running;
    }
    if (prepared(name)) {
        return play(request);
    }
    if (actorOffice->prepare(request, dataCatalog, kPrepared)) {
        return Idle;
    }
    preparedDemos.push_back(name);
    return Running;
}

std::int32_t TDemoTheater::serveLoad() {
    const DemoLoadRequest& load = loadQueue.front();
    if (registered(load.demoName)) {
        // Delivered at the end of this visit: nothing else reports to the theater while it runs.
        postEvent(kRegistered);
        return Running;
    }
    appendChild(new TLoadRegistDemoData(kRegistered, load.packageName, load.demoName));
    if (registeredDemos.size() >= keepLimit()) {
        registeredDemos.pop_front();
    }
    registeredDemos.push_back(load.demoName);
    return Idle;
}

std::int32_t TDemoTheater::play(const RealTimeDemoRequest& request) {
    if (!FindDemoInfo(request.name.c_str())) {
        actorOffice->endDemo();
        removeFirst(preparedDemos, request.name.c_str());
        dropFirstRequest();
        return Running;
    }
    sendOn(sceneHub, "PlayDemo");
    for (const auto& [cast, pawn] : actorOffice->actorRoot->actorPawns) {
        if (pawn->HasTag(CHashWrap("ActionWithDemo"))) {
            pawn->RemoveTag(CHashWrap("ActionWithDemo"));
            pawn->AddTag(CHashWrap("Action"));
        }
    }
    startDemo(request);
    postToStage(request.startEvent);
    if (CActUiCtrl* hud = CActUiCtrl::GetInstance()) {
        hud->BeginRealTimeDemo(request.scriptFlag != 0);
    }
    isPlaying = 1;
    return Idle;
}

bool TDemoTheater::startDemo(const RealTimeDemoRequest& request) {
    const std::string name = request.name.c_str();
    const std::optional<DemoInfo> info = FindDemoInfo(name);
    if (!info) {
        return false;
    }
    const std::uint8_t skippable = request.scriptFlag != 0 && info->noSkipWord == 0 ? 1 : 0;
    const std::uint8_t fadeOnSkip = info->fadeOnSkipWord != 0 ? 1 : 0;
    XelEngine::Component::DemoPlayParam param;
    param.startFrame = 0.0f;
    param.loopEnd = -1.0f;
    param.loop = 0;
    const auto& actors = actorOffice->actorRoot->actorPawns;
    for (const DemoInfoCast& cast : info->casts) {
        const auto found = actors.find(cast.castName);
        if (found == actors.end()) {
            // Its pawn could not be made: the cutscene plays the cast from its own data.
            Xellib::DebugLog::getInstance().printError(
                tsd::string(("cutscene \"" + name + "\": no actor for the cast " + cast.castName).c_str()));
            continue;
        }
        CCharacterComponent* character = nullptr;
        found->second->Send(CHashWrap("GetCharacterComponent"), &character);
        param.namedObjects.emplace_back(cast.castName, character);
        param.actorObjects.push_back(found->second);
    }
    if (info->faceMotionWord == 0) {
        for (const auto& [cast, pawn] : actors) {
            pawn->Send(CHashWrap("StartFaceMotion"), nullptr);
        }
    }
    currentCore = new TDemoCore(name, param, kDemoEnded, sceneHub, fadeOnSkip, skippable, request.transform);
    appendChild(currentCore);
    return true;
}

std::int32_t TDemoTheater::event(std::int32_t argument) {
    switch (argument) {
    case kRegistered:
        if (!loadQueue.empty()) {
            const std::int32_t code = loadQueue.front().doneCode;
            loadQueue.erase(loadQueue.begin());
            postToStage(code);
        }
        break;
    case kPreparedAndDropped:
        if (!playQueue.empty()) {
            preparedDemos.push_back(playQueue.front().name.c_str());
            dropFirstRequest();
        }
        break;
    case kPrepared:
        if (!playQueue.empty()) {
            preparedDemos.push_back(playQueue.front().name.c_str());
        }
        break;
    case kDemoEnded:
        endDemo();
        break;
    default:
        break;
    }
    return Running;
}

void TDemoTheater::endDemo() {
    actorOffice->endDemo();
    if (CActUiCtrl* hud = CActUiCtrl::GetInstance()) {
        hud->EndRealTimeDemo();
    }
    isPlaying = 0;
    currentCore = nullptr;
    if (!playQueue.empty() && playQueue.front().fadeFlag != 0 && fadeTask->mode == TDemoFade::kFadingOut) {
        fadeTask->fadeIn(kFadeBackFrames);
    }
    illustTask->clear();
    if (!playQueue.empty()) {
        removeFirst(preparedDemos, playQueue.front().name.c_str());
        dropFirstRequest();
    }
}

void TDemoTheater::dropFirstRequest() {
    const std::int32_t code = playQueue.front().endEvent;
    playQueue.erase(playQueue.begin());
    postToStage(code);
}

void TDemoTheater::postToStage(std::int32_t code) {
    if (code >= 0 && parent() != nullptr) {
        parent()->postEvent(code);
    }
}

void TDemoTheater::unregistAllDemos() {
    XelEngine::DemoDataBase* dataBase = XelEngine::DemoDataBase::peek();
    if (dataBase == nullptr) {
        return;
    }
    while (!dataBase->demos().empty()) {
        dataBase->unregistDemo(dataBase->demos().front().name);
    }
}
