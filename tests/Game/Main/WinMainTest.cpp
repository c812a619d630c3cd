#include "Game/Main/WinMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Store/SteamApi.h"
#include "Platform/Store/Testing.h"
#include "Platform/Windows/Testing.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/Task.h"
#include "tests/support/TempDir.h"

namespace {

namespace Win = Platform::Windows::Testing;
namespace Store = Platform::Store::Testing;
using SoundManager::TrackOperation;

class ScopedLang {
public:
    explicit ScopedLang(const char* value) {
        if (const char* old = std::getenv("LANG"))
            old_ = old;
        setenv("LANG", value, 1);
    }
    ~ScopedLang() { old_ ? setenv("LANG", old_->c_str(), 1) : unsetenv("LANG"); }

private:
    std::optional<std::string> old_;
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
        SoundManager::ResetForTesting();
        Win::setSleepHook([this](DWORD ms) {
            if (ms == 1 && Win::activeTimerPeriods() == 0 && script)
                script(++passes);
        });
    }
    void TearDown() override {
        Win::resetKernel();
        Store::reset();
    }

    std::function<void(int)> script;
    int passes = 0;
};

std::vector<TrackOperation> allTracks(char kind) {
    std::vector<TrackOperation> ops;
    for (int i = 0; i < 11; ++i)
        ops.push_back({kind, i});
    return ops;
}

TEST_F(WinMainRunProcess, EndsOnlyAfterTheCloseBoxIsConfirmed) {
    TestSupport::TempDir dir(true);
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
    // Every track stopped once, then the exit flag silences what the tree's teardown asks.
    EXPECT_EQ(SoundManager::TrackLogForTesting(), allTracks('s'));
    EXPECT_TRUE(SoundManager::IsAudioExitFlagSet());
    SoundManager::StopTrack(3);
    EXPECT_EQ(SoundManager::TrackLogForTesting().size(), 11u);
    EXPECT_EQ(Store::shutdownCount(), 1);
    EXPECT_FALSE(Store::isRunning());
}

// A task whose teardown still asks for a track operation, as tasks deleted by finish do.
class StopsATrackWhenDeleted : public Xellib::Task {
public:
    explicit StopsATrackWhenDeleted(bool& sawExitFlag) : _sawExitFlag(sawExitFlag) {}
    ~StopsATrackWhenDeleted() override {
        _sawExitFlag = SoundManager::IsAudioExitFlagSet();
        SoundManager::StopTrack(5);
    }

private:
    bool& _sawExitFlag;
};

TEST_F(WinMainRunProcess, TracksAreSilencedBeforeTheTreeIsDeleted) {
    TestSupport::TempDir dir(true);
    bool sawExitFlag = false;
    script = [&](int pass) {
        // Between frames the workers wait, so the main thread may hang a task under the root.
        if (pass == 1)
            Xellib::rootTask()->appendChild(new StopsATrackWhenDeleted(sawExitFlag));
        if (pass == 2)
            Win::simulateCloseSignal();
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(sawExitFlag);
    EXPECT_EQ(SoundManager::TrackLogForTesting(), allTracks('s'));
}

TEST_F(WinMainRunProcess, OverlayPausesAndResumesTheTracks) {
    TestSupport::TempDir dir(true);
    Store::setGameLanguage("koreana");
    script = [](int pass) {
        if (pass == 2)
            Store::setOverlay(true);
        if (pass == 6)
            Store::setOverlay(false);
        if (pass == 10)
            Win::simulateCloseSignal();
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    std::vector<TrackOperation> expected = allTracks('p');
    for (const TrackOperation& op : allTracks('r'))
        expected.push_back(op);
    for (const TrackOperation& op : allTracks('s'))
        expected.push_back(op);
    EXPECT_EQ(SoundManager::TrackLogForTesting(), expected);
    EXPECT_EQ(GetSystemLanguage(), 9);
}

TEST_F(WinMainRunProcess, ReadsSettingsUnderAGameFolderDeeperThan256Bytes) {
    TestSupport::TempDir dir(false);
    std::filesystem::path deep = dir.path();
    while (deep.string().size() <= 300)
        deep /= "a_rather_long_folder_name";
    std::filesystem::create_directories(deep / "GameData");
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

} // namespace
