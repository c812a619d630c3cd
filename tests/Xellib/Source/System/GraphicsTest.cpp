#include "Xellib/Source/System/Graphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/Testing.h"
#include "Platform/Input/Testing.h"
#include "Platform/Windows/User.h"
#include "SampleGame/Writers/ShaderCatalogWriter.h"
#include "Xellib/Source/DevTool/PerformanceTotal.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/FrameBufferPair.h"
#include "Xellib/Source/Graphic/GraphicStartupObjects.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/Qmd/BuiltInShaderSets.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/Render3D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/SwapChainVideo.h"
#include "tests/support/DisplayEnvironment.h"
#include "tests/support/TempDir.h"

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
    const int liveBefore = Platform::D3D11::Testing::liveObjectCount();
    Xellib::startGraphics();
    const std::vector<std::string> start = {"Memory::reset",
                                            "SwapChainVideo::initialize",
                                            "RenderState::initialize",
                                            "ConstantBuffer::initialize",
                                            "Shader::initialize",
                                            "Render2D::initialize",
                                            "Render3D::initialize",
                                            "TextDrawParams::reset",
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
                                            "registerBuiltinModelShaders"};
    EXPECT_EQ(g_steps, start);
    EXPECT_EQ(hardwareBlocks(), 2);

    g_steps.clear();
    Xellib::stopGraphics();
    const std::vector<std::string> stop = {"DirectInput::release",
                                           "KeyboardPad::releaseDevice",
                                           "DirectInput::release",
                                           "PostEffectManager::shutdown",
                                           "ConstantEngine::release",
                                           "DrawResourceSlots::releaseAll",
                                           "FontBackward::releaseBlocks",
                                           "Render3D::release",
                                           "Render2D::release",
                                           "Shader::release",
                                           "RenderState::releaseBlendStates",
                                           "SwapChainVideo::shutdown",
                                           "Memory::dumpInfo"};
    EXPECT_EQ(g_steps, stop);
    // The report at exit no longer lists the swap chain's allocator blocks.
    EXPECT_EQ(g_hardwareBlocksAtReport, 0);
    EXPECT_EQ(Xellib::Hardware::getInstance()->getSwapChain()->getDevice(), nullptr);
    // Every buffer, state and view went before the device, except what is kept until exit: the
    // post-effect renderer's quad buffers and the performance markers' GPU queries.
    Xellib::Singleton<Xellib::PostEffectRenderer>::resetForTesting();
    Xellib::Singleton<PerformanceTotal>::resetForTesting();
    EXPECT_EQ(Platform::D3D11::Testing::liveObjectCount(), liveBefore);
}

TEST_F(GraphicsTest, StartUpSizesTheConstantBuffersAndBringsTheServicesUp) {
    Xellib::startGraphics();
    const std::uint32_t sizes[] = {704, 32768, 384, 1024, 512, 384, 256, 16384};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Xellib::ConstantEngine::getInstance()->buffer(i).size(), sizes[i]);
    }
    for (int i = 0; i < 8; ++i) {
        ID3D11Buffer* buffer = Xellib::ConstantEngine::getInstance()->buffer(i).getBuffer();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->desc().ByteWidth, sizes[i]);
        EXPECT_EQ(buffer->desc().BindFlags, static_cast<UINT>(D3D11_BIND_CONSTANT_BUFFER));
    }
    EXPECT_TRUE(Xellib::RenderState::getInstance()->isInitialized());
    EXPECT_TRUE(Xellib::Render2D::getInstance()->isInitialized());
    EXPECT_NE(Xellib::PostEffectManager::getInstance()->getSceneTarget()->getColor(0), nullptr);
    Xellib::stopGraphics();
    EXPECT_FALSE(Xellib::ConstantEngine::getInstance()->buffer(0).isInitialized());
    EXPECT_EQ(Xellib::PostEffectManager::getInstance()->getSceneTarget()->getColor(0), nullptr);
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

// Row order decides which entry each link resolves to; the codes row by row, written from the tables.
TEST(BuiltInShaderTables, RowsKeepTheirOrder) {
    const auto codesOf = [](std::span<const Xellib::BuiltInShaderRow> rows) {
        std::vector<std::string> codes;
        for (const auto& row : rows) {
            std::string text;
            for (int shift = 0; shift < 32; shift += 8) {
                text.push_back(static_cast<char>((row.code >> shift) & 0xFFu));
            }
            codes.push_back(text);
        }
        return codes;
    };
    const std::vector<std::string> first = {"ZPP0", "ZPP0", "ZPP0", "ZPP0", "ZPP0", "OLN0",
                                            "OLN0", "OCW0", "SSO0", "SSO0", "SHO0", "SFO0",
                                            "SFO0", "QMRT", "QMRT", "QMRT", "QMRT", "QMRT"};
    const std::vector<std::string> second = {
        "QMD0", "QMD0", "QMD0", "QMD0", "QMD0", "QMD0", "UI00", "UI01", "UI02", "UI03", "UIB0", "UIM0",
        "SM00", "SM00", "SM00", "QMD0", "QMD0", "QMD0", "QMD0", "QMD0", "HMN0", "HMC0", "HMH0", "HML0",
        "INO0", "INC0", "INL0", "INN0", "CW00", "BGC0", "BDA0", "BDM0", "BGD0", "BGL0", "BGN0", "BGS0",
        "GRL0", "WAT0", "WAP0", "SKY0", "BGB0", "FAKW", "BGD0", "BGN0", "BGL0", "SS00", "SS00", "SSO0",
        "SS00", "SS10", "SS10", "SC00", "SC10", "SO00", "SO10", "SO00", "SO10", "SUN0", "SH00", "SH02",
        "SHG0", "SHO0", "SF03", "SF03", "SF04", "SF04", "SF00", "SF00", "SFO0", "SFO0", "SF02", "SFN0",
        "SF00", "SF00", "AUD0", "AU00", "SSM0", "SB00", "SB00", "SB00", "SBE0", "SBT0", "SNO0", "SFA0",
        "SFD0", "SNI0", "SSK0", "SCM0", "SVA0", "STA0", "SA00", "SBF0", "SOP0", "SAE0", "SAA0", "SMF0",
        "SMO0", "STO0", "LB00", "LB00", "LB00", "LBE0", "LBT0", "LVA0", "LTA0", "LA00", "LAE0", "LAA0",
        "LBS0", "LBF0", "NB00", "NB00", "NB00", "NBE0", "NBT0", "NVA0", "NTA0", "NA00", "NAE0", "NAA0",
        "NBS0", "NBF0", "NSM0", "SCS0", "SCS0", "SBL0", "SUB0", "SSDC", "SHDC"};
    const auto firstCodes = codesOf(Xellib::builtInShaderTableA());
    const auto secondCodes = codesOf(Xellib::builtInShaderTableB());
    EXPECT_EQ(firstCodes, first);
    EXPECT_EQ(secondCodes, second);

    // A few owners by index: first and last rows, and where the second table changes class.
    const auto ownerOf = [](const Xellib::BuiltInShaderRow& row) {
        for (const auto& s : Xellib::builtInShaderSets()) {
            if (s.set == row.set) {
                return std::string(s.className);
            }
        }
        return std::string("?");
    };
    const auto tableA = Xellib::builtInShaderTableA();
    const auto tableB = Xellib::builtInShaderTableB();
    ASSERT_EQ(tableA.size(), 18u);
    ASSERT_EQ(tableB.size(), 129u);
    EXPECT_EQ(ownerOf(tableA[0]), "CZPP");
    EXPECT_EQ(ownerOf(tableA[7]), "COLN");
    EXPECT_EQ(ownerOf(tableA[8]), "CSKYOLN");
    EXPECT_EQ(ownerOf(tableA[17]), "CQMD");
    EXPECT_EQ(ownerOf(tableB[0]), "CQMD");
    EXPECT_EQ(ownerOf(tableB[6]), "CUI");
    EXPECT_EQ(ownerOf(tableB[11]), "CUIX");
    EXPECT_EQ(ownerOf(tableB[20]), "CHMKC");
    EXPECT_EQ(ownerOf(tableB[125]), "CSkyChara");
    EXPECT_EQ(ownerOf(tableB[126]), "CSkyUi");
    EXPECT_EQ(ownerOf(tableB[128]), "CQMD");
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
    const auto* engine = Xellib::ConstantEngine::getInstance();
    const auto* timer = static_cast<const float*>(
        engine->valueOf(engine->indexOf(Xellib::hashName("Timer"), Xellib::ConstantEngine::kFloatArray)));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer[0], Xellib::gameClock());
    EXPECT_EQ(timer[1], 0.0f);

    // The frame draws into the post-effect scene target; the end of the frame goes back to the back buffer.
    ID3D11DeviceContext* context = chain->getContext();
    const Xellib::PostEffectRenderTarget* scene = Xellib::PostEffectManager::getInstance()->getSceneTarget();
    ASSERT_EQ(context->boundRenderTargets().size(), 1u);
    EXPECT_EQ(context->boundRenderTargets()[0], scene->getColor(0)->getView());
    EXPECT_EQ(context->boundDepthStencil(), scene->getDepth()->getView());
    EXPECT_TRUE(Xellib::PostEffectManager::getInstance()->isFrameOpen());
    Xellib::endDraw();
    EXPECT_FALSE(Xellib::PostEffectManager::getInstance()->isFrameOpen());
    ASSERT_EQ(context->boundRenderTargets().size(), 1u);
    EXPECT_EQ(context->boundRenderTargets()[0], chain->getFrameBuffers()[0].frameBuffer.getView());
    EXPECT_EQ(context->boundDepthStencil(), chain->getDepthTarget()->getView());
    ASSERT_EQ(context->viewports().size(), 1u);
    EXPECT_EQ(context->viewports()[0].Width, 1280.0f);
    EXPECT_EQ(context->viewports()[0].MaxDepth, 1.0f);
    Xellib::stopGraphics();
}

TEST_F(GraphicsTest, EachFrameStartsWithTheTimerAndFreshStateUploadedAgain) {
    Xellib::startGraphics();
    ID3D11DeviceContext* context = Xellib::Hardware::getInstance()->getSwapChain()->getContext();
    auto* engine = Xellib::ConstantEngine::getInstance();
    const std::vector<std::int32_t> timerOnly = {5};
    const auto uploads = [&] {
        int n = 0;
        for (const auto& call : context->calls()) {
            n += call.kind == D3D11Call::Kind::UpdateSubresource ? 1 : 0;
        }
        return n;
    };
    for (int frame = 0; frame < 2; ++frame) {
        Xellib::beginDraw();
        context->clearRecords();
        Xellib::Shader::getInstance()->setCurrentIndexList(6, &timerOnly);
        engine->commit();
        engine->commit();
        EXPECT_EQ(uploads(), 1) << "frame " << frame << " uploads the slot once";
        float timer[4] = {-1, -1, -1, -1};
        std::memcpy(timer, engine->buffer(6).getBuffer()->bytes().data(), sizeof timer);
        EXPECT_EQ(timer[0], Xellib::gameClock());
        EXPECT_EQ(timer[3], 0.0f);
        // The render state was forced back to its defaults on the device.
        D3D11_RASTERIZER_DESC rs{};
        ASSERT_NE(context->pipeline().rasterizerState, nullptr);
        context->pipeline().rasterizerState->GetDesc(&rs);
        EXPECT_EQ(rs.CullMode, D3D11_CULL_BACK);
        EXPECT_NE(context->pipeline().ps.samplers[15], nullptr);
        Xellib::RenderState::getInstance()->pending().cullMode = 0;
        Xellib::RenderState::getInstance()->apply();
        Xellib::endDraw();
    }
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

namespace {

TEST_F(GraphicsTest, StartUpLoadsTheShaderCataloguesAndShutdownFreesTheArena) {
    TestSupport::TempDir dir{true};
    TestSupport::writeBuiltinShaderCatalogues(dir.path(), true);
    Xellib::startGraphics();
    Xellib::Shader* shaders = Xellib::Shader::getInstance();
    EXPECT_EQ(shaders->vertexCount(), 286);
    EXPECT_EQ(shaders->pixelCount(), 286);
    EXPECT_NE(shaders->findVertex(Xellib::shaderCode("QMD0"), 0x101e7), nullptr);
    EXPECT_EQ(Xellib::shaderCatalogueAllocator().capacity(), 0x4000000u);
    EXPECT_TRUE(Xellib::Render3D::getInstance()->isInitialized());
    Xellib::stopGraphics();
    EXPECT_EQ(shaders->vertexCount(), 0);
    EXPECT_EQ(Xellib::shaderCatalogueAllocator().capacity(), 0u);
}

} // namespace
