/*
 * Drives the title screen's controller frame by frame through its boot logos, warning pages and
 * title, and checks what it draws, plays and reports. Some tests step the controller directly with
 * a fixed time step, so they can name the exact update on which a state changes. Others run the
 * boot-notice and title scenes as children of a recording task, which gathers the number each
 * scene reports at its end. SetUp only describes the screen's elements and packs, so a test that
 * needs different data has to change it before the screen or the scenes load.
 */
#include "Menu/TitleUiCtrl.h"

#include "Common/SystemSound.h"
#include "Game/Main/WinMain.h"
#include "Game/Scene/LicenseScene.h"
#include "Game/Scene/TitleScene.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/EngineAudioEnvironment.h"
#include "tests/support/FontSets.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/ScreenKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using TestSupport::Anim;

// Bits of the button mask that press() takes. The title's intro answers kDecide but not kUp, while
// the warning pages also turn on kUp.
constexpr std::uint32_t kDecide = 1u << 7;
constexpr std::uint32_t kUp = 1u << 0;

// These names serve both as the joints of worn_text and as pictures in the title pack, so the
// spelling must be the same in both roles.
const std::vector<std::string> kWarnJoints = {"warn_00", "warn_00_RadialBlur", "warn_00_GaussianlBlur",
                                              "warn_01", "warn_01_RadialBlur", "warn_01_GaussianlBlur",
                                              "warn_02", "warn_02_RadialBlur", "warn_02_GaussianlBlur"};

// The title screen's four elements, the boot logos and the language's title pack.
class TitleTest : public TestSupport::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // One unit of time per update makes the logo's clock count whole updates. The exact values
        // in the tests rest on this, such as brightness 30/60 after 31 updates.
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        element("Title", {.name = "ui_title_base", .animations = {Anim("loop", 60, true)}});
        element("Title", {.name = "titleLogo_new",
                          .joints = {"logo_eff", "logo_all", "logo_flash", "logo_anim"},
                          .animations = {Anim("in", 30), Anim("loop", 60, true)},
                          .textured = true});
        element("Title", {.name = "pressAnyKey", .animations = {Anim("in", 20)}});
        // The lengths set the timing of the warning test: "in" runs 10 frames before a key counts,
        // and the 10 frames of "out" must end within the 12 updates allowed there.
        element("Title", {.name = "worn_text",
                          .joints = kWarnJoints,
                          .animations = {Anim("in", 10), Anim("loop1", 30, true), Anim("crossFade1", 10),
                                         Anim("loop2", 30, true), Anim("crossFade2", 10),
                                         Anim("loop3", 30, true), Anim("out", 10)},
                          .textured = true});
        // A one-shot animation hands over to the loop named here. The "out" of worn_text gets no
        // successor, because the page closes after it.
        followUp("Title", "titleLogo_new", "in", "loop");
        followUp("Title", "worn_text", "in", "loop1");
        followUp("Title", "worn_text", "crossFade1", "loop2");
        followUp("Title", "worn_text", "crossFade2", "loop3");
        screenFile("Title", "license_logo");
        imagePack("license_logo", {"xellogo1920x1080", "Vintoral1920x1080", "YEBIS", "criware1920x1080sw"});
        std::vector<std::string> items = kWarnJoints;
        // The logo's pictures are named differently from its joints, for example titleLogo for the
        // joint logo_all, so they are listed apart.
        items.insert(items.end(), {"titleLogo_eff", "titleLogo", "titleLogo_flash", "titlelogo_fire"});
        imagePack(CTitleUiCtrl::TitlePackName(), items);
    }
    void releaseScreens() override { title.Release(); }
    // The order matters: loadScreens comes first so that Load finds the screen in the catalogue,
    // and Setup then works on what Load brought in. A failed ASSERT leaves only this helper, and
    // the calling test runs on.
    void setUpTitle() {
        loadScreens();
        title.Init();
        title.Load(&catalog, "Title");
        title.Setup();
        ASSERT_TRUE(title.IsBuilt());
    }
    float brightness() const { return title.logo.brightness.load(); }
    // The screen's packs in the game's file list, for the scenes' own catalogues.
    void listPacks(TestSupport::TextPackFolder& files) {
        for (const std::string& pack : {std::string("license_logo"), std::string(kModels),
                                        std::string(kMotions), std::string(CTitleUiCtrl::TitlePackName())}) {
            // The pack is read at the time of the call, so one that a test replaced earlier
            // reaches the scenes too.
            files.addPack(pack, packs[pack]);
        }
        files.boot();
    }
    // One frame of the task tree (update, draw, reap) and the engine; the buttons go after it.
    void sceneFrame(TestSupport::RecordingTask& parent) {
        // Reaping comes after the draw, so a scene that finishes during this frame may be gone
        // when the call returns.
        parent.updateTree();
        parent.drawTree();
        parent.reapTree();
        frame();
        // Clearing the pad row makes a press last one frame. Without it the button would still
        // read as held in the next one.
        Xellib::UnifiedPad::getInstance()->state().rows[0] = {};
    }

    // The boot notice, then the title scene, as the program runs them, a key now and then (on the title
    // only when asked); the events both reported.
    std::vector<std::int32_t> bootNoticeThenTitle(bool keysOnTitle) {
        // Declared before parent and so destroyed after it, which keeps the pack folder alive for
        // as long as the scenes.
        TestSupport::TextPackFolder files;
        listPacks(files);
        TestSupport::RecordingTask parent;
        parent.appendChild(new TLicenseScene(&game, 13));
        // The frame limit turns a scene that does not end into a failed comparison instead of a
        // hang. Keys fall on frames 39, 79, 119 and so on.
        for (int i = 0; i < 3000 && parent.events.empty(); ++i) {
            press(i % 40 == 39 ? kDecide : 0u);
            sceneFrame(parent);
        }
        // The title is added only after the notice has reported its end, so the loop below waits
        // for a second event.
        parent.appendChild(new TTitleScene(&game, 14));
        for (int i = 0; i < 3000 && parent.events.size() < 2; ++i) {
            press(keysOnTitle && i % 40 == 39 ? kDecide : 0u);
            sceneFrame(parent);
        }
        // Copied before the children are destroyed, so nothing reported during their destruction
        // can get into the result.
        const std::vector<std::int32_t> events = parent.events;
        parent.destroyChildren();
        return events;
    }

    // Built after the base class, so game exists when its address is taken, and destroyed before
    // it.
    CTitleUiCtrl title{&game};
};

TEST_F(TitleTest, ALogoFadesInHoldsAndFadesOutAndASkipJumpsToTheFadeOut) {
    setUpTitle();
    title.StartLogo(0);
    // An update uses the clock before advancing it: the first gives 0/60, the second 1/60 and the
    // sixtieth 59/60.
    for (int t = 0; t < 60; ++t) {
        step(title);
        EXPECT_FLOAT_EQ(brightness(), t / 60.0f) << t;
    }
    step(title, 10); // t = 70
    EXPECT_FLOAT_EQ(brightness(), 1.0f);
    press(1u << 20); // any button of the 25
    step(title);
    // The skip moves the clock to 180, where the fade-out starts, and the same update then adds 1.
    EXPECT_FLOAT_EQ(title.logo.time, 181.0f);
    EXPECT_EQ(title.logo.state.load(), 2);
    std::vector<float> fade;
    for (int i = 0; i < 60; ++i) {
        step(title);
        fade.push_back(brightness());
    }
    // The fade follows (240 - t) / 60. The first update after the skip sees t = 181 and gives
    // 59/60, the sixtieth sees 240 and gives 0.
    EXPECT_FLOAT_EQ(fade.front(), 59.0f / 60.0f);
    EXPECT_FLOAT_EQ(fade.back(), 0.0f);
    EXPECT_EQ(title.logo.state.load(), 3);

    // Untouched: state 3 at t = 240, the mode ends two updates later.
    title.StartLogo(3);
    int updates = 0;
    while (title.logo.state.load() != 3 && updates < 400) {
        step(title);
        ++updates;
    }
    // The updates see t = 0 to 240 inclusive, which makes 241. The new start also set the clock
    // back, although the first logo had run to its end.
    EXPECT_EQ(updates, 241);
    EXPECT_EQ(title.mode.load(), CTitleUiCtrl::kLogos);
    step(title);
    EXPECT_EQ(title.mode.load(), CTitleUiCtrl::kLogos);
    step(title);
    EXPECT_EQ(title.mode.load(), CTitleUiCtrl::kNone);
}

TEST_F(TitleTest, ShowLogosDrawsOneFullScreenStripAtTheBrightness) {
    TestSupport::registerBatcherShaders();
    setUpTitle();
    const auto drawn = [&] {
        // The draws are taken out before the records are cleared, so each check sees only what was
        // drawn since the one before.
        auto draws = TestSupport::batchDraws(gpu.context());
        gpu.context()->clearRecords();
        return draws;
    };
    title.ShowLogos();
    EXPECT_TRUE(drawn().empty()) << "no logo started";
    title.StartLogo(2);
    // The last of the 31 updates gives 30/60 = 0.5, the value expected in the vertex colours
    // below.
    step(title, 31); // t = 30
    title.ShowLogos();
    const auto draws = drawn();
    ASSERT_EQ(draws.size(), 1u);
    const TestSupport::BatchDraw& d = draws[0];
    EXPECT_EQ(d.count, 4u);
    EXPECT_EQ(d.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    EXPECT_EQ(d.stride, 36u);
    EXPECT_EQ(d.shaderKey, Xellib::shaderKey(Xellib::shaderCode("2D00"), 0x10101));
    ASSERT_GE(d.vertices.size(), 4u * 36u);
    const auto at = [&](int v, int i) {
        float value;
        // A vertex is 36 bytes, or nine floats, and memcpy reads them from the raw bytes whatever
        // their alignment. Floats 0 and 1 hold the position, 3, 5 and 6 are checked as colour
        // values, and 7 and 8 are the texture coordinates.
        std::memcpy(&value, d.vertices.data() + v * 36 + i * 4, 4);
        return value;
    };
    // The strip runs top left, top right, bottom left, bottom right. Clip space has y pointing up
    // and the texture's v runs down, so y = 1 goes with v = 0.
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(at(v, 0), corners[v][0]) << v;
        EXPECT_EQ(at(v, 1), corners[v][1]) << v;
        EXPECT_FLOAT_EQ(at(v, 3), 0.5f) << v;
        EXPECT_FLOAT_EQ(at(v, 5), 0.5f) << v;
        EXPECT_EQ(at(v, 6), 1.0f) << v;
        EXPECT_EQ(at(v, 7), corners[v][2]) << v;
        EXPECT_EQ(at(v, 8), corners[v][3]) << v;
    }

    title.logo.index.store(4);
    title.ShowLogos();
    EXPECT_TRUE(drawn().empty()) << "index outside 0..3";
    // The index is made valid again first, so the next empty result comes from the state alone.
    title.logo.index.store(2);
    title.logo.state.store(-1);
    title.ShowLogos();
    EXPECT_TRUE(drawn().empty()) << "state -1";
}

TEST_F(TitleTest, WarningPagesAnswerKeysOnlyAfterTheirInAndLastOneHundredTwentyFrames) {
    setUpTitle();
    CScriptUi* page = title.warning.page;
    title.mode = CTitleUiCtrl::kWarning;
    title.StartWarning();
    EXPECT_TRUE(page->isRendered());
    press(kDecide);
    step(title); // during "in": nothing
    EXPECT_EQ(title.warning.state, 0);
    EXPECT_TRUE(page->IsCurrentAnim("in"));
    int frames = 0;
    // Lets the 10 frames of "in" run out. The limit of 30 ends the loop if the state gets stuck.
    while (title.warning.state == 0 && frames < 30) {
        step(title);
        ++frames;
    }
    ASSERT_EQ(title.warning.state, 1);
    // Each key moves on one page: crossFade1 takes the state from 1 to 2, crossFade2 to 3 and
    // "out" to 4. Only 3 updates pass between keys, so the second and third arrive while a
    // 10-frame cross-fade is still playing, and they count all the same.
    for (const char* next : {"crossFade1", "crossFade2", "out"}) {
        step(title, 3);
        press(kUp);
        step(title);
        EXPECT_TRUE(page->IsCurrentAnim(next)) << next;
    }
    EXPECT_EQ(title.warning.state, 4);
    step(title, 12);
    EXPECT_EQ(title.warning.state, -1);
    EXPECT_FALSE(page->isRendered());
    step(title);
    EXPECT_EQ(title.mode.load(), CTitleUiCtrl::kNone);

    // Untouched, each page stays 120 frames.
    title.mode = CTitleUiCtrl::kWarning;
    title.StartWarning();
    while (title.warning.state == 0) {
        step(title);
    }
    // Counting starts when the state has just become 1 and restarts at each change. An entry of
    // 121 is therefore 120 frames of waiting plus the update that turns the page.
    std::vector<int> pageFrames;
    int shown = 0;
    std::int32_t state = title.warning.state;
    while (title.warning.state != 4 && shown < 1000) {
        step(title);
        ++shown;
        if (title.warning.state != state) {
            pageFrames.push_back(shown);
            shown = 0;
            state = title.warning.state;
        }
    }
    EXPECT_EQ(pageFrames, (std::vector<int>{121, 121, 121}));
}

TEST_F(TitleTest, TheLanguagesTitlePackDressesTheWarningPagesAndTheLogo) {
    setUpTitle();
    const std::string pack = CTitleUiCtrl::TitlePackName();
    title.mode = CTitleUiCtrl::kWarning;
    title.StartWarning();
    for (const std::string& joint : kWarnJoints) {
        EXPECT_TRUE(jointShows(*title.warning.page, joint.c_str(), pack.c_str(), joint.c_str())) << joint;
    }
    title.mode = CTitleUiCtrl::kTitle;
    title.StartTitle();
    for (const auto& [joint, picture] :
         {std::pair{"logo_eff", "titleLogo_eff"}, std::pair{"logo_all", "titleLogo"},
          std::pair{"logo_flash", "titleLogo_flash"}, std::pair{"logo_anim", "titlelogo_fire"}}) {
        EXPECT_TRUE(jointShows(*title.title.logo, joint, pack.c_str(), picture)) << joint;
    }
}

TEST_F(TitleTest, AMissingElementThrowsAndLeavesTheScreenUnbuilt) {
    loadScreens();
    // The same calls succeed on the complete screen first, so the failure further down comes from
    // the screen's data.
    CTitleUiCtrl other(&game);
    other.Init();
    other.Load(&catalog, "Title");
    other.Setup();
    other.Release();
    // A screen without "worn_text".
    CTitleUiCtrl broken(&game);
    broken.Init();
    broken.Load(&catalog, "NoTitle");
    try {
        broken.Setup();
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& error) {
        // The exact text matters because the scenes repeat it in their log lines, which a later
        // test searches for.
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
    EXPECT_FALSE(broken.IsBuilt());
    // Starting a logo on an unbuilt screen is ignored, and the mode stays kNone.
    broken.StartLogo(0);
    EXPECT_EQ(broken.mode.load(), CTitleUiCtrl::kNone);
    broken.Release();
}

// The title's sounds through the system sound player over the engine's audio.
class TitleSoundTest : public TitleTest {
protected:
    void SetUp() override {
        TitleTest::SetUp();
        sounds = std::make_unique<TestSupport::ScreenSounds>(
            game, manager.get(),
            std::vector<TestSupport::CueSpec>{{"sys_title_logo", 100}, {"sys_decision_1", 100}});
        audio = sounds->audio.get();
    }
    void TearDown() override {
        // The screen is torn down while the audio still exists; the sound player goes last.
        TitleTest::TearDown();
        sounds.reset();
    }
    // One title from its start to its end, the intro cut at once; whether a call started and which.
    std::string callOnce() {
        title.mode = CTitleUiCtrl::kTitle;
        title.StartTitle();
        // Comparing the number of starts tells a new call from one left over from an earlier
        // round, even when both are the same cue.
        const std::size_t before = audio->startsOn(4);
        press(kDecide);
        // The first update cuts the intro and gives state 1, the second starts the call and gives
        // state 2.
        step(title, 2);
        const std::string call = audio->startsOn(4) != before ? audio->playingOn(4) : "";
        press(kDecide);
        // Three updates close the title: state 3, then -1, then mode kNone.
        step(title, 3);
        EXPECT_EQ(title.mode.load(), CTitleUiCtrl::kNone);
        return call;
    }

    std::unique_ptr<TestSupport::ScreenSounds> sounds;
    // Borrowed from sounds, so it is valid only until TearDown resets that.
    TestSupport::EngineAudioEnvironment* audio = nullptr;
};

TEST_F(TitleSoundTest, AFaceButtonCutsTheIntroTheCallFollowsAndADecisionCloses) {
    setUpTitle();
    title.mode = CTitleUiCtrl::kTitle;
    title.StartTitle();
    step(title, 2);
    EXPECT_EQ(audio->playingOn(5), "sys_title_logo");
    press(1u << 0); // a direction is no face button
    step(title);
    EXPECT_EQ(title.title.state, 0);
    press(kDecide);
    step(title);
    EXPECT_EQ(audio->playingOn(5), "") << "the logo sound is cut";
    EXPECT_EQ(title.title.state, 1);
    EXPECT_TRUE(title.title.prompt->IsCurrentAnim("in"));
    EXPECT_EQ(title.title.prompt->GetAnimFramesPlayed(), 3) << "frame 2.0, then one update";
    // The call does not start in the update that cuts the intro but in the next one, together with
    // state 2.
    step(title);
    EXPECT_EQ(title.title.state, 2);
    EXPECT_EQ(audio->playingOn(4), "eko_call") << "no other heroine is open";
    EXPECT_TRUE(title.title.prompt->isRendered());
    step(title, 5);
    EXPECT_EQ(title.title.state, 2) << "waits for a key";
    press(1u << 6);
    step(title);
    EXPECT_EQ(title.title.state, 3);
    EXPECT_EQ(audio->playingOn(5), "sys_decision_1");
    step(title);
    EXPECT_EQ(title.title.state, -1);
    EXPECT_FALSE(title.title.logo->isRendered());
    step(title);
    EXPECT_EQ(title.mode.load(), CTitleUiCtrl::kNone);
}

TEST_F(TitleSoundTest, TheCallComesFromAnOpenHeroineAndNeverInChinese) {
    setUpTitle();
    const int language = GetVoiceLanguage();
    struct Case {
        int voiceCode;
        bool venn;
        bool oru;
        std::vector<std::string> calls;
    };
    // eko_call needs no flag, while each of the other two needs its own. Under code 11 no call is
    // expected even with both flags set.
    const Case cases[] = {{1, false, false, {"eko_call"}},
                          {1, true, true, {"eko_call", "venn_call", "oru_call"}},
                          {1, false, true, {"eko_call", "oru_call"}},
                          {11, true, true, {}}};
    for (const Case& c : cases) {
        SetVoiceLanguageCode(c.voiceCode);
        // Both flags are written in each case, because the third has to undo the venn flag that
        // the second set.
        game.SetFlag("OpenCharacter01", c.venn ? 1 : 0);
        game.SetFlag("OpenCharacter02", c.oru ? 1 : 0);
        std::vector<std::string> heard;
        // A round plays one call at most, so hearing them all takes many. If the pick among three
        // were even, 24 rounds would miss a given one with a chance of (2/3)^24, about 1 in
        // 17,000.
        for (int round = 0; round < 24; ++round) {
            const std::string call = callOnce();
            if (!call.empty() && std::find(heard.begin(), heard.end(), call) == heard.end()) {
                heard.push_back(call);
            }
        }
        std::sort(heard.begin(), heard.end());
        std::vector<std::string> want = c.calls;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(heard, want) << c.voiceCode << c.venn << c.oru;
    }
    SetVoiceLanguageCode(language);
}

} // namespace

namespace {

// The boot-notice task over the title screen's data, its packs found through the game's file list.
TEST_F(TitleTest, TheBootNoticeShowsFourLogosAndTheWarningThenEnds) {
    TestSupport::registerBatcherShaders();
    loadScreens();
    TestSupport::TextPackFolder files;
    listPacks(files);
    TestSupport::RecordingTask parent;
    auto* scene = new TLicenseScene(&game, 13);
    parent.appendChild(scene);
    std::vector<std::int32_t> logos;
    std::size_t logoDraws = 0;
    bool warned = false;
    for (int i = 0; i < 3000 && parent.events.empty(); ++i) {
        press(i % 40 == 39 ? 1u << 7 : 0u); // a key now and then cuts logos and pages short
        sceneFrame(parent);
        if (!parent.events.empty()) {
            break; // the finished scene is gone
        }
        // This name hides the fixture's own title, which stays unloaded here; the scene works with
        // its own controller.
        CTitleUiCtrl& title = scene->GetTitleUi();
        const std::int32_t index = title.logo.index.load();
        // An index is added only when it differs from the last one, so a logo shown for many
        // frames counts once, while a return to an earlier logo would still show up.
        if (title.mode.load() == CTitleUiCtrl::kLogos && (logos.empty() || logos.back() != index)) {
            logos.push_back(index);
        }
        warned = warned || title.warning.state > 0;
        for (const TestSupport::BatchDraw& d : TestSupport::batchDraws(gpu.context())) {
            // Counts draws with the shape ShowLogos gives a logo: four vertices in a triangle
            // strip.
            logoDraws += d.count == 4 && d.topology == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP ? 1 : 0;
        }
        gpu.context()->clearRecords();
    }
    EXPECT_EQ(logos, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_GT(logoDraws, 0u);
    EXPECT_TRUE(warned);
    EXPECT_EQ(parent.events, (std::vector<std::int32_t>{13}));
    parent.destroyChildren();
}

} // namespace

namespace {

TEST_F(TitleTest, TheTitleShowsItsVersionOnlyWhileItRunsAndFadesOutToTheMenu) {
    loadScreens();
    TestSupport::TextPackFolder files;
    listPacks(files);
    TestSupport::FontSets fonts;
    TestSupport::registerFontShaders();
    ASSERT_TRUE(fonts.add("BasicFont", TestSupport::asciiFont()));
    const auto takeDrawn = [&] {
        std::vector<TestSupport::DrawnText> drawn = TestSupport::fontDraws(gpu.context());
        gpu.context()->clearRecords();
        return drawn;
    };
    TestSupport::RecordingTask parent;
    auto* scene = new TTitleScene(&game, 14);
    parent.appendChild(scene);
    std::vector<std::int32_t> stepsWithText;
    for (int i = 0; i < 200 && scene->GetStep() != 5; ++i) {
        sceneFrame(parent);
        // takeDrawn stands first in the condition so that the records are emptied on each frame,
        // including the one that reaches step 5. Text on that frame is not held against the scene.
        if (!takeDrawn().empty() && scene->GetStep() != 5) {
            stepsWithText.push_back(scene->GetStep());
        }
    }
    ASSERT_EQ(scene->GetStep(), 5);
    EXPECT_TRUE(stepsWithText.empty());
    sceneFrame(parent);
    const std::vector<TestSupport::DrawnText> drawn = takeDrawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "Ver 1.01");
    EXPECT_EQ(drawn[0].x[0], 1600.0f);
    EXPECT_EQ(drawn[0].y[0], 80.0f);

    // One key cuts the intro, the next one decides.
    CTitleUiCtrl* title = CTitleUiCtrl::GetInstance();
    ASSERT_NE(title, nullptr);
    // Each key gets two frames, the second with the button up again. The first key takes the title
    // through states 1 and 2, the second through 3 to -1.
    for (int key = 0; key < 2; ++key) {
        press(0x10u);
        sceneFrame(parent);
        sceneFrame(parent);
        // Discards the version text drawn while the title was still running, so the loop below
        // sees only the fade-out.
        takeDrawn();
    }
    EXPECT_EQ(title->title.state, -1);
    for (int i = 0; i < 200 && parent.events.empty(); ++i) {
        sceneFrame(parent);
        EXPECT_TRUE(takeDrawn().empty()) << "step " << scene->GetStep();
    }
    EXPECT_EQ(parent.events, (std::vector<std::int32_t>{14}));
    EXPECT_EQ(CTitleUiCtrl::GetInstance(), nullptr);
    parent.destroyChildren();
}

} // namespace

namespace {

// The logos are pictures of the boot notice's own catalogue, which goes with the notice; the title's
// fade is the next 2D draw and must not reach a logo (under the sanitizers: a read of freed memory).
TEST_F(TitleTest, TheTitleFadesToTheMenuAfterTheBootNoticeAndItsLogosHaveGone) {
    TestSupport::registerBatcherShaders();
    loadScreens();
    // The title needs its keys here: its prompt waits for one, and without it the second event
    // would not come.
    EXPECT_EQ(bootNoticeThenTitle(true), (std::vector<std::int32_t>{13, 14}));
}

// A title pack that lacks most of its pictures: the controller refuses the warning and the title, and
// the boot notice and the title scene log it and end by themselves, the title without a key.
TEST_F(TitleTest, ATitlePackMissingPicturesRefusesItsPartsAndTheScenesGoOn) {
    TestSupport::registerBatcherShaders();
    const std::string pack = CTitleUiCtrl::TitlePackName();
    // An empty pack replaces the full one from SetUp. This has to happen before setUpTitle loads
    // it, and listPacks later hands the same reduced pack to the scenes.
    packs[pack] = TestSupport::DataPackWriter();
    // One picture of each part is present, so the refusals also cover a part that is incomplete
    // rather than absent.
    imagePack(pack, {"warn_00", "titleLogo"});
    setUpTitle();
    // The screen was built without the pictures, since they are looked up only when a part starts.
    EXPECT_THROW(title.StartWarning(), std::out_of_range);
    EXPECT_THROW(title.StartTitle(), std::out_of_range);
    title.Release();

    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    testing::internal::CaptureStdout();
    // No keys are pressed on the title, because a refused title does not stop at its prompt.
    const std::vector<std::int32_t> events = bootNoticeThenTitle(false);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(events, (std::vector<std::int32_t>{13, 14}));
    EXPECT_NE(log.find("warning notice refused: invalid unordered_map<K, T> key"), std::string::npos) << log;
    EXPECT_NE(log.find("title refused: invalid unordered_map<K, T> key"), std::string::npos) << log;
}

} // namespace
