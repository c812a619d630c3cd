#include "Xellib/Source/Graphic/RenderState.h"

#include <gtest/gtest.h>

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/Testing.h"
#include "tests/support/GraphicsDevice.h"

namespace {

namespace D = Platform::D3D11::Testing;
using Xellib::RenderState;

int callsOf(ID3D11DeviceContext* context, D3D11Call::Kind kind) {
    int n = 0;
    for (const auto& call : context->calls()) {
        n += call.kind == kind ? 1 : 0;
    }
    return n;
}

class RenderStateTest : public ::testing::Test {
protected:
    RenderStateTest() {
        state = RenderState::getInstance();
        state->initialize();
        state->resetFrame();
        context()->clearRecords();
    }

    ID3D11DeviceContext* context() const { return gpu.context(); }
    D3D11_BLEND_DESC boundBlend() const {
        D3D11_BLEND_DESC d{};
        context()->pipeline().blendState->GetDesc(&d);
        return d;
    }

    TestSupport::GraphicsDevice gpu;
    RenderState* state = nullptr;
};

TEST_F(RenderStateTest, SamplerWordsTurnIntoTheDirect3DSampler) {
    struct Case {
        std::int32_t mipFilter, filter;
        D3D11_FILTER expected;
    } const cases[] = {
        {0, 0, D3D11_FILTER_MIN_MAG_MIP_POINT},
        {0, 1, D3D11_FILTER_MIN_MAG_MIP_LINEAR},
        {1, 1, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT},
        {2, 0, D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR},
        {2, 1, D3D11_FILTER_MIN_MAG_MIP_LINEAR},
        {1, 2, D3D11_FILTER_ANISOTROPIC},
        {0, 3, D3D11_FILTER_ANISOTROPIC},
        {7, 1, D3D11_FILTER_MIN_MAG_MIP_LINEAR}, // out of range: defaults
    };
    for (const Case& c : cases) {
        RenderState::Sampler& s = state->pending().samplers[4];
        s.mipFilter = c.mipFilter;
        s.filter = c.filter;
        s.addressU = 2;
        s.addressV = 3;
        s.anisotropy = 3;
        s.mipLodBias = -0.5f;
        state->applySampler(4, false);
        ID3D11SamplerState* bound = context()->pipeline().ps.samplers[4];
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(context()->pipeline().vs.samplers[4], bound);
        D3D11_SAMPLER_DESC d{};
        bound->GetDesc(&d);
        EXPECT_EQ(d.Filter, c.expected) << c.mipFilter << "/" << c.filter;
        EXPECT_EQ(d.AddressU, D3D11_TEXTURE_ADDRESS_CLAMP);
        EXPECT_EQ(d.AddressV, D3D11_TEXTURE_ADDRESS_MIRROR_ONCE);
        EXPECT_EQ(d.AddressW, D3D11_TEXTURE_ADDRESS_WRAP);
        EXPECT_EQ(d.MaxAnisotropy, 8u);
        EXPECT_EQ(d.MipLODBias, -0.5f);
        EXPECT_EQ(d.BorderColor[3], 1.0f);
        EXPECT_EQ(d.MaxLOD, D3D11_FLOAT32_MAX);
    }
}

TEST_F(RenderStateTest, BlendPresetsFollowTheModeAndBlendEnableZeroMeansNone) {
    struct Case {
        std::int32_t enable, mode;
        BOOL blending;
        D3D11_BLEND source, destination;
        D3D11_BLEND_OP operation;
        std::uint8_t mask;
    } const cases[] = {
        {1, 0, TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD, 0xF},
        {1, 2, TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_ONE, D3D11_BLEND_OP_REV_SUBTRACT, 0xF},
        {1, 3, TRUE, D3D11_BLEND_INV_DEST_COLOR, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD, 0xF},
        {1, 6, FALSE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, 0},
        {1, 10, TRUE, D3D11_BLEND_INV_SRC_COLOR, D3D11_BLEND_DEST_COLOR, D3D11_BLEND_OP_ADD, 0xF},
        {0, 1, FALSE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD,
         0xF}, // preset 5 whatever the mode
        {0, 10, FALSE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, 0xF},
    };
    for (const Case& c : cases) {
        state->pending().blendEnable = c.enable;
        state->pending().blendMode = c.mode;
        state->apply();
        const D3D11_BLEND_DESC d = boundBlend();
        const auto& t = d.RenderTarget[0];
        EXPECT_EQ(t.BlendEnable, c.blending) << c.enable << "/" << c.mode;
        EXPECT_EQ(t.SrcBlend, c.source) << c.mode;
        EXPECT_EQ(t.DestBlend, c.destination) << c.mode;
        EXPECT_EQ(t.BlendOp, c.operation) << c.mode;
        EXPECT_EQ(t.BlendOpAlpha, c.operation) << c.mode;
        EXPECT_EQ(t.SrcBlendAlpha, D3D11_BLEND_SRC_ALPHA);
        EXPECT_EQ(t.DestBlendAlpha, D3D11_BLEND_INV_SRC_ALPHA);
        EXPECT_EQ(t.RenderTargetWriteMask, c.mask) << c.mode;
        EXPECT_EQ(context()->pipeline().blendFactor, (std::array<float, 4>{0, 0, 0, 0}));
        EXPECT_EQ(context()->pipeline().sampleMask, 0xFFFFFFFFu);
    }
    // Only blendParam changed: the same preset is set again.
    ID3D11BlendState* before = context()->pipeline().blendState;
    const int sets = callsOf(context(), D3D11Call::Kind::OMSetBlendState);
    state->pending().blendParam = 0.5f;
    state->apply();
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::OMSetBlendState), sets + 1);
    EXPECT_EQ(context()->pipeline().blendState, before);
}

TEST_F(RenderStateTest, ApplySetsOnlyThePartsThatChanged) {
    state->apply();
    EXPECT_TRUE(context()->calls().empty()) << "nothing differs after resetFrame";

    const int created = D::creationCount(D::Creation::DepthStencilState);
    state->pending().depthWrite = 0;
    state->pending().stencilEnable = 1;
    state->pending().stencilFunc = 7;
    state->pending().stencilRef = 9;
    state->apply();
    EXPECT_EQ(D::creationCount(D::Creation::DepthStencilState), created + 1);
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::OMSetDepthStencilState), 1);
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::OMSetBlendState), 0);
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::RSSetState), 0);
    D3D11_DEPTH_STENCIL_DESC ds{};
    context()->pipeline().depthStencilState->GetDesc(&ds);
    EXPECT_EQ(ds.DepthWriteMask, D3D11_DEPTH_WRITE_MASK_ZERO);
    EXPECT_EQ(ds.DepthFunc, D3D11_COMPARISON_LESS_EQUAL);
    EXPECT_EQ(ds.FrontFace.StencilFunc, D3D11_COMPARISON_ALWAYS);
    EXPECT_EQ(ds.BackFace.StencilPassOp, D3D11_STENCIL_OP_REPLACE);
    EXPECT_EQ(context()->pipeline().stencilRef, 9u);

    // A spare word counts as a change.
    state->pending().depthSpare[2] = 4;
    state->apply();
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::OMSetDepthStencilState), 2);

    state->pending().depthBiasEnable = 1;
    state->pending().depthBias = 1.9f;
    state->pending().slopeScaledDepthBias = 2.5f;
    state->pending().cullMode = 0;
    state->apply();
    state->apply();
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::RSSetState), 1);
    D3D11_RASTERIZER_DESC rs{};
    context()->pipeline().rasterizerState->GetDesc(&rs);
    EXPECT_EQ(rs.DepthBias, 1);
    EXPECT_EQ(rs.SlopeScaledDepthBias, 2.5f);
    EXPECT_EQ(rs.CullMode, D3D11_CULL_NONE);
    EXPECT_EQ(rs.FrontCounterClockwise, TRUE);
    EXPECT_EQ(rs.DepthClipEnable, TRUE);

    // An unchanged sampler is not made again when a texture is bound to its slot.
    state->applySampler(2, false);
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::PSSetSamplers), 0);
    state->pending().samplers[2].spare1 = 1;
    state->applySampler(2, false);
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::PSSetSamplers), 1);
}

// Models switch between a few states draw after draw: each description's state is made once, kept and
// bound again, across frames too.
TEST_F(RenderStateTest, AStateSwitchedBackAndForthIsMadeOnce) {
    const int rasterizers = D::creationCount(D::Creation::RasterizerState);
    const int depths = D::creationCount(D::Creation::DepthStencilState);
    const int samplers = D::creationCount(D::Creation::SamplerState);
    for (int frame = 0; frame < 3; ++frame) {
        state->resetFrame();
        for (int draw = 0; draw < 4; ++draw) {
            state->pending().cullMode = draw % 2;
            state->pending().depthWrite = draw % 2;
            state->pending().samplers[0].filter = draw % 2;
            state->apply();
            state->applySampler(0, false);
            D3D11_RASTERIZER_DESC rs{};
            context()->pipeline().rasterizerState->GetDesc(&rs);
            EXPECT_EQ(rs.CullMode, draw % 2 == 0 ? D3D11_CULL_NONE : D3D11_CULL_FRONT);
            D3D11_DEPTH_STENCIL_DESC ds{};
            context()->pipeline().depthStencilState->GetDesc(&ds);
            EXPECT_EQ(ds.DepthWriteMask,
                      draw % 2 == 0 ? D3D11_DEPTH_WRITE_MASK_ZERO : D3D11_DEPTH_WRITE_MASK_ALL);
        }
    }
    // The defaults and the two switched states of each kind.
    EXPECT_LE(D::creationCount(D::Creation::RasterizerState) - rasterizers, 2);
    EXPECT_LE(D::creationCount(D::Creation::DepthStencilState) - depths, 2);
    EXPECT_LE(D::creationCount(D::Creation::SamplerState) - samplers, 2);
}

TEST_F(RenderStateTest, ResetFrameForcesEveryPartBackToItsDefault) {
    state->pending().cullMode = 1;
    state->pending().blendEnable = 1;
    state->pending().samplers[15].filter = 0;
    state->apply();
    state->applySampler(15, false);
    context()->clearRecords();
    const int samplers = D::creationCount(D::Creation::SamplerState);

    state->resetFrame();
    EXPECT_EQ(D::creationCount(D::Creation::SamplerState), samplers) << "the default sampler is kept";
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::PSSetSamplers), 16);
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::VSSetSamplers), 16);
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::OMSetBlendState), 1);
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::OMSetDepthStencilState), 1);
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::RSSetState), 1);
    EXPECT_EQ(state->applied().cullMode, 2);
    EXPECT_EQ(state->applied().samplers[15].filter, 1);
    EXPECT_EQ(boundBlend().RenderTarget[0].BlendEnable, FALSE);
    // Identical descriptions come back as the same sampler object.
    EXPECT_EQ(context()->pipeline().ps.samplers[0], context()->pipeline().ps.samplers[15]);
}

TEST_F(RenderStateTest, AFailedCreationSetsAndRecordsNothing) {
    D::setCreationFails(D::Creation::DepthStencilState, true);
    D::setCreationFails(D::Creation::SamplerState, true);
    ID3D11DepthStencilState* before = context()->pipeline().depthStencilState;
    state->pending().depthEnable = 0;
    state->apply();
    EXPECT_EQ(context()->pipeline().depthStencilState, before);
    EXPECT_EQ(state->applied().depthEnable, 1) << "tried again at the next apply";
    state->pending().samplers[1].filter = 0;
    state->applySampler(1, false);
    EXPECT_EQ(callsOf(context(), D3D11Call::Kind::PSSetSamplers), 0);

    D::setCreationFails(D::Creation::DepthStencilState, false);
    state->apply();
    D3D11_DEPTH_STENCIL_DESC ds{};
    context()->pipeline().depthStencilState->GetDesc(&ds);
    EXPECT_EQ(ds.DepthEnable, FALSE);

    // Presets that could not be made bind nothing, and drawing goes on.
    D::setCreationFails(D::Creation::BlendState, true);
    state->initialize();
    state->pending().blendEnable = 1;
    state->apply();
    EXPECT_EQ(context()->pipeline().blendState, nullptr);
    context()->Draw(3, 0);
    EXPECT_EQ(context()->draws().size(), 1u);
}

} // namespace
