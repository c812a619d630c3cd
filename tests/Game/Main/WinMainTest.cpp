#include "Game/Main/WinMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Game/Context/GameCom.h"
#include "Platform/Sound/Testing.h"
#include "Platform/Store/SteamApi.h"
#include "Platform/Store/Testing.h"
#include "Platform/Windows/Kernel.h"
#include "Platform/Windows/Testing.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Pomlib/Audio/MoviePlayer.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/BootDataTree.h"
#include "SampleGame/Writers/SoundFileWriter.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/Audio/MoviePlayerPool.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/Framework.h"
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/Task.h"
#include "tests/support/AppAudioEnvironment.h"
#include "tests/support/TempDir.h"

namespace {

namespace Win = Platform::Windows::Testing;
namespace Store = Platform::Store::Testing;
namespace Kit = SoundKit::Testing;

class ScopedLang {
public:
    explicit ScopedLang(const char* value) {
        if (const char* old = std::getenv("LANG"))
            _old = old;
        setenv("LANG", value, 1);
    }
    ~ScopedLang() { _old ? setenv("LANG", _old->c_str(), 1) : unsetenv("LANG"); }

private:
    std::optional<std::string> _old;
};

TEST(WinMain, LocaleNamesMapThroughWholeThenLanguagePart) {
    struct Case {
        const char* lang;
        int code;
    } cases[] = {
        {"zh_CN.UTF-8", 11}, {"zh_TW.UTF-8", 10}, {"pt_BR.UTF-8", 17}, {"en_US.UTF-8", 1}, {"ja", 0},
        {"en_GB", 18},       {"es_419", 20},      {"nb_NO", 15},       {"C", 1},           {"xx_YY", -1},
        {"JA", -1}, // names match case-sensitively
    };
    for (const Case& c : cases) {
        ScopedLang lang(c.lang);
        EXPECT_EQ(GetSystemLanguageCode(false), c.code) << c.lang;
    }
}

TEST(WinMain, StoreLanguageNamesMapThroughTheStoreTable) {
    Store::reset();
    EXPECT_EQ(GetSystemLanguageCode(true), -1); // client not running: no language
    ASSERT_TRUE(SteamAPI_Init());
    struct Case {
        const char* language;
        int code;
    } cases[] = {{"bulgarian", -1}, {"ukrainian", -1}, {"koreana", 9},     {"schinese", 11}, {"tchinese", 10},
                 {"brazilian", 17}, {"japanese", 0},   {"vietnamese", 28}, {"English", -1},  {"", -1}};
    for (const Case& c : cases) {
        Store::setGameLanguage(c.language);
        EXPECT_EQ(GetSystemLanguageCode(true), c.code) << c.language;
    }
    Store::reset();
}

TEST(WinMain, StartUpKeepsOnlyTheFiveGameLanguages) {
    struct Case {
        int code;
        int kept;
    } cases[] = {{0, 0}, {1, 1}, {9, 9}, {10, 10}, {11, 11}, {17, 1}, {2, 1}, {18, 1}, {-1, 1}, {29, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(KeepSupportedLanguage(c.code), c.kept) << c.code;
}

// Drives a whole run of the program from inside its main loop: the loop sleeps once per pass. One
// process per case: a run leaves process-wide state behind that the program keeps until exit.
class WinMainRunProcess : public ::testing::Test {
protected:
    void SetUp() override {
        Store::reset();
        Win::setSleepHook([this](DWORD ms) {
            if (ms == 1 && Win::activeTimerPeriods() == 0 && script)
                script(++passes);
        });
    }
    void TearDown() override {
        Win::resetKernel();
        Store::reset();
    }

    // The game's boot data: without it the boot fails and ends the run before a case is done with it.
    static void writeBootData(const std::filesystem::path& folder) {
        TestSupport::BootDataTree().write(folder);
    }

    std::function<void(int)> script;
    int passes = 0;
};

// One long cue playing on every application track.
std::vector<SoundKit::PlaybackId> playOnEveryTrack(TestSupport::AppAudioEnvironment& audio) {
    std::vector<SoundKit::PlaybackId> ids;
    for (int i = 0; i < SoundManager::kTrackCount; ++i)
        ids.push_back(audio.track(i)->play("long")->param->playbackId.load());
    return ids;
}

TEST_F(WinMainRunProcess, EndsOnlyAfterTheCloseBoxIsConfirmed) {
    TestSupport::TempDir dir(true);
    writeBootData(dir.path());
    TestSupport::AppAudioEnvironment audio({"long"}, 1000.0,
                                           TestSupport::AppAudioEnvironment::Mode::TracksOnly);
    const std::vector<SoundKit::PlaybackId> ids = playOnEveryTrack(audio);
    int boxes = 0;
    Win::setMessageBoxPolicy([&](const Win::MessageBoxCall& call) {
        EXPECT_EQ(call.type & MB_TYPEMASK, MB_YESNO);
        if (++boxes == 1) {
            Win::simulateCloseSignal(); // the user tries again
            return IDNO;
        }
        return IDYES;
    });
    Win::setMaxFrames(3);
    Store::setGameLanguage("bulgarian");

    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);

    EXPECT_EQ(boxes, 2);
    EXPECT_GT(Win::framesCounted(), 3); // answering no kept the loop running
    EXPECT_EQ(GetSystemLanguage(), 1);  // the store's language has no table row: English
    EXPECT_EQ(GetTextLanguage(), 1);
    EXPECT_EQ(GetVoiceLanguage(), 1);
    // Every track stopped, then the exit flag silences what the tree's teardown asks.
    for (SoundKit::PlaybackId id : ids)
        EXPECT_EQ(Kit::playback(id).status, SoundKit::Stop);
    EXPECT_TRUE(SoundManager::IsAudioExitFlagSet());
    const SoundKit::PlaybackId late = audio.track(1)->play("long")->param->playbackId.load();
    SoundManager::StopTrack(1);
    EXPECT_NE(Kit::playback(late).status, SoundKit::Stop);
    EXPECT_EQ(Store::shutdownCount(), 1);
    EXPECT_FALSE(Store::isRunning());
}

// A task whose teardown still asks for a track operation, as tasks deleted by finish do: it starts a
// sound on track 1 and asks to stop that track.
class StopsATrackWhenDeleted : public Xellib::Task {
public:
    StopsATrackWhenDeleted(bool& sawExitFlag, TestSupport::AppAudioEnvironment& audio,
                           SoundKit::PlaybackId& late)
        : _sawExitFlag(sawExitFlag), _audio(audio), _late(late) {}
    ~StopsATrackWhenDeleted() override {
        _sawExitFlag = SoundManager::IsAudioExitFlagSet();
        _late = _audio.track(1)->play("long")->param->playbackId.load();
        SoundManager::StopTrack(1);
    }

private:
    bool& _sawExitFlag;
    TestSupport::AppAudioEnvironment& _audio;
    SoundKit::PlaybackId& _late;
};

TEST_F(WinMainRunProcess, TracksAreSilencedBeforeTheTreeIsDeleted) {
    TestSupport::TempDir dir(true);
    writeBootData(dir.path());
    TestSupport::AppAudioEnvironment audio({"long"}, 1000.0,
                                           TestSupport::AppAudioEnvironment::Mode::TracksOnly);
    const std::vector<SoundKit::PlaybackId> ids = playOnEveryTrack(audio);
    bool sawExitFlag = false;
    SoundKit::PlaybackId late = -1;
    script = [&](int pass) {
        // Between frames the workers wait, so the main thread may hang a task under the root.
        if (pass == 1)
            Xellib::rootTask()->appendChild(new StopsATrackWhenDeleted(sawExitFlag, audio, late));
        if (pass == 2)
            Win::simulateCloseSignal();
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(sawExitFlag);
    for (SoundKit::PlaybackId id : ids)
        EXPECT_EQ(Kit::playback(id).status, SoundKit::Stop);
    ASSERT_NE(late, -1);
    EXPECT_NE(Kit::playback(late).status, SoundKit::Stop) << "the teardown's stop came after the exit flag";
}

TEST_F(WinMainRunProcess, OverlayPausesAndResumesTheTracks) {
    TestSupport::TempDir dir(true);
    writeBootData(dir.path());
    TestSupport::AppAudioEnvironment audio({"long"}, 1000.0,
                                           TestSupport::AppAudioEnvironment::Mode::TracksOnly);
    const std::vector<SoundKit::PlaybackId> ids = playOnEveryTrack(audio);
    TestSupport::writeMovie("GameData/Movie/m.usm", 8, 4, 600, 30.0f);
    CMoviePlayer* movie = SoundManager::GetMoviePlayer();
    movie->Play("GameData/Movie/m.usm", 1.0f);
    const MovieKit::Player* moviePlayer = movie->CurrentEntry()->handle;
    Store::setGameLanguage("koreana");
    std::vector<bool> pausedAt5, pausedAt9;
    script = [&](int pass) {
        if (pass == 2)
            Store::setOverlay(true);
        if (pass == 5) {
            for (SoundKit::PlaybackId id : ids)
                pausedAt5.push_back(Kit::playback(id).paused);
            pausedAt5.push_back(MovieKit::Testing::paused(moviePlayer));
        }
        if (pass == 6)
            Store::setOverlay(false);
        if (pass == 9) {
            for (SoundKit::PlaybackId id : ids)
                pausedAt9.push_back(Kit::playback(id).paused);
            pausedAt9.push_back(MovieKit::Testing::paused(moviePlayer));
        }
        if (pass == 10)
            Win::simulateCloseSignal();
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    // Eleven tracks, then the movie.
    EXPECT_EQ(pausedAt5, std::vector<bool>(12, true));
    EXPECT_EQ(pausedAt9, std::vector<bool>(12, false));
    for (SoundKit::PlaybackId id : ids)
        EXPECT_EQ(Kit::playback(id).status, SoundKit::Stop);
    EXPECT_EQ(GetSystemLanguage(), 9);
}

TEST_F(WinMainRunProcess, AFocusChangeAsksThePostEffectsToRefresh) {
    TestSupport::TempDir dir(true);
    writeBootData(dir.path());
    CGameCom game;
    CEvent hub;
    CEvent object;
    hub.AddChild(&object);
    std::vector<void*> sent;
    hub.Bind("ResizeWindowPostEffect", [&](void* data) {
        sent.push_back(data);
        return false;
    });
    script = [&](int pass) {
        if (pass == 2)
            Store::setOverlay(true); // no game context yet: nothing to tell
        if (pass == 4) {
            Store::setOverlay(false);
            CGameCom::SetGlobal(&game);
        }
        if (pass == 6) {
            game.eventObject = &object;
            Store::setOverlay(true);
        }
        if (pass == 8)
            Store::setOverlay(false);
        if (pass == 10)
            Win::simulateCloseSignal();
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    CGameCom::SetGlobal(nullptr);
    hub.RemoveChild(&object);
    EXPECT_EQ(sent, (std::vector<void*>{&game, &game})) << "once on losing and once on regaining activity";
}

TEST_F(WinMainRunProcess, ReadsSettingsUnderAGameFolderDeeperThan256Bytes) {
    TestSupport::TempDir dir(false);
    std::filesystem::path deep = dir.path();
    while (deep.string().size() <= 300)
        deep /= "a_rather_long_folder_name";
    std::filesystem::create_directories(deep / "GameData");
    writeBootData(deep);
    std::ofstream(deep / "GameData" / "Config.ini") << "[System]\r\nWindowWidth=1280\r\nWindowHeight=720\r\n";
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(deep);
    std::int32_t width = 0, height = 0;
    script = [&](int pass) {
        if (pass == 1) {
            const auto size = Xellib::Hardware::getInstance()->getWindowSize();
            width = size.width;
            height = size.height;
            Win::simulateCloseSignal();
        }
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    std::filesystem::current_path(previous);
    EXPECT_EQ(GetSettingsPath(), deep.string() + "\\GameData\\Config.ini");
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
}

// Records each frame call of one component: "update@1" by the framework's thread kind, "move@..."
// and "sync@..." by the worker's name, "draw1@2" by layer and kind.
class FrameRecorder : public XelEngine::Component::ComponentBase {
public:
    void update(float) override { record("update@" + std::to_string(kind())); }
    void applyMove() override {
        record("move@" + Platform::Windows::currentThreadName());
        ComponentBase::applyMove();
    }
    void sync() override {
        record("sync@" + Platform::Windows::currentThreadName());
        ComponentBase::sync();
    }
    void draw(Xellib::Camera*, int layer, bool) override {
        record("draw" + std::to_string(layer) + "@" + std::to_string(kind()));
    }
    std::map<std::string, int> take() {
        std::lock_guard lock(_lock);
        std::map<std::string, int> counts;
        for (const std::string& entry : _log)
            ++counts[entry];
        _log.clear();
        return counts;
    }

private:
    static int kind() { return Xellib::Framework::getInstance()->currentThreadKind(); }
    void record(std::string what) {
        std::lock_guard lock(_lock);
        _log.push_back(std::move(what));
    }
    std::mutex _lock;
    std::vector<std::string> _log;
};

TEST_F(WinMainRunProcess, DrivesEngineFramesOnTheirThreads) {
    TestSupport::TempDir dir(true);
    writeBootData(dir.path());
    static std::vector<int> layers; // drawn on the main thread only
    std::vector<XelEngine::GameObject*> roots;
    std::vector<FrameRecorder*> recorders;
    std::vector<std::map<std::string, int>> frames;
    std::vector<std::vector<int>> layerOrders;
    script = [&](int pass) {
        // Between frames the workers wait, so the main thread may build and inspect the trees.
        XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
        if (pass == 1) {
            for (int layer = 0; layer <= 12; ++layer) {
                manager->addDrawCallback(
                    [](Xellib::Camera*, void* data) {
                        layers.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(data)));
                    },
                    layer, reinterpret_cast<void*>(static_cast<std::intptr_t>(layer)));
            }
            for (int i = 0; i < 3; ++i) {
                XelEngine::GameObject* root = XelEngine::createComponent<XelEngine::GameObject>(false);
                auto* recorder = XelEngine::createComponent<FrameRecorder>(true);
                root->attachChild(recorder);
                root->requestStart(true);
                roots.push_back(root);
                recorders.push_back(recorder);
            }
        } else if (pass <= 7) {
            for (FrameRecorder* recorder : recorders)
                frames.push_back(recorder->take());
            layerOrders.push_back(std::exchange(layers, {}));
        } else if (pass == 8) {
            for (XelEngine::GameObject* root : roots)
                manager->deleteComponent(root);
        } else if (pass == 10) {
            Win::simulateCloseSignal();
        }
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);

    ASSERT_EQ(frames.size(), 18u);
    // Frames 2 and later: the draw walks what the previous sync prepared.
    for (std::size_t f = 3; f < frames.size(); ++f) {
        const std::map<std::string, int>& counts = frames[f];
        EXPECT_EQ(counts, (std::map<std::string, int>{{"update@1", 1},
                                                      {"move@ComponentManager_ObjectMove", 1},
                                                      {"sync@ComponentManager_ObjectSync", 1},
                                                      {"draw1@2", 1}}))
            << "frame record " << f;
    }
    for (std::size_t f = 1; f < layerOrders.size(); ++f)
        EXPECT_EQ(layerOrders[f], (std::vector<int>{0, 6, 7, 8, 1, 2, 9, 3, 4, 11, 12})) << "frame " << f;
}

} // namespace
