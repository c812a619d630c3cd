// The prologue a new story opens with, played by pad alone through the program's own WinMain: the
// options' text language set to the one the sample carries the prologue in, then a new game. The movie
// kit's stand-in plays the prologue's file, the device draws its frames over the screen, its music
// starts on the "demo" track, and the L1 + R1 chord skips it; the stage follows.
#include "Game/Context/GameCom.h"
#include "Game/Movie/PlayMovie.h"
#include "Menu/OptionUiCtrl.h"
#include "Menu/ScreenUiCtrls.h"
#include "Menu/StoryMenu.h"
#include "Platform/D3D11/D3D11.h"
#include "Platform/Sound/Testing.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Pomlib/Audio/MoviePlayer.h"
#include "SampleGame/MovieContent.h"
#include "SampleGame/SampleRoads.h"
#include "Xellib/Source/Audio/MoviePlayerPool.h"
#include "Xellib/Source/Graphic/TextureRecord.h"
#include "tests/PlayThrough/BodyLookers.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Road;
using TestSupport::RoadPush;
using TestSupport::RoadTaps;

const std::string kProloguePath =
    std::string("GameData/Movie_localize/") + TestSupport::kPrologueFile + ".usm";

// Whether the movie texture holds the frame the kit shows now: a few of its pixels against the ones
// the kit's stand-in decodes for that frame.
bool holdsFrame(const Xellib::TextureRecord& record, std::int32_t frame) {
    if (record.resource == nullptr || record.resource->subresources().empty() || frame < 0) {
        return false;
    }
    const ID3D11Texture2D::Subresource& image = record.resource->subresources()[0];
    const std::vector<std::uint8_t>& bytes = image.bytes();
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{17, 5}, std::pair{TestSupport::kMovieWidth - 1, 90}}) {
        const std::size_t at = static_cast<std::size_t>(y) * image.rowPitch + static_cast<std::size_t>(x) * 4;
        std::uint32_t pixel = 0;
        if (bytes.size() < at + 4) {
            return false;
        }
        std::memcpy(&pixel, bytes.data() + at, 4);
        if (pixel != MovieKit::Testing::pixelOf(frame, x, y)) {
            return false;
        }
    }
    return true;
}

// Frame by frame: the options' state and the text language while they change (as notes), and, once a
// movie task runs, what the movie kit shows, what the device drew with the movie texture, the prologue's
// cue and when the heroine is in play. All read, never written.
Looker movieFigures() {
    struct State {
        std::string last;
        int lastShown = -1;
    };
    auto state = std::make_shared<State>();
    return [state](const Look& look) {
        std::string now;
        if (COptionUiCtrl* option = COptionUiCtrl::GetInstance(); option != nullptr && option->open) {
            const COptionMenu& menu = option->menu;
            now += "option " + std::to_string(menu.state) + " page " + std::to_string(menu.page) + " item " +
                   std::to_string(menu.CurrentItem()) + " value " + std::to_string(menu.values[14]) + ";";
        }
        if (CGameModeUiCtrl* modes = CGameModeUiCtrl::GetInstance(); modes != nullptr) {
            const CStoryMenu& story = modes->storyMenu;
            now += " story " + std::to_string(story.state) + " item " +
                   std::to_string(StoryItemCursor().value) + " drop " +
                   std::to_string(story.dropDownCursor.value) + " yesno " +
                   std::to_string(story.yesNoCursor.value);
        }
        if (look.game != nullptr && look.game->HasVariable("TextLanguage")) {
            now += " text " + std::to_string(look.game->GetVar("TextLanguage"));
        }
        now += " scene " + look.sceneName;
        if (look.game != nullptr) {
            now += " mode " + std::to_string(look.game->gameMode) + " kind " +
                   std::to_string(look.game->StoryStartKind()) + " chapter " +
                   std::to_string(look.game->GetSelectingStageId());
        }
        if (now != state->last) {
            look.note(std::to_string(look.frame) + ":" + now);
            state->last = now;
        }
        std::map<std::string, int>& seen = *look.figures;
        for (const std::string& cue : look.sounds) {
            if (cue == "prologue") {
                seen["prologue-cue-at"] = look.frame;
            }
        }
        // The "demo" track is the sound device's track 6.
        if (playingOnTrack(6) == "prologue") {
            seen["prologue-playing-last"] = look.frame;
        }
        if (findTask<TPlayMovie>(look.scene) != nullptr) {
            seen.try_emplace("movie-task-first", look.frame);
            seen["movie-task-last"] = look.frame;
        }
        if (look.device != nullptr && look.sceneName == "stage" && drawnHeroine(look.device)) {
            seen.try_emplace("heroine-drawn-at", look.frame);
        }
        CMoviePlayer* movie = SoundManager::GetMoviePlayer();
        perid::movie::player* entry = movie != nullptr ? movie->CurrentEntry() : nullptr;
        if (entry == nullptr || entry->handle == nullptr || look.device == nullptr ||
            MovieKit::Testing::file(entry->handle) != kProloguePath) {
            return;
        }
        const std::int32_t shown = MovieKit::Testing::frameShown(entry->handle);
        seen.try_emplace("prologue-first-at", look.frame);
        seen["prologue-last-at"] = look.frame;
        seen["prologue-shown-last"] = shown;
        if (shown != state->lastShown) {
            seen["prologue-frames-shown"] += 1;
            state->lastShown = shown;
        }
        const Xellib::TextureRecord* record = movie->Texture().getRecord(0);
        bool drawn = false;
        for (const D3D11DrawRecord& draw : look.device->draws()) {
            const auto& views = draw.state.ps.resources;
            drawn = drawn ||
                    (record != nullptr && std::find(views.begin(), views.end(), record->view) != views.end());
        }
        if (drawn && holdsFrame(*record, shown)) {
            seen["prologue-drawn-frames"] += 1;
        }
    };
}

int figure(const RunReport& run, const std::string& name) {
    const auto found = run.figures.find(name);
    return found != run.figures.end() ? found->second : -1;
}

// Pushed 85 frames into the prologue; by then the 240 frames of its picture are far from done.
constexpr int kPushAt = TestSupport::kPrologueSkipAt;
constexpr int kMovieLimit = 2400;

// From a fresh game folder by pad alone: with the first text language chosen in the options, a new story
// opens with the prologue. The movie kit's stand-in plays its file frame by frame while the device draws
// each frame over the screen, and its music starts on the "demo" track. Pushing L1 + R1 together skips
// it: the picture and the music stop at once, and some three seconds later the stage is up and the
// heroine drawn. A second player who pushes R1 alone never skips: the prologue plays to its last frame.
TEST(MovieRoad, ANewStoryInTheProloguesLanguageOpensWithItAndTheTwoShouldersSkipIt) {
    GameFolder skips;
    GameFolder watches;
    std::ofstream(watches.root / TestSupport::kPrologueRoad) << TestSupport::PrologueRoad(kPushAt, "Pad_R1");
    const pid_t skipRun = startRun(skips.root, TestSupport::kPrologueRoad, kMovieLimit, {movieFigures()});
    const pid_t watchRun = startRun(watches.root, TestSupport::kPrologueRoad, kMovieLimit, {movieFigures()});
    const RunReport run = finishRun(skipRun, skips.root);
    const RunReport watched = finishRun(watchRun, watches.root);
    expectACleanRun(run);
    expectACleanRun(watched);

    const int first = figure(run, "prologue-first-at");
    ASSERT_GT(first, 0) << "the prologue's file was played\n" << run.raw;
    EXPECT_EQ(figure(run, "movie-task-first") + 2, first) << run.raw;
    EXPECT_EQ(figure(run, "prologue-cue-at"), figure(run, "movie-task-first") + 1) << run.raw;
    // Every frame it plays, the device draws the picture the kit decoded for the frame it shows (the last
    // look finds the kit's player still at hand, the picture already gone).
    const int played = figure(run, "prologue-last-at") - first + 1;
    EXPECT_EQ(figure(run, "prologue-drawn-frames"), played - 1) << run.raw;
    EXPECT_GE(figure(run, "prologue-frames-shown"), played - 8) << run.raw;
    // Skipped on the chord: gone within two frames, long before its last frame, its music with it.
    EXPECT_LE(figure(run, "prologue-last-at"), kPushAt + 2) << run.raw;
    EXPECT_LT(figure(run, "prologue-shown-last"), 100) << run.raw;
    EXPECT_GE(figure(run, "prologue-playing-last"), kPushAt - 2) << "the music played till the skip\n"
                                                                 << run.raw;
    EXPECT_LE(figure(run, "prologue-playing-last"), kPushAt + 2) << run.raw;
    // The movie task reports after three seconds; the stage follows with the heroine drawn.
    EXPECT_GE(figure(run, "movie-task-last"), kPushAt + 180) << run.raw;
    EXPECT_LE(figure(run, "movie-task-last"), kPushAt + 200) << run.raw;
    EXPECT_GT(figure(run, "heroine-drawn-at"), figure(run, "movie-task-last")) << run.raw;
    EXPECT_LT(figure(run, "heroine-drawn-at"), kMovieLimit - 50) << run.raw;

    // R1 alone: the prologue plays all its frames, drawn each frame, and the stage follows after it.
    EXPECT_EQ(figure(watched, "prologue-shown-last"), static_cast<int>(TestSupport::kPrologueFrames) - 1)
        << watched.raw;
    EXPECT_GE(figure(watched, "prologue-last-at"), figure(watched, "prologue-first-at") + 230) << watched.raw;
    EXPECT_GE(figure(watched, "prologue-playing-last"), figure(watched, "prologue-first-at") + 230)
        << watched.raw;
    EXPECT_EQ(figure(watched, "prologue-drawn-frames"),
              figure(watched, "prologue-last-at") - figure(watched, "prologue-first-at"))
        << watched.raw;
    EXPECT_GT(figure(watched, "heroine-drawn-at"), figure(watched, "movie-task-last")) << watched.raw;
}

} // namespace
