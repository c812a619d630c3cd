#include "Xellib/Source/System/Graphics.h"

#include <array>
#include <atomic>

#include "Xellib/Source/DevTool/DebugScreenLog.h"
#include "Xellib/Source/DevTool/PerformanceTotal.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/DrawResourceSlots.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/GraphicStartupObjects.h"
#include "Xellib/Source/Graphic/Material.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/Qmd/BuiltInShaderSets.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/Render3D.h"
#include "Xellib/Source/Graphic/RenderParameters.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Graphic/TextDrawParams.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/Input/KeyboardPad.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/Input/XInputPad.h"
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/SwapChainVideo.h"

namespace Xellib {

namespace {

std::atomic<void (*)(const char*)> g_observer{nullptr};

void step(const char* name) {
    if (auto* observer = g_observer.load(std::memory_order_relaxed)) {
        observer(name);
    }
}

void startDirectInput() {
    DirectInput* directInput = DirectInput::getInstance();
    directInput->initialize();
    directInput->enumerateDevices();
}

} // namespace

void setGraphicsStepObserver(void (*observer)(const char* step)) {
    g_observer.store(observer, std::memory_order_relaxed);
}

void startGraphics() {
    step("Memory::reset");
    Memory::reset();

    step("SwapChainVideo::initialize");
    Hardware::getInstance()->getSwapChain()->initialize();

    step("RenderState::initialize");
    RenderState::getInstance()->initialize();

    step("ConstantBuffer::initialize");
    ConstantEngine* constants = ConstantEngine::getInstance();
    for (int i = 0; i < ConstantEngine::kBufferCount; ++i) {
        constants->buffer(i).initialize(ConstantEngine::kBufferSizes[i]);
    }

    step("Shader::initialize");
    Shader::getInstance()->initialize();

    // Construction makes the buffers; a batcher made before the device gets them now.
    step("Render2D::initialize");
    if (Render2D* batcher = Render2D::getInstance(); !batcher->isInitialized()) {
        batcher->initialize();
    }
    step("Render3D::initialize");
    if (Render3D* batcher = Render3D::getInstance(); !batcher->isInitialized()) {
        batcher->initialize();
    }
    step("TextDrawParams::reset");
    FontBackward::resetGlobalTextDrawParams();

    step("RenderParameters::reset");
    RenderParameters::getInstance()->reset();
    step("PostEffectManager::build");
    PostEffectManager::getInstance()->build();
    step("PostEffectRenderer::createBuffers");
    PostEffectRenderer::getInstance()->createBuffers();

    step("WmMouse::getInstance");
    WmMouse::getInstance();

    step("DirectInput::initialize");
    startDirectInput();

    step("UnifiedPad::getInstance");
    UnifiedPad::getInstance();
    step("KeyboardPad::createDevice");
    KeyboardPad::getInstance()->createDevice(DirectInput::getInstance()->getInterface());
    step("XInputPad::initialize");
    XInputPad::getInstance()->initialize();

    step("DirectInput::initialize");
    startDirectInput();

    step("UnifiedPad::loadSettings");
    UnifiedPad::getInstance()->loadSettings();

    step("registerBuiltinModelShaders");
    registerBuiltinModelShaders();
}

void stopGraphics() {
    step("DirectInput::release");
    UnifiedPad::getInstance();
    XInputPad::getInstance();
    DirectInput::getInstance()->release();

    step("KeyboardPad::releaseDevice");
    KeyboardPad::getInstance()->releaseDevice();

    step("DirectInput::release");
    DirectInput::getInstance()->release();
    WmMouse::getInstance();

    step("PostEffectManager::shutdown");
    PostEffectManager::getInstance()->shutdown();
    step("ConstantEngine::release");
    ConstantEngine::getInstance()->release();

    step("DrawResourceSlots::releaseAll");
    DrawResourceSlots::getInstance()->releaseAll();

    step("FontBackward::releaseBlocks");
    for (FontBackward::CFontUTF8_3D& renderer : FontBackward::font3DRenderers()) {
        renderer.releaseBlock();
    }

    step("Render3D::release");
    Render3D::getInstance()->releaseBuffers();
    step("Render2D::release");
    Render2D::getInstance()->releaseBuffers();
    step("Shader::release");
    Shader::getInstance()->release();
    Dx11SemanticsManager::getInstance()->release();

    step("RenderState::releaseBlendStates");
    RenderState::getInstance()->releaseBlendStates();

    step("SwapChainVideo::shutdown");
    Hardware::getInstance()->getSwapChain()->shutdown();

    step("Memory::dumpInfo");
    Memory* memory = Memory::getInstance();
    memory->dumpInfo();
    memory->releaseTable();
}

void beginDraw() {
    ConstantEngine* constants = ConstantEngine::getInstance();
    constants->markAllDirty();
    const float timer[4] = {gameClock(), 0.0f, 0.0f, 0.0f};
    constants->set(ConstantEngine::kFloatArray, hashName("Timer"), timer, 4);

    Shader::getInstance()->clearCurrentIndexLists();
    Material::applyPendingRegistrations();

    if (Hardware::getInstance()->getSwapChain() != nullptr) {
        if (SwapChain* current = getCurrentSwapChain()) {
            current->beginFrame();
        }
    }

    PostEffectManager::getInstance()->beginFrame();
    RenderState::getInstance()->resetFrame();
    Render2D::getInstance();
    Render3D::getInstance();

    PerformanceTotal& meter = PerformanceTotal::getInstance();
    meter.cmd().start();
    meter.gpu().start();
}

void endDraw() {
    PostEffectManager::FinishOptions options;
    options.finalCopy = 1;
    options.presentToBackBuffer = 1;
    options.sceneCapture = 1;
    options.restoreDepth = 1;
    PostEffectManager::getInstance()->finishFrame(options);

    if (DebugScreenLog* log = DebugScreenLog::getInstance()) {
        log->draw();
    }

    PerformanceTotal& meter = PerformanceTotal::getInstance();
    meter.cmd().stop();
    meter.gpu().stop();
    meter.draw();
}

} // namespace Xellib
