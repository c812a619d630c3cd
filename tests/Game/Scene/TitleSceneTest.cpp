/*
 * Drives a TLicenseScene frame by frame under a parent task and checks how its logo movie gives
 * way to the logos. The tests write the movie file themselves and watch the scene's step number: 3
 * while the movie plays, 4 or more once it has moved on. One test cuts a long movie with a pad or
 * mouse press, the other lets a short one end or supplies no file. The waiting loops are capped,
 * so a stuck scene fails instead of hanging.
 */
#include "Game/Scene/TitleScene.h"

#include <gtest/gtest.h>

#include "Game/Scene/LicenseScene.h"
#include "Menu/TitleUiCtrl.h"
#include "Platform/D3D11/D3D11.h"
#include "Pomlib/Audio/MoviePlayer.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "SampleGame/Writers/SoundFileWriter.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/AppAudioEnvironment.h"
#include "tests/support/FontSets.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Sets pressed and held together on pad row 0, so bit 0x10 reads as a fresh press; passing false
// clears both masks.
void pressButton(bool down) {
    Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
    row.pressed = row.held = down ? 0x10u : 0u;
}

class SceneTest : public testing::Test {
protected:
    void SetUp() override {
        // A constant delta of 1.0 makes frame counts repeatable, whatever the speed of the machine
        // running the test.
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
    }
    void TearDown() override { parent.destroyChildren(); }
    void frame() {
        parent.updateTree();
        parent.drawTree();
        parent.reapTree();
    }
    TestSupport::TempDir dir{true};
    TestSupport::RecordingTask parent;
};

TEST_F(SceneTest, AButtonOrAClickEndsTheLogoMovieAtOnceAndTheLogosFollow) {
    // Twenty seconds of movie: 1200 frames if nothing cut it.
    TestSupport::writeMovie("GameData/Movie/0126_Logo_Black_FIX_1920x1080.usm", 8, 4, 600, 30.0f);
    TestSupport::AppAudioEnvironment audio;
    CMoviePlayer::SetGameHooks({.movieSoundVolume = [](const char*) { return 1.0f; }});
    struct Case {
        const char* name;
        std::function<void(bool)> press;
    };
    const Case cases[] = {
        {"pad button", pressButton},
        {"left click", [](bool down) { Xellib::WmMouse::getInstance()->state().pressed = down ? 0x1u : 0u; }},
        {"right click",
         [](bool down) { Xellib::WmMouse::getInstance()->state().pressed = down ? 0x2u : 0u; }},
    };
    for (const Case& c : cases) {
        auto* scene = new TLicenseScene(nullptr, 13);
        parent.appendChild(scene);
        CMoviePlayer* movie = SoundManager::GetMoviePlayer();
        ASSERT_NE(movie, nullptr);
        int frames = 0;
        while (scene->GetStep() != 3 && frames < 50) {
            frame();
            ++frames;
        }
        ASSERT_EQ(scene->GetStep(), 3) << c.name;
        // Five frames without input show that the movie keeps running by itself, so the stop
        // checked later comes from the press.
        for (int i = 0; i < 5; ++i) {
            frame();
        }
        EXPECT_TRUE(movie->IsPlaying()) << c.name;
        c.press(true);
        frame();
        c.press(false);
        frames = 0;
        // The logos' steps (the notice's title screen has no data here, so they pass at once).
        while (scene->GetStep() < 4 && frames < 10) {
            frame();
            ++frames;
        }
        // Ten frames against the 1200 of the whole movie: playing on to the end could not get here
        // in time.
        EXPECT_LT(frames, 10) << c.name << ": the logos follow the cut movie";
        EXPECT_FALSE(movie->IsPlaying()) << c.name;
        parent.destroyChildren();
    }
    // The hooks are set on the class, not on one player, so they are emptied here to keep them out
    // of later tests.
    CMoviePlayer::SetGameHooks({});
}

TEST_F(SceneTest, AMovieThatEndedOrNeverStartedHandsTheScreenToTheLogos) {
    TestSupport::AppAudioEnvironment audio;
    CMoviePlayer::SetGameHooks({.movieSoundVolume = [](const char*) { return 1.0f; }});
    struct Case {
        const char* name;
        bool movieFile;
    };
    // A quarter of a second of movie, played to its end; and no movie file at all.
    for (const Case c : {Case{"movie played to its end", true}, Case{"no movie file", false}}) {
        if (c.movieFile) {
            // 8 pictures at 30 per second last about 0.27 seconds, some 16 updates, well inside
            // the cap of 200.
            TestSupport::writeMovie("GameData/Movie/0126_Logo_Black_FIX_1920x1080.usm", 8, 4, 8, 30.0f);
        }
        auto* scene = new TLicenseScene(nullptr, 13);
        parent.appendChild(scene);
        int frames = 0;
        while (scene->GetStep() < 4 && frames < 200) {
            frame();
            ++frames;
        }
        ASSERT_GE(scene->GetStep(), 4) << c.name;
        frame();
        // The draw shows the logos only once it no longer holds the screen for the movie.
        EXPECT_FALSE(scene->IsMoviePlaying()) << c.name;
        parent.destroyChildren();
        // Without this the second case would find the first one's movie.
        std::filesystem::remove_all("GameData/Movie");
    }
    CMoviePlayer::SetGameHooks({});
}

} // namespace
