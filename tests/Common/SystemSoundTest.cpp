/*
 * Plays cues through the system sound object and checks what sounds, on which track and under
 * which component name. Voices are found through a count table and a name table; music comes from
 * a request, a choice stored in a script variable or the situation's default. The fixture installs
 * the services, binds the variables, publishes the sound object as the global one and then hands
 * over the voice list. Stopping or replacing a sound silences it at once but leaves its component
 * alive until the manager deletes what is queued.
 */
#include "Common/SystemSound.h"

#include "Game/Boot/InstallGameServices.h"
#include "Game/Context/GameCom.h"
#include "Platform/Sound/Testing.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "SampleGame/Writers/SoundFileWriter.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/support/EngineAudioEnvironment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Kit = SoundKit::Testing;

namespace {

// Voice list: group 0 kind 2 has one variant, group 0 kind 5 two, group 1 kind 0 one (an empty name).
struct VoiceList {
    // The header has a leading word and 3 x 23 counts, 280 bytes in all; the info table has a
    // leading word and 32-byte names. Names follow the order of the counts, so a voice's index is
    // the sum of the counts before it plus the variant: group 1 kind 0 is name 3.
    VoiceList() {
        header.u32(0);
        for (int g = 0; g < 3; ++g) {
            for (int k = 0; k < 23; ++k) {
                header.i32(g == 0 && k == 2 ? 1 : g == 0 && k == 5 ? 2 : g == 1 && k == 0 ? 1 : 0);
            }
        }
        info.u32(0);
        for (const char* name : {"vo_hello", "vo_win_a", "vo_win_b", ""}) {
            // zeros gives the offset of the new field, so the buffer is asked for its address only
            // after it has grown. The zero fill ends each name, as the copy leaves the terminator
            // out.
            const std::size_t at = info.zeros(32);
            std::memcpy(info.bytes().data() + at, name, std::strlen(name));
        }
    }
    TestSupport::ByteWriter header;
    TestSupport::ByteWriter info;
};

std::vector<TestSupport::CueSpec> systemCues() {
    std::vector<TestSupport::CueSpec> cues = {{"vo_hello", 100}, {"vo_win_a", 100}, {"vo_win_b", 100},
                                              {"cursor", 100},   {"decide", 100},   {"bgm_10", 100}};
    for (const char* bgm : BgmList()) {
        cues.push_back({bgm, 100});
    }
    return cues;
}

struct SystemSound : ::testing::Test {
    void SetUp() override {
        InstallGameServices();
        TestSupport::ScriptVariablePackWriter variables;
        for (const char* name : {"FieldBGM", "EnemyBattleBGM", "BossBattleBGM"}) {
            // -1 stands for no choice, so the situation's default plays until a test stores an
            // index.
            variables.region("sys_var").i32(name, -1);
        }
        ASSERT_TRUE(variables.bind(game, catalog));
        sound = std::make_unique<CSystemSound>();
        // Needed by PlayStageBgm and IsSystemBgmPlaying, which are given no sound object.
        CSystemSound::SetGlobal(sound.get());
        ASSERT_TRUE(sound->SetVoiceList(
            {voices.header.bytes().data(), static_cast<std::uint32_t>(voices.header.size())},
            {voices.info.bytes().data(), static_cast<std::uint32_t>(voices.info.size())}, &game));
    }
    void TearDown() override { sound.reset(); }

    // In these tests track 2 carries music, 4 voices and 5 effects. An empty string means that
    // nothing plays on the track.
    std::string playingOn(int track) { return audio.playingOn(track); }
    // Counting starts tells a restart from a sound that simply goes on, which the playing name
    // cannot show.
    std::size_t startsOn(int track) { return audio.startsOn(track); }

    TestSupport::TempDir dir{true};
    TestSupport::EngineAudioEnvironment audio{systemCues()};
    XelEngine::ComponentManager& manager = audio.manager;
    CFileCatalog catalog;
    CGameCom game;
    VoiceList voices;
    std::unique_ptr<CSystemSound> sound;
};

} // namespace

TEST_F(SystemSound, VoicesComeFromTheListAndReplaceOnlyWhenAsked) {
    sound->PlayVoice(0, 2, false, -1);
    EXPECT_EQ(playingOn(4), "vo_hello");
    ASSERT_NE(manager.findUniqueName("syssound_voice_tags"), nullptr);
    // The unique name marks the slot and stays the same from voice to voice; the user name carries
    // the cue after a fixed prefix.
    EXPECT_STREQ(manager.findUniqueName("syssound_voice_tags")->getUserName(), "sys_voice_vo_hello");

    sound->PlayVoice(0, 5, false, -1);
    EXPECT_EQ(playingOn(4), "vo_hello") << "the current voice goes on";
    // Kind 5 begins at name 1, after the single name of kind 2, so variant 1 is name 2, vo_win_b.
    sound->PlayVoice(0, 5, true, 1);
    EXPECT_EQ(playingOn(4), "vo_win_b");
    sound->PlayVoice(0, 5, true, 2);
    EXPECT_EQ(playingOn(4), "vo_win_a") << "a variant at the count plays the first";

    const std::size_t before = startsOn(4);
    // These four calls ask for replacement, so it is the lookup that refuses them and not the
    // voice already playing. Group 3 and kind 23 are the first values past the ranges 0 to 2 and 0
    // to 22.
    sound->PlayVoice(1, 0, true, 0); // an empty name
    sound->PlayVoice(3, 0, true, 0);
    sound->PlayVoice(0, 23, true, 0);
    sound->PlayVoice(0, 7, true, 0); // no variants
    EXPECT_EQ(startsOn(4), before);
}

TEST_F(SystemSound, EffectsAndMusicReplaceTheirSoundAndNameIt) {
    sound->PlaySe("cursor");
    sound->PlaySe("decide");
    EXPECT_EQ(playingOn(5), "decide");
    sound->StopSe();
    EXPECT_EQ(playingOn(5), "");
    EXPECT_EQ(manager.findUniqueName("syssound_se_tags"), nullptr);

    sound->PlayBgm("bgm_01");
    EXPECT_TRUE(IsSystemBgmPlaying("bgm_01"));
    // The whole name must match; a leading part is not enough.
    EXPECT_FALSE(IsSystemBgmPlaying("bgm_0"));
    sound->StopBgm();
    EXPECT_FALSE(IsSystemBgmPlaying("bgm_01"));
    EXPECT_STREQ(sound->GetCurrentBgmName(), "bgm_01") << "stopping keeps the names";
}

TEST_F(SystemSound, StageMusicChoiceRules) {
    // The first argument is stored as the default of situation 0 and the last is played as a
    // choice over it, so resetting the choice brings bgm_01 back.
    PlayStageBgm("bgm_01", 0, "bgm_05");
    EXPECT_TRUE(IsSystemBgmPlaying("bgm_05"));
    EXPECT_STREQ(sound->GetSituationDefault(0), "bgm_01");
    EXPECT_EQ(sound->GetCurrentSituation(), 0);
    sound->ResetChosenBgm();
    EXPECT_TRUE(IsSystemBgmPlaying("bgm_01"));

    // An empty request with no choice restarts the default even when it plays.
    const std::size_t before = startsOn(2);
    PlayStageBgm("bgm_01", 0, "");
    EXPECT_TRUE(IsSystemBgmPlaying("bgm_01"));
    EXPECT_EQ(startsOn(2), before + 1);

    // A listed request that already plays changes nothing.
    PlayStageBgm("bgm_02", 1, "bgm_01");
    EXPECT_EQ(sound->GetCurrentSituation(), 0);
    EXPECT_EQ(startsOn(2), before + 1);
}

TEST_F(SystemSound, ChosenMusicOverridesTheSituation) {
    // FieldBGM holds the choice for situation 0 as an index into the music list. Entry 20 is
    // bgm_theme, which wins over the default bgm_02.
    game.SetVar("FieldBGM", 20);
    sound->PlaySituationBgm("bgm_02", 0);
    EXPECT_TRUE(IsSystemBgmPlaying("bgm_theme"));
    const std::size_t before = startsOn(2);
    sound->PlaySituationBgm("bgm_03", 0);
    EXPECT_EQ(startsOn(2), before) << "already playing";

    sound->SetChosenBgm(1, 7);
    EXPECT_EQ(sound->GetChosenBgm(1), 7);
    EXPECT_TRUE(IsSystemBgmPlaying("bgm_theme")) << "another situation only stores the choice";
    // Situation 0 is the current one, so this choice is heard at once.
    sound->SetChosenBgm(0, 22);
    EXPECT_TRUE(IsSystemBgmPlaying("bgm_100"));

    // Stored values outside the list count as no choice, and are never played.
    for (std::int32_t stored : {52, 77, -5}) {
        game.SetVar("FieldBGM", stored);
        EXPECT_EQ(sound->GetChosenBgm(0), -1) << stored;
    }
    sound->SetChosenBgm(0, 90);
    EXPECT_TRUE(IsSystemBgmPlaying("bgm_100"));
    EXPECT_EQ(sound->GetChosenBgm(5), -1);
}

TEST_F(SystemSound, TemporaryMusicReturnsToTheSituation) {
    sound->PlaySituationBgm("bgm_02", 0);
    sound->ResumeSituationBgm();
    EXPECT_TRUE(IsSystemBgmPlaying("bgm_02")) << "nothing to resume from";
    sound->PlayTemporaryBgm("bgm_10");
    EXPECT_TRUE(IsSystemBgmPlaying("bgm_10"));
    // Temporary music is kept apart from the current name, which is what resuming goes back to.
    EXPECT_STREQ(sound->GetCurrentBgmName(), "bgm_02");
    sound->ResumeSituationBgm();
    EXPECT_TRUE(IsSystemBgmPlaying("bgm_02"));
}

TEST_F(SystemSound, ListedMusicAndLongNames) {
    EXPECT_TRUE(IsListedBgm("bgm_129"));
    EXPECT_TRUE(IsListedBgm("bgm_tieup_nqvo_inst"));
    EXPECT_FALSE(IsListedBgm("bgm"));
    EXPECT_FALSE(IsListedBgm(nullptr));
    EXPECT_EQ(BgmList()[18], std::string("bgm_tieup_nqvo"));

    const std::string longName(40, 'b');
    sound->PlayTemporaryBgm(longName.c_str());
    EXPECT_EQ(std::string(sound->GetTemporaryBgmName()), std::string(31, 'b'));
}

TEST_F(SystemSound, NothingPlaysBeforeTheVoiceListArrives) {
    CSystemSound fresh;
    // 100 bytes are short of the 280 that the counts need, so the list is refused and the play
    // calls below do nothing.
    EXPECT_FALSE(
        fresh.SetVoiceList({voices.header.bytes().data(), 100}, {voices.info.bytes().data(), 8}, &game))
        << "a header too short for its tables";
    fresh.PlaySe("cursor");
    fresh.PlayBgm("bgm_01");
    fresh.PlayVoice(0, 2, true, 0);
    EXPECT_EQ(manager.findUniqueName("syssound_se_tags"), nullptr);
    EXPECT_FALSE(IsSystemBgmPlaying("bgm_01"));
    EXPECT_STREQ(fresh.GetVoiceRoot()->getUserName(), "sys_voice_root");
}

// The draw side may read a replaced sound's component until the deletion point, so it must live until
// then, out of the name's way and silent.
TEST_F(SystemSound, AReplacedSoundLivesUntilTheDeletionPoint) {
    // A row describes one way for a sound to end: first starts it, then replaces or stops it.
    // uniqueName and track say where to look for the result.
    struct Case {
        const char* what;
        const char* uniqueName;
        int track;
        std::function<void(CSystemSound&)> first;
        std::function<void(CSystemSound&)> then;
        const char* next; // the cue playing afterwards, "" for none
    };
    const std::vector<Case> cases = {
        {"effect replaced", "syssound_se_tags", 5, [](CSystemSound& s) { s.PlaySe("cursor"); },
         [](CSystemSound& s) { s.PlaySe("decide"); }, "decide"},
        {"effect stopped", "syssound_se_tags", 5, [](CSystemSound& s) { s.PlaySe("cursor"); },
         [](CSystemSound& s) { s.StopSe(); }, ""},
        {"music replaced", "syssound_bgm_tags", 2, [](CSystemSound& s) { s.PlayBgm("bgm_01"); },
         [](CSystemSound& s) { s.PlayBgm("bgm_02"); }, "bgm_02"},
        {"music stopped", "syssound_bgm_tags", 2, [](CSystemSound& s) { s.PlayBgm("bgm_01"); },
         [](CSystemSound& s) { s.StopBgm(); }, ""},
        {"voice cut off", "syssound_voice_tags", 4, [](CSystemSound& s) { s.PlayVoice(0, 2, false, 0); },
         [](CSystemSound& s) { s.PlayVoice(0, 5, true, 0); }, "vo_win_a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.first(*sound);
        // Fetched before the second step, because afterwards the name leads to the new component
        // or to none.
        XelEngine::Component::ComponentBase* old = manager.findUniqueName(c.uniqueName);
        ASSERT_NE(old, nullptr);
        c.then(*sound);

        XelEngine::Component::ComponentBase* now = manager.findUniqueName(c.uniqueName);
        EXPECT_NE(now, old);
        EXPECT_EQ(now != nullptr, c.next[0] != '\0');
        EXPECT_EQ(playingOn(c.track), c.next) << "the old sound is silent at once";
        // The old component is still listed but already marked as deleted, so a reader can go on
        // holding it while lookups by name pass it over.
        const auto all = manager.getAllComponents();
        EXPECT_NE(std::find(all.begin(), all.end(), old), all.end()) << "freed before the deletion point";
        EXPECT_TRUE(manager.isDeleted(old));

        // This is the deletion point. old must not be dereferenced after it; the next line only
        // asks whether the address is still registered.
        manager.deleteQueued();
        EXPECT_FALSE(manager.isRegistered(old));
    }
}
