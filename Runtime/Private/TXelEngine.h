#pragma once
// The engine root task: brings the engine up in its first step and drives the component manager every
// frame (update on the Update thread, sync on the Sync thread, frame drawing on the main thread through
// the application's draw).

#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>

class TShaderConstant;

namespace Xellib {
class Texture;
}

namespace SoundManager {
class TAppAudio;
struct ConstructAppAudioArgs;
} // namespace SoundManager

namespace XelEngine {

class AudioRootObject;

// What the engine root asks of the game's post-effect task and effect textures; the game installs it
// before the engine root starts. A missing entry skips its step.
struct PostEffectHooks {
    // The post-effect task, owned by the caller once appended (Update thread).
    Xellib::Task* (*createTask)(IEvent* owner) = nullptr;
    // Main thread, inside the frame drawing: open the layer frame, the grey-scale filter, the task's
    // per-frame step, the screen colour quad.
    void (*beginFrame)(Xellib::Task* task) = nullptr;
    void (*drawScreenFilter)(Xellib::Task* task) = nullptr;
    void (*draw)(Xellib::Task* task) = nullptr;
    void (*drawScreenColorQuad)(const float (*colours)[4], std::int32_t blendMode) = nullptr;
    // A loaded effect texture by name, null when not loaded.
    const Xellib::Texture* (*findEffectTexture)(const char* name) = nullptr;
};
// Update thread, before the engine root's first step.
void setPostEffectHooks(const PostEffectHooks& hooks);

// The engine's size of its CPU and GPU-side arenas.
inline constexpr std::uint32_t kCpuArenaBytes = 0x10000000;
inline constexpr std::uint32_t kGpuArenaBytes = 0x8000000;

} // namespace XelEngine

class TXelEngine : public CTask {
public:
    // parentEvents: the hub the task's handlers bind on (the application's); readyEvent: posted to the
    // parent when the first step is done.
    TXelEngine(IEvent* parentEvents, std::int32_t readyEvent);
    // Removes the handlers, stops the component manager's threads and frees the two arenas.
    ~TXelEngine() override;

    std::int32_t first() override;
    std::int32_t update() override;
    void sync() override;
    // Every world and screen runs on the engine root: after a throw out of a running engine (a
    // component's step) it goes on with the next frame; one whose start threw is finished.
    std::int32_t takeOut() override;

    // The engine's layers around the post-effect steps. Main thread, from the application's draw.
    void drawFrame();

    // "ConstructAppAudio" and "DestructAppAudio". Update thread.
    void onConstructAppAudio(const SoundManager::ConstructAppAudioArgs& args);
    void onDestructAppAudio();

    void* cpuBlock() const { return _cpuBlock; }
    void* gpuBlock() const { return _gpuBlock; }
    TShaderConstant* shaderConstantTask() const { return _shaderConstantTask; }
    Xellib::Task* postEffectTask() const { return _postEffectTask; }
    SoundManager::TAppAudio* appAudioTask() const { return _appAudioTask; }
    CEvent& events() { return _events; }

private:
    void loadAdjustDataBase();
    void releaseOwnAudioRoot();

    void* _cpuBlock = nullptr;
    void* _gpuBlock = nullptr;
    Xellib::Task* _postEffectTask = nullptr;
    IEvent* _parentEvents = nullptr;
    TShaderConstant* _shaderConstantTask = nullptr;
    std::int32_t _readyEvent = 0;
    SoundManager::TAppAudio* _appAudioTask = nullptr;
    CEvent _events;
    // The stand-alone audio root made when the application audio built none.
    XelEngine::AudioRootObject* _ownAudioRoot = nullptr;
};
