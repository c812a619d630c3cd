#include "Xellib/Source/System/Graphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "Platform/Input/Testing.h"
#include "Platform/Windows/User.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/FrameBufferPair.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/Qmd/BuiltInShaderSets.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/SwapChainVideo.h"
#include "tests/support/DisplayEnvironment.h"

namespace {

std::vector<std::string> g_steps;
int g_hardwareBlocksAtReport = -1;

int hardwareBlocks() {
    int count = 0;
    Xellib::MemoryRecord record;
    for (std::uint32_t i = 0; i < Xellib::Memory::kCapacity; ++i) {
        if (Xellib::Memory::getInstance()->getRecord(static_cast<int>(i), record) && record.base != nullptr &&
            std::strcmp(record.sourceFile, "System\\Hardware") == 0) {
            ++count;
        }
    }
    return count;
}

void recordStep(const char* step) {
    g_steps.emplace_back(step);
    if (std::strcmp(step, "Memory::dumpInfo") == 0) {
        g_hardwareBlocksAtReport = hardwareBlocks();
    }
}

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_steps.clear();
        Xellib::setGraphicsStepObserver(recordStep);
    }
    void TearDown() override { Xellib::setGraphicsStepObserver(nullptr); }

    TestSupport::DisplayEnvironment env;
};

TEST_F(GraphicsTest, StartAndStopRunInTheirFixedOrder) {
    Xellib::startGraphics();
    const std::vector<std::string> start = {"Memory::reset",
                                            "SwapChainVideo::initialize",
                                            "RenderState::initialize",
                                            "ConstantBuffer::initialize",
                                            "Shader::initialize",
                                            "Render2D::initialize",
                                            "Render3D::initialize",
                                            "RenderParameters::reset",
                                            "PostEffectManager::build",
                                            "PostEffectRenderer::createBuffers",
                                            "WmMouse::getInstance",
                                            "DirectInput::initialize",
                                            "UnifiedPad::getInstance",
                                            "KeyboardPad::createDevice",
                                            "XInputPad::initialize",
                                            "DirectInput::initialize",
                                            "UnifiedPad::loadSettings",
                                            "registerModelShader",
                                            "registerBuiltInShaderSets"};
    EXPECT_EQ(g_steps, start);
    EXPECT_EQ(hardwareBlocks(), 2);

    g_steps.clear();
    Xellib::stopGraphics();
    const std::vector<std::string> stop = {
        "DirectInput::release",        "KeyboardPad::releaseDevice", "DirectInput::release",
        "PostEffectManager::shutdown", "ConstantEngine::release",    "DrawResourceSlots::releaseAll",
        "Render3D::release",           "Render2D::release",          "Shader::release",
        "RenderState::release",        "SwapChainVideo::shutdown",   "Memory::dumpInfo"};
    EXPECT_EQ(g_steps, stop);
    // The report at exit no longer lists the swap chain's allocator blocks.
    EXPECT_EQ(g_hardwareBlocksAtReport, 0);
    EXPECT_EQ(Xellib::Hardware::getInstance()->getSwapChain()->getDevice(), nullptr);
}

TEST_F(GraphicsTest, StartUpSizesTheConstantBuffersAndBringsTheServicesUp) {
    Xellib::startGraphics();
    const std::uint32_t sizes[] = {576, 32768, 384, 1024, 512, 384, 256, 16384};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Xellib::ConstantEngine::getInstance()->buffer(i).size(), sizes[i]);
    }
    EXPECT_TRUE(Xellib::RenderState::getInstance()->isInitialized());
    EXPECT_TRUE(Xellib::Render2D::getInstance()->isInitialized());
    EXPECT_TRUE(Xellib::PostEffectManager::getInstance()->isBuilt());
    Xellib::stopGraphics();
    EXPECT_FALSE(Xellib::ConstantEngine::getInstance()->buffer(0).isInitialized());
    EXPECT_FALSE(Xellib::PostEffectManager::getInstance()->isBuilt());
}

TEST_F(GraphicsTest, BuiltInShaderSetsAreSwitchedOnAndRegistered) {
    EXPECT_FALSE(Xellib::CQmd2Shader().isInUse());
    // Earlier start-ups in this process switched them on already.
    for (const auto& s : Xellib::builtInShaderSets()) {
        s.set->setInUse(false);
    }
    Xellib::defaultShaderSet().setInUse(false);
    Xellib::startGraphics();
    for (const auto& s : Xellib::builtInShaderSets()) {
        EXPECT_TRUE(s.set->isInUse()) << s.className;
    }
    EXPECT_TRUE(Xellib::defaultShaderSet().isInUse());

    // 18 + 129 rows; a repeated (code, attribute mask) keeps one entry.
    EXPECT_EQ(Xellib::builtInShaderTableA().size(), 18u);
    EXPECT_EQ(Xellib::builtInShaderTableB().size(), 129u);
    // SSO0 103E7, SHO0 10327, SFO0 10327 and SFO0 1033F of the second table repeat the first.
    EXPECT_EQ(Xellib::modelShaderCount(), 18 + 129 - 4);
    Xellib::stopGraphics();
}

TEST_F(GraphicsTest, RegistrationsPerSetMatchTheSetTable) {
    std::map<Xellib::CQmd2Shader*, int> rows;
    for (const auto& r : Xellib::builtInShaderTableA()) {
        ++rows[r.set];
    }
    for (const auto& r : Xellib::builtInShaderTableB()) {
        ++rows[r.set];
    }
    const std::map<std::string, int> expected = {{"CQMD", 22},
                                                 {"CUI", 4},
                                                 {"CUIX", 2},
                                                 {"CHMK", 11},
                                                 {"CHMKC", 9},
                                                 {"CHMKG", 1},
                                                 {"CHMKW", 2},
                                                 {"CHMKS", 1},
                                                 {"COLN", 3},
                                                 {"CZPP", 5},
                                                 {"CSKY", 2},
                                                 {"CSkyChara", 19},
                                                 {"CSkyCharaOpacity", 5},
                                                 {"CSkySkillModel", 1},
                                                 {"CSkyBg", 42},
                                                 {"CSkyBgAdd", 1},
                                                 {"CSkyBgAddDepth", 1},
                                                 {"CSkyBgOpacity", 1},
                                                 {"CSkyBgTurf", 1},
                                                 {"CSkyAudience", 2},
                                                 {"CSKYMask", 2},
                                                 {"CSKYOLN", 9},
                                                 {"CSkyUi", 1}};
    for (const auto& s : Xellib::builtInShaderSets()) {
        EXPECT_EQ(rows[s.set], expected.at(std::string(s.className))) << s.className;
    }
}

TEST_F(GraphicsTest, LinksResolveToEarlierEntries) {
    Xellib::startGraphics();
    const auto find = [](const char(&code)[5], std::uint32_t mask) {
        for (std::int32_t i = 0; i < Xellib::modelShaderCount(); ++i) {
            const auto* e = Xellib::modelShaderEntry(i);
            if (e->code == Xellib::shaderCode(code) && e->attributeMask == mask) {
                return i;
            }
        }
        return -1;
    };
    const auto* hmn = Xellib::modelShaderEntry(find("HMN0", 0x103E7));
    ASSERT_NE(hmn, nullptr);
    EXPECT_EQ(hmn->passVariants[0], -1);
    EXPECT_EQ(hmn->passVariants[1], find("OLN0", 0x10327));
    EXPECT_EQ(hmn->passVariants[2], find("ZPP0", 0x7));
    EXPECT_EQ(hmn->passVariants[3], -1);
    EXPECT_EQ(hmn->blendState, 5u);
    EXPECT_EQ(hmn->codeMask, 0x00FFFFFFu);
    // SO00 103FF links an outline variant nobody registered.
    EXPECT_EQ(Xellib::modelShaderEntry(find("SO00", 0x103FF))->passVariants[1], -1);
    Xellib::stopGraphics();
}

TEST_F(GraphicsTest, DrawFramingClearsTheBackBufferAndCarriesTheGameClock) {
    Xellib::startGraphics();
    Xellib::SwapChainVideo* chain = Xellib::Hardware::getInstance()->getSwapChain();
    Xellib::beginDraw();
    const auto* timer = Xellib::ConstantEngine::getInstance()->find(Xellib::hashName("Timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->kind, Xellib::ConstantEngine::kFloatArray);
    ASSERT_EQ(timer->values.size(), 4u);
    EXPECT_EQ(timer->values[0], Xellib::gameClock());
    EXPECT_EQ(timer->values[1], 0.0f);

    ID3D11DeviceContext* context = chain->getContext();
    ASSERT_EQ(context->boundRenderTargets().size(), 1u);
    EXPECT_EQ(context->boundRenderTargets()[0], chain->getFrameBuffers()[0].frameBuffer.getView());
    EXPECT_EQ(context->boundDepthStencil(), chain->getDepthTarget()->getView());
    ASSERT_EQ(context->viewports().size(), 1u);
    EXPECT_EQ(context->viewports()[0].Width, 1280.0f);
    EXPECT_EQ(context->viewports()[0].MaxDepth, 1.0f);
    EXPECT_TRUE(Xellib::PostEffectManager::getInstance()->isFrameOpen());
    Xellib::endDraw();
    EXPECT_FALSE(Xellib::PostEffectManager::getInstance()->isFrameOpen());
    Xellib::stopGraphics();
}

TEST_F(GraphicsTest, ControllersAreListedOnceAndReenumeratedOnDeviceChange) {
    namespace I = Platform::Input::Testing;
    I::resetInput();
    Xellib::DirectInput::resetForTesting();
    I::addJoystick({});
    Xellib::startGraphics(); // initialises and enumerates DirectInput twice
    EXPECT_EQ(Xellib::DirectInput::getInstance()->getDeviceCount(), 1u);

    I::JoystickConfig second;
    second.product = I::productGuid(0x1111, 0x2222);
    I::addJoystick(second);
    SendMessageA(Xellib::Dx11Window::getInstance()->getWindowHandle(), WM_DEVICECHANGE, 0, 0);
    EXPECT_EQ(Xellib::DirectInput::getInstance()->getDeviceCount(), 2u);
    Xellib::stopGraphics();
    Xellib::DirectInput::resetForTesting();
    I::resetInput();
}

} // namespace
