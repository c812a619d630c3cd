#include "Game/Boot/TFirstLoad.h"

#include <gtest/gtest.h>

#include "Common/GameText.h"
#include "Game/Boot/TUpdateColorGrading.h"
#include "Game/Main/WinMain.h"
#include "Game/Save/SaveDataManager.h"
#include "Game/Scene/ControlScene.h"
#include "Game/Scene/LicenseScene.h"
#include "Game/Scene/TitleScene.h"
#include "Menu/PauseUiCtrl.h"
#include "Menu/Quest/Quest.h"
#include "Menu/Result/ResultScoreList.h"
#include "PostEffect/Yebis.h"
#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/BootDataTree.h"
#include "SampleGame/OptionContent.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/SaveImageWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/Pause/SkillCommand.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiResources.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "Xellib/Source/System/Framework.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/PadInput.h"
#include "tests/support/Patience.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// A boot loader over the generated boot data, driven frame by frame as the frame driver does.
class BootFixture : public testing::Test {
protected:
    void SetUp() override {
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        XelEngine::setComponentManager(&manager);
    }
    void TearDown() override {
        root.destroyChildren();
        XelEngine::setComponentManager(nullptr);
    }

    void start(const TestSupport::BootDataTree& tree = {}) {
        tree.write(dir.path());
        boot = new TFirstLoad(&hub);
        root.appendChild(boot);
    }
    void frame() {
        root.updateTree();
        // The engine's update walk over the UI elements, so that their animations play.
        if (C2DGameObject* ui = GetUiRoot()) {
            ui->walkUpdate(1.0f);
        }
        root.syncTree();
        root.reapTree();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    // Frames (with a little wall time for the loading threads) until the condition holds.
    bool runFramesUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Frames until the boot has run its last step or stopped; false after about ten seconds.
    bool runBoot() {
        for (int i = 0; i < 5000; ++i) {
            frame();
            if (!boot->GetStepsRun().empty() && boot->GetStepsRun().back() == TFirstLoad::kLastStep) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    Xellib::Task* lastChild(Xellib::Task* parent) {
        Xellib::Task* last = parent->firstChild();
        while (last != nullptr && last->nextSibling() != nullptr) {
            last = last->nextSibling();
        }
        return last;
    }
    std::size_t childCount(Xellib::Task* parent) {
        std::size_t count = 0;
        for (Xellib::Task* child = parent->firstChild(); child != nullptr; child = child->nextSibling()) {
            ++count;
        }
        return count;
    }

    TestSupport::TempDir dir{true};
    XelEngine::ComponentManager manager;
    CEvent hub;
    TestSupport::RecordingTask root;
    TFirstLoad* boot = nullptr;
};

TEST_F(BootFixture, StepsRunInOrderAndTheControllerStartsOnlyAfterTheLast) {
    SetTextLanguageCode(9);
    start();
    bool documentsBeforeTheirPack = false;
    bool controllerRanEarly = false;
    for (int i = 0; i < 5000; ++i) {
        frame();
        const std::vector<std::int32_t>& steps = boot->GetStepsRun();
        // Until step 1 nothing may read a document: no document store and no file list.
        if (steps.size() == 1 &&
            (CXmlReader::GetSystemDocumentPack() != nullptr || CFileManager::GetGlobal() != nullptr)) {
            documentsBeforeTheirPack = true;
        }
        if (steps.size() < 7 && boot->GetControlScene() != nullptr &&
            boot->GetControlScene()->firstChild() != nullptr) {
            controllerRanEarly = true;
        }
        if (steps.size() == 7) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(boot->GetStepsRun(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(documentsBeforeTheirPack);
    EXPECT_STREQ(CXmlReader::GetLooseDocumentFolder(), "GameData/Debug/Xml/");
    EXPECT_EQ(GetUiResourceCatalog(), &boot->GetCatalog());
    EXPECT_FALSE(controllerRanEarly);
    ASSERT_NE(boot->GetControlScene(), nullptr);
    EXPECT_EQ(boot->GetGameCom().saveReady, 1);
    EXPECT_EQ(boot->GetGameCom().GetFlag("ContinueGame"), 0);
    EXPECT_EQ(boot->GetGameCom().GetFlag("OpenCharacter02"), 1);
    EXPECT_EQ(GetTextLanguage(), 1) << "the saved text language replaced the system's";
    ASSERT_NE(GetGameText(0, "SAMPLE", 0), nullptr); // of the current text language
    EXPECT_EQ(std::string(GetGameText(0, "SAMPLE", 0)).rfind("sample text ", 0), 0u);
    // The resident lists the menus read, filled and published.
    ASSERT_EQ(CQuest::GetGlobal(), &boot->GetQuest());
    EXPECT_EQ(boot->GetQuest().GetValue(0), 0);
    EXPECT_EQ(boot->GetQuest().GetValue(11), 110); // "RecordSurvivalMission"
    EXPECT_EQ(boot->GetQuest().GetValue(14), 140);
    ASSERT_EQ(CSkillCommand::GetGlobal(), &boot->GetSkillCommand());
    ASSERT_EQ(boot->GetSkillCommand().GetReader().Records().size(), 4u);
    EXPECT_EQ(boot->GetSkillCommand().GetReader().Records()[0].nameKey, "SK_EKO_3");
    // Bit 1 of Eko's main weapon is set too, but its record follows one outside the six weapons.
    EXPECT_EQ(boot->GetSkillCommand().GetStatus(), (std::vector<std::int32_t>{1, 1, 0, 0, 0}));
    ASSERT_EQ(CResultScoreList::GetGlobal(), &boot->GetResultScoreList());
    EXPECT_EQ(boot->GetResultScoreList().records.size(), 195u);
    const CResultScoreList::SCORE_INFO* score = boot->GetResultScoreList().FindEntry(1, true, 4);
    ASSERT_NE(score, nullptr); // difficulty 4 reads the records of 2
    EXPECT_EQ(score->isStory, 1);
    EXPECT_EQ(score->parTime, 300);
    EXPECT_STREQ(score->name, "chapter01");
    // The first mission's record serves it on its difficulties 1 to 3.
    const CResultScoreList::SCORE_INFO* mission = boot->GetResultScoreList().FindEntry(1, false, 1);
    ASSERT_NE(mission, nullptr);
    EXPECT_STREQ(mission->name, "mission01");
    EXPECT_EQ(boot->GetResultScoreList().FindEntry(1, true, 3), nullptr);
    ASSERT_NE(CGameInventory::GetGlobal(), nullptr);
    // The menus' areas up to the key configuration's wheel, 281; the common window's NO among them.
    ASSERT_EQ(CUiTouchReader::GetInstance()->GetAreaCount(), 282);
    EXPECT_EQ(CUiTouchReader::GetInstance()->GetTouchArea(234).x0, TestSupport::kCommonNoAt[0] - 90);
    EXPECT_EQ(CUiTouchReader::GetInstance()->GetTouchArea(198).x0, 480);
    EXPECT_EQ(CUiTouchReader::GetInstance()->GetTouchArea(198).y1, 960);
    // The fixed menu keys: Enter on button 7.
    const std::vector<std::uint8_t>& keys = Xellib::UnifiedPad::getInstance()->state().keyLists[7];
    EXPECT_NE(std::find(keys.begin(), keys.end(), std::uint8_t{0x1C}), keys.end());
    ASSERT_NE(boot->GetUiCamera(), nullptr);
    EXPECT_EQ(boot->GetUiCamera()->getLayers(), (std::vector<int>{3, 4, 11, 12, 6}));

    frame(); // the released controller shows the boot notice
    EXPECT_NE(dynamic_cast<TLicenseScene*>(boot->GetControlScene()->firstChild()), nullptr);

    // The controller posts 0 when it ends: a booted loader creates nothing again.
    const std::size_t children = childCount(boot);
    const std::size_t reads = boot->GetStepsRun().size();
    boot->postEvent(0);
    frame();
    EXPECT_EQ(childCount(boot), children);
    EXPECT_EQ(boot->GetStepsRun().size(), reads);
    root.destroyChildren();
    for (const void* global :
         {static_cast<const void*>(CQuest::GetGlobal()), static_cast<const void*>(CSkillCommand::GetGlobal()),
          static_cast<const void*>(CResultScoreList::GetGlobal()),
          static_cast<const void*>(CGameInventory::GetGlobal()),
          static_cast<const void*>(GetUiResourceCatalog())}) {
        EXPECT_EQ(global, nullptr);
    }
    SetTextLanguageCode(0);
}

TEST_F(BootFixture, TheSavedEquipmentReachesThePlayerSlotOnceTheSaveIsRead) {
    TestSupport::SaveImageWriter save;
    save.recordWord(0, 6, 9).recordWord(0, 7, 10).recordWord(0, 8, 13);
    TestSupport::writeBytes(dir.path() / "savedata/SAVEDATA", save.build());
    start();
    ASSERT_TRUE(runBoot());
    const CPlayerSlot& slot = boot->GetGameCom().player1;
    EXPECT_EQ(slot.mainWeapon, 9);
    EXPECT_EQ(slot.subWeapon, 10);
    EXPECT_EQ(slot.costume, 13);
    root.destroyChildren();
}

TEST_F(BootFixture, ARefusedSaveIsReplacedOnceThePlayerConfirmsTheMessageAndTheTitleFollows) {
    TestSupport::writeBytes(dir.path() / "savedata/SAVEDATA",
                            TestSupport::SaveImageWriter().recordWord(0, 0, 99).build());
    start();
    // The boot waits on the broken-save message until the player answers it.
    CCommonWindow* window = nullptr;
    ASSERT_TRUE(runFramesUntil([&] {
        CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
        window = common != nullptr ? &common->commonWindow : nullptr;
        return window != nullptr && window->mode == 0;
    })) << "no message";
    EXPECT_STREQ(window->GetElements().window->GetFontInfo().GetSlot(0).text,
                 GetSystemText("SAVEDATA_BROKEN", 0));
    EXPECT_NE(std::string(GetSystemText("SAVEDATA_BROKEN", 0)), "");
    frames(30);
    EXPECT_NE(boot->GetStepsRun().back(), TFirstLoad::kLastStep) << "not before the answer";
    EXPECT_EQ(window->mode, 0);

    // The player taps the decide button through the message and the notices until the title screen waits
    // for its key.
    Xellib::UnifiedPadRow& pad = Xellib::UnifiedPad::getInstance()->state().rows[0];
    bool title = false;
    for (int i = 0; i < 5000 && !title; ++i) {
        pad.pressed = pad.held = i % 2 == 0 ? TestSupport::kPadDecide : 0u;
        frame();
        for (Xellib::Task* scene = boot->GetControlScene()->firstChild(); scene != nullptr;
             scene = scene->nextSibling()) {
            auto* shown = dynamic_cast<TTitleScene*>(scene);
            title = title || (shown != nullptr && shown->GetStep() == 5 && shown->GetTitleUi().IsBuilt());
        }
    }
    pad.pressed = pad.held = 0;
    EXPECT_EQ(window->result, 1);
    EXPECT_TRUE(title);
    std::ifstream in(dir.path() / "savedata/SAVEDATA", std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    // A new game's image, written during the boot (the boot changes the live image after it).
    ASSERT_EQ(file.size(), CGameCom::kSaveImageSize);
    std::vector<std::uint8_t> check = file;
    EXPECT_TRUE(TSaveDataManager::CheckSaveImage(check.data(), check.size()));
    std::int32_t level = -1;
    std::memcpy(&level, file.data(), 4);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(boot->GetGameCom().GetPlayerRecord(0, 0)[0], 0);
    root.destroyChildren();
}

// A component that answers to the class name its presentation module gives it.
class NamedComponent : public XelEngine::Component::ComponentBase {
public:
    explicit NamedComponent(const char* className) : _className(className) {}
    void registerClassNames() override {
        XelEngine::Component::ComponentBase::registerClassNames();
        registerClassName(_className);
    }

private:
    const char* _className;
};

TEST_F(BootFixture, TeardownClearsTheScreenBloodAndTheDecals) {
    start();
    ASSERT_TRUE(runBoot());
    auto* blood = XelEngine::createComponent<NamedComponent>(true, "CScreenBloodComponent");
    auto* renderer = XelEngine::createComponent<NamedComponent>(true, "CDecalRendererComponent");
    auto* loose = XelEngine::createComponent<NamedComponent>(true, "CDecalComponent");
    auto* held = XelEngine::createComponent<NamedComponent>(true, "CDecalComponent");
    renderer->attachChild(held);
    root.destroyChildren();
    EXPECT_TRUE(manager.isDeleted(blood));
    EXPECT_TRUE(manager.isDeleted(loose));
    // A decal below its renderer stays, inactive, until the renderer goes.
    EXPECT_FALSE(manager.isDeleted(held));
    EXPECT_FALSE(held->isActive());
    EXPECT_FALSE(manager.isDeleted(renderer));
    manager.deleteComponent(renderer);
    manager.deleteQueued();
}

// Without a scene the program has nothing to run: the failed step asks the frame loop to end the run.
TEST_F(BootFixture, WithoutItsDocumentPackTheBootFailsAndEndsTheRun) {
    TestSupport::BootDataTree tree;
    tree.withoutDocuments = true;
    start(tree);
    TestSupport::stepUntil([] { return Xellib::Framework::isQuitAsked(); }, [&] { frame(); },
                           std::chrono::milliseconds(2));
    EXPECT_EQ(boot->GetStepsRun(), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(boot->GetControlScene(), nullptr);
    EXPECT_TRUE(Xellib::Framework::isQuitAsked());
    EXPECT_EQ(Xellib::Framework::exitStatus(), TFirstLoad::kFailedExitStatus);
    root.destroyChildren();
}

// A required boot file that is missing ends the boot with one line naming the file and what the
// look-up that failed was after, not only the look-up's own text.
TEST_F(BootFixture, ABootThatFailsNamesItsFileAndTheMissingName) {
    TestSupport::BootDataTree tree;
    tree.write(dir.path());
    std::filesystem::remove(dir.path() / "GameData/Boot/script_variable.cat");
    boot = new TFirstLoad(&hub);
    root.appendChild(boot);
    ::testing::internal::CaptureStderr();
    TestSupport::stepUntil([] { return Xellib::Framework::isQuitAsked(); }, [&] { frame(); },
                           std::chrono::milliseconds(2));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Xellib::Framework::exitStatus(), TFirstLoad::kFailedExitStatus);
    EXPECT_NE(said.find("failed: Null pointer access. I am unavailable.; missing: file "
                        "Boot/script_variable.cat (missing or damaged); files missing or damaged: "
                        "Boot/script_variable.cat; the run ends"),
              std::string::npos)
        << said;
    root.destroyChildren();
}

TEST_F(BootFixture, HandlersStayBoundAndSoundEventsReloadTheirData) {
    start();
    ASSERT_TRUE(runBoot());
    for (int round = 0; round < 2; ++round) {
        CGameCom* game = nullptr;
        hub.Send(CHashWrap("GetGameCom"), &game);
        EXPECT_EQ(game, &boot->GetGameCom());
    }
    const std::size_t before = boot->GetSoundReloads().size();
    hub.Send(CHashWrap("LoadRichDemoSound"), nullptr);
    hub.Send(CHashWrap("LoadRichDemoSound"), nullptr);
    hub.Send(CHashWrap("LoadBgm"), nullptr);
    const std::vector<std::string> reloads(
        boot->GetSoundReloads().begin() + static_cast<std::ptrdiff_t>(before), boot->GetSoundReloads().end());
    EXPECT_EQ(reloads, (std::vector<std::string>{"rich_demo", "prologue", "rich_demo", "prologue", "bgm"}));
    EXPECT_NE(boot->GetCatalog().Find(CHashWrap("prologue")), nullptr);

    for (int round = 0; round < 2; ++round) {
        std::uint8_t busy = 7;
        hub.Send(CHashWrap("IsProcSaveManager"), &busy);
        EXPECT_LE(busy, 1) << round;
    }
    root.destroyChildren();
    // Every handler went with the boot loader.
    CGameCom* game = nullptr;
    hub.Send(CHashWrap("GetGameCom"), &game);
    EXPECT_EQ(game, nullptr);
}

TEST_F(BootFixture, EffectPacksAreRegisteredOnlyWithTheirThreeEntriesAndUnregisteredOnceAtTeardown) {
    TestSupport::BootDataTree tree;
    tree.gameCommonEntries = 2;
    start(tree);
    ASSERT_TRUE(runBoot());
    XelEngine::EffectManager* effects = XelEngine::EffectManager::getInstance();
    ASSERT_EQ(effects->setCount(), 1u);
    EXPECT_EQ(effects->setName(0), "ui_common");
    root.destroyChildren();
    EXPECT_EQ(effects->setCount(), 0u);
    EXPECT_EQ(CFileManager::GetGlobal(), nullptr);
    EXPECT_EQ(CXmlReader::GetSystemDocumentPack(), nullptr);
    EXPECT_EQ(CGameCom::GetGlobal(), nullptr);
}

TEST_F(BootFixture, UpdateColorGradingSetsAndClearsTheKitTableInTheSyncPhase) {
    TestSupport::GraphicsDevice gpu;
    alignas(16) std::array<std::uint8_t, 4096> cpu{};
    std::array<std::uint8_t, 64> gpuHeap{};
    Yebis::InitializeDesc desc;
    desc.cpuHeap = cpu.data();
    desc.cpuHeapSize = cpu.size();
    desc.gpuHeap = gpuHeap.data();
    desc.gpuHeapSize = gpuHeap.size();
    Yebis::initialize(&desc);
    Yebis::kitReady() = true;
    start();
    ASSERT_TRUE(runBoot());

    const auto grade = [&](const char* name) {
        std::string text = name;
        hub.Send(CHashWrap("UpdateColorGrading"), &text);
        return dynamic_cast<TUpdateColorGrading*>(lastChild(boot));
    };
    TUpdateColorGrading* task = grade("warm");
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->texture(), nullptr);
    EXPECT_EQ(Yebis::colorGradingLut(), nullptr); // not before the sync phase
    root.updateTree();
    root.syncTree();
    EXPECT_EQ(Yebis::colorGradingLut(), task->texture()->getRecord(0));
    EXPECT_EQ(task->state(), Xellib::Task::Finished);
    root.reapTree();

    // A name the pack does not hold clears the table.
    task = grade("None");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->texture(), nullptr);
    root.syncTree();
    EXPECT_EQ(Yebis::colorGradingLut(), nullptr);
    root.reapTree();

    grade("warm");
    root.syncTree();
    root.reapTree();
    ASSERT_NE(Yebis::colorGradingLut(), nullptr);
    root.destroyChildren(); // the boot loader clears the table when it goes
    EXPECT_EQ(Yebis::colorGradingLut(), nullptr);
    Yebis::finalize();
}

TEST_F(BootFixture, ThePauseScreenIsBuiltOnceTheFirstLoadEnds) {
    start();
    ASSERT_TRUE(runBoot());
    CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(pause->IsBuilt());
    EXPECT_EQ(pause->GetScreenName(), "Pause");
    EXPECT_EQ(pause->state, CPauseUiCtrl::kClosed);
}

TEST_F(BootFixture, ADamagedPauseScreenIsRefusedWithALogLineAndTheBootGoesOn) {
    const struct {
        const char* name;
        std::vector<std::string> leftOut;
        bool truncated;
    } cases[] = {{"an item cell missing", {"item_cursor:4"}, false}, {"a truncated scene script", {}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::BootDataTree tree;
        tree.pauseLeftOut = c.leftOut;
        if (c.truncated) {
            tree.uiResources.push_back({"ui_scene_script", "Pause", std::vector<std::uint8_t>(6, 0x7F)});
        }
        Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
        testing::internal::CaptureStdout();
        start(tree);
        const bool booted = runBoot();
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(booted);
        EXPECT_NE(log.find("pause screen refused: invalid unordered_map<K, T> key"), std::string::npos);
        CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
        ASSERT_NE(pause, nullptr);
        EXPECT_FALSE(pause->IsBuilt());
        pause->OpenPause();
        EXPECT_FALSE(pause->IsOpen()) << "no pause menu opens";
        root.destroyChildren();
        root.reapTree();
    }
}

} // namespace
