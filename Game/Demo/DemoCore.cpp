#include "Game/Demo/DemoCore.h"

#include "Game/Demo/AppDemoPlayer.h"
#include "Game/Demo/SkipDialog.h"
#include "Runtime/Private/Demo/DemoDataBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/IEvent.h"

void AppDemoObject::registerClassNames() {
    DemoObject::registerClassNames();
    registerClassName(kClassName);
}

TDemoCore::TDemoCore(const std::string& demoName, const XelEngine::Component::DemoPlayParam& playParam,
                     std::int32_t endCode, IEvent* sceneHub, std::uint8_t fadeOnSkip, std::uint8_t skippable,
                     const Xellib::Matrix44& worldMatrix)
    : demoName(demoName), endCode(endCode), playParam(playParam), sceneHub(sceneHub), fadeOnSkip(fadeOnSkip),
      skippable(skippable) {
    demoObject = XelEngine::createComponent<AppDemoObject>(true);
    demoObject->setActive(false);
    attachDemoPlayerAndEventer(demoObject, sceneHub);
    demoObject->setWorldMatrix(worldMatrix);
}

TDemoCore::~TDemoCore() {
    // The object only goes at the engine's next deletion point, and the stage may unregister the
    // cutscene before that: a player still playing then would stop on a freed record.
    if (XelEngine::Component::DemoPlayer* player = demoObject->getPlayer();
        player != nullptr && player->isPlaying() && player->stop()) {
        demoObject->setActive(false);
    }
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        manager->deleteComponent(demoObject);
    }
}

std::int32_t TDemoCore::first() {
    playDemoOnObject(demoObject, demoName, &playParam);
    return Running;
}

bool TDemoCore::playing() const {
    const XelEngine::Component::DemoPlayer* player = demoObject->getPlayer();
    return player != nullptr && player->isPlaying();
}

bool TDemoCore::skipRequested() const {
    if (skippable == 0) {
        return false;
    }
    const Xellib::Pad pad(0);
    const bool chord = ((pad.pressed & kL1) != 0 && (pad.held & kR1) != 0) ||
                       ((pad.pressed & kR1) != 0 && (pad.held & kL1) != 0);
    if (!chord || !playing()) {
        return false;
    }
    const XelEngine::Component::DemoPlayer* player = demoObject->getPlayer();
    return player->current()->demo_frame - player->state().curFrame > kSkipMargin;
}

std::int32_t TDemoCore::finish() {
    if (parent() != nullptr) {
        parent()->postEvent(endCode);
    }
    return Finished;
}

std::int32_t TDemoCore::update() {
    if (!playing()) {
        return finish();
    }
    if (skipRequested()) {
        appendChild(new TSkipDialog(fadeOnSkip, sceneHub));
        if (sceneHub != nullptr) {
            sceneHub->GetParent()->Send(CHashWrap("GameFadeIn"), nullptr);
        }
        return Idle;
    }
    return Running;
}

std::int32_t TDemoCore::event(std::int32_t argument) {
    if (argument != TSkipDialog::kDoneCode) {
        return Running;
    }
    if (XelEngine::Component::DemoPlayer* player = demoObject->getPlayer()) {
        if (player->stop()) {
            demoObject->setActive(false);
        }
    }
    return playing() ? Running : finish();
}
