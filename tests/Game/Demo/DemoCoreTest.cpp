/*
 * Plays short cutscenes under a recording task tree and checks when a core reports its end, when a
 * button chord opens the skip dialog and what a skip sends. start() registers the cutscene, adds
 * the core and walks one frame; after that step() moves the tasks and the engine on, and the end
 * code turns up in the theater's events. The timer source and the manager both advance by 1.0 a
 * step, so waits can be counted in frames. A test that starts several cutscenes calls release()
 * between them, since they share the name "demo".
 */
#include "Game/Demo/DemoCore.h"

#include <gtest/gtest.h>

#include "Game/Demo/SkipDialog.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Runtime/Private/Demo/DemoFixture.h"
#include "tests/support/RecordingTask.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kEndCode = 4;

// The theater stand-in takes its cores with it.
struct TreeDeleter {
    // unique_ptr calls this only for a non-null root, so resetting an empty Theater does nothing.
    void operator()(TestSupport::RecordingTask* root) const {
        root->destroyChildren();
        delete root;
    }
};
using Theater = std::unique_ptr<TestSupport::RecordingTask, TreeDeleter>;
Theater newTheater() {
    return Theater(new TestSupport::RecordingTask);
}

float oneFrame() {
    return 1.0f;
}

// A registered cutscene played by a core under a recording theater; the scene hub logs the fades the
// core and its skip dialog send. Each frame walks the task tree, then the engine.
class DemoCoreTest : public DemoTest::DemoFixture {
protected:
    void SetUp() override {
        DemoFixture::SetUp();
        setTimerDeltaTimeSourceForTesting(&oneFrame);
        hub.AddChild(&listener);
        for (const char* name : {"GameFadeIn", "DemoFadeOut"}) {
            // A payload is read as a float, so an event bound here must carry a float or null.
            // std::to_string prints six decimals, hence "DemoFadeOut 15.000000" in the expected
            // logs.
            listener.Bind(CHashWrap(name), [this, name](void* data) {
                sent.push_back(std::string(name) +
                               (data != nullptr ? " " + std::to_string(*static_cast<float*>(data)) : ""));
                return false;
            });
        }
    }
    void TearDown() override {
        release();
        setTimerDeltaTimeSourceForTesting(nullptr);
        DemoFixture::TearDown();
    }

    // A core for a cutscene of the length, started by the first walk.
    TDemoCore* start(float frames, std::uint8_t fadeOnSkip = 0, std::uint8_t skippable = 1) {
        regist("demo", TestSupport::DemoPackageWriter().length(frames).build());
        auto* core = new TDemoCore("demo", XelEngine::Component::DemoPlayParam{}, kEndCode, &hub, fadeOnSkip,
                                   skippable, Xellib::Matrix44::identity());
        theater->appendChild(core);
        // This walk already uses a frame: a 61-frame cutscene has 60 left when the caller gets the
        // core.
        step();
        return core;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            theater->updateTree();
            manager->update(1.0f);
            manager->sync();
            theater->reapTree();
        }
    }
    static void pad(std::uint32_t pressed, std::uint32_t held) {
        Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
        row.pressed = pressed;
        // A newly pressed button counts as held too: pad(kL1, kR1) leaves both in held. step()
        // does not set the row, so a test ends its chord with pad(0, 0).
        row.held = held | pressed;
    }
    // The cores and their objects go before the cutscene's registration.
    void release() {
        // Looping tests have already called this when TearDown() does, so it must also work with
        // no theater and nothing registered.
        theater.reset();
        manager->deleteQueued();
        demos()->unregistDemo("demo");
    }
    // Frames until the theater hears the end code (limit when it does not).
    int framesToEnd(int limit = 200) {
        // The frame walked in start() is not counted. The events must be empty on entry, or the
        // first step would already pass for the end.
        for (int f = 1; f <= limit; ++f) {
            step();
            if (!theater->events.empty()) {
                return f;
            }
        }
        return limit + 1;
    }

    // Declared before the hub, so it would be destroyed after it; TearDown() empties it earlier,
    // while the hub its cores were given still exists.
    Theater theater = newTheater();
    CEvent hub;
    CEvent listener;
    std::vector<std::string> sent;
};

TEST_F(DemoCoreTest, TheCoreStartsTheCutsceneAndReportsItsEnd) {
    TDemoCore* core = start(10.0f);
    ASSERT_NE(core->demoObject->getPlayer(), nullptr);
    EXPECT_TRUE(core->demoObject->getPlayer()->isPlaying());
    EXPECT_STREQ(core->demoObject->getClassName(), "AppDemoObject");
    const int frames = framesToEnd();
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 12);
    EXPECT_EQ(theater->events, (std::vector<std::int32_t>{kEndCode}));
    EXPECT_TRUE(sent.empty());
}

TEST_F(DemoCoreTest, OnlyTheChordWithMoreThanSixtyFramesLeftOpensTheSkip) {
    struct Case {
        const char* what;
        float length;
        std::uint32_t pressed;
        std::uint32_t held;
        std::uint8_t skippable;
        bool skips;
    };
    // The chord needs one button newly pressed while the other is held. The 61-frame case sits on
    // the limit: one frame goes in start(), and the 60 left are not more than sixty.
    const Case cases[] = {
        {"L1 pressed while R1 held", 200.0f, TDemoCore::kL1, TDemoCore::kR1, 1, true},
        {"R1 pressed while L1 held", 200.0f, TDemoCore::kR1, TDemoCore::kL1, 1, true},
        {"R1 alone", 200.0f, TDemoCore::kR1, 0, 1, false},
        {"both held, neither new", 200.0f, 0, TDemoCore::kR1 | TDemoCore::kL1, 1, false},
        {"sixty frames left", 61.0f, TDemoCore::kL1, TDemoCore::kR1, 1, false},
        {"not skippable", 200.0f, TDemoCore::kL1, TDemoCore::kR1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        theater = newTheater();
        sent.clear();
        TDemoCore* core = start(c.length, 0, c.skippable);
        pad(c.pressed, c.held);
        step();
        pad(0, 0);
        // The dialog hangs under the core as its child, and the core waits in Idle while it is
        // open.
        EXPECT_EQ(core->firstChild() != nullptr, c.skips);
        EXPECT_EQ(sent, c.skips ? std::vector<std::string>{"GameFadeIn"} : std::vector<std::string>{});
        EXPECT_EQ(core->state(), c.skips ? TDemoCore::Idle : TDemoCore::Running);
        release();
    }
}

TEST_F(DemoCoreTest, TheSkipStopsTheCutsceneAfterItsWaitAndASecondChordDoesNothing) {
    struct Case {
        std::uint8_t fadeOnSkip;
        std::vector<std::string> sent;
        int frames;
    };
    for (const Case& c : {Case{1, {"GameFadeIn", "DemoFadeOut 15.000000"}, 18}, Case{0, {"GameFadeIn"}, 6}}) {
        SCOPED_TRACE(static_cast<int>(c.fadeOnSkip));
        theater = newTheater();
        sent.clear();
        // 300 frames cannot run out within the 200 steps framesToEnd() allows, so an end code here
        // comes from the skip.
        start(300.0f, c.fadeOnSkip);
        pad(TDemoCore::kL1, TDemoCore::kR1);
        step();
        // The swapped chord stays set on each frame up to the end; a second dialog would add
        // another GameFadeIn to the log.
        pad(TDemoCore::kR1, TDemoCore::kL1);
        const int frames = framesToEnd();
        pad(0, 0);
        EXPECT_EQ(sent, c.sent) << "one dialog only";
        // The dialog's first update, then the wait of timer time.
        EXPECT_GE(frames, c.frames);
        EXPECT_LE(frames, c.frames + 2);
        EXPECT_EQ(theater->events, (std::vector<std::int32_t>{kEndCode}));
        EXPECT_EQ(theater->firstChild(), nullptr) << "the core finished";
        release();
    }
}

TEST_F(DemoCoreTest, ACoreDroppedWhilePlayingLeavesNothingThatReadsItsCutsceneAfterTheUnregistration) {
    TDemoCore* core = start(300.0f);
    // Kept as a raw pointer because the core goes first. It can be read until deleteQueued(), and
    // not after.
    XelEngine::Component::DemoPlayer* player = core->demoObject->getPlayer();
    ASSERT_TRUE(player->isPlaying());
    // The stage's teardown: the task tree goes, the cutscene is unregistered, then the engine deletes
    // the queued objects (a player still on the freed record would read it there).
    theater.reset();
    EXPECT_FALSE(player->isPlaying());
    demos()->unregistDemo("demo");
    manager->deleteQueued();
    EXPECT_TRUE(registered().empty());
}

} // namespace
