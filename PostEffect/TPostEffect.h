#pragma once
// Least form: the post-effect task holds its owner's hub and its settings block and idles after its
// first step; the handle list, blending, the post-effect layer frame, the grey-scale filter, the layer
// composite and the kit come with the post-effect tasks. The screen colour quad is drawn for real.

#include "PostEffect/PostEffectSettings.h"
#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class IEvent;

class TPostEffect : public CTask {
public:
    explicit TPostEffect(IEvent* owner) : _owner(owner) {}

    std::int32_t first() override { return Idle; }

    // The per-frame step the engine root's frame drawing runs. Main thread.
    void Draw();

    PostEffectSettings& Settings() { return _settings; }
    IEvent* Owner() const { return _owner; }

private:
    PostEffectSettings _settings;
    IEvent* _owner;
};

// A full-screen quad with the four corner colours (top-left, top-right, bottom-left, bottom-right):
// culling off, blending on with the blend mode, depth test and writes off; 2D batcher, shader "2D00".
// Main thread.
void DrawScreenColorQuad(const float (*colours)[4], std::int32_t blendMode);

// Hands the engine root the post-effect task and the frame-drawing steps. Update thread, before the
// engine root starts.
void InstallPostEffectHooks();
