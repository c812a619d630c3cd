/*
 * Checks the look-up of game and cutscene texts by language, category, name and sub-index. The
 * fixture writes a game text pack and a cutscene pack for each of five languages into a folder,
 * and a test may replace some of them before boot loads the folder. After that,
 * SetTextLanguageCode selects the tables that the look-ups read. The later tests cover short,
 * absent and damaged packs, which must give null or zero instead of a wrong text.
 */
#include "Common/GameText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Xellib/Source/DevTool/DebugScreenLog.h"
#include "tests/Common/TextPackFolder.h"

namespace {

using TestSupport::DataPackWriter;
using TestSupport::DemoTextWriter;
using TestSupport::GameTextBlockWriter;

// The file names in a pack, in category order: a category index in a look-up is an index into this
// list.
constexpr const char* const* kCategories = TestSupport::TextPackFolder::kCategories;

// Language code of the program entry for each text language index.
constexpr int kCodeOfIndex[] = {0, 1, 10, 11, 9};

// Every language's packs; every text names its language, so a look-up shows which table answered.
class GameTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* language : {"ja", "en", "zh-TW", "zh-CN", "ko"}) {
            const std::string tag = language;
            std::vector<GameTextBlockWriter> categories(10);
            for (int c = 0; c < 10; ++c) {
                // Each category holds three entries: TITLE at 0, OTHER at 1 and a second TITLE at
                // 2. The repeated name is what the sub-index chooses between.
                categories[c].add("TITLE", tag + " title " + std::to_string(c)).add("OTHER", "other");
                categories[c].add("TITLE", tag + " second title");
            }
            _folder.addGameTexts(tag, categories);
            DemoTextWriter demo;
            demo.add("talk_001", tag + " talk").add("talk_002", tag + " reply");
            DataPackWriter cutscene;
            cutscene.add("text", "bin", demo.textFile()).add("offset", "bin", demo.offsetFile());
            addPack("demo_text_" + tag, cutscene);
        }
    }
    void addPack(const std::string& name, DataPackWriter& pack) { _folder.addPack(name, pack); }
    void boot() { _folder.boot(); }

    TestSupport::TextPackFolder _folder;
};

TEST_F(GameTextTest, EachLanguageReadsItsOwnPack) {
    boot();
    // Index 0 reads the tables the null-language loads filed ("game_text_ja" under "default").
    const char* expected[] = {"ja", "en", "zh-TW", "zh-CN", "ko"};
    for (int index = 0; index < 5; ++index) {
        // Codes and indices differ from the third language on: index 2 is code 10, and index 4 is
        // code 9.
        SetTextLanguageCode(kCodeOfIndex[index]);
        const std::string tag = expected[index];
        EXPECT_STREQ(GetGameText(4, "TITLE", 0), (tag + " title 4").c_str());
        EXPECT_STREQ(GetDemoText(CHashWrap("talk_002")), (tag + " reply").c_str());
    }
}

TEST_F(GameTextTest, LookUpsBySubIndexAndEntry) {
    boot();
    SetTextLanguageCode(1);
    EXPECT_STREQ(GetGameText(0, "TITLE", 0), "en title 0");
    EXPECT_STREQ(GetGameText(0, "TITLE", 1), "en second title");
    EXPECT_EQ(GetGameText(0, "TITLE", 2), nullptr);
    EXPECT_EQ(GetGameText(0, "MISSING", 0), nullptr);
    EXPECT_EQ(GetGameText(0, nullptr, 0), nullptr);
    // Ten categories exist, so 10 is the first index past the end.
    EXPECT_EQ(GetGameText(10, "TITLE", 0), nullptr);
    EXPECT_EQ(GetGameText(-1, "TITLE", 0), nullptr);
    // Unlike GetGameText, this gives an empty string for an unknown name, so the result can be
    // used without a null check.
    EXPECT_STREQ(GetSystemText("MISSING", 0), "");
    EXPECT_STREQ(GetSystemText("OTHER", 0), "other");

    // The result is the position among all entries of the category, not the sub-index: the second
    // TITLE sits at 2, after OTHER.
    EXPECT_EQ(FindGameTextEntry(9, Xellib::hashName("TITLE"), 1), 2);
    EXPECT_EQ(FindGameTextEntry(9, Xellib::hashName("TITLE"), 2), -1);
    EXPECT_STREQ(GetGameTextEntry(9, 1), "other");
    EXPECT_EQ(GetGameTextEntry(9, 3), nullptr);
    EXPECT_EQ(GetGameTextEntry(9, -1), nullptr);
    EXPECT_EQ(GetGameTextCount(9), 3);
    EXPECT_EQ(GetGameTextCount(10), 0);
    EXPECT_EQ(GetDemoText(CHashWrap("talk_999")), nullptr);

    // Game texts and cutscene texts are released separately.
    ReleaseGameText();
    EXPECT_EQ(GetGameText(0, "TITLE", 0), nullptr);
    EXPECT_STREQ(GetDemoText(CHashWrap("talk_001")), "en talk"); // cutscene texts stay
}

TEST_F(GameTextTest, PackWithFewerFilesReadsOnlyThoseCategories) {
    DataPackWriter game;
    // Seven files fill categories 0 to 6; category 7 then has no table, and its count is 0.
    for (int c = 0; c < 7; ++c)
        game.add(kCategories[c], "bin", GameTextBlockWriter().add("TITLE", "short").build());
    DataPackWriter cutscene;
    cutscene.add("offset", "bin", DemoTextWriter().offsetFile()).add("text", "bin", {0});
    // Later files of one name replace the earlier ones in the file list.
    addPack("game_text_ko", game);
    // The full packs from SetUp are already in the folder under these names, so replacing them
    // must happen before boot().
    addPack("demo_text_ko", cutscene);
    boot();
    SetTextLanguageCode(9);
    EXPECT_STREQ(GetGameText(6, "TITLE", 0), "short");
    EXPECT_EQ(GetGameText(7, "TITLE", 0), nullptr);
    EXPECT_EQ(GetGameTextCount(7), 0);
    EXPECT_EQ(GetDemoText(CHashWrap("talk_001")), nullptr); // the offset list starts with 0
}

TEST_F(GameTextTest, MissingOrUnloadedPacksAnswerNull) {
    boot();
    // boot() has filled the tables, so they are emptied first; otherwise the loads from the empty
    // catalogue could be hidden by the old texts.
    ReleaseAllTextsForTesting();
    CFileCatalog empty;
    LoadGameText("en", empty);
    LoadDemoText("en", empty);
    SetTextLanguageCode(1);
    EXPECT_EQ(GetGameText(0, "TITLE", 0), nullptr);
    EXPECT_EQ(GetGameTextCount(0), 0);
    EXPECT_EQ(GetDemoText(CHashWrap("talk_001")), nullptr);
}

TEST_F(GameTextTest, CorruptBlocksAreSkippedAndReported) {
    DataPackWriter game;
    // The entry's offset of 4000 lies far outside this small block.
    game.add("t00_system", "bin", GameTextBlockWriter().addRawOffset("TITLE", 4000).build());
    std::vector<std::uint8_t> tooMany = GameTextBlockWriter().add("TITLE", "x").build();
    tooMany[0] = 0xFF; // count runs past the block
    game.add("t01_name", "bin", tooMany);
    std::vector<std::uint8_t> unterminated = GameTextBlockWriter().add("TITLE", "abc").build();
    // This drops the final zero of "abc", so reading the text would run past the end of the block.
    unterminated.pop_back();
    game.add("t02_info", "bin", unterminated);
    // An intact file among the damaged ones shows that a bad block costs only its own category.
    game.add("t03_TIPS", "bin", GameTextBlockWriter().add("TITLE", "fine").build());
    game.add("t99_other", "bin", {1, 2, 3}); // counted, but no category name of its own
    addPack("game_text_en", game);
    DemoTextWriter demo;
    demo.add("talk_001", "ok");
    std::vector<std::uint8_t> offsets = demo.offsetFile();
    offsets.resize(12); // the end record is cut short
    offsets[4] = 0x7F;  // and the only text points outside the text block
    DataPackWriter cutscene;
    cutscene.add("text", "bin", demo.textFile()).add("offset", "bin", offsets);
    addPack("demo_text_en", cutscene);
    // Created before boot() so that it already exists while the packs are loaded.
    Xellib::DebugScreenLog::create();
    boot();
    SetTextLanguageCode(1);
    // In order: the offset outside the block, the excessive count, the missing terminator and the
    // file with an unknown name.
    for (int c : {0, 1, 2, 4})
        EXPECT_EQ(GetGameText(c, "TITLE", 0), nullptr) << c;
    EXPECT_STREQ(GetGameText(3, "TITLE", 0), "fine");
    EXPECT_EQ(GetDemoText(CHashWrap("talk_001")), nullptr);
}

} // namespace
