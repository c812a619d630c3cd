/*
 * Runs the save manager against real files in a temporary folder and checks what it announces,
 * what lands on disk and what happens to the game's variables. Requests go in as events on a hub,
 * the work proceeds over frames with the help of worker threads, and each finished request comes
 * back as a ResultSaveData code. Tests therefore send, run frames until the expected number of
 * results has arrived, and only then look at the file or the game. The last group puts the boot's
 * first read on top of the same fixture.
 */
#include "Game/Save/SaveDataManager.h"

#include "Game/Context/GameCom.h"
#include "Game/Save/CatchSaveResult.h"
#include "Game/Save/FirstSaveRead.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/SaveImageWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiBound.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Common/TextPackFolder.h"
#include "tests/support/PadInput.h"
#include "tests/support/Patience.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using TestSupport::SaveImageWriter;

// Reads the whole file from a path relative to the working directory. A missing file gives an
// empty vector.
std::vector<std::uint8_t> savedFile() {
    std::ifstream in("savedata/SAVEDATA", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns a copy, so an image taken earlier does not change along with the game.
std::vector<std::uint8_t> imageOf(const CGameCom& game) {
    return {game.GetSaveImage(), game.GetSaveImage() + CGameCom::kSaveImageSize};
}

// Shared by the fixture and the detail text test. Progress defaults to 3, the value expected again
// after a delete.
void declareVariables(TestSupport::ScriptVariablePackWriter& pack) {
    pack.region("sys_var")
        .i32("TotalPlayTime", 0)
        .i32("RecordPlayTimeMax", 359999)
        .i32("TotalKillEnemy", 0)
        .i32("TotalKillStreak", 0)
        .i32("TextLanguage", 1);
    pack.region("sys_flag").flag("SysFlag", 0);
    pack.region("play_var").i32("Progress", 3);
}

// A bound game context, its manager under a root task and the results announced on the hub.
struct SaveDataManager : ::testing::Test {
    // The variables are bound before the manager is created, and the listener joins the hub before
    // the first frame, so no result can be missed.
    void SetUp() override {
        declareVariables(pack);
        ASSERT_TRUE(pack.bind(game, catalog));
        game.eventObject = &hub;
        manager = new TSaveDataManager(&game, &catalog);
        root.appendChild(manager);
        manager->BindHandlers(&hub);
        hub.AddChild(&listener);
        listener.Bind(CHashWrap("ResultSaveData"), [this](void* data) {
            results.push_back(*static_cast<std::int32_t*>(data));
            // 9 is neither of the two answers, so a question that nobody answers shows up. Asking
            // from inside the result handler records whether the manager still counts as busy at
            // that moment.
            std::uint8_t busy = 9;
            hub.Send(CHashWrap("IsProcSaveManager"), &busy);
            busyAtResult.push_back(busy);
            return false;
        });
        frame();
    }
    void TearDown() override { root.destroyChildren(); }

    // Finished tasks are removed from the tree only after the whole tree has been updated.
    void frame() {
        root.updateTree();
        root.reapTree();
    }
    // Frames (with a little wall time for the workers) until n results were announced.
    bool runUntilResults(std::size_t n) {
        return TestSupport::stepUntil([&] { return results.size() >= n; }, [this] { frame(); });
    }
    void send(const char* name) { hub.Send(CHashWrap(name), nullptr); }
    std::uint8_t busy() {
        std::uint8_t answer = 9;
        hub.Send(CHashWrap("IsProcSaveManager"), &answer);
        return answer;
    }

    // Members are destroyed in reverse order, so the hub, game and catalog go before this folder,
    // which is the last to go.
    TestSupport::TempDir dir{true};
    TestSupport::ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
    CEvent hub;
    CEvent listener;
    TestSupport::RecordingTask root;
    // Belongs to root, which destroys it in TearDown.
    TSaveDataManager* manager = nullptr;
    // Codes in the order of arrival, never cleared, so tests wait for a running total. In these
    // tests 1 is success, -2 a refused image, -3 a missing file and -4 a read or write error.
    std::vector<std::int32_t> results;
    std::vector<std::uint8_t> busyAtResult;
};

TEST_F(SaveDataManager, RequestsOfOneKindWaitOnceAndRunOneAfterAnother) {
    EXPECT_EQ(busy(), 0);
    send("WriteSaveData");
    EXPECT_EQ(busy(), 1);
    send("WriteSaveData"); // already waiting
    ASSERT_TRUE(runUntilResults(1));
    EXPECT_EQ(busyAtResult, std::vector<std::uint8_t>{1});
    EXPECT_EQ(busy(), 0);
    // Gives a second result time to appear, should the repeated request have been queued after
    // all.
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_EQ(results, std::vector<std::int32_t>{1});
    EXPECT_EQ(savedFile(), imageOf(game));

    // One sent while a save runs gives a second save after it.
    send("WriteSaveData");
    frame(); // the save starts
    // Changed after the first save has started, so the 77 found in the file at the end shows that
    // the second save took a newer image.
    game.SetVar("Progress", 77);
    send("WriteSaveData");
    ASSERT_TRUE(runUntilResults(3));
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_EQ(results, (std::vector<std::int32_t>{1, 1, 1}));
    const std::vector<std::uint8_t> file = savedFile();
    // The checksum is stored in two bytes, low byte first: 0x34 followed by 0x12 would read as
    // 0x1234.
    EXPECT_EQ(SaveImageWriter::checksumOf(file),
              static_cast<std::uint32_t>(file[0x8C00] | file[0x8C01] << 8));
    EXPECT_EQ(file[0x0C00], 77);
}

TEST_F(SaveDataManager, AGoodSaveReplacesTheImageAndDeleteStartsANewGame) {
    game.SetVar("Progress", 41);
    game.RequestWriteSave();
    ASSERT_TRUE(runUntilResults(1));
    // Both values are changed after the save, so the read has to bring back 41 and the record's 0
    // from the file.
    game.SetVar("Progress", 5);
    game.GetPlayerRecord(0, 2)[0] = 12;
    send("ReadSaveData");
    ASSERT_TRUE(runUntilResults(2));
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(game.GetVar("Progress"), 41);
    EXPECT_EQ(game.GetPlayerRecord(0, 2)[0], 0);

    send("DeleteSaveData");
    ASSERT_TRUE(runUntilResults(3));
    EXPECT_EQ(results[2], 1);
    EXPECT_FALSE(std::filesystem::exists("savedata/SAVEDATA"));
    EXPECT_EQ(game.GetVar("Progress"), 3); // the declared default again
    send("DeleteSaveData");                // nothing to delete counts as deleted
    ASSERT_TRUE(runUntilResults(4));
    EXPECT_EQ(results[3], 1);
    // Asking whether a save exists and reading one give the same -3 when there is no file.
    send("ExistsSaveData");
    ASSERT_TRUE(runUntilResults(5));
    EXPECT_EQ(results[4], -3);
    send("ReadSaveData");
    ASSERT_TRUE(runUntilResults(6));
    EXPECT_EQ(results[5], -3);
}

TEST_F(SaveDataManager, DamagedSavesAreRefusedAndLeaveTheGameAsItWas) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool accepted;
    };
    // Cuts a good image to the given size. A complete one has 0x80000 bytes, so 0x7FFFF is one
    // byte short.
    const auto cut = [](std::size_t size) {
        std::vector<std::uint8_t> image = SaveImageWriter().build();
        image.resize(size);
        return image;
    };
    // The last case also changes the image but is accepted, so the refusals above it come from the
    // particular values and not from the mere fact of a change.
    const Case cases[] = {
        {"empty file", cut(0), false},
        {"one byte short", cut(0x7FFFF), false},
        {"checksum + 1",
         SaveImageWriter().forceChecksum(SaveImageWriter::checksumOf(SaveImageWriter().build()) + 1).build(),
         false},
        {"level 99", SaveImageWriter().recordWord(1, 0, 99).build(), false},
        {"growth counter 4", SaveImageWriter().recordWord(2, 5, 4).build(), false},
        {"main weapon 12", SaveImageWriter().recordWord(0, 6, 12).build(), false},
        {"main weapon -2", SaveImageWriter().recordWord(0, 6, -2).build(), false},
        {"costume 54", SaveImageWriter().recordWord(1, 8, 54).build(), false},
        {"ring 18", SaveImageWriter().recordWord(2, 11, 18).build(), false},
        {"growth level 99", SaveImageWriter().recordWord(0, 3, 99).build(), false},
        {"a sys_flag byte", SaveImageWriter().u8(0x6C00, 0x5A).build(), true},
    };
    // 9 differs from the default 3, so a refused read that reset the game would be noticed.
    game.SetVar("Progress", 9);
    const std::vector<std::uint8_t> before = imageOf(game);
    // The accepted case has to stay last: it replaces the game's image, and refused cases are
    // compared with the one taken before the loop.
    for (const Case& c : cases) {
        TestSupport::writeBytes("savedata/SAVEDATA", c.bytes);
        const std::size_t n = results.size();
        send("ReadSaveData");
        ASSERT_TRUE(runUntilResults(n + 1)) << c.what;
        if (c.accepted) {
            EXPECT_EQ(results[n], 1) << c.what;
            EXPECT_EQ(game.GetFlag("SysFlag"), 0x5A) << c.what;
        } else {
            EXPECT_EQ(results[n], -2) << c.what;
            EXPECT_TRUE(imageOf(game) == before) << c.what;
        }
    }
    // The file has to go first so that a folder can take its name. Reading that is an error, -4,
    // and neither a missing save nor a damaged one.
    std::filesystem::remove("savedata/SAVEDATA");
    std::filesystem::create_directories("savedata/SAVEDATA/inside");
    const std::vector<std::uint8_t> now = imageOf(game);
    send("ReadSaveData");
    ASSERT_TRUE(runUntilResults(results.size() + 1));
    EXPECT_EQ(results.back(), -4);
    EXPECT_TRUE(imageOf(game) == now);
}

TEST_F(SaveDataManager, TheSaveIndicatorShowsWhileASaveRuns) {
    XelEngine::ComponentManager components;
    XelEngine::setComponentManager(&components);
    CCommonUiCtrl screen;
    screen.Init();
    // The icon as the common screen's build gives it.
    screen.savingIcon.element = XelEngine::createComponent<CScriptUi>(false);
    CScriptUi* icon = screen.savingIcon.element;
    send("WriteSaveData");
    // One frame is enough to start the save and show the icon.
    frame();
    EXPECT_TRUE(icon->isRendered());
    EXPECT_TRUE(icon->IsCurrentAnim("all"));
    ASSERT_TRUE(runUntilResults(1));
    EXPECT_FALSE(icon->isRendered());
    // The icon is released while the local component manager is still installed.
    XelEngine::releaseOwnedComponent(icon);
    XelEngine::setComponentManager(nullptr);
}

TEST_F(SaveDataManager, TheSaveCarriesTheIconOfTheTextLanguage) {
    TestSupport::DataPackWriter icons;
    // The two icons differ in length, 3 and 4 bytes, so the size tells them apart as well as the
    // address.
    icons.add("save_icon_01", "png", {1, 1, 1}).add("save_icon_09", "png", {9, 9, 9, 9});
    TestSupport::writeBytes("GameData/system_icon.cat", icons.build());
    catalog.Request("system_icon", "cat", "system_icon.cat", true);
    ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog));
    const auto& pngs = catalog.Find(CHashWrap("system_icon"))->GetDataPack().GetPngEntries();
    // Language 4 has an icon of its own here, while 7 gets the same one as 1.
    for (auto [language, icon] :
         {std::pair{4, "save_icon_09"}, std::pair{1, "save_icon_01"}, std::pair{7, "save_icon_01"}}) {
        game.SetVar("TextLanguage", language);
        const std::size_t n = results.size();
        send("WriteSaveData");
        ASSERT_TRUE(runUntilResults(n + 1));
        // The request block still holds the parameters of the last write after its result is out.
        // They point straight at the icon's bytes inside the loaded pack.
        const SaveDataFile::WriteParameters& written = manager->GetRequestBlock().file.write;
        const DataPack::Span& expected = pngs.at(CHashWrap(icon));
        EXPECT_EQ(written.value0, reinterpret_cast<std::uintptr_t>(expected.address)) << language;
        EXPECT_EQ(written.value1, expected.size) << language;
    }
}

TEST_F(SaveDataManager, PlayTimeCountsSecondsOfFramesWhileSwitchedOn) {
    // Each frame now counts as one step of 1. With 60 steps to a second, 150 frames give 2 full
    // seconds and leave 30 steps that do not show yet.
    setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
    for (int i = 0; i < 120; ++i) {
        frame();
    }
    EXPECT_EQ(game.GetVar("TotalPlayTime"), 0);
    send("StartPlayTime");
    for (int i = 0; i < 150; ++i) {
        frame();
    }
    EXPECT_EQ(game.GetVar("TotalPlayTime"), 2);
    send("StopPlayTime");
    for (int i = 0; i < 120; ++i) {
        frame();
    }
    EXPECT_EQ(game.GetVar("TotalPlayTime"), 2);
    // The source is global, so it is put back for the tests that follow.
    setTimerDeltaTimeSourceForTesting(nullptr);
}

TEST(SaveDataManagerText, DetailShowsAtLeastOneMinuteAndFormatsOnlyIntegers) {
    TestSupport::TextPackFolder folder;
    std::vector<TestSupport::GameTextBlockWriter> categories(1);
    categories[0].add("SAVEDATA_DETEIL_TIME", "%d h %d min").add("SAVEDATA_DETEIL_KILL", "%s kills %d");
    folder.addGameTexts("en", categories);
    folder.boot();
    SetTextLanguageCode(1);
    TestSupport::ScriptVariablePackWriter pack;
    declareVariables(pack);
    CFileCatalog catalog;
    CGameCom game;
    ASSERT_TRUE(pack.bind(game, catalog));
    game.SetVar("TotalKillEnemy", 12);
    // Minutes are rounded down, but a total of 0 h 0 min is shown as 1 min: 59 seconds still give
    // "0 h 1 min". 7260 seconds are 2 * 3600 + 60. The %s in the kill text stays as it is, and 12
    // goes to the %d.
    for (auto [seconds, line] :
         {std::pair{0, "0 h 1 min"}, std::pair{59, "0 h 1 min"}, std::pair{7260, "2 h 1 min"}}) {
        game.SetVar("TotalPlayTime", seconds);
        EXPECT_EQ(TSaveDataManager::MakeDetailText(game), std::string(line) + "\n%s kills 12\n") << seconds;
    }
}

// The boot's first save read over a real manager.
struct FirstSaveRead : SaveDataManager {
    // The 6 is the number the task reports to its parent when done, and runUntilDone looks for it.
    // The root owns the task.
    TFirstSaveRead* start() {
        auto* task = new TFirstSaveRead(&hub, 6);
        root.appendChild(task);
        return task;
    }
    bool runUntilDone() {
        // The outcome of the wait can be ignored, because after a timeout the list is still empty
        // and the comparison fails.
        TestSupport::stepUntil([this] { return !root.events.empty(); }, [this] { frame(); });
        return root.events == std::vector<std::int32_t>{6};
    }
};

TEST_F(FirstSaveRead, AMissingSaveIsWrittenAtOnce) {
    start();
    ASSERT_TRUE(runUntilDone());
    // The read finds no file, -3, and the write that follows it succeeds.
    EXPECT_EQ(results, (std::vector<std::int32_t>{-3, 1}));
    EXPECT_EQ(savedFile(), imageOf(game));
}

TEST_F(FirstSaveRead, AGoodSaveIsKept) {
    game.SetVar("Progress", 50);
    game.RequestWriteSave();
    ASSERT_TRUE(runUntilResults(1));
    // Set back to 3 so that the 50 at the end can only come from the file.
    game.SetVar("Progress", 3);
    start();
    ASSERT_TRUE(runUntilDone());
    EXPECT_EQ(game.GetVar("Progress"), 50);
}

TEST_F(FirstSaveRead, AReadErrorKeepsTheFileThroughAGameThatSaves) {
    game.SetVar("Progress", 50);
    game.RequestWriteSave();
    ASSERT_TRUE(runUntilResults(1));
    const std::vector<std::uint8_t> good = savedFile();
    game.SetVar("Progress", 3);
    // Makes every read fail with an input/output error while the file itself stays intact.
    SaveDataFile::SetReadForTesting([](int, void*, std::size_t) -> std::int64_t {
        errno = EIO;
        return -1;
    });
    start();
    ASSERT_TRUE(runUntilDone());
    // Reads work again from here, yet the save below is still refused: after a failed read the
    // manager will not overwrite the file until a read has succeeded.
    SaveDataFile::SetReadForTesting(nullptr);
    EXPECT_EQ(results, (std::vector<std::int32_t>{1, -4}));
    EXPECT_EQ(game.GetVar("Progress"), 3);

    game.SetVar("Progress", 60);
    game.RequestWriteSave();
    ASSERT_TRUE(runUntilResults(3));
    EXPECT_EQ(results.back(), -4);
    EXPECT_EQ(savedFile(), good);

    // Once the file reads, saving works again.
    send("ReadSaveData");
    // The read also replaces the 60 in memory with the 50 from the file.
    ASSERT_TRUE(runUntilResults(4));
    EXPECT_EQ(game.GetVar("Progress"), 50);
    game.SetVar("Progress", 61);
    game.RequestWriteSave();
    ASSERT_TRUE(runUntilResults(5));
    EXPECT_EQ(results.back(), 1);
    EXPECT_EQ(savedFile()[0x0C00], 61);
}

TEST_F(FirstSaveRead, AFailedWriteLetsTheBootGoOn) {
    // A plain file takes the folder's name, so the save cannot be written below it. The boot task
    // must still finish.
    TestSupport::writeBytes("savedata", std::string("not a folder"));
    start();
    ASSERT_TRUE(runUntilDone());
    EXPECT_EQ(results.back(), -4);
}

TEST_F(FirstSaveRead, AFolderInTheSavesPlaceIsLeftAlone) {
    std::filesystem::create_directories("savedata/SAVEDATA/inside"); // a folder where the file should be
    start();
    ASSERT_TRUE(runUntilDone());
    // A single result means that no write was tried, unlike with a missing save, where -3 is
    // followed by one.
    EXPECT_EQ(results, (std::vector<std::int32_t>{-4}));
    EXPECT_TRUE(std::filesystem::is_directory("savedata/SAVEDATA/inside"));
}

} // namespace
