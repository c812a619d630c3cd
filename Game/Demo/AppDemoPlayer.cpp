#include "Game/Demo/AppDemoPlayer.h"

#include "Game/Demo/AppEventerDemo.h"
#include "Runtime/Private/Demo/DemoObject.h"
#include "Runtime/Private/Obj/Component/Camera/Camera.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/System/Singleton.h"

using XelEngine::Component::DemoPlayParam;

namespace {

std::string g_currentDemoName;

void resetAppDemoPlayerForTesting() {
    g_currentDemoName.clear();
}
const Xellib::SingletonResetRegistration g_resetAppDemoPlayer(&resetAppDemoPlayerForTesting);

} // namespace

void AppDemoPlayer::registerClassNames() {
    DemoPlayer::registerClassNames();
    registerClassName("AppDemoPlayer");
}

void AppDemoPlayer::beginDemoCamera() {
    DemoPlayer::beginDemoCamera();
    XelEngine::Component::Camera* camera = state().camera;
    for (int layer : {10, 7, 8, 5}) {
        camera->addLayer(layer);
    }
    Xellib::Camera& own = camera->getCamera();
    const float farClip = own.getFar();
    own.setNear(0.05f);
    own.setFar(farClip);
}

void AppDemoPlayer::setNamedObjects(const DemoPlayParam& request) {
    objectsByName.clear();
    for (std::size_t i = 0; i < request.namedObjects.size(); ++i) {
        Xellib::Task* actor = i < request.actorObjects.size() ? request.actorObjects[i] : nullptr;
        objectsByName.emplace(request.namedObjects[i].first, actor);
    }
}

Xellib::Task* AppDemoPlayer::findNamedObject(const std::string& name) const {
    const auto found = objectsByName.find(name);
    return found != objectsByName.end() ? found->second : nullptr;
}

bool DemoAel::onAudioEnd(XelEngine::Component::AudioPlay*) {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->CountDownSubtitle();
    }
    return true;
}

DemoAel* GetDemoAel() {
    // Holds nothing, so there is nothing to reset.
    static DemoAel listener;
    return &listener;
}

void attachDemoPlayerAndEventer(XelEngine::DemoObject* demoObject, IEvent* hub) {
    auto* player = XelEngine::createComponent<AppDemoPlayer>(true);
    demoObject->attachChild(player, {0, 0, 0});
    auto* eventer = XelEngine::createComponent<AppEventerDemo>(true, hub);
    demoObject->attachChild(eventer, {0, 0, 0});
}

bool playDemoOnObject(XelEngine::DemoObject* demoObject, const std::string& name,
                      const DemoPlayParam* request) {
    g_currentDemoName = name;
    if (auto* player = dynamic_cast<AppDemoPlayer*>(demoObject->getPlayer())) {
        if (request != nullptr) {
            player->setNamedObjects(*request);
        } else {
            player->objectsByName.clear();
        }
    }
    return demoObject->play(name, request);
}

const std::string& CurrentDemoName() {
    return g_currentDemoName;
}
