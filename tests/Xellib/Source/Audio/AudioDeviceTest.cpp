/*
 * Exercises the perid::audio wrapper and checks its effect on the sound kit underneath, from
 * start-up to playback and cue sheet loading. A device is built from a device_config, tracks are
 * attached to it with add_track, and source handles load the cue sheets whose cues a track plays
 * on its wavers. The Kit functions expose the kit's global state, which the fixture resets before
 * and after its tests, and can advance its clock. Only the auto mode test waits in real time. Log
 * messages go to stdout and are often compared line by line, so their wording and order matter.
 */
#include "Xellib/Source/Audio/AudioDevice.h"

#include "Platform/Sound/Testing.h"
#include "SampleGame/Writers/SoundFileWriter.h"
#include "Xellib/Source/Audio/Allocator.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

using namespace perid::audio;
namespace Kit = SoundKit::Testing;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    // A final line without a newline is kept, and a trailing newline adds no empty entry.
    while (std::getline(in, line)) {
        out.push_back(line);
    }
    return out;
}

// The values reappear in the expected log lines and kit settings below, so changing one here means
// changing those too.
device_config manualConfig(std::uint32_t frequency = 50) {
    device_config config;
    // In the manual model the tests move time themselves with Kit::advance, which keeps playback
    // results repeatable.
    config.threadModel = manual_process;
    config.serverFrequency = frequency;
    config.maxSources = 99;
    config.samplingRate = 48000;
    config.outputChannels = 6;
    config.allocator = perid::default_allocator();
    return config;
}

// Counts blocks handed out and given back, so a test can show that shutdown returns everything.
// The counters are plain ints without locking, so concurrent calls could miscount.
class CountingAllocator : public perid::allocator_t {
public:
    void* allocate(std::size_t size) override {
        ++taken;
        return ::operator new(size);
    }
    void deallocate(void* block) override {
        ++returned;
        ::operator delete(block);
    }
    int taken = 0;
    int returned = 0;
};

struct AudioDevice : ::testing::Test {
    // Resetting on both sides keeps a test independent of what ran before it and leaves nothing
    // for the next, even after a failure.
    void SetUp() override { Kit::reset(); }
    void TearDown() override { Kit::reset(); }
    TestSupport::TempDir dir{true};
};

} // namespace

TEST(AudioWrapper, ServerPeriodIsEightyPercentOfAStep) {
    // One step at 50 Hz is 20000 microseconds, and 80 percent of that is 16000. At 60 Hz the
    // result, 13333.3, is cut to 13333.
    EXPECT_EQ(server_period_microseconds(50), 16000u);
    EXPECT_EQ(server_period_microseconds(60), 13333u);
    // A frequency of zero gives 0 instead of a division by zero.
    EXPECT_EQ(server_period_microseconds(0), 0u);
}

TEST_F(AudioDevice, StartUpLogsItsSettingsInOrder) {
    ::testing::internal::CaptureStdout();
    {
        // The device is also destroyed while stdout is captured, so a message printed at shutdown
        // would break the exact comparison below.
        device dev(manualConfig());
        EXPECT_EQ(dev.get_context().server_period(), 16000u);
        EXPECT_FALSE(dev.get_context().busy());
    }
    const auto out = lines(::testing::internal::GetCapturedStdout());
    const std::vector<std::string> expected = {
        "[perid message] : ===== Start initialize context in perid::audio::device =====",
        "[perid message] : using process style : manual process.",
        "[perid message] : maximum cooperation source : 99",
        "[perid message] : output channel : 6",
        "[perid message] : sampling rate  : 48000",
        "[perid message] : base system update frequency : 50",
        "[perid message] : config file are unavailable.",
        "[perid message] : allocator using default.",
        "[perid message] : ====== End initialize context in perid::audio::device ======",
    };
    EXPECT_EQ(out, expected);
}

TEST_F(AudioDevice, StartsTheKitAndShutsItDownCleanly) {
    TestSupport::writeAcf("test.acf", {"bus_a", "bus_b"});
    std::ifstream in("test.acf", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string acf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Declared outside the block so that it outlives the device, which still gives memory back
    // while shutting down.
    CountingAllocator allocator;
    ::testing::internal::CaptureStdout();
    {
        device_config config = manualConfig(60);
        config.configImage.data = new std::uint8_t[acf.size()];
        std::memcpy(config.configImage.data, acf.data(), acf.size());
        config.configImage.size = static_cast<std::uint32_t>(acf.size());
        // Marks the array as belonging to the configuration, which is why the test never deletes
        // it.
        config.configImage.owned = true;
        config.allocator = &allocator;
        device dev(std::move(config));
        // The moved-from configuration is read on purpose: its pointer must be null, or two
        // objects would both hold the owned array.
        EXPECT_EQ(config.configImage.data, nullptr) << "the image moves with the configuration";
        const Kit::KitInfo kit = Kit::kit();
        EXPECT_TRUE(kit.initialized);
        // This is the kit's counterpart of manual_process.
        EXPECT_EQ(kit.config.threadModel, SoundKit::UserMultiThread);
        EXPECT_FLOAT_EQ(kit.config.serverFrequency, 60.0f);
        // The configured maximum of 99 sources arrives as the kit's limit on virtual voices.
        EXPECT_EQ(kit.config.maxVirtualVoices, 99);
        EXPECT_EQ(kit.config.outputChannels, 6);
        EXPECT_EQ(kit.config.file.maxLoaders, 512);
        EXPECT_EQ(kit.config.file.version, 0x02780500u);
        EXPECT_TRUE(kit.acfRegistered);
        // The image lists bus_a and then bus_b; the second is the one attached.
        EXPECT_EQ(kit.attachedBus, "bus_b");
        ASSERT_EQ(kit.reservations.size(), 1u);
        EXPECT_EQ(kit.reservations[0].maxStreams, 8);
        // The bandwidth reserved is that of eight streams, each stereo at 48000 Hz.
        EXPECT_EQ(kit.reservations[0].maxBps, 8 * SoundKit::calculateBitRate(2, 48000));
        EXPECT_EQ(kit.reservations[0].numSecurementBuffers, 4);
        EXPECT_EQ(kit.listeners, 1);
        EXPECT_FLOAT_EQ(kit.attenuationMin, 0.0f);
        EXPECT_FLOAT_EQ(kit.attenuationMax, 100.0f);
        EXPECT_GT(allocator.taken, 0) << "kit memory goes through the allocator";
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[perid message] : config file are available.\n"), std::string::npos);
    EXPECT_NE(out.find("[perid message] : allocator using user definition.\n"), std::string::npos);
    // Asked again after the block, because the earlier snapshot was taken while the device was
    // alive.
    const Kit::KitInfo after = Kit::kit();
    EXPECT_FALSE(after.initialized);
    EXPECT_EQ(after.listeners, 0);
    EXPECT_TRUE(after.reservations.empty());
    EXPECT_TRUE(after.attachedBus.empty());
    // The totals can only be compared once the device is gone, since a running kit still holds
    // memory.
    EXPECT_EQ(allocator.taken, allocator.returned);
}

TEST_F(AudioDevice, StartUpFailuresAreLoggedAndThrown) {
    const struct {
        const char* text;
        std::int32_t model;
        // False passes a null allocator, true the default one. Each case breaks a single setting,
        // so the message shows which check fired.
        bool allocator;
    } cases[] = {
        {"Tried to initialized, but allocator is nullptr.", manual_process, false},
        {"Tried to initialized, but unknown thread model.", 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        device_config config = manualConfig();
        config.threadModel = c.model;
        config.allocator = c.allocator ? perid::default_allocator() : nullptr;
        ::testing::internal::CaptureStdout();
        try {
            device dev(std::move(config));
            ADD_FAILURE() << "no exception";
        } catch (const bad_audio_initialize& e) {
            // The same text must reach both the exception and the error log.
            EXPECT_STREQ(e.what(), c.text);
        }
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("[perid error] : ") + c.text + "\n"), std::string::npos);
        // A constructor that throws runs no destructor, so the kit must not be left initialized.
        EXPECT_FALSE(Kit::kit().initialized);
    }
}

// Steps taken once the server was given a while: a server that steps for nothing takes several.
std::int64_t stepsAfterAWhile() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return Kit::kit().serverSteps;
}

// Waits up to ten seconds for done().
template <typename Done> bool within10Seconds(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The condition is asked once more after the loop, so one that came true during the last sleep
    // still counts.
    return done();
}

TEST_F(AudioDevice, AutoModeStepsTheServerOnItsThreadOnlyWhileSomethingPlays) {
    // The short cue ends by itself within the test, while the long one cannot run out during the
    // pause and resume checks.
    TestSupport::writeCueSheet("GameData/Sound/acb/se.acb", {{"blip", 0.05}, {"long", 30.0}});
    device_config config = manualConfig(60);
    config.threadModel = auto_process;
    ::testing::internal::CaptureStdout();
    {
        // Locals are destroyed in reverse order, so the cue sheet goes first, then the track, and
        // the device last.
        device dev(std::move(config));
        track t("engine_se", {.waverCount = 2, .volume = 1.0f, .kind = flat, .maxSamplingRate = 96000});
        dev.add_track(&t);
        source sheet(new source::details("GameData/Sound/acb/se.acb"));
        EXPECT_EQ(stepsAfterAWhile(), 0) << "nothing plays";

        waver* blip = t.play("blip");
        ASSERT_NE(blip, nullptr);
        // The id is copied so that the wait below can ask the kit about this playback directly.
        const SoundKit::PlaybackId blipId = blip->param->playbackId;
        EXPECT_TRUE(within10Seconds([&] { return Kit::playback(blipId).status == SoundKit::PlayEnd; }))
            << "the first play wakes the server, whose steps end the sound";
        const std::int64_t ended = Kit::kit().serverSteps;
        // A cue of 0.05 seconds at 60 steps a second needs 3 steps to end.
        EXPECT_GE(ended, 3);
        // One extra step is allowed for a step already under way. A server still running would
        // take about 6 in the 100 ms wait.
        EXPECT_LE(stepsAfterAWhile() - ended, 1) << "back to sleep once nothing plays";

        waver* held = t.play("long");
        ASSERT_NE(held, nullptr);
        t.pause();
        // The count is taken after a wait, so steps still finishing when the pause came are not
        // held against it.
        const std::int64_t paused = stepsAfterAWhile();
        EXPECT_LE(stepsAfterAWhile() - paused, 1) << "a paused sound needs no steps";
        t.resume();
        EXPECT_TRUE(within10Seconds([&] { return Kit::kit().serverSteps >= paused + 3; })) << "resumed";
        stop(held);
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("using process style : auto process."), std::string::npos);
    EXPECT_FALSE(Kit::kit().initialized);
}

TEST_F(AudioDevice, TracksBuildTheirPlayerPoolAndWavers) {
    ::testing::internal::CaptureStdout();
    device dev(manualConfig());
    track positional3d("amb3d",
                       {.waverCount = 3, .volume = 1.0f, .kind = positional, .maxSamplingRate = 96000});
    track flat2d("bgm", {.waverCount = 1, .volume = 1.0f, .kind = flat, .maxSamplingRate = 48000});
    dev.add_track(&positional3d);
    dev.add_track(&flat2d);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[perid message] : make audio track [amb3d]. number of waver is 3\n"),
              std::string::npos);

    // The waver count sets both the number of wavers and the number of voices in the track's pool.
    EXPECT_EQ(positional3d.wavers().size(), 3u);
    const SoundKit::VoicePoolConfig pool = Kit::voicePool(positional3d.voice_pool());
    EXPECT_EQ(pool.numVoices, 3);
    // The channel limit comes from the device's output channels, whereas the sampling rate is the
    // track's own.
    EXPECT_EQ(pool.maxChannels, 6);
    EXPECT_EQ(pool.maxSamplingRate, 96000);
    EXPECT_TRUE(pool.streaming);
    // Pools are numbered one after another in attach order. The cast lets the expected number wrap
    // from 255 to 0, as an 8-bit identifier does.
    EXPECT_EQ(Kit::voicePool(flat2d.voice_pool()).identifier, static_cast<std::uint8_t>(pool.identifier + 1));
    const Kit::PlayerInfo player = Kit::player(positional3d.native_handle());
    EXPECT_FLOAT_EQ(player.volume, 0.02f);
    // Pan type 1 goes with a positional track; the flat track below has 0.
    EXPECT_EQ(player.panType, 1);
    EXPECT_EQ(player.config.maxAisacs, 8);
    EXPECT_TRUE(player.hasListener);
    EXPECT_EQ(Kit::player(flat2d.native_handle()).panType, 0);
    // Each waver has one kit source: 3 for the first track and 1 for the second.
    EXPECT_EQ(Kit::kit().sources, 4);

    EXPECT_EQ(dev.find_track("bgm"), &flat2d);
    ::testing::internal::CaptureStdout();
    // Track names are compared with case, so this lookup finds nothing, returns null and logs a
    // warning.
    EXPECT_EQ(dev.find_track("BGM"), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[perid warning] : track name [BGM] was not found...\n");
}

TEST_F(AudioDevice, PlayTakesAFreeWaverUntilItsOwnerStopsIt) {
    TestSupport::writeCueSheet("GameData/Sound/acb/se.acb", {{"hit", 0.5}, {"long", 30.0}});
    ::testing::internal::CaptureStdout();
    device dev(manualConfig());
    track t("engine_se", {.waverCount = 2, .volume = 1.0f, .kind = flat, .maxSamplingRate = 96000});
    dev.add_track(&t);
    source sheet(new source::details("GameData/Sound/acb/se.acb"));
    ::testing::internal::GetCapturedStdout();

    // Set before any play, so the new playback has to start with the track's volume.
    t.volume(0.75f);
    waver* first = t.play("hit");
    ASSERT_NE(first, nullptr);
    const SoundKit::PlaybackId id = first->param->playbackId;
    EXPECT_EQ(Kit::playback(id).cue, "hit");
    EXPECT_FLOAT_EQ(Kit::playback(id).volume, 0.75f);
    EXPECT_EQ(Kit::playback(id).startTime, 0);
    EXPECT_TRUE(is_playing(first));

    waver* second = t.play("hit");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // One second on the kit's clock takes both half-second cues past their end.
    Kit::advance(1.0);
    EXPECT_FALSE(is_playing(first)) << "ended by itself";
    // Both slots are now taken by ended sounds, and an ended sound does not free its slot, so play
    // returns null.
    EXPECT_EQ(t.play("hit"), nullptr) << "ended sounds keep their slot until stopped";

    // Stopping frees the slot and sets the caller's pointer to null, so the pointer cannot be used
    // for the slot's next sound.
    stop(first);
    EXPECT_EQ(first, nullptr);
    // The second waver was never stopped, so this sound can only take the slot that was just
    // freed.
    waver* third = t.play("long");
    ASSERT_NE(third, nullptr);
    t.pause();
    // A paused sound does not count as playing, though it still holds its waver.
    EXPECT_FALSE(is_playing(third)) << "paused";
    t.resume();
    EXPECT_TRUE(is_playing(third));
    // The id is saved first because stop clears the pointer it would be read through.
    const SoundKit::PlaybackId thirdId = third->param->playbackId;
    stop(third);
    EXPECT_EQ(Kit::playback(thirdId).status, SoundKit::Stop);
    EXPECT_FALSE(is_playing(nullptr));

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(t.play("no_such_cue"), nullptr);
    // A playback id of -1 marks a free slot. The other slot is still held by the second sound, so
    // a failed start that kept this one would leave the track with none.
    EXPECT_EQ(t.wavers()[0].param->playbackId, -1) << "a refused start leaves the slot free";
    EXPECT_EQ(t.play("no_such_cue"), nullptr);
    EXPECT_EQ(lines(::testing::internal::GetCapturedStdout()),
              std::vector<std::string>{
                  "[perid error] : W2010031: Cannot find the cue 'no_such_cue' in any loaded cue sheet."})
        << "a missing cue asked for again is said once";
}

TEST_F(AudioDevice, UnattachedTrackOperationsOnlyLogErrors) {
    // The track is never given to a device, so each call below must return without touching a
    // player.
    track t("talk", {.waverCount = 1});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(t.play("cue"), nullptr);
    t.pause();
    t.resume();
    t.stop();
    t.volume(0.5f);
    EXPECT_EQ(t.native_handle(), nullptr);
    const auto out = lines(::testing::internal::GetCapturedStdout());
    const std::vector<std::string> expected = {
        "[perid error] : In function perid::audio::track::play(). play new sound [cue], but did not attach "
        "context.",
        "[perid error] : In function perid::audio::track::pause(). pause all playing sound, but did not "
        "attach "
        "context.",
        "[perid error] : In function perid::audio::track::resume(). resume all pausing sound, but did not "
        "attach "
        "context.",
        "[perid error] : In function perid::audio::track::stop(). stop all playing sound, but did not attach "
        "context.",
        "[perid error] : In function perid::audio::track::volume( float32_t ). set track volume, but did not "
        "attach context.",
        "[perid error] : In function perid::audio::track::native_handle(). get native handle, but did not "
        "attach "
        "context.",
    };
    EXPECT_EQ(out, expected);
    // The refused volume call must not change the stored value, which stays at 1.0.
    EXPECT_FLOAT_EQ(t.get_volume(), 1.0f);
}

TEST_F(AudioDevice, SourcesLoadWithTheirAwbOnlyWhenItExists) {
    // The last argument decides whether an awb file is written beside the acb file.
    TestSupport::writeCueSheet("GameData/with.acb", {{"a", 1}}, true);
    TestSupport::writeCueSheet("GameData/without.acb", {{"b", 1}}, false);
    TestSupport::writeCueSheet("GameData/nodot", {{"c", 1}}, false);
    TestSupport::writeCueSheet("GameData/v1.2/voice.acb", {{"d", 1}}, true);
    ::testing::internal::CaptureStdout();
    device dev(manualConfig());
    // The last path has a dot in its directory name, which must not be taken for the start of the
    // extension.
    const struct {
        const char* path;
        const char* awb;
    } cases[] = {
        {"GameData/with.acb", "GameData/with.awb"},
        {"GameData/without.acb", ""},
        {"GameData/nodot", ""},
        {"GameData/v1.2/voice.acb", "GameData/v1.2/voice.awb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The handle lives for one pass of the loop, so each sheet is released before the next one
        // loads.
        source s(new source::details(c.path));
        ASSERT_TRUE(s.get()->loaded());
        EXPECT_EQ(Kit::cueSheetAwb(s.get()->native_handle()), c.awb);
    }
    // The path is cut at the last dot of the whole string, so a dot in a directory counts when the
    // file name has none.
    EXPECT_EQ(awb_path_of("a.b/c"), "a.awb");
    EXPECT_EQ(Kit::kit().cueSheets, 0) << "the last handle released each sheet";
    ::testing::internal::GetCapturedStdout();
}

TEST_F(AudioDevice, MissingSourcesWarnAndStayEmpty) {
    ::testing::internal::CaptureStdout();
    device dev(manualConfig());
    ::testing::internal::GetCapturedStdout();

    ::testing::internal::CaptureStdout();
    source missing(new source::details("GameData/none.acb"));
    // Tried again (a language change reloads every cue sheet): the file is said missing once.
    source again(new source::details("GameData/none.acb"));
    dev.associate_source(missing);
    // A handle that holds nothing gets the same warning as one whose file is missing.
    dev.associate_source(source{});
    const auto out = lines(::testing::internal::GetCapturedStdout());
    const std::string associate =
        "[perid warning] : In function perid::audio::device::associate_source(). will "
        "associating source object, but source file is not exists.";
    // Two attempts to load the file give one missing-file line, followed by one warning for each
    // associate call.
    const std::vector<std::string> expected = {
        "[perid warning] : you specify file [GameData/none.acb] is not exist.", associate, associate};
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(missing.get()->exists());
    EXPECT_FALSE(missing.get()->loaded());
    EXPECT_FALSE(again.get()->exists());
    // The test's own handle is the only reference left, as the second attempt made its own details
    // object.
    EXPECT_EQ(missing.get()->references(), 1) << "associate keeps nothing";
}

TEST_F(AudioDevice, SourceHandlesCountReferences) {
    TestSupport::writeCueSheet("GameData/a.acb", {{"a", 1}});
    ::testing::internal::CaptureStdout();
    device dev(manualConfig());
    source first(new source::details("GameData/a.acb"));
    {
        // Copying a handle shares the same details object and raises its count; the end of the
        // block lowers it again.
        source copy = first;
        EXPECT_EQ(first.get()->references(), 2);
        dev.associate_source(copy);
        EXPECT_EQ(first.get()->references(), 2);
    }
    EXPECT_EQ(first.get()->references(), 1);
    EXPECT_EQ(Kit::kit().cueSheets, 1);
    // Dropping the last handle unloads the sheet at once, while the device is still running.
    first.reset();
    EXPECT_EQ(Kit::kit().cueSheets, 0);
    ::testing::internal::GetCapturedStdout();
}
