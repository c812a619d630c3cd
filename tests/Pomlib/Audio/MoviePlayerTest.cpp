/*
 * Plays small generated movies through CMoviePlayer and checks the decoded pixels, the pool of
 * decoder entries, the volume and the VSync override. Play takes an entry from the pool, repeated
 * Update calls advance it and fill the texture, and the entry goes back when the movie ends, fails
 * or is stopped. Config values and game hooks are static, so the fixture resets them around each
 * test. The last two tests split the work over two threads: texture creation, Play and IsPlaying
 * may run on the Update thread, while mapping the texture belongs to the drawing thread.
 */
#include "Pomlib/Audio/MoviePlayer.h"

#include "Platform/D3D11/D3D11.h"
#include "Platform/Sound/Testing.h"
#include "SampleGame/Writers/SoundFileWriter.h"
#include "Xellib/Source/Audio/Allocator.h"
#include "Xellib/Source/Audio/MoviePlayerPool.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/System/Config.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace Movie = MovieKit::Testing;

namespace {

struct MoviePlayer : ::testing::Test {
    // The texture has the movie's own size, 8 by 4, and the movie lasts 30 frames at 30 a second,
    // one second in all. VSync is declared with default 1 and the allowed values 0 and 1, which
    // the override test relies on.
    void SetUp() override {
        Movie::reset();
        Xellib::Config::resetForTesting();
        Xellib::Config::declare("System", "VSync", 1, {0, 1});
        player.CreateTexture(8, 4);
        player.CreatePool();
        TestSupport::writeMovie("GameData/Movie_localize/op.usm", 8, 4, 30, 30.0f);
    }
    // The hooks are set through a static call and would otherwise reach the next test's player.
    void TearDown() override {
        CMoviePlayer::SetGameHooks({});
        Xellib::Config::resetForTesting();
    }

    // The 32 is the row pitch of the fixture's texture, 8 pixels of 4 bytes, so pixel(3, 2) reads
    // at 2 * 32 + 3 * 4 = 76. After CreateTexture with another width this offset no longer fits.
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) {
        std::uint32_t value;
        const auto& bytes = player.Texture().getRecord(0)->resource->subresources()[0].bytes();
        std::memcpy(&value, bytes.data() + y * 32 + x * 4, 4);
        return value;
    }

    // Members are destroyed in reverse order, so the player goes first, while the graphics device
    // and the directory still exist. Keep this order.
    TestSupport::TempDir dir{true};
    TestSupport::GraphicsDevice gpu;
    CMoviePlayer player;
};

std::int32_t readVSync() {
    // Starts at -1, outside the declared values, so a read that stores nothing is not mistaken for
    // a setting.
    std::int32_t value = -1;
    Xellib::Config::get("System", "VSync", value);
    return value;
}

} // namespace

TEST_F(MoviePlayer, PlaysFramesIntoTheTextureUntilTheEnd) {
    EXPECT_TRUE(player.IsReady());
    EXPECT_EQ(Movie::kit().maxDecoders, 2);
    EXPECT_EQ(Movie::kit().version, 0x02180000u);
    EXPECT_TRUE(Movie::kit().followUpDone);

    player.Play("GameData/Movie_localize/op.usm", 0.8f);
    ASSERT_NE(player.CurrentEntry(), nullptr);
    EXPECT_FLOAT_EQ(Movie::volume(player.CurrentEntry()->handle), 0.8f);
    EXPECT_TRUE(player.IsPlaying()) << "decoding the header counts as playing";

    int frames = 0;
    // The cap ends the loop if the movie never finishes; the upper bound below then fails instead
    // of the test hanging.
    while (player.IsPlaying() && frames < 200) {
        player.Update();
        ++frames;
    }
    // 30 frames at 30 a second is one second: 60 game frames, plus the header and preparation steps.
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 63);
    EXPECT_EQ(player.CurrentEntry(), nullptr) << "a finished movie gives its entry back";
    // Frames count from 0, so 29 is the last of 30.
    EXPECT_EQ(pixel(3, 2), Movie::pixelOf(29, 3, 2)) << "the last frame stays in the texture";
    const D3D11PipelineState& bound = gpu.context()->pipeline();
    EXPECT_EQ(bound.ps.resources[0], player.Texture().getRecord(0)->view);
}

TEST_F(MoviePlayer, ShowsTheDueFrameAndRepeatsItUntilTheNext) {
    player.Play("GameData/Movie_localize/op.usm", 1.0f);
    for (int i = 0; i < 5; ++i) {
        player.Update();
    }
    // The shown frame is asked from the kit, not fixed here, so the test does not depend on how
    // many of the five updates went into preparation.
    const std::int32_t shown = Movie::frameShown(player.CurrentEntry()->handle);
    EXPECT_GE(shown, 0);
    EXPECT_EQ(pixel(7, 3), Movie::pixelOf(shown, 7, 3));
    // The game draws the frame: the movie texture over the whole screen, its first row at the top.
    static const Xellib::Texture* drawnTexture = nullptr;
    // The hook lambda captures nothing, so what it records has to live in static storage.
    static float drawnCorners[4][3] = {};
    // A static keeps its value if the test body runs again in the same process, so it is cleared
    // before the draw.
    drawnTexture = nullptr;
    CMoviePlayer::SetGameHooks(
        {.drawScreenQuad = [](const Xellib::Texture* texture, const float corners[4][3]) {
            drawnTexture = texture;
            std::memcpy(drawnCorners, corners, sizeof drawnCorners);
        }});
    player.Draw();
    EXPECT_EQ(drawnTexture, &player.Texture());
    // Corners run top left, top right, bottom left, bottom right, the order of a triangle strip.
    const float expected[4][3] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    for (int corner = 0; corner < 4; ++corner) {
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(drawnCorners[corner][axis], expected[corner][axis]);
        }
    }
}

TEST_F(MoviePlayer, VSyncIsOverriddenWhilePlayingAndRestoredAfter) {
    // Starting from 0 keeps the three states apart: the player's override reads back as the
    // default 1, and only a real restore brings 0 again.
    Xellib::Config::set("System", "VSync", 0);
    player.Play("GameData/Movie_localize/op.usm", 1.0f);
    EXPECT_EQ(readVSync(), 1) << "30 is outside the allowed list: readers see the default";
    player.RestoreVSync();
    EXPECT_EQ(readVSync(), 0);
}

TEST_F(MoviePlayer, StopEndsPlaybackAtOnceAndClearsThePicture) {
    player.Play("GameData/Movie_localize/op.usm", 1.0f);
    for (int i = 0; i < 10; ++i) {
        player.Update();
    }
    // Shows that there is a picture to clear; without it the zero below would prove nothing.
    EXPECT_NE(pixel(1, 1), 0u);
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    // The clear may be left to the next Update, so the texture is read after one.
    player.Update();
    EXPECT_EQ(pixel(1, 1), 0u);
}

TEST_F(MoviePlayer, MissingFilesAndAFullPoolPlayNothing) {
    player.Play("GameData/Movie_localize/none.usm", 1.0f);
    // Play itself does not report the missing file. The movie counts as playing until an Update
    // has brought the error status to light.
    EXPECT_TRUE(player.IsPlaying());
    player.Update();
    EXPECT_FALSE(player.IsPlaying()) << "an error status counts as finished";

    perid::movie::player_pool& pool = *player.Pool();
    // Two successful acquires also show that the failed movie gave its entry back. The pool is
    // then used up, so the third request and the Play below get nothing.
    perid::movie::player* a = pool.acquire("GameData/Movie_localize/op.usm");
    perid::movie::player* b = pool.acquire("GameData/Movie_localize/op.usm");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pool.acquire("x"), nullptr);
    player.Play("GameData/Movie_localize/op.usm", 1.0f);
    EXPECT_EQ(player.CurrentEntry(), nullptr);
    EXPECT_FALSE(player.IsPlaying());
    // Both entries are handed back before the fixture tears the player down. reset also nulls the
    // caller's pointer.
    perid::movie::player::reset(a);
    perid::movie::player::release(b);
    EXPECT_EQ(a, nullptr);
}

TEST_F(MoviePlayer, VolumeTakesTheGameScalesAndTheLogoItsOwn) {
    // The final volume is the product of three factors: 0.8 * 0.5 * 0.5 = 0.2 for the movie. The
    // logo replaces the first with its own 0.6, giving 0.15. Any other sound name answers 0, so a
    // wrong lookup would show as silence.
    CMoviePlayer::SetGameHooks(
        {.volumeScales =
             [](float& demo, float& master) {
                 demo = 0.5f;
                 master = 0.5f;
                 return true;
             },
         .movieSoundVolume =
             [](const char* name) { return std::string(name) == "LicenseLogo" ? 0.6f : 0.0f; }});
    player.Play("GameData/Movie_localize/op.usm", 0.8f);
    EXPECT_FLOAT_EQ(Movie::volume(player.CurrentEntry()->handle), 0.2f);
    player.PlayLogoMovie();
    ASSERT_NE(player.CurrentEntry(), nullptr);
    EXPECT_EQ(Movie::file(player.CurrentEntry()->handle), "GameData/Movie/0126_Logo_Black_FIX_1920x1080.usm");
    EXPECT_FLOAT_EQ(Movie::volume(player.CurrentEntry()->handle), 0.15f);
}

TEST_F(MoviePlayer, PoolEntriesAllocateTheirFrameBufferOnce) {
    player.Play("GameData/Movie_localize/op.usm", 1.0f);
    perid::movie::player* entry = player.CurrentEntry();
    for (int i = 0; i < 4; ++i) {
        player.Update();
    }
    std::uint8_t* buffer = entry->frameBuffer;
    ASSERT_NE(buffer, nullptr);
    // Width times height times 4 bytes a pixel, 128 bytes.
    EXPECT_EQ(entry->destinationSize, 8u * 4u * 4u);
    for (int i = 0; i < 10; ++i) {
        player.Update();
    }
    // The same address after ten more updates means the buffer was reused, not allocated again for
    // each frame.
    EXPECT_EQ(entry->frameBuffer, buffer);
    player.Shutdown();
    EXPECT_FALSE(player.IsReady());
    EXPECT_EQ(Movie::kit().players, 0);
    EXPECT_EQ(Movie::kit().outstandingBlocks, 0);
}

TEST_F(MoviePlayer, TheUpdateThreadMakesTheTextureWithoutTouchingTheDrawingContext) {
    // Drops the calls recorded during SetUp, so the loop below judges the thread's work alone.
    gpu.context()->clearRecords();
    // The application audio is built on the Update thread while the main thread draws.
    std::thread([this] { player.CreateTexture(16, 8); }).join();
    for (const D3D11Call& call : gpu.context()->calls()) {
        // Map and Unmap go through the immediate context, which Direct3D 11 does not let two
        // threads use at once.
        EXPECT_NE(call.kind, D3D11Call::Kind::Map);
        EXPECT_NE(call.kind, D3D11Call::Kind::Unmap);
    }
    EXPECT_EQ(player.Texture().getWidth(0), 16u);
    // A scene starts its movie on the Update thread too: the clearing waits for the drawing thread.
    const std::size_t before = gpu.context()->calls().size();
    std::thread([this] { player.Play("GameData/Movie_localize/op.usm", 1.0f); }).join();
    // Starting the movie added no context call at all; the pending work is done in the Update that
    // follows on this thread.
    EXPECT_EQ(gpu.context()->calls().size(), before);
    player.Update();
    // The texture is now 16 pixels wide, so a row takes 16 * 4 = 64 bytes.
    EXPECT_EQ(player.Texture().getRowPitch(), 64u) << "learnt by the drawing thread's first map";
}

TEST_F(MoviePlayer, AMovieEndingOnTheUpdateThreadLeavesTheDrawingThreadsCopyAlone) {
    // Two frames at 60 a second end almost at once, and the eight rounds give the end of the movie
    // many chances to fall inside an Update or Draw. The larger picture makes each copy take
    // longer.
    TestSupport::writeMovie("GameData/Movie_localize/short.usm", 320, 180, 2, 60.0f);
    player.CreateTexture(320, 180);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        player.Play("GameData/Movie_localize/short.usm", 1.0f);
        std::atomic<bool> ended{false};
        // The Update thread asks whether the movie plays, as the movie task does, until it ends.
        std::thread update([&] {
            // Spins without a pause so that IsPlaying notices the end as early as possible, while
            // the other thread may still be copying the frame.
            while (player.IsPlaying()) {
            }
            ended.store(true);
        });
        int frames = 0;
        while (!ended.load() && frames < 600) {
            player.Update();
            player.Draw();
            ++frames;
        }
        // The join orders the thread's writes before the checks below and must come before the
        // thread object is destroyed.
        update.join();
        EXPECT_TRUE(ended.load());
        EXPECT_EQ(player.CurrentEntry(), nullptr);
    }
    for (perid::movie::player* entry : player.Pool()->entries()) {
        EXPECT_EQ(entry->references.load(), 0) << "every entry back in the pool";
        // An entry back in the pool holds no frame buffer, whichever thread gave it back.
        EXPECT_EQ(entry->frameBuffer, nullptr);
    }
}
