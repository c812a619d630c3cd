#pragma once

#include "PostEffect/PostEffectHandle.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/HashWrap.h"

// A scene's own event object, which its child tasks and components talk to, and the owner of the
// scene's two post-effect handles: the scene's settings, loaded by name, and a neutral handle that
// cutscenes push over everything while they play. Update thread.
class CSceneEventHub : public CEvent {
public:
    // With a parent the hub joins the parent's hub tree and binds its cutscene handlers there,
    // otherwise on itself.
    explicit CSceneEventHub(IEvent* parent);
    ~CSceneEventHub() override;
    CSceneEventHub(const CSceneEventHub&) = delete;
    CSceneEventHub& operator=(const CSceneEventHub&) = delete;

    // The settings name of both handles.
    void SetPostEffectName(const char* name);
    // Unregisters the scene post effect, reloads its settings by name, hands its model colour to new
    // model components and registers it again. A missing or damaged settings document is logged and
    // the handle keeps its values.
    void RefreshPostEffect();
    // "overberserk_" followed by the scene post effect's settings name.
    CStringHash MakeOverBerserkPostEffectName() const;

    CPostEffectHandle& ScenePostEffect() { return _scenePostEffect; }
    CPostEffectHandle& DemoResetPostEffect() { return _demoResetPostEffect; }

private:
    // The hub the post-effect requests go to.
    IEvent* target() { return GetParent(); }

    CPostEffectHandle _scenePostEffect;
    CPostEffectHandle _demoResetPostEffect;
};
