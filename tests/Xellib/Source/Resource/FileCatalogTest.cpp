#include "Xellib/Source/Resource/FileCatalog.h"

#include "Xellib/Source/Audio/AudioRoot.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "Xellib/Source/Resource/FileRequest.h"
#include "Xellib/Source/Resource/System.h"
#include "Xellib/Source/Resource/TypePolicies.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using TestSupport::BinaryXmlWriter;
using TestSupport::DataPackWriter;

namespace {

using TestSupport::pollUntilLoaded;

constexpr std::uint64_t kCatalogueSize = 0x200000;

std::vector<std::uint8_t> catalogBytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// The game folder: a stage pack, a corrupt pack, a raw container and the file list naming them.
struct FileCatalogTest : ::testing::Test {
    TestSupport::TempDir dir{true};
    CFileManager fileList;

    void SetUp() override {
        DataPackWriter stage;
        stage.add("enemy", "qmd2", TestSupport::Qmd2Writer().build());
        stage.add("enemy_tex", "qmt2", TestSupport::dataTextureImage(2));
        stage.add("map", "png", catalogBytesOf("PNGDATA"));
        stage.add("touch_boss", "qch", catalogBytesOf("q"));
        TestSupport::writeBytes("GameData/Stage/stage01.cat", stage.build());
        TestSupport::writeBytes("GameData/Stage/broken.cat", std::string("CAT \xff\xff\xff\x7f", 8));
        TestSupport::writeBytes("GameData/Stage/raw.cat", "RAWBYTES");

        BinaryXmlWriter list;
        addListed(list, "stage01", "Stage/stage01.cat", "cat", true);
        addListed(list, "broken", "Stage/broken.cat", "cat", true);
        addListed(list, "raw", "Stage/raw.cat", "cat", false);
        addListed(list, "lost", "Stage/lost.cat", "cat", true);
        addListed(list, "escape", "../outside.cat", "cat", true);
        const auto image = list.build();
        fileList.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
        CFileManager::SetGlobal(&fileList);
    }
    void TearDown() override { CFileManager::SetGlobal(nullptr); }

    static void addListed(BinaryXmlWriter& doc, const char* name, const char* path, const char* kind,
                          bool pack) {
        const auto node = doc.element(doc.root(), 0);
        doc.hashOf(node, 0, name).string(node, 1, path).hashOf(node, 2, kind);
        if (pack) {
            doc.value(node, 3, 1);
        }
    }
};

} // namespace

TEST_F(FileCatalogTest, RequestsByNamePollUntilLoadedAndReadThePack) {
    CFileCatalog catalog;
    catalog.Initialize(kCatalogueSize);
    EXPECT_EQ(catalog.GetName(), "files.adf");

    CFileRequest stage("stage01", &catalog);
    CFileRequest raw("raw", &catalog);
    CFileCatalog::Entry* entry = stage.Issue();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(raw.Issue(), nullptr);
    EXPECT_EQ(entry->owner, catalog.GetSystem());
    ASSERT_TRUE(pollUntilLoaded(catalog));
    EXPECT_FALSE(catalog.HasFailed());

    EXPECT_EQ(entry->GetFirstModelHash(), CHashWrap("enemy"));
    EXPECT_TRUE(entry->HasTouchBoss());
    EXPECT_EQ(entry->GetPngSize("map"), 7u);
    EXPECT_EQ(std::memcmp(entry->GetPngAddress("map"), "PNGDATA", 7), 0);
    EXPECT_EQ(entry->GetPackItem("enemy_tex")->getCount(), 2);
    EXPECT_THROW(entry->GetPackItem("absent"), std::out_of_range);
    EXPECT_THROW(entry->GetPngSize("absent"), std::out_of_range);

    const auto* box = static_cast<const Xellib::Resource::ImageBox*>(raw.GetEntry()->catHandle.getCat());
    EXPECT_EQ(std::memcmp(box->image, "RAWBYTES", 8), 0);
    EXPECT_THROW(raw.GetEntry()->GetDataPack(), std::domain_error);
}

TEST_F(FileCatalogTest, SecondRequestReturnsTheFirstEntryWhateverTheKind) {
    CFileCatalog catalog;
    catalog.Initialize(kCatalogueSize);
    CFileCatalog::Entry* first = catalog.Request("stage01", "cat", "Stage/stage01.cat", true);
    CFileCatalog::Entry* second = catalog.Request("stage01", "acb", "Sound/acb/other.acb", false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(catalog.GetEntryCount(), 1u);
    ASSERT_TRUE(pollUntilLoaded(catalog));
    catalog.Release("stage01");
    EXPECT_EQ(catalog.GetEntryCount(), 0u);
    catalog.Release("stage01");
}

TEST_F(FileCatalogTest, MissingOrEscapingFilesEndFailedInsteadOfWaiting) {
    CFileCatalog catalog;
    catalog.Initialize(kCatalogueSize);
    Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
    const std::uint32_t channels = log.channels();
    log.setChannels(Xellib::DebugLog::kChannelError);
    for (const char* name : {"lost", "escape"}) {
        SCOPED_TRACE(name);
        CFileRequest request(name, &catalog);
        testing::internal::CaptureStdout();
        CFileCatalog::Entry* entry = request.Issue();
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_NE(logged.find(CFileManager::GetEntry(name).path), std::string::npos) << logged;
        EXPECT_TRUE(entry->HasFailed());
        EXPECT_FALSE(entry->HasArrived());
        EXPECT_THROW(entry->GetDataPack(), std::domain_error);
    }
    log.setChannels(channels);
    EXPECT_TRUE(catalog.IsLoaded());
    EXPECT_TRUE(catalog.HasFailed());
    CFileRequest unlisted("not_listed", &catalog);
    EXPECT_THROW(unlisted.Issue(), std::out_of_range);
}

TEST_F(FileCatalogTest, CorruptPackArrivesFailedAndEmpty) {
    CFileCatalog catalog;
    catalog.Initialize(kCatalogueSize);
    CFileCatalog::Entry* entry = CFileRequest("broken", &catalog).Issue();
    ASSERT_TRUE(pollUntilLoaded(catalog));
    EXPECT_TRUE(entry->HasFailed());
    EXPECT_TRUE(entry->GetDataPack().HasFailed());
    EXPECT_TRUE(entry->GetDataPack().GetBinaries().empty());
}

TEST_F(FileCatalogTest, PackLargerThanTheArenaFailsInsteadOfWaiting) {
    DataPackWriter huge;
    huge.add("filler", "bin", std::vector<std::uint8_t>(kCatalogueSize + 4096, 0x5A));
    TestSupport::writeBytes("GameData/Stage/huge.cat", huge.build());
    CFileCatalog catalog;
    catalog.Initialize(kCatalogueSize);
    Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
    const std::uint32_t channels = log.channels();
    log.setChannels(Xellib::DebugLog::kChannelError);
    testing::internal::CaptureStdout();
    CFileCatalog::Entry* entry = catalog.Request("huge", "cat", "Stage/huge.cat", true);
    const bool loaded = pollUntilLoaded(catalog);
    const std::string logged = testing::internal::GetCapturedStdout();
    log.setChannels(channels);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(entry->HasFailed());
    EXPECT_TRUE(catalog.HasFailed());
    EXPECT_FALSE(entry->HasArrived());
    EXPECT_TRUE(entry->dataPackHandle.hasFailed());
    EXPECT_THROW(entry->GetDataPack(), std::domain_error);
    EXPECT_NE(logged.find("Stage/huge.cat"), std::string::npos) << logged;
    // The arena still serves what fits.
    CFileCatalog::Entry* stage = catalog.Request("stage01", "cat", "Stage/stage01.cat", true);
    ASSERT_TRUE(pollUntilLoaded(catalog));
    EXPECT_TRUE(stage->HasArrived());
}

// A file list row of a kind nothing loads (a damaged kind name) fails at once: the loading task that
// waits on the catalogue goes on.
TEST_F(FileCatalogTest, AFileOfAKindNothingLoadsFailsInsteadOfWaiting) {
    CFileCatalog catalog;
    catalog.Initialize(kCatalogueSize);
    catalog.Request("notes", "txt", "Misc/notes.txt", false);
    EXPECT_TRUE(catalog.IsLoaded());
    EXPECT_EQ(catalog.FailedFiles(), std::vector<std::string>{"Misc/notes.txt"});
}

TEST_F(FileCatalogTest, InitializeTwiceKeepsOneBufferOfTheSecondSize) {
    CFileCatalog catalog;
    catalog.Initialize(kCatalogueSize);
    CFileRequest("stage01", &catalog).Issue();
    catalog.Initialize(2 * kCatalogueSize);
    EXPECT_EQ(catalog.GetSize(), 2 * kCatalogueSize);
    EXPECT_EQ(catalog.GetEntryCount(), 0u);
    CFileCatalog::Entry* entry = CFileRequest("stage01", &catalog).Issue();
    ASSERT_TRUE(pollUntilLoaded(catalog));
    EXPECT_EQ(entry->GetFirstModelHash(), CHashWrap("enemy"));
    catalog.Unload();
    EXPECT_EQ(catalog.GetBuffer(), nullptr);
    EXPECT_EQ(catalog.GetSize(), 0u);
    EXPECT_TRUE(catalog.GetName().empty());
}

TEST_F(FileCatalogTest, DestroyingWhileLoadingJoinsTheLoader) {
    for (int round = 0; round < 5; ++round) {
        CFileCatalog catalog;
        catalog.Initialize(kCatalogueSize);
        CFileRequest("stage01", &catalog).Issue();
        CFileRequest("raw", &catalog).Issue();
    }
}

TEST_F(FileCatalogTest, DocumentsParseFromTheSystemDocumentPack) {
    BinaryXmlWriter list;
    addListed(list, "from_pack", "Pack/from_pack.cat", "cat", false);
    DataPackWriter scripts;
    scripts.addDocument("All", "FileAccess", list.build());
    TestSupport::writeBytes("GameData/XmlScript.cat", scripts.build());

    CFileCatalog catalog;
    catalog.Initialize(kCatalogueSize);
    CFileCatalog::Entry* entry = catalog.Request("XmlScript", "cat", "XmlScript.cat", true);
    ASSERT_TRUE(pollUntilLoaded(catalog));
    CXmlReader::SetSystemDocumentPack(entry);
    CFileManager parsed;
    parsed.Parse("All", "FileAccess");
    CXmlReader::SetSystemDocumentPack(nullptr);
    EXPECT_EQ(parsed.GetEntries().at(CHashWrap("from_pack")).path, "Pack/from_pack.cat");
}

namespace {

std::vector<std::string> g_registered;
std::vector<std::string> g_released;
std::int32_t g_voice = 0;
bool g_fileExists = true;

// Records what the cue-sheet loader asks of the engine's audio root.
class RecordingAudioRoot : public XelEngine::IAudioRoot {
public:
    perid::audio::device* getDevice() override { return nullptr; }
    bool registerCueSheet(const char* path, const char*,
                          XelEngine::IConstructedAudioSourceListener*) override {
        g_registered.push_back(path);
        return g_fileExists;
    }
    void releaseCueSheet(const char* name) override { g_released.push_back(name); }
    void addReference() override {}
    void releaseReference() override {}
};
RecordingAudioRoot g_audioRoot;

struct SoundData : FileCatalogTest {
    void SetUp() override {
        FileCatalogTest::SetUp();
        g_registered.clear();
        g_released.clear();
        g_fileExists = true;
        XelEngine::setAudioRoot(&g_audioRoot);
        CSoundData::SetVoiceLanguageSource([] { return g_voice; });
    }
    void TearDown() override {
        XelEngine::setAudioRoot(nullptr);
        CSoundData::SetVoiceLanguageSource(nullptr);
        FileCatalogTest::TearDown();
    }
};

} // namespace

TEST_F(SoundData, CueSheetsComeFromTheVoiceLanguageFolder) {
    const struct {
        std::int32_t voice;
        const char* file;
        const char* expected;
    } cases[] = {
        {9, "Sound/acb/title_bgm.acb", "GameData/Sound/acb/title_bgm.acb"},
        {9, "Sound/acb/voice_eko.acb", "GameData/Sound_ko/acb/voice_eko.acb"},
        {1, "Sound/acb/voice_eko.acb", "GameData/Sound_us/acb/voice_eko.acb"},
        {10, "Sound/acb/voice_eko.acb", "GameData/Sound_asia/acb/voice_eko.acb"},
        {11, "Sound/acb/voice_eko.acb", "GameData/Sound_asia/acb/voice_eko.acb"},
        {0, "Sound/acb/voice_eko.acb", "GameData/Sound/acb/voice_eko.acb"},
        {3, "Sound/acb/voice_eko.acb", "GameData/Sound/acb/voice_eko.acb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        g_registered.clear();
        g_voice = c.voice;
        CSoundData data;
        ASSERT_TRUE(LoadSoundData(data, c.file));
        ASSERT_EQ(g_registered.size(), 1u);
        EXPECT_EQ(g_registered[0], c.expected);
        // Every folder's path is kept for the release.
        EXPECT_EQ(std::string(data.GetPath(2)), "Sound_asia/acb" + std::string(std::strrchr(c.file, '/')));
    }
}

TEST_F(SoundData, SoundEntryArrivesWhenTheSourceIsConstructed) {
    CFileCatalog catalog;
    catalog.Initialize(kCatalogueSize);
    CFileCatalog::Entry* entry = catalog.Request("voice", "acb", "Sound/acb/voice_eko.acb", false);
    EXPECT_FALSE(catalog.IsLoaded());
    entry->soundData.onSourceConstructed({});
    EXPECT_TRUE(catalog.IsLoaded());
    EXPECT_FALSE(entry->HasFailed());
}

TEST_F(SoundData, RefusedCueSheetsFailInsteadOfWaiting) {
    CFileCatalog catalog;
    catalog.Initialize(kCatalogueSize);
    g_fileExists = false;
    CFileCatalog::Entry* missing = catalog.Request("voice", "acb", "Sound/acb/voice_eko.acb", false);
    g_fileExists = true;
    CFileCatalog::Entry* noFolder = catalog.Request("bare", "acb", "voice.acb", false);
    const std::string longName = "Sound/acb/" + std::string(60, 'v') + ".acb";
    CFileCatalog::Entry* tooLong = catalog.Request("long", "acb", longName.c_str(), false);
    EXPECT_TRUE(missing->HasFailed());
    EXPECT_TRUE(noFolder->HasFailed());
    EXPECT_TRUE(tooLong->HasFailed());
    EXPECT_TRUE(catalog.IsLoaded());
}
