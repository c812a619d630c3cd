#include "Game/Boot/TGameApplication.h"

#include <stdexcept>
#include <string>
#include <thread>

#include "Common/ShaderPatcher.h"
#include "Common/TMemory.h"
#include "Game/Boot/TFirstLoad.h"
#include "Game/Boot/TGameFlow.h"
#include "Game/Presentation/EffectTextures.h"
#include "Platform/Store/SteamApi.h"
#include "PostEffect/ScreenMesh.h"
#include "PostEffect/TPostEffect.h"
#include "Runtime/Private/Effect/EffectDrawSettings.h"
#include "Runtime/Private/TXelEngine.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/DevTool/DebugScreenLog.h"
#include "Xellib/Source/Font/FontResource.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/XInputPad.h"
#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/System.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/NetworkSub.h"
#include "Xellib/Source/System/SwapChainVideo.h"

namespace {

constexpr std::uint64_t kCatalogArenaBytes = 0x1800000; // 24 MiB
constexpr float kEffectNearValue = 0.1f;
constexpr float kEffectSoftDepthScale = 30.0f;

} // namespace

const std::array<TGameApplication::FontEntry, TGameApplication::kFontSetCount> TGameApplication::kFontSets = {
    {
        {"BasicFont", "Font/fontImage_00.lds", "Font/binary_00.bin"},
        {"PopFury36", "Font/fontImage_01.lds", "Font/binary_01.bin"},
        {"Chiaro64", "Font/fontImage_02.lds", "Font/binary_02.bin"},
        {"BasicFont_1", "Font_localize/fontImage_00_en.lds", "Font_localize/binary_00_en.bin"},
        {"PopFury36_1", "Font_localize/fontImage_01_en.lds", "Font_localize/binary_01_en.bin"},
        {"Chiaro64_1", "Font_localize/fontImage_02_en.lds", "Font_localize/binary_02_en.bin"},
        {"BasicFont_10", "Font_localize/fontImage_00_zh.lds", "Font_localize/binary_00_zh.bin"},
        {"PopFury36_10", "Font_localize/fontImage_01_zh.lds", "Font_localize/binary_01_zh.bin"},
        {"Chiaro64_10", "Font_localize/fontImage_02_zh.lds", "Font_localize/binary_02_zh.bin"},
        {"BasicFont_11", "Font_localize/fontImage_00_zh_cn.lds", "Font_localize/binary_00_zh_cn.bin"},
        {"PopFury36_11", "Font_localize/fontImage_01_zh_cn.lds", "Font_localize/binary_01_zh_cn.bin"},
        {"Chiaro64_11", "Font_localize/fontImage_02_zh_cn.lds", "Font_localize/binary_02_zh_cn.bin"},
        {"BasicFont_9", "Font_localize/fontImage_00_ko.lds", "Font_localize/binary_00_ko.bin"},
        {"PopFury36_9", "Font_localize/fontImage_01_ko.lds", "Font_localize/binary_01_ko.bin"},
        {"Chiaro64_9", "Font_localize/fontImage_02_ko.lds", "Font_localize/binary_02_ko.bin"},
    }};

void TGameApplication::setUpFonts() {
    Xellib::Font::Resource::setNumOfAssumedType(kFontSetCount);
    Xellib::Resource::System* system = _catalog.GetSystem();
    for (const FontEntry& entry : kFontSets) {
        Xellib::Resource::Handle image;
        Xellib::Resource::Handle table;
        if (system != nullptr) {
            image = system->loadTexture(entry.image);
            table = system->loadFontBinary(entry.table);
        }
        // A file that failed never loads: pushType then reports it as an empty handle.
        const Xellib::Resource::Arena::ServeWhileWaiting serving;
        while (!image.empty() && !image.isLoaded() && !image.hasFailed()) {
            std::this_thread::yield();
        }
        while (!table.empty() && !table.isLoaded() && !table.hasFailed()) {
            std::this_thread::yield();
        }
        try {
            Xellib::Font::Resource::pushType(entry.name, image, table);
        } catch (const std::runtime_error& error) {
            Xellib::DebugLog::getInstance().printError(
                tsd::string((std::string(entry.name) + ": " + error.what()).c_str()));
        }
    }
}

TGameApplication::TGameApplication() = default;

// Children are deleted by the tree walks, never here.
TGameApplication::~TGameApplication() {
    DestroyScreenMeshArena();
    // The font sets' images live in this catalogue.
    Xellib::Font::Resource::releaseAll();
}

std::int32_t TGameApplication::first() {
    _catalog.Initialize(kCatalogArenaBytes);
    _startupSteps.push_back("catalogue");
    // The engine created in this step brings the screen log up; its font set is always "Dummy".
    Xellib::DebugScreenLog::create()->setFontSetName("Dummy");
    // After the framework's built-in sets; no model draws before the boot has run.
    registerPatcherShaders();
    _startupSteps.push_back("shaders");
    InstallPostEffectHooks([](const char* name) { return FindEffectTexture(CHashWrap(name)); });
    setUpFonts();
    _startupSteps.push_back("fonts");
    CreateScreenMeshArena();
    _startupSteps.push_back("screen blood pool");
    XelEngine::setEffectNearValue(kEffectNearValue);
    XelEngine::setEffectSoftDepthScale(kEffectSoftDepthScale);
    _startupSteps.push_back("effect draw values");
    NetworkSub::Initialize();
    _startupSteps.push_back("achievements");
    if (ISteamUserStats* stats = SteamUserStats()) {
        stats->RequestCurrentStats();
        _startupSteps.push_back("statistics request");
    }
    appendChild(new TMemory());
    _startupSteps.push_back("memory task");
    _engine = new TXelEngine(&_event, 0);
    appendChild(_engine);
    _startupSteps.push_back("engine root");
    _gameFlow = new TGameFlow();
    appendChild(_gameFlow);
    _startupSteps.push_back("game flow");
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

std::int32_t TGameApplication::event(std::int32_t argument) {
    // The engine root's ready event; its first step posts it once.
    if (argument == 0 && _gameFlow != nullptr) {
        _gameFlow->appendChild(new TFirstLoad(&_event));
    }
    return Running;
}
