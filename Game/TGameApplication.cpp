#include "Game/TGameApplication.h"

#include "Common/ShaderPatcher.h"
#include "Game/TGameFlow.h"
#include "Game/TMemory.h"
#include "Platform/Store/SteamApi.h"
#include "PostEffect/TPostEffect.h"
#include "Runtime/Private/TXelEngine.h"
#include "Xellib/Source/DevTool/DebugScreenLog.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/XInputPad.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/NetworkSub.h"
#include "Xellib/Source/System/SwapChainVideo.h"

namespace {

constexpr std::uint64_t kCatalogArenaBytes = 0x1800000; // 24 MiB

} // namespace

TGameApplication::TGameApplication() = default;

// Children are deleted by the tree walks, never here.
TGameApplication::~TGameApplication() = default;

std::int32_t TGameApplication::first() {
    _catalog.Initialize(kCatalogArenaBytes);
    // The engine created in this step brings the screen log up; its font set is always "Dummy".
    Xellib::DebugScreenLog::create()->setFontSetName("Dummy");
    NetworkSub::Initialize();
    // After the framework's built-in sets; no model draws before the boot has run.
    registerPatcherShaders();
    InstallPostEffectHooks();
    appendChild(new TMemory());
    _engine = new TXelEngine(&_event, 0);
    appendChild(_engine);
    _gameFlow = new TGameFlow();
    appendChild(_gameFlow);
    return Running;
}

std::int32_t TGameApplication::update() {
    const float step = Xellib::Hardware::getInstance()->getSwapChain()->getFrameStep();
    if (Xellib::UnifiedPad::padMode != Xellib::UnifiedPad::kModeXInput)
        Xellib::DirectInput::getInstance()->stepVibration(step);
    else
        Xellib::XInputPad::getInstance()->stepVibration(step);
    SteamAPI_RunCallbacks();
    return Running;
}

void TGameApplication::draw() {
    if (_engine != nullptr) {
        _engine->drawFrame();
    }
}

std::int32_t TGameApplication::event(std::int32_t) {
    return Running;
}
