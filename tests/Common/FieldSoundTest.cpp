/*
 * Plays sets of ambience cues from a small binary table and checks which sources result, where
 * they sit and how they end. The tests build the table in memory as a header with the set size and
 * a list of fixed-size entries, hand both to SetTable, then call PlayAmbience with a set index.
 * The audio environment supplies the known cues and a simulated playback clock. The fixture
 * creates the root object before each test, and the started sources become its children.
 */
#include "Common/FieldSound.h"

#include "Platform/Sound/Testing.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/Audio/AudioRoot.h"
#include "tests/support/EngineAudioEnvironment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Kit = SoundKit::Testing;

namespace {

struct AmbienceEntry {
    const char* cue;
    std::int32_t positional;
    float x, y, z;
};

// The "field_sound" pack's two files: n entries per set.
struct FieldSoundTable {
    // An entry takes 60 bytes: a 32-byte name, a 4-byte flag, three floats and 12 zero bytes. The
    // first index of set s is s * n.
    FieldSoundTable(std::int32_t n, const std::vector<AmbienceEntry>& entries) {
        head.u32(0);
        head.i32(n);
        for (const AmbienceEntry& e : entries) {
            // The field is zeroed first, so a name shorter than 32 bytes ends in a zero without
            // copying the terminator.
            const std::size_t at = info.zeros(32);
            std::memcpy(info.bytes().data() + at, e.cue, std::strlen(e.cue));
            info.i32(e.positional);
            info.f32(e.x);
            info.f32(e.y);
            info.f32(e.z);
            info.zeros(12);
        }
    }
    DataPack::Span headSpan() const { return {head.bytes().data(), static_cast<std::uint32_t>(head.size())}; }
    DataPack::Span infoSpan() const { return {info.bytes().data(), static_cast<std::uint32_t>(info.size())}; }
    TestSupport::ByteWriter head;
    TestSupport::ByteWriter info;
};

struct FieldSound : ::testing::Test {
    void SetUp() override {
        CFieldSound::CreateRoot(&audio.manager, sound.root);
        sound.root->setUserName("ambience_root");
    }
    void TearDown() override { sound.Release(); }
    std::vector<std::string> ambienceNames() {
        std::vector<std::string> names;
        for (auto* component : audio.manager.getAmbienceComponents()) {
            names.push_back(component->getUniqueName());
        }
        return names;
    }

    TestSupport::TempDir dir{true};
    TestSupport::EngineAudioEnvironment audio{
        {{"wind", 100}, {"birds", 100}, {"river", 100}, {"crowd", 100}, {"rain", 100}, {"bell", 0.5}}};
    // Declared after the audio environment, so it is destroyed before the manager its root was
    // created with.
    CFieldSound sound;
};

} // namespace

TEST_F(FieldSound, PlaysTheSetsEntriesUntilAnEmptyName) {
    // Twelve entries at four per set make three sets, and set 2 covers entries 8 to 11. The empty
    // name at 9 ends it, so "rain" at 10 is not played.
    std::vector<AmbienceEntry> entries(12, AmbienceEntry{"wind", 0, 0, 0, 0});
    entries[8] = {"river", 1, 1.0f, 2.0f, 3.0f};
    entries[9] = {"", 0, 0, 0, 0};
    entries[10] = {"rain", 0, 0, 0, 0};
    const FieldSoundTable table(4, entries);
    sound.SetTable(table.headSpan(), table.infoSpan());
    sound.PlayAmbience(2);
    EXPECT_EQ(ambienceNames(), std::vector<std::string>{"river"});
    auto* source = audio.manager.findUniqueName("river");
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source->getUserName(), "ambience");
    EXPECT_EQ(source->getParent(), sound.root);
    EXPECT_FLOAT_EQ(source->getLocalPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(source->getLocalPosition().w, 1.0f);
    EXPECT_EQ(audio.playingOn(0), "river") << "3D entries play on amb3d";
}

TEST_F(FieldSound, FlatEntriesResumeTheirTrackAndSameNamesBothPlay) {
    const FieldSoundTable table(2, {{"crowd", 0, 0, 0, 0}, {"crowd", 0, 0, 0, 0}});
    sound.SetTable(table.headSpan(), table.infoSpan());
    // Track 1 carries the flat entries, track 0 the positional ones. It is left paused on purpose,
    // to show that PlayAmbience resumes it.
    perid::audio::track* amb2d = XelEngine::getAudioRoot()->getDevice()->tracks()[1];
    amb2d->play("wind");
    amb2d->pause();
    sound.PlayAmbience(0);
    // One start is the "wind" above, and the other two are the "crowd" entries, which are not
    // merged despite their equal names.
    EXPECT_EQ(audio.startsOn(1), 3u);
    for (SoundKit::PlaybackId id : Kit::playbacksOf(amb2d->native_handle())) {
        EXPECT_FALSE(Kit::playback(id).paused);
    }
    EXPECT_EQ(ambienceNames().size(), 2u);
}

TEST_F(FieldSound, StopAllAmbienceRemovesEveryAmbienceComponent) {
    const FieldSoundTable table(2, {{"wind", 0, 0, 0, 0}, {"birds", 1, 0, 0, 0}});
    sound.SetTable(table.headSpan(), table.infoSpan());
    sound.PlayAmbience(0);
    // One that belongs to no field sound.
    auto* stray = SoundManager::CreateAudioPlay("rain", 1);
    // This is the user name that PlayAmbience gives its own sources, so StopAllAmbience has to
    // take this one as well.
    stray->setUserName("ambience");
    StopAllAmbience();
    // Removal is queued, so the queue must be worked off before the component list is checked.
    audio.manager.deleteQueued();
    EXPECT_TRUE(ambienceNames().empty());
    EXPECT_EQ(audio.playingOn(0), "");
    EXPECT_EQ(audio.playingOn(1), "");
}

TEST_F(FieldSound, EndedSourcesDeleteThemselves) {
    const FieldSoundTable table(1, {{"bell", 0, 0, 0, 0}});
    sound.SetTable(table.headSpan(), table.infoSpan());
    sound.PlayAmbience(0);
    auto* bell = audio.manager.findUniqueName("bell");
    ASSERT_NE(bell, nullptr);
    // This moves the playback clock well past the end of the cue; the source deletes itself only
    // in the update that follows.
    Kit::advance(10.0);
    bell->update(1.0f);
    EXPECT_TRUE(audio.manager.isDeleted(bell));
}

TEST_F(FieldSound, NothingBeforeSetUpAndNothingPastTheTable) {
    // Neither a play without a table nor a null set-up may start anything or fail.
    sound.PlayAmbience(0);
    sound.Setup(nullptr);
    EXPECT_TRUE(ambienceNames().empty());
    // The header promises four entries per set but the data holds two, so set 0 stops after the
    // second. Set 5 would begin at entry 20, and neither it nor set -1 adds a source.
    const FieldSoundTable table(4, {{"wind", 0, 0, 0, 0}, {"birds", 0, 0, 0, 0}});
    sound.SetTable(table.headSpan(), table.infoSpan());
    sound.PlayAmbience(0);
    sound.PlayAmbience(5);
    sound.PlayAmbience(-1);
    EXPECT_EQ(ambienceNames().size(), 2u) << "the set stops where the data ends";
    // TearDown calls Release once more, so it has to accept an object that is already released.
    sound.Release();
    EXPECT_EQ(sound.root, nullptr);
}
