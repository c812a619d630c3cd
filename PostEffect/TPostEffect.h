#pragma once

#include "Common/PriorityList.h"
#include "PostEffect/PostEffectSettings.h"
#include "PostEffect/ScreenMesh.h"
#include "PostEffect/Yebis.h"
#include "Xellib/Source/Graphic/PostEffectRenderTarget.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <array>
#include <cstdint>

class CPostEffectHandle;
class TDirectionalLight;
class TPostEffectLerp;

// The scene's post-effect look: keeps the registered handles in a priority list, loads the top
// handle's "PostEffect" document and applies it at once or blends to it, and runs the per-frame
// post-effect steps of the engine root's frame drawing.
//
// Threads: construction, first, event, the hub handlers and Refresh on the Update thread; sync on the
// Sync thread (the drawing copy of the settings block, and the scene layer's hand-over); Draw,
// CompositeLayer and the drawing-copy readers on the main thread while drawing. The update-side block is
// never read while drawing.
class TPostEffect : public CTask {
public:
    // The last camera handed to the kit.
    struct CameraSnapshot {
        float nearValue = 0.0f;
        float farValue = 0.0f;
        float fov = 0.0f;
        std::array<float, 16> view{}; // transposed view matrix
    };

    // owner: the hub that carries the post-effect events.
    explicit TPostEffect(IEvent* owner);
    // Releases the layers, stops the kit and frees its heaps.
    ~TPostEffect() override;

    // Starts the kit, registers the post-effect layer and binds the handlers; then idles.
    std::int32_t first() override;
    void sync() override;
    // Event 0 starts a blend toward the top handle; after a kit restart (kKitRestartedEvent or any
    // event delivered after it) the current settings block is applied again.
    std::int32_t event(std::int32_t argument) override;

    // Applies the top handle's document at once, or posts the start of a blend.
    void Refresh();

    void Draw();
    void CompositeLayer();
    // The grey-scale filter through the screen mesh, built on first use.
    void DrawScreenFilter();

    PostEffectSettings& Settings() { return _settings; }
    // The copy taken in the last sync phase; drawing reads only this.
    PostEffectSettings& DrawSettings() { return _drawSettings; }
    CPriorityList& Handles() { return _handles; }
    CPostEffectHandle* TopHandle() const;
    TPostEffectLerp* Blend() const { return _blend; }
    bool SkipNextBlend() const { return _skipNextBlend; }
    const CameraSnapshot& PreviousCamera() const { return _previousCamera; }
    IEvent* Owner() const { return _owner; }
    TDirectionalLight* Light() const { return _light; }
    const CScreenMesh& ScreenMesh() const { return _screenMesh; }

private:
    void bindHandlers();
    void onUpdatePostEffect(const PostEffectSettings& settings);
    void onRegister(CPostEffectHandle* handle);
    void onUnregister(CPostEffectHandle* handle);

    CameraSnapshot _previousCamera;
    CYebisSystem _kit;
    PostEffectSettings _settings;
    PostEffectSettings _drawSettings;
    CPriorityList _handles;
    CScreenMesh _screenMesh;
    bool _screenMeshBuilt = false;
    IEvent* _owner;
    // The handlers bound on the owner's hub; they go with the task.
    CEvent _events;
    TPostEffectLerp* _blend = nullptr;
    TDirectionalLight* _light = nullptr; // a child task
    bool _skipNextBlend = false;
    bool _started = false;
    // The scene layer asked for in first, handed to the drawing thread in the next sync.
    Xellib::PostEffectTargetDesc _layer;
    bool _layerHandedOver = false;
};

// Blends the post-effect look from the current block to a handle's document over the handle's blend
// time (seconds of world time, stopping while the world is paused), sending every step as
// "UpdatePostEffect" to the owner's hub. Update thread.
class TPostEffectLerp : public CTask {
public:
    TPostEffectLerp(IEvent* owner, const PostEffectSettings& current, const CPostEffectHandle& handle);

    std::int32_t first() override;
    std::int32_t update() override;
    // The blend's timer ran out: the target block is sent once more and the task idles.
    std::int32_t event(std::int32_t argument) override;

    const PostEffectSettings& From() const { return _from; }
    const PostEffectSettings& To() const { return _to; }
    const PostEffectSettings& Current() const { return _current; }
    float Duration() const { return _duration; }
    float Elapsed() const { return _elapsed; }

private:
    PostEffectSettings _from;
    PostEffectSettings _to;
    PostEffectSettings _current;
    IEvent* _owner;
    float _duration;
    float _elapsed = 0.0f;
};

// Reads a handle's document over the block; a document that is missing or corrupt is logged and leaves
// the block as it was. Update thread.
bool LoadPostEffectDocument(PostEffectSettings& settings, const CStringHash& name);

// The screen colour quad (Common/ScreenColorQuad.h) with the settings' corner colours and blend mode.
// Main thread.
void DrawScreenColorQuad(const PostEffectSettings& settings);

// Hands the engine root the post-effect task and the frame-drawing steps, with the game's look-up of a
// loaded effect texture by name. Update thread, before the engine root starts.
void InstallPostEffectHooks(const Xellib::Texture* (*findEffectTexture)(const char* name));
