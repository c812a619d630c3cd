#include "Game/Scene/SceneEventHub.h"

#include "Game/Presentation/ModelComponent.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include <exception>
#include <string>

CSceneEventHub::CSceneEventHub(IEvent* parent) {
    if (parent != nullptr) {
        parent->AddChild(this);
    }
    _scenePostEffect.priority = 0;
    _scenePostEffect.weight = 1.0f;
    _demoResetPostEffect.priority = 3;
    _demoResetPostEffect.weight = 0.0f;
    Bind("RegisterDemoResetPost", [this](void*) {
        target()->Send("RegisterPostEffect", &_demoResetPostEffect);
        return false;
    });
    Bind("UnregisterDemoResetPost", [this](void*) {
        target()->Send("UnregisterPostEffect", &_demoResetPostEffect);
        return false;
    });
}

CSceneEventHub::~CSceneEventHub() {
    RemoveAllHandlers();
}

void CSceneEventHub::SetPostEffectName(const char* name) {
    _scenePostEffect.name = CStringHash(name);
    _demoResetPostEffect.name = CStringHash(name);
}

void CSceneEventHub::RefreshPostEffect() {
    target()->Send("UnregisterPostEffect", &_scenePostEffect);
    try {
        PostEffectSettings::Load(_scenePostEffect.settings, _scenePostEffect.name);
    } catch (const std::exception& error) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string((std::string("post effect \"") + _scenePostEffect.name.GetString() +
                         "\" refused: " + error.what())
                            .c_str()));
    }
    SetModelColor(_scenePostEffect.settings.secondColour);
    target()->Send("RegisterPostEffect", &_scenePostEffect);
}

CStringHash CSceneEventHub::MakeOverBerserkPostEffectName() const {
    return CStringHash((std::string("overberserk_") + _scenePostEffect.name.GetString()).c_str());
}
