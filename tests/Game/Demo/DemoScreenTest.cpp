/*
 * Checks the two full-screen layers of a cutscene, illustrations that cross-fade and a fade to
 * black, both driven by events sent to a hub. An event changes the task's state at once, step()
 * then moves alpha and opacity by the timer step, and the component draws the result when asked
 * for layer 11. The tests read the state directly or decode the vertices recorded by the graphics
 * context. Timing comes from g_step, which a test may change midway.
 */
#include "Game/Demo/DemoScreen.h"

#include <gtest/gtest.h>

#include "Game/Demo/AppEventerDemo.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Ui/UiFixture.h"
#include "tests/support/BatchDraws.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// SetUp() puts this back to 1, so a test that stops the time does not affect the next one.
float g_step = 1.0f;
float testStep() {
    return g_step;
}

// The stage's hub with the two screen tasks on it and a "demo_illust" pack of the images "ill_a" and
// "ill_b"; each step runs both tasks' updates and the engine's frame.
class DemoScreenTest : public UiTest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        g_step = 1.0f;
        setTimerDeltaTimeSourceForTesting(&testStep);
        TestSupport::registerBatcherShaders();
        for (const char* image : {"ill_a", "ill_b"}) {
            // The images have to be in the pack before load(), and the tasks come last because the
            // illustration task takes the catalog.
            packs["demo_illust"].add(image, "qmt2", TestSupport::dataTextureImage(1));
        }
        load();
        illust.reset(new TDemoIllust(&hub, &catalog));
        fade.reset(new TDemoFade(&hub));
    }
    void TearDown() override {
        // The tasks go while the hub and the fixture's engine are still there.
        illust.reset();
        fade.reset();
        setTimerDeltaTimeSourceForTesting(nullptr);
        UiFixture::TearDown();
    }

    void show(const char* name, float frames) {
        // A local is enough for the payload: the event is handled inside Send(), as the tests see
        // when they read the new state with no step in between.
        DemoIllustRequest request{name, frames};
        hub.Send(CHashWrap("DispDemoIllust"), &request);
    }
    void send(const char* name, float frames) { hub.Send(CHashWrap(name), &frames); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            illust->update();
            fade->update();
            frame();
        }
    }

    CEvent hub;
    std::unique_ptr<TDemoIllust> illust;
    std::unique_ptr<TDemoFade> fade;
};

TEST_F(DemoScreenTest, ACrossFadeBringsTheNewImageInOverTheOldOneHeldOpaque) {
    show("ill_a", 1.0f);
    EXPECT_EQ(illust->current.name, "ill_a");
    EXPECT_FLOAT_EQ(illust->current.alpha, 1.0f) << "a swap of one frame shows at once";
    show("ill_b", 30.0f);
    EXPECT_EQ(illust->previous.name, "ill_a");
    EXPECT_FLOAT_EQ(illust->current.alpha, 0.0f);
    // Alpha rises by 1/30 a step, so 15 steps give 0.5. The old image stays at 1 underneath, so
    // the background does not show through halfway.
    step(15);
    EXPECT_NEAR(illust->current.alpha, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(illust->previous.alpha, 1.0f);
    step(15);
    EXPECT_NEAR(illust->current.alpha, 1.0f, 1e-4f);
    step(5);
    EXPECT_FLOAT_EQ(illust->current.alpha, 1.0f) << "never above 1";
    // The covered image keeps its slot after the fade has ended; the next show or hide replaces
    // it.
    EXPECT_EQ(illust->previous.name, "ill_a");

    // A third image drops the first; the one shown last goes under it at full opacity.
    show("ill_a", 30.0f);
    EXPECT_EQ(illust->previous.name, "ill_b");
    EXPECT_FLOAT_EQ(illust->previous.alpha, 1.0f);
    EXPECT_EQ(illust->current.name, "ill_a");
}

TEST_F(DemoScreenTest, HidingFadesTheShownImageOutAndEmptiesCurrentAtOnce) {
    send("OutDemoIllust", 20.0f);
    EXPECT_TRUE(illust->previous.name.empty()) << "nothing shown: nothing to hide";
    EXPECT_TRUE(illust->current.name.empty());

    show("ill_a", 0.0f);
    // Hiding moves the image from current to previous, where it loses 1/20 a step: 0.5 after ten
    // steps.
    send("OutDemoIllust", 20.0f);
    EXPECT_TRUE(illust->current.name.empty());
    EXPECT_EQ(illust->previous.name, "ill_a");
    step(10);
    EXPECT_NEAR(illust->previous.alpha, 0.5f, 1e-4f);
    step(10);
    EXPECT_TRUE(illust->previous.name.empty()) << "gone once its alpha falls to nothing";

    show("ill_b", 0.0f);
    send("OutDemoIllust", 1.0f);
    EXPECT_TRUE(illust->previous.name.empty()) << "a swap of one frame removes at once";
    EXPECT_TRUE(illust->current.name.empty());
}

TEST_F(DemoScreenTest, FadesDarkenAndClearByTheirEvents) {
    send("DemoFadeOut", 15.0f);
    EXPECT_EQ(fade->mode, TDemoFade::kFadingOut);
    // 14 steps of 1/15 reach about 0.93, just short of black.
    step(14);
    EXPECT_LT(fade->value, 1.0f);
    step(1);
    EXPECT_NEAR(fade->value, 1.0f, 1e-5f);
    step(30);
    EXPECT_EQ(fade->value, 1.0f) << "a finished fade-out stays black";
    EXPECT_EQ(fade->mode, TDemoFade::kFadingOut);

    struct Case {
        float frames;
        float speed;
    };
    // The speed is -1 divided by the length, but a length below one frame counts as one: 0.01
    // gives -1 and not -100, and 0 does not divide by zero. No step runs in the loop, so the value
    // stays at 1.
    for (const Case& c : {Case{0.01f, -1.0f}, Case{0.0f, -1.0f}, Case{30.0f, -1.0f / 30.0f}}) {
        send("DemoFadeIn", c.frames);
        EXPECT_FLOAT_EQ(fade->speed, c.speed) << c.frames;
        EXPECT_EQ(fade->value, 1.0f);
        EXPECT_EQ(fade->mode, TDemoFade::kFadingIn);
    }

    // The last fade-in of 30 frames has brought the value down to about 0.9, so the reset arrives
    // in the middle of a fade.
    step(3);
    send("DemoFadeReset", 0.0f);
    step();
    EXPECT_EQ(fade->value, 0.0f);
    EXPECT_EQ(fade->mode, TDemoFade::kOff);
    EXPECT_FALSE(
        fade->component->extensionFlags[DemoFadeComponent::kRenderSet + DemoFadeComponent::kEffective]);
}

TEST_F(DemoScreenTest, WithoutFocusTheStepIsZeroAndEverythingFreezes) {
    show("ill_a", 30.0f);
    send("DemoFadeOut", 15.0f);
    // Both fades are under way here, alpha near 0.1 and the value near 0.2, so a freeze can be
    // told from a finished fade.
    step(3);
    const float alpha = illust->current.alpha;
    const float value = fade->value;
    g_step = 0.0f;
    step(10);
    EXPECT_EQ(illust->current.alpha, alpha);
    EXPECT_EQ(fade->value, value);
}

// One recorded draw with the vertices it read.
struct Drawn {
    D3D11_PRIMITIVE_TOPOLOGY topology;
    UINT count;
    UINT stride;
    std::vector<std::uint8_t> bytes;

    // Floats from..from+count of vertex v.
    std::vector<float> at(unsigned v, unsigned from, unsigned count) const {
        std::vector<float> out(count, 0.0f);
        const std::size_t offset = std::size_t{v} * stride + from * sizeof(float);
        if (offset + count * sizeof(float) <= bytes.size()) {
            std::memcpy(out.data(), bytes.data() + offset, count * sizeof(float));
        }
        return out;
    }
};

// The context keeps adding to its list of draws, so a caller that wants only the newest passes the
// earlier count as first. A draw without recorded vertices gets empty bytes.
std::vector<Drawn> drawsFrom(ID3D11DeviceContext* context, std::size_t first = 0) {
    std::vector<Drawn> out;
    const auto& draws = context->draws();
    for (std::size_t i = first; i < draws.size(); ++i) {
        const D3D11DrawRecord& d = draws[i];
        out.push_back({d.topology, d.count, d.state.vertexBuffers[0].stride,
                       d.vertices0 != nullptr ? *d.vertices0 : std::vector<std::uint8_t>{}});
    }
    return out;
}

TEST_F(DemoScreenTest, DrawsTheOlderImageFirstThenTheNewerOverItInLayerElevenOnly) {
    show("ill_a", 0.0f);
    // One step of a 4-frame fade gives the newer image the alpha 0.25 expected below.
    show("ill_b", 4.0f);
    step(1);
    illust->component->draw(&camera, 3, false);
    EXPECT_TRUE(drawsFrom(gpu.context()).empty()) << "layer 11 only";

    illust->component->draw(&camera, 11, false);
    std::vector<Drawn> draws = drawsFrom(gpu.context());
    ASSERT_EQ(draws.size(), 2u);
    for (const Drawn& draw : draws) {
        EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        EXPECT_EQ(draw.count, 4u);
        // Nine floats: position at 0 to 2, colour at 3 to 6 with alpha last, texture coordinates
        // at 7 and 8.
        EXPECT_EQ(draw.stride, 36u) << "position, colour and texture coordinates";
        // The strip starts at the top left and ends at the bottom right, covering the whole target
        // in clip space.
        EXPECT_EQ(draw.at(0, 0, 3), (std::vector<float>{-1, 1, 0}));
        EXPECT_EQ(draw.at(3, 0, 3), (std::vector<float>{1, -1, 0}));
        EXPECT_EQ(draw.at(1, 7, 2), (std::vector<float>{1, 0}));
        EXPECT_EQ(draw.at(2, 7, 2), (std::vector<float>{0, 1}));
    }
    EXPECT_EQ(draws[0].at(0, 6, 1)[0], 1.0f) << "the older image, opaque, first";
    EXPECT_FLOAT_EQ(draws[1].at(0, 6, 1)[0], 0.25f) << "the newer one over it";
    EXPECT_EQ(Xellib::RenderState::getInstance()->applied().blendEnable, 1);
    EXPECT_EQ(Xellib::RenderState::getInstance()->applied().cullMode, 0);

    // An image the pack lacks is left out; the other still draws.
    const std::size_t before = gpu.context()->draws().size();
    // ill_b moves to the older slot and becomes opaque, although its own fade had only reached
    // 0.25. The missing image is the current one and adds no draw.
    show("ill_missing", 0.0f);
    illust->component->draw(&camera, 11, false);
    draws = drawsFrom(gpu.context(), before);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].at(0, 6, 1)[0], 1.0f);
}

TEST_F(DemoScreenTest, TheFadeDrawsABlackStripAtItsOpacityOnceVisible) {
    fade->component->draw(&camera, 11, false);
    EXPECT_TRUE(drawsFrom(gpu.context()).empty()) << "nothing at opacity 0";
    send("DemoFadeOut", 2.0f);
    // Half of a 2-frame fade, so the opacity is 0.5.
    step(1);
    fade->component->draw(&camera, 3, false);
    EXPECT_TRUE(drawsFrom(gpu.context()).empty()) << "layer 11 only";
    fade->component->draw(&camera, 11, false);
    const std::vector<Drawn> draws = drawsFrom(gpu.context());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    EXPECT_EQ(draws[0].stride, 28u) << "position and colour, no texture coordinates";
    // This strip runs from the bottom edge to the top, the other way round from the
    // illustration's.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (unsigned v = 0; v < 4; ++v) {
        EXPECT_EQ(draws[0].at(v, 0, 2), (std::vector<float>{corners[v][0], corners[v][1]})) << v;
        EXPECT_EQ(draws[0].at(v, 3, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.5f})) << v;
    }
}

TEST_F(DemoScreenTest, RemovingTheTasksRetiresTheirComponents) {
    // Taken before the resets, since the tasks are the way to reach their components. Removing a
    // task makes its component inactive but leaves the object readable for the check.
    XelEngine::Component::ComponentBase* drawn[] = {illust->component, fade->component};
    illust.reset();
    fade.reset();
    for (XelEngine::Component::ComponentBase* component : drawn) {
        EXPECT_FALSE(component->isActive());
    }
    show("ill_a", 0.0f); // the handlers went with the tasks
}

} // namespace
