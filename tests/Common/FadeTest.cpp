/*
 * Runs the fade task as a child of a recording parent task and checks its colour, its timing and
 * the event it posts when done. Start sets the range, the duration and the event number; each
 * updateTree then advances the fade by the faked timer step, and the parent collects what is
 * posted in its events list. The last test also draws the fade on a test graphics device and
 * inspects the vertices and render state.
 */
#include "Common/Fade.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/GraphicsDevice.h"

#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Timer step in frames, where 1 counts as 1/60 s; a test sets it to 0 to hold time still while
// updates go on.
float g_step = 1.0f;
float fakeStep() {
    return g_step;
}

using Scene = TestSupport::RecordingTask;

class FadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_step = 1.0f;
        setTimerDeltaTimeSourceForTesting(&fakeStep);
        fade = CreateFadeTask(&scene);
    }
    void TearDown() override {
        // The parent destroys the fade, so the fixture never deletes the pointer itself.
        scene.destroyChildren();
        setTimerDeltaTimeSourceForTesting(nullptr);
    }
    // Runs frames until the scene hears something or the limit passes; returns the frames run.
    int runUntilReport(int limit) {
        // A result equal to the limit can mean that nothing was reported, so callers check the
        // events as well.
        int frames = 0;
        while (scene.events.empty() && frames < limit) {
            scene.updateTree();
            ++frames;
        }
        return frames;
    }
    Scene scene;
    TFade* fade = nullptr;
};

TEST_F(FadeTest, FadesLinearlyAndReportsWhenDone) {
    EXPECT_EQ(scene.firstChild(), fade);
    EXPECT_EQ(fade->priority(), 16);
    fade->Start(0.0f, 1.0f, 0.3f, 7);
    std::vector<float> alphas;
    for (int i = 0; i < 10; ++i) {
        scene.updateTree();
        alphas.push_back(fade->drawColor(3));
    }
    // The first step is left out; from there on each frame adds (1/60) / 0.3, about 0.056.
    for (std::size_t i = 2; i < alphas.size(); ++i) {
        EXPECT_NEAR(alphas[i] - alphas[i - 1], (1.0f / 60.0f) / 0.3f, 1e-4f) << i;
    }
    EXPECT_TRUE(scene.events.empty());
    const int more = runUntilReport(100);
    // 0.3 s is 18 frames at 1/60 s; the upper bound leaves two frames for starting and for
    // delivering the event.
    EXPECT_GE(10 + more, 18);
    EXPECT_LE(10 + more, 20);
    EXPECT_EQ(scene.events, (std::vector<std::int32_t>{7}));
    EXPECT_EQ(fade->state(), Xellib::Task::Finished);
    // Exact equality holds because the elapsed time stops at the duration instead of overshooting
    // by part of a frame.
    EXPECT_EQ(fade->elapsed, 0.3f);
}

TEST_F(FadeTest, ZeroDurationKeepsTheStartColourAndReportsAtTheFirstAdvancingFrame) {
    fade->Start(0.25f, 1.0f, 0.0f, 5);
    // With no time passing, even a fade of zero length must not count as finished.
    g_step = 0.0f;
    scene.updateTree();
    scene.updateTree();
    EXPECT_TRUE(scene.events.empty());
    g_step = 1.0f;
    scene.updateTree();
    EXPECT_EQ(scene.events, (std::vector<std::int32_t>{5}));
    // Finishing does not jump to the end value of 1.0 when there was no time to blend.
    EXPECT_EQ(fade->drawColor(3), 0.25f);
}

TEST_F(FadeTest, StartingAgainRestartsAndTheEarlierTimerNeverPosts) {
    fade->Start(1.0f, 0.0f, 0.1f, 1);
    // Four frames are about 0.067 s, so the first fade is still short of its 0.1 s when the second
    // Start replaces it.
    for (int i = 0; i < 4; ++i) {
        scene.updateTree();
    }
    fade->Start(0.5f, 1.0f, 0.2f, 2);
    EXPECT_EQ(fade->currentColor[3], 0.5f);
    runUntilReport(100);
    // One more frame gives a leftover event 1 the chance to show up.
    scene.updateTree();
    EXPECT_EQ(scene.events, (std::vector<std::int32_t>{2}));
}

TEST_F(FadeTest, AnUnstartedFadeShowsOpaqueBlackAndNeverReports) {
    for (int i = 0; i < 120; ++i) {
        scene.updateTree();
    }
    EXPECT_TRUE(scene.events.empty());
    EXPECT_EQ(fade->state(), Xellib::Task::Running);
    EXPECT_EQ(fade->drawColor(3), 1.0f);
    EXPECT_EQ(fade->drawColor(0), 0.0f);
}

TEST_F(FadeTest, ClearedReportFinishesSilently) {
    fade->Start(0.0f, 1.0f, 0.05f, 9);
    // Set after Start; it suppresses the event only, and the task still reaches Finished.
    fade->report = false;
    for (int i = 0; i < 20; ++i) {
        scene.updateTree();
    }
    EXPECT_TRUE(scene.events.empty());
    EXPECT_EQ(fade->state(), Xellib::Task::Finished);
}

TEST_F(FadeTest, HoldsBeforeReportingAndCanStayOnScreen) {
    fade->Start(0.0f, 1.0f, 0.05f, 3);
    fade->hold = 0.5f;
    fade->finishWhenDone = false;
    const int frames = runUntilReport(200);
    // 0.05 s of fade and 0.5 s of hold at 1/60 s per frame.
    EXPECT_GE(frames, 33);
    EXPECT_LE(frames, 36);
    EXPECT_EQ(scene.events, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(fade->state(), Xellib::Task::Running);
    // The event has been sent, but the task keeps running and goes on drawing its end colour.
    scene.updateTree();
    EXPECT_EQ(fade->drawColor(3), 1.0f);
}

TEST_F(FadeTest, DoesNotProgressWhileTimerTimeStandsStill) {
    fade->Start(0.0f, 1.0f, 0.3f, 7);
    g_step = 0.0f;
    for (int i = 0; i < 100; ++i) {
        scene.updateTree();
    }
    EXPECT_EQ(fade->drawColor(3), 0.0f);
    EXPECT_TRUE(scene.events.empty());
}

} // namespace

namespace {

TEST_F(FadeTest, DrawsAFullScreenStripInItsColourAndNothingWhenClear) {
    TestSupport::GraphicsDevice gpu;
    TestSupport::registerBatcherShaders();
    // Equal start and end values keep the alpha constant, so the number of frames run does not
    // affect what is drawn. At alpha 0 no draw is issued at all.
    fade->Start(0.0f, 0.0f, 1.0f, 0);
    scene.updateTree();
    scene.updateTree();
    fade->draw();
    EXPECT_TRUE(TestSupport::batchDraws(gpu.context()).empty());

    fade->Start(0.6f, 0.6f, 1.0f, 0);
    scene.updateTree();
    scene.updateTree();
    fade->draw();
    const auto draws = TestSupport::batchDraws(gpu.context());
    ASSERT_EQ(draws.size(), 1u);
    const TestSupport::BatchDraw& record = draws.back();
    EXPECT_EQ(record.count, 4u);
    EXPECT_EQ(record.stride, 28u) << "position and colour";
    EXPECT_EQ(record.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    EXPECT_EQ(record.shaderKey, Xellib::shaderKey(0x30304432u, 0x101));
    // The fade's black travels in the vertices, so the renderer's shared colour still reads 1
    // afterwards.
    EXPECT_EQ(Xellib::Render2D::getInstance()->color()[0], 1.0f);
    ASSERT_EQ(record.vertices.size(), 4u * 28u);
    // Seven floats make up the 28 bytes of a vertex: x, y, z, then red, green, blue and alpha, so
    // index 3 is red and index 6 is alpha.
    float v[4][7];
    std::memcpy(v, record.vertices.data(), sizeof(v));
    // Clip-space corners in strip order, top left, top right, bottom left, bottom right, so the
    // two triangles cover the whole screen.
    const float expected[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i][0], expected[i][0]);
        EXPECT_EQ(v[i][1], expected[i][1]);
        EXPECT_EQ(v[i][2], 0.0f);
        EXPECT_EQ(v[i][3], 0.0f);
        EXPECT_FLOAT_EQ(v[i][6], 0.6f);
    }
    const Xellib::RenderState::Description& applied = Xellib::RenderState::getInstance()->applied();
    EXPECT_EQ(applied.blendEnable, 1);
    EXPECT_EQ(applied.blendMode, 0);
    EXPECT_EQ(applied.depthEnable, 0);
    EXPECT_EQ(applied.depthWrite, 0);
    EXPECT_EQ(applied.cullMode, 0);
}

} // namespace
