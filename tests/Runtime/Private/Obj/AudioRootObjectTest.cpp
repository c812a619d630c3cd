#include "Runtime/Private/Obj/AudioRootObject.h"

#include "Platform/Sound/Testing.h"
#include "Runtime/Private/Audio/AppAudioSetup.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "SampleGame/Writers/SoundFileWriter.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/Runtime/Private/KindFramework.h"
#include "tests/support/TempDir.h"

#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace Kit = SoundKit::Testing;
using XelEngine::AudioRootObject;
using XelEngine::Component::AudioPlay;
using XelEngine::Component::ComponentBase;

namespace {

// A stand-alone engine audio root over its own device, published as the engine's root.
class AudioRoot : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Kit::reset();
        ::testing::internal::CaptureStdout();
        root = AudioRootObject::createWithDefaultDevice();
        XelEngine::setAudioRoot(root);
        XelEngine::setupAudioCategories(root->getDevice());
        ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        manager->deleteQueued();
        if (root != nullptr) {
            root->release();
        }
        EngineFixture::TearDown();
        Kit::reset();
    }

    ComponentBase* component(const Xellib::Vector4& position, float yaw) {
        ComponentBase* out = nullptr;
        XelEngine::createComponentBase(manager.get(), out, false);
        out->setLocalPosition(position);
        out->setLocalRotation({0.0f, yaw, 0.0f, 0.0f});
        owned.push_back(out);
        return out;
    }
    Kit::Placement listenerPlacement() const {
        return Kit::listenerPlacement(root->getDevice()->get_listener().native_handle());
    }

    TestSupport::TempDir dir{true};
    AudioRootObject* root = nullptr;
    std::vector<ComponentBase*> owned;
};

struct RecordingListener : XelEngine::IConstructedAudioSourceListener {
    RecordingListener(bool autoDelete, std::atomic<int>* gone) : autoDelete(autoDelete), gone(gone) {}
    ~RecordingListener() override {
        if (gone != nullptr) {
            ++*gone;
        }
    }
    bool isAutoDelete() const override { return autoDelete; }
    void onSourceConstructed(const XelEngine::AudioSourceDescription& description) override {
        fileName = description.fileName;
        constructed.store(true);
    }
    bool autoDelete;
    std::atomic<int>* gone;
    std::string fileName;
    std::atomic<bool> constructed{false};
};

bool waitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 5000 && !flag.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return flag.load();
}

void expectVector(const SoundKit::Vector& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// Frames on three threads as the framework runs them, with audio roots over no device.
class AudioRootFrames : public EngineTest::EngineFixture {
protected:
    EngineTest::KindFramework framework;
};

// A drawn component that, when asked, stays in its draw until the test says its root was released.
struct Handshake {
    std::atomic<bool> drawing{false};
    std::atomic<bool> released{false};
};

class HeldDraw : public ComponentBase {
public:
    explicit HeldDraw(Handshake* handshake) : _handshake(handshake) {}
    void draw(Xellib::Camera*, int, bool) override {
        _handshake->drawing.store(true);
        for (int i = 0; i < 5000 && !_handshake->released.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Still reading itself once its root's last reference went.
        _drawnAfterRelease = _handshake->released.load();
    }

private:
    Handshake* _handshake;
    bool _drawnAfterRelease = false;
};

// The last reference of an audio root goes on the Update thread (the application audio ending around
// a movie) while the main thread draws that root: each frame a root made two frames before is released
// in the middle of its draw, for a few hundred frames. The address sanitizer fails on any read of a
// destroyed root or child; the game object goes only in the sync phase.
TEST_F(AudioRootFrames, ReleasedOnTheUpdateThreadWhileTheMainThreadDrawsIt) {
    constexpr int kFrames = 240;
    struct Made {
        AudioRootObject* root;
        std::unique_ptr<Handshake> handshake;
    };
    std::vector<Made> made;
    std::atomic<int> unseen{0};
    std::barrier phase(3);
    std::thread updateThread([&] {
        EngineTest::KindFramework::t_kind = 1;
        for (int frame = 0; frame < kFrames; ++frame) {
            manager->update(1.0f);
            // Started in the next update, snapshotted in that sync, drawn in the frame after.
            if (frame >= 2) {
                Made& doomed = made[static_cast<std::size_t>(frame - 2)];
                bool drawing = false;
                for (int i = 0; i < 5000 && !(drawing = doomed.handshake->drawing.load()); ++i) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                unseen += drawing ? 0 : 1;
                doomed.root->release();
                doomed.handshake->released.store(true);
            }
            auto handshake = std::make_unique<Handshake>();
            auto* root = new AudioRootObject(nullptr);
            root->initializeOnce();
            root->attachChild(XelEngine::createComponent<HeldDraw>(true, handshake.get()));
            made.push_back({root, std::move(handshake)});
            phase.arrive_and_wait(); // update and draw done
            phase.arrive_and_wait(); // sync done
        }
    });
    std::thread syncThread([&] {
        EngineTest::KindFramework::t_kind = 3;
        for (int frame = 0; frame < kFrames; ++frame) {
            phase.arrive_and_wait();
            manager->sync();
            XelEngine::SyncVariableManager::getInstance()->sync();
            phase.arrive_and_wait();
        }
    });
    EngineTest::KindFramework::t_kind = 2;
    for (int frame = 0; frame < kFrames; ++frame) {
        manager->draw(1);
        manager->endDraw();
        phase.arrive_and_wait();
        phase.arrive_and_wait();
    }
    updateThread.join();
    syncThread.join();
    EngineTest::KindFramework::t_kind = 0;
    EXPECT_EQ(unseen.load(), 0) << "every released root was being drawn";
    // Released roots go in the sync phase; the last two are released here, between frames.
    EXPECT_EQ(manager->getAllRoots().size(), 2u);
    for (std::size_t i = made.size() - 2; i < made.size(); ++i) {
        made[i].root->release();
        made[i].handshake->released.store(true);
    }
    manager->sync();
    EXPECT_TRUE(manager->getAllRoots().empty());
}

TEST_F(AudioRoot, CreatesATrackPerEngineCategoryWithVoices) {
    struct Row {
        const char* name;
        std::uint64_t wavers;
        std::int32_t kind;
    };
    const Row rows[] = {{"engine_se", 16, perid::audio::positional},
                        {"engine_se_2d", 4, perid::audio::flat},
                        {"engine_voice", 16, perid::audio::positional},
                        {"engine_voice_2d", 4, perid::audio::flat}};
    ASSERT_EQ(root->tracks().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const perid::audio::track& track = *root->tracks()[i];
        EXPECT_EQ(track.name(), rows[i].name);
        EXPECT_EQ(track.waver_count(), rows[i].wavers);
        EXPECT_EQ(track.kind(), rows[i].kind);
        EXPECT_FLOAT_EQ(track.get_volume(), 1.0f);
        EXPECT_TRUE(track.attached());
        EXPECT_EQ(root->getDevice()->tracks()[i], &track);
    }
    // The categories without voices are named but get no track.
    EXPECT_STREQ(XelEngine::getAudioCategory(6), "engine_bgm");
    EXPECT_EQ(root->tracks().size(), 4u);

    // A second set-up finds every track and adds none.
    XelEngine::setupAudioCategories(root->getDevice());
    EXPECT_EQ(root->tracks().size(), 4u);
    EXPECT_EQ(Kit::kit().players, 4);
}

TEST_F(AudioRoot, ADeviceThatHasACategoryTrackKeepsIt) {
    root->release();
    Kit::reset();
    ::testing::internal::CaptureStdout();
    root = AudioRootObject::createWithDefaultDevice();
    XelEngine::setAudioRoot(root);
    perid::audio::track* own = root->createTrack2d("engine_se", 3);
    XelEngine::setupAudioCategories(root->getDevice());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(root->getDevice()->find_track("engine_se"), own);
    EXPECT_EQ(own->waver_count(), 3u);
    EXPECT_EQ(root->tracks().size(), 4u);
}

TEST_F(AudioRoot, PlaysOnACategoryTrackAndEndsAfterTheCue) {
    TestSupport::writeCueSheet("GameData/Sound/se.acb", {{"hit", 0.5}});
    ASSERT_TRUE(root->loadSource({"GameData/Sound/se.acb"}, "se", nullptr));
    auto* play = XelEngine::createComponent<AudioPlay>(true, "hit", "engine_se_2d");
    ASSERT_NE(play->soundHandle(), nullptr);
    EXPECT_EQ(play->getParent(), root);
    EXPECT_STREQ(play->audioData().cueName(), "hit");
    EXPECT_STREQ(play->audioData().trackName(), "engine_se_2d");
    play->update(1.0f);
    EXPECT_FALSE(manager->isDeleted(play));
    Kit::advance(0.6);
    play->update(1.0f);
    EXPECT_TRUE(manager->isDeleted(play));
}

TEST_F(AudioRoot, PositionalSoundPlacesItsSourceThenOrientsIt) {
    TestSupport::writeCueSheet("GameData/Sound/se.acb", {{"hum", 100.0}});
    ASSERT_TRUE(root->loadSource({"GameData/Sound/se.acb"}, "se", nullptr));
    auto* play = XelEngine::createComponent<XelEngine::Component::Audio3dPlay>(true, "hum", "engine_se");
    ASSERT_NE(play->soundHandle(), nullptr);
    play->setLocalPosition({1.0f, 2.0f, 3.0f, 1.0f});
    play->setLocalRotation({0.0f, std::numbers::pi_v<float> / 2.0f, 0.0f, 0.0f});
    play->update(1.0f);
    const Kit::Placement placed = Kit::sourcePlacement(play->soundHandle()->source->handle);
    ASSERT_EQ(placed.applied.size(), 2u);
    expectVector(placed.applied[0].position, 1.0f, 2.0f, 3.0f);
    expectVector(placed.applied[0].front, 0.0f, 0.0f, 0.0f); // placed before it is oriented
    expectVector(placed.applied[1].front, 1.0f, 0.0f, 0.0f);
    expectVector(placed.applied[1].top, 0.0f, 1.0f, 0.0f);
}

TEST_F(AudioRoot, ListenerFollowsItsComponentAndLeansToTheTarget) {
    ComponentBase* camera = component({2.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    ComponentBase* target = component({6.0f, 4.0f, 0.0f, 1.0f}, std::numbers::pi_v<float> / 2.0f);
    root->update(1.0f);
    EXPECT_TRUE(listenerPlacement().applied.empty()) << "no listener component yet";

    struct Case {
        bool withTarget;
        float positionFactor, directionFactor;
        float x, y, z;
        float fx, fz;
    };
    const Case cases[] = {
        {false, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {true, 1.0f, 1.0f, 6.0f, 4.0f, 0.0f, 1.0f, 0.0f},
        {true, 0.5f, 0.5f, 4.0f, 2.0f, 0.0f, 0.5f, 0.5f}, // not renormalised
        {true, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f},
    };
    root->setListener(camera);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.positionFactor);
        root->setListenerTarget(c.withTarget ? target : nullptr);
        root->setFollowFactors(c.positionFactor, c.directionFactor);
        const std::size_t before = listenerPlacement().applied.size();
        root->update(1.0f);
        const Kit::Placement placed = listenerPlacement();
        ASSERT_EQ(placed.applied.size(), before + 2);
        expectVector(placed.applied[before].position, c.x, c.y, c.z);
        expectVector(placed.applied[before + 1].front, c.fx, 0.0f, c.fz);
        expectVector(placed.applied[before + 1].top, 0.0f, 1.0f, 0.0f);
    }

    // A listener component that is gone leaves the listener where it was.
    const std::size_t before = listenerPlacement().applied.size();
    delete camera;
    owned.erase(owned.begin());
    root->update(1.0f);
    EXPECT_EQ(listenerPlacement().applied.size(), before);
    for (ComponentBase* c : owned) {
        delete c;
    }
}

TEST_F(AudioRoot, SourcesLoadOnALoaderAndAreListedByExactKey) {
    TestSupport::writeCueSheet("GameData/Sound/a.acb", {{"a", 1.0}});
    TestSupport::writeCueSheet("GameData/Sound/b.acb", {{"b", 1.0}});
    std::atomic<int> gone{0};
    auto* kept = new RecordingListener(false, &gone);
    auto* handedOver = new RecordingListener(true, &gone);
    const std::size_t before = root->sourceCount();

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(root->loadSource({"GameData/Sound/none.acb"}, "none", kept));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(root->sourceCount(), before);

    ASSERT_TRUE(root->loadSource({"GameData/Sound/a.acb"}, "a", kept));
    ASSERT_TRUE(waitFor(kept->constructed));
    EXPECT_EQ(kept->fileName, "GameData/Sound/a.acb");
    ASSERT_TRUE(root->loadSource({"GameData/Sound/b.acb"}, "bb", handedOver));
    for (int i = 0; i < 5000 && gone.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(gone.load(), 1) << "the auto-delete listener went after its notification";

    std::vector<std::string> keys;
    root->forEachSource([&](std::string key) { keys.push_back(std::move(key)); });
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "bb"}));
    EXPECT_FALSE(root->removeSource("b"));
    EXPECT_FALSE(root->removeSource("bbb"));
    EXPECT_EQ(root->sourceCount(), 2u);
    EXPECT_TRUE(root->removeSource("bb"));
    EXPECT_EQ(root->sourceCount(), 1u);
    delete kept;
}

// Scripted play waits for the loads at work before each frame: a loader counts from its start until its
// listener has heard.
TEST_F(AudioRoot, ALoaderIsAtWorkUntilItsListenerHasHeard) {
    struct HeldListener : RecordingListener {
        HeldListener() : RecordingListener(false, nullptr) {}
        void onSourceConstructed(const XelEngine::AudioSourceDescription& description) override {
            TestSupport::stepUntil([this] { return let.load(); }, [] {});
            RecordingListener::onSourceConstructed(description);
        }
        std::atomic<bool> let{false};
    };
    TestSupport::writeCueSheet("GameData/Sound/a.acb", {{"a", 1.0}});
    const auto settled = [] { return XelEngine::AudioRootObject::loadsAtWork() == 0; };
    ASSERT_TRUE(TestSupport::stepUntil(settled, [] {})) << "the fixture's own loads";
    HeldListener held;
    ASSERT_TRUE(root->loadSource({"GameData/Sound/a.acb"}, "a", &held));
    EXPECT_EQ(XelEngine::AudioRootObject::loadsAtWork(), 1u) << "counted before its thread runs";
    held.let = true;
    EXPECT_TRUE(TestSupport::stepUntil(settled, [] {}));
    EXPECT_TRUE(held.constructed);
    root->removeSource("a");
}

// A bank whose cue list is missing or cannot be read is refused at once, with a line: nothing waits for a
// source that can never come, and the game goes on without those sounds.
TEST_F(AudioRoot, ABankWithoutAReadableCueListIsRefused) {
    std::filesystem::create_directories("GameData/Sound");
    std::ofstream("GameData/Sound/nocues.acb") << "bank";
    std::ofstream("GameData/Sound/badcues.acb") << "bank";
    std::ofstream("GameData/Sound/badcues.acb.cues") << "one notalength\n";
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    const std::size_t before = root->sourceCount();
    for (const char* name : {"nocues", "badcues"}) {
        std::atomic<int> gone{0};
        RecordingListener listener(false, &gone);
        const std::string path = std::string("GameData/Sound/") + name + ".acb";
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(root->loadSource({path}, name, &listener)) << name;
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("sound bank " + path + " refused"), std::string::npos) << log;
        EXPECT_EQ(root->sourceCount(), before) << name;
        EXPECT_EQ(XelEngine::AudioRootObject::loadsAtWork(), 0u) << name;
        EXPECT_FALSE(listener.constructed) << name;
    }
}

TEST_F(AudioRoot, ReferencesKeepTheRootUntilTheLast) {
    root->addReference();
    EXPECT_EQ(root->references(), 2);
    root->release();
    EXPECT_EQ(XelEngine::getAudioRoot(), root);
    EXPECT_STREQ(root->getClassName(), "AudioRootObject");
    EXPECT_EQ(root->impl().classNames,
              (std::vector<std::string>{"AudioRootObject", "GameObject", "ComponentBase"}));
}

} // namespace
