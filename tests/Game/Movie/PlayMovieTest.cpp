#include "Game/Movie/PlayMovie.h"

#include "Common/StartSettingsReader.h"
#include "Game/Context/GameCom.h"
#include "Game/Presentation/EffectNameVariants.h"
#include "Platform/Sound/Testing.h"
#include "Pomlib/Audio/MoviePlayer.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "SampleGame/Writers/SoundFileWriter.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/Audio/MoviePlayerPool.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/AppAudioEnvironment.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Kit = SoundKit::Testing;

namespace {

std::vector<std::pair<std::string, int>> g_plays;

std::uint32_t floatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

void addMovie(CStartSettingsReader& settings, const char* name, const char* file, float volume) {
    CStartSettingsReader::Group& group =
        settings.ObtainGroup(CHashWrap((std::string(name) + "MoviePlayInfo").c_str()));
    group.texts[CHashWrap("FileName")] = file;
    group.firstNumbers[CHashWrap("Width")] = 8;
    group.firstNumbers[CHashWrap("Height")] = 4;
    group.firstNumbers[CHashWrap("Volume")] = floatBits(volume);
    group.firstNumbers[CHashWrap("SystemFreq")] = 50;
}

struct PlayMovie : ::testing::Test {
    void SetUp() override {
        Xellib::Config::resetForTesting();
        Xellib::Config::declare("System", "VSync", 1, {0, 1});
        setTimerDeltaTimeSourceForTesting([] { return 60.0f; });
        Xellib::UnifiedPad::resetForTesting();
        Xellib::UnifiedPad::setFrameStepSourceForTesting([] { return 1.0f; });
        // 6 frames at 30 a second: 12 game frames.
        TestSupport::writeMovie("GameData/Movie_localize/op_movie.usm", 8, 4, 6, 30.0f);
        TestSupport::writeMovie("GameData/Movie_localize/prologue_01.usm", 8, 4, 6, 30.0f);
        addMovie(settings, "Opening", "op_movie", 0.5f);
        addMovie(settings, "Prologue", "prologue_01", 0.5f);
        addMovie(settings, "StaffRoll", "op_movie", 1.0f);
        CStartSettingsReader::SetGlobal(&settings);
        TestSupport::ScriptVariablePackWriter variables;
        for (int difficulty = 1; difficulty <= 4; ++difficulty) {
            variables.region("play_var").i32("ResultChapterRank24_" + std::to_string(difficulty), 0);
        }
        variables.options();
        ASSERT_TRUE(variables.bind(game, catalog));
        CGameCom::SetGlobal(&game);
        InstallMovieGameHooks();
        g_plays.clear();
    }
    // After the application audio is built: its cue plays are recorded and played on the track.
    void recordPlays() {
        SoundManager::SetEngineAudioHooks(
            {.createAudioRoot = [](perid::audio::device* device) -> XelEngine::IAudioRoot* {
                 return new TestSupport::StubAudioRoot(device);
             },
             .createAudioPlay = [](const char* cue, const char* track,
                                   XelEngine::Component::IAudioEndListener*,
                                   bool) -> XelEngine::Component::ComponentBase* {
                 g_plays.emplace_back(cue, 0);
                 XelEngine::getAudioRoot()->getDevice()->find_track(track)->play(cue);
                 return nullptr;
             }});
    }
    void TearDown() override {
        root.destroyChildren();
        CStartSettingsReader::SetGlobal(nullptr);
        CGameCom::SetGlobal(nullptr);
        CMoviePlayer::SetGameHooks({});
        setTimerDeltaTimeSourceForTesting(nullptr);
        Xellib::UnifiedPad::setFrameStepSourceForTesting(nullptr);
        Xellib::UnifiedPad::resetForTesting();
        Xellib::Config::resetForTesting();
    }

    // The frame driver's order; the sync copies the states the draw walk reads, also when a framework
    // left by an earlier case runs tasks asynchronously.
    void frame() {
        root.updateTree();
        root.syncTree();
        root.drawTree();
        root.reapTree();
    }
    // Frames until the parent hears from the movie task; -1 after the limit.
    int runUntilResult(int limit = 200) {
        for (int i = 1; i <= limit; ++i) {
            frame();
            if (!root.events.empty()) {
                return i;
            }
        }
        return -1;
    }
    void hold(std::uint32_t bits) { Xellib::UnifiedPad::getInstance()->advanceRow(0, bits); }

    TestSupport::TempDir dir{true};
    CStartSettingsReader settings;
    CFileCatalog catalog;
    CGameCom game;
    TestSupport::RecordingTask root;
};

} // namespace

TEST_F(PlayMovie, PlaysToTheEndAndReportsThreeSecondsLater) {
    TestSupport::AppAudioEnvironment audio({"prologue"}, 100.0);
    recordPlays();
    Xellib::Config::set("System", "VSync", 0);
    auto* task = new TPlayMovie("Opening", &game, 42);
    EXPECT_EQ(task->Info().path, "GameData/Movie_localize/op_movie.usm");
    EXPECT_EQ(task->Info().width, 8);
    EXPECT_FLOAT_EQ(task->Info().volume, 0.5f);
    root.appendChild(task);
    game.SetVar("BloodColor", 1);

    frame();
    frame();
    ASSERT_TRUE(task->IsStarted());
    CMoviePlayer* movie = SoundManager::GetMoviePlayer();
    ASSERT_NE(movie->CurrentEntry(), nullptr);
    EXPECT_FLOAT_EQ(MovieKit::Testing::volume(movie->CurrentEntry()->handle), 0.5f);
    std::int32_t vsync = -1;
    Xellib::Config::get("System", "VSync", vsync);
    EXPECT_EQ(vsync, 1) << "the sync is forced while the movie plays";

    int frames = 0;
    while (!task->IsEnding() && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 16);
    Xellib::Config::get("System", "VSync", vsync);
    EXPECT_EQ(vsync, 0) << "restored at the end";
    EXPECT_TRUE(root.events.empty());
    const int more = runUntilResult();
    // The wait task, its testament, then three one-second timer steps.
    EXPECT_GE(more, 4);
    EXPECT_LE(more, 7);
    EXPECT_EQ(root.events, std::vector<std::int32_t>{42});
    EXPECT_EQ(GetBloodColor(), 1) << "the options were applied again";
    EXPECT_TRUE(g_plays.empty()) << "no prologue cue for other movies";
}

TEST_F(PlayMovie, PrologueMoviesPlayTheirCueOnTheDemoTrack) {
    TestSupport::AppAudioEnvironment audio({"prologue"}, 100.0);
    recordPlays();
    // The demo volume as the options left it.
    game.SetVarFloat("SndVolDemo", 0.8f);
    audio.track(6)->volume(0.8f);
    auto* task = new TPlayMovie("Prologue", &game, 7);
    root.appendChild(task);
    frame();
    frame();
    ASSERT_EQ(g_plays.size(), 1u);
    EXPECT_EQ(g_plays[0].first, "prologue");
    EXPECT_FLOAT_EQ(audio.track(6)->get_volume(), 0.4f);
    const SoundKit::PlaybackId id = audio.track(6)->wavers()[0].param->playbackId;
    EXPECT_EQ(Kit::playback(id).cue, "prologue");

    EXPECT_NE(runUntilResult(), -1);
    EXPECT_EQ(Kit::playback(id).status, SoundKit::Stop) << "the demo track stops with the movie";
    EXPECT_FLOAT_EQ(audio.track(6)->get_volume(), 0.8f);
}

TEST_F(PlayMovie, SkipNeedsBothButtonsAndTheStaffRollTheFinalChapter) {
    TestSupport::AppAudioEnvironment audio({"prologue"}, 100.0);
    recordPlays();
    const struct {
        bool staffRoll;
        std::uint32_t held;
        bool cleared;
        bool skips;
    } cases[] = {
        {false, 0x100, false, false},
        {false, 0x300, false, true},
        {true, 0x300, false, false},
        {true, 0x300, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.staffRoll << " " << c.held << " " << c.cleared);
        game.SetVar("ResultChapterRank24_3", c.cleared ? 2 : 0);
        TPlayMovie* task =
            c.staffRoll ? new TStaffRoll("StaffRoll", &game, 1) : new TPlayMovie("Opening", &game, 1);
        root.appendChild(task);
        frame();
        frame();
        hold(c.held);
        frame();
        EXPECT_EQ(task->IsEnding(), c.skips);
        hold(0);
        root.events.clear();
        EXPECT_NE(runUntilResult(), -1);
        root.reapTree();
    }
}

TEST_F(PlayMovie, EndsWithoutTheApplicationAudio) {
    auto* task = new TPlayMovie("Opening", &game, 5);
    root.appendChild(task);
    EXPECT_NE(runUntilResult(), -1);
    EXPECT_EQ(root.events, std::vector<std::int32_t>{5});
}

TEST_F(PlayMovie, UnknownMoviesAreRefused) {
    EXPECT_THROW(TPlayMovie("Missing", &game, 1), std::out_of_range);
    settings.ObtainGroup(CHashWrap("HalfMoviePlayInfo")).texts[CHashWrap("FileName")] = "x";
    EXPECT_THROW(TPlayMovie("Half", &game, 1), std::out_of_range);
}

TEST_F(PlayMovie, TheLogoMoviePlaysAtItsSoundVolumeAndAMovieWithoutOneIsRefused) {
    settings.ObtainGroup(CHashWrap("MovieSoundVolume")).firstNumbers[CHashWrap("LicenseLogo")] =
        floatBits(0.25f);
    EXPECT_FLOAT_EQ(GetMovieSoundVolume(CHashWrap("LicenseLogo")), 0.25f);
    EXPECT_THROW(GetMovieSoundVolume(CHashWrap("Opening")), std::out_of_range);

    TestSupport::GraphicsDevice gpu;
    TestSupport::writeMovie("GameData/Movie/0126_Logo_Black_FIX_1920x1080.usm", 8, 4, 6, 30.0f);
    CMoviePlayer player;
    player.CreateTexture(8, 4);
    player.CreatePool();
    player.PlayLogoMovie();
    ASSERT_NE(player.CurrentEntry(), nullptr);
    // Scaled by the option volumes the context holds.
    const float scale = game.GetVarFloat("SndVolDemo") * game.GetVarFloat("SndVolMaster");
    EXPECT_FLOAT_EQ(MovieKit::Testing::volume(player.CurrentEntry()->handle), 0.25f * scale);
    player.Stop();
}
