/*
 * Brings the engine up, runs its frame and takes it down again. The first step allocates the
 * arenas, initializes the engine on them, asks for the audio by event, loads the adjust data and
 * appends the child tasks, then posts the ready event. After that update and sync pass the frame
 * on to the engine, and drawFrame interleaves the component layers with the post-effect hooks in a
 * fixed order. The destructor stops the component manager before it frees the arenas.
 */
#include "Runtime/Private/TXelEngine.h"

#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Audio/AppAudioSetup.h"
#include "Runtime/Private/BrightnessTint.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/Demo/DemoDataBase.h"
#include "Runtime/Private/EngineFrame.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/CollisionOverlap.h"
#include "Runtime/Private/Obj/Component/Action/ActCombo.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Runtime/Private/TShaderConstant.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/File.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/Singleton.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <mutex>

namespace XelEngine {
namespace {

constexpr const char* kMemoryFile = "Pomlib\\Memory\\CMemory";
constexpr const char* kAdjustDataBasePath = "GameData/adjdatabase.qadjdbpkg";

std::mutex g_hooksLock;
PostEffectHooks g_hooks;

// Returns a copy, so the lock is held just for the copying and no hook is called under it. A hook
// may therefore call setPostEffectHooks without a deadlock.
PostEffectHooks hooks() {
    std::lock_guard lock(g_hooksLock);
    return g_hooks;
}

void resetTXelEngineForTesting() {
    std::lock_guard lock(g_hooksLock);
    g_hooks = {};
}
const Xellib::SingletonResetRegistration g_resetTXelEngine(&resetTXelEngineForTesting);

void* newCpu(std::uint32_t size) {
    return Xellib::CpuMemAlign(16, size, kMemoryFile, "CMemory::newCpu", 140);
}

void* newGpu(std::uint32_t size) {
    return Xellib::GpuMemAlign(16, size, kMemoryFile, "CMemory::newGpu", 155);
}

// A block left from an earlier first step is freed once its replacement exists.
void replaceBlock(void*& slot, void* block) {
    // If the new allocation gave null, the slot turns null and the old block is still freed.
    void* old = slot;
    slot = block;
    if (old != nullptr) {
        Xellib::MemFree(old);
    }
}

void drawLayers(ComponentManager& manager, std::initializer_list<int> layers) {
    for (int layer : layers) {
        manager.draw(layer);
    }
}

// With no lookup hook or no loaded texture, the slot keeps whatever was bound to it before.
void bindEffectTexture(const PostEffectHooks& h, const char* name, std::int32_t slot) {
    if (h.findEffectTexture == nullptr) {
        return;
    }
    if (const Xellib::Texture* texture = h.findEffectTexture(name)) {
        texture->bind(0, slot);
    }
}

} // namespace

void setPostEffectHooks(const PostEffectHooks& h) {
    std::lock_guard lock(g_hooksLock);
    g_hooks = h;
}

} // namespace XelEngine

TXelEngine::TXelEngine(IEvent* parentEvents, std::int32_t readyEvent)
    : _parentEvents(parentEvents), _readyEvent(readyEvent) {
    if (parentEvents != nullptr) {
        parentEvents->AddChild(&_events);
    }
    // The payload arrives as an untyped pointer and the cast is unchecked: whoever sends this
    // event must pass a ConstructAppAudioArgs. A null payload is ignored.
    _events.Bind(CHashWrap("ConstructAppAudio"), [this](void* data) {
        if (data != nullptr) {
            onConstructAppAudio(*static_cast<const SoundManager::ConstructAppAudioArgs*>(data));
        }
        return false;
    });
    _events.Bind(CHashWrap("DestructAppAudio"), [this](void*) {
        onDestructAppAudio();
        return false;
    });
}

TXelEngine::~TXelEngine() {
    // The handlers capture this, so they are removed and the hub is detached before any member is
    // torn down.
    _events.RemoveAllHandlers();
    if (_parentEvents != nullptr) {
        _parentEvents->RemoveChild(&_events);
    }
    // The manager itself is kept until exit, but no engine thread may outlive the engine root.
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        manager->shutdown();
        // The game's tasks, torn down before the engine, queued their resident components for deletion;
        // no sync phase follows, so they go now and their blocks are back before the exit report.
        manager->deleteQueued();
    }
    releaseOwnAudioRoot();
    // The arenas are freed after the shutdown, the queued deletions and the audio root's release,
    // so none of these runs on memory already given back.
    if (_gpuBlock != nullptr) {
        Xellib::MemFree(_gpuBlock);
        _gpuBlock = nullptr;
    }
    if (_cpuBlock != nullptr) {
        Xellib::MemFree(_cpuBlock);
        _cpuBlock = nullptr;
    }
}

std::int32_t TXelEngine::first() {
    using namespace XelEngine;
    replaceBlock(_cpuBlock, newCpu(kCpuArenaBytes));
    replaceBlock(_gpuBlock, newGpu(kGpuArenaBytes));
    initialize(_cpuBlock, _gpuBlock);
    // Data packs that carry action and combo packages hand them to the engine from now on.
    Component::Action::installDataPackHooks();

    SoundManager::ConstructAppAudioArgs audio{"GameData/Sound/ps4_QK7.acf", 50, 1920, 1080};
    // The arguments are a local of this function, so a handler may read them during the send but
    // must not keep the pointer.
    _events.GetParent()->Send(CHashWrap("ConstructAppAudio"), &audio);

    Component::collisionGridCellSize = 0.0f;
    Component::collisionGridLimit = 0.0f;
    // The layers drawFrame draws after layer 0 come in this same relative order, so a change here
    // needs a look there too.
    getComponentManager()->setDrawLayers({6, 7, 8, 1, 2, 9, 10, 3, 4, 11, 12});
    loadAdjustDataBase();

    _shaderConstantTask = new TShaderConstant();
    appendChild(_shaderConstantTask);
    const PostEffectHooks h = hooks();
    if (h.createTask != nullptr) {
        _postEffectTask = h.createTask(_parentEvents);
        if (_postEffectTask != nullptr) {
            appendChild(_postEffectTask);
        }
    }
    initDemoDataBase();
    // Posted last, so a parent that reacts to it finds the engine, the databases and the child
    // tasks already set up.
    if (Xellib::Task* owner = parent()) {
        owner->postEvent(_readyEvent);
    }
    return Running;
}

void TXelEngine::loadAdjustDataBase() {
    Xellib::File file(XelEngine::kAdjustDataBasePath);
    const std::uint32_t size = file.getSize();
    // The game runs without the adjust data rather than registering an empty image.
    void* block = size != 0 ? XelEngine::newCpu(size) : nullptr;
    // A size of 0 leaves the block null and short-circuits the read, so an empty file, a failed
    // allocation and a nonzero read result all end in this error path.
    if (block == nullptr || file.read(block, size) != 0) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string("TXelEngine: \"GameData/adjdatabase.qadjdbpkg\" could not be read; "
                        "the action adjust data is not registered."));
        if (block != nullptr) {
            Xellib::MemFree(block);
        }
        return;
    }
    XelEngine::Component::Action::ActAdjustDataBase::getInstance()->registAdjDataBase(block, size);
    file.close();
    // The block goes as soon as the registration returns, so nothing registered may still point
    // into it.
    Xellib::MemFree(block);
}

std::int32_t TXelEngine::update() {
    XelEngine::updateFrame();
    return Running;
}

std::int32_t TXelEngine::takeOut() {
    return state() == FirstPending ? Finished : Running;
}

void TXelEngine::sync() {
    // Uses the find variant because having no manager is acceptable here; getComponentManager
    // would report an assert.
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        manager->sync();
    }
    XelEngine::SyncVariableManager::getInstance()->sync();
    XelEngine::syncBrightnessTint();
}

void TXelEngine::drawFrame() {
    using namespace XelEngine;
    ComponentManager* manager = findComponentManager();
    if (manager == nullptr || _shaderConstantTask == nullptr) {
        return;
    }
    // One copy of the hooks serves the whole frame, so a change made meanwhile cannot mix two sets
    // within it.
    const PostEffectHooks h = hooks();
    Xellib::PostEffectManager* postEffects = Xellib::PostEffectManager::getInstance();
    _shaderConstantTask->setConstants();
    drawLayers(*manager, {0});
    if (h.beginFrame != nullptr) {
        h.beginFrame(_postEffectTask);
    }
    drawLayers(*manager, {6, 7});
    // The screen filter depends on a layer-1 camera; without one, both its capture and its hook
    // are skipped.
    if (manager->getLayerCamera(1) != nullptr) {
        postEffects->captureScene();
        if (h.drawScreenFilter != nullptr) {
            h.drawScreenFilter(_postEffectTask);
        }
    }
    // Captured again because the filter may have drawn since the capture above, and layer 8
    // follows.
    postEffects->captureScene();
    drawLayers(*manager, {8});
    // Bound just ahead of layers 1 and 2. Nothing in this function unbinds slots 12 and 13
    // afterwards.
    bindEffectTexture(h, "DitherTexture", 12);
    bindEffectTexture(h, "Ef_DieDissolve00", 13);
    drawLayers(*manager, {1, 2});
    // Taken after layers 8, 1 and 2 and before the post-effect step, so the order of these calls
    // decides what the capture can contain.
    postEffects->captureScene();
    if (h.draw != nullptr) {
        h.draw(_postEffectTask);
    }
    drawLayers(*manager, {9});
    const BrightnessTint& tint = drawnBrightnessTint();
    if (tint.enabled && h.drawScreenColorQuad != nullptr) {
        float colours[4][4];
        for (int corner = 0; corner < 4; ++corner) {
            for (int channel = 0; channel < 4; ++channel) {
                colours[corner][channel] = tint.colours[corner][channel];
            }
        }
        h.drawScreenColorQuad(colours, 0);
    }
    postEffects->finishFrame(
        {.finalCopy = 0, .presentToBackBuffer = 1, .sceneCapture = 0, .restoreDepth = 1});
    // These layers come after finishFrame, so the post-effect hooks and the colour quad, which ran
    // earlier, do not cover them.
    drawLayers(*manager, {3, 4, 11, 12});
    manager->endDraw();
}

void TXelEngine::onConstructAppAudio(const SoundManager::ConstructAppAudioArgs& args) {
    // A second request while a task is held is refused and the present task stays; it takes a
    // DestructAppAudio first.
    if (_appAudioTask != nullptr) {
        DebugPrintf("Create TAppAudio, but already exist TAppAudio yet.\n");
        return;
    }
    XelEngine::AudioRootObject* ownRoot = nullptr;
    SoundManager::TAppAudio* task = XelEngine::constructAppAudio(this, _events.GetParent(), args, &ownRoot);
    if (task == nullptr) {
        return;
    }
    _appAudioTask = task;
    // An earlier own root can still be held here, because onDestructAppAudio drops the task but
    // not the root. Its reference is released before the slot is overwritten, or it would leak.
    if (ownRoot != nullptr) {
        releaseOwnAudioRoot();
        _ownAudioRoot = ownRoot;
    }
}

void TXelEngine::onDestructAppAudio() {
    if (_appAudioTask == nullptr) {
        return;
    }
    PostEventAfter(_appAudioTask, 0.0f, 0);
    // Cleared without waiting for the posted event to be handled, so a construct request that
    // follows is accepted at once.
    _appAudioTask = nullptr;
}

void TXelEngine::releaseOwnAudioRoot() {
    if (_ownAudioRoot != nullptr) {
        _ownAudioRoot->releaseReference();
        _ownAudioRoot = nullptr;
    }
}
