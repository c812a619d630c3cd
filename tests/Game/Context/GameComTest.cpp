/*
 * Checks the context's save image and the script variables laid over it. ScriptVariable reads a
 * blob of named, typed defaults, places each in a slot of a memory region and afterwards finds the
 * slot by name hash. The context binds such regions at fixed offsets of its save image, next to
 * the player records, so a typed setter changes the image's bytes directly. Other tests cover the
 * checksum over that image, resetting and saving it, and the errors for undeclared names or absent
 * data. Accessors need the regions bound first, which BoundGameCom does.
 */
#include "Game/Context/GameCom.h"

#include "SampleGame/Writers/SaveImageWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Event.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TestSupport::SaveImageWriter;
using TestSupport::ScriptVariableBlobWriter;
using TestSupport::ScriptVariablePackWriter;

// Runs the call and returns the exception's message, or an empty string if nothing was thrown.
// Tests compare the exact text, so a different kind of failure does not pass for the expected one.
template <typename F> std::string thrownText(F call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

TEST(GameCom, KeepsTheFlowScriptNameAsHashAndText) {
    CGameCom game;
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "test_00spt");
    game.SetFlowScriptName("cp01_lv00spt");
    EXPECT_EQ(game.GetFlowScriptName().GetHash(), Xellib::hashName("cp01_lv00spt"));
    // Null is accepted and stored as an empty name with hash 0; it does not bring back the
    // starting name.
    game.SetFlowScriptName(nullptr);
    EXPECT_EQ(game.GetFlowScriptName().GetHash(), 0u);
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "");
}

// Record bytes are added as signed values and play variables as 32-bit words, and the low 11 bits
// of the sum are kept. In the second row -128 + 0x1003 = 0xF83, which becomes 0x783; a lone 0xFF
// is -1 and becomes 0x7FF. Offset 0x2BFC is the last word covered, since play_flag starts at
// 0x2C00.
TEST(GameCom, ChecksumCoversTheRecordsAndThePlayVariablesOnly) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> bytes; // offset, byte
        std::vector<std::pair<std::uint32_t, std::uint32_t>> words; // offset, word
        std::uint32_t expected;
    } cases[] = {
        {"zero image", {}, {}, 0},
        {"signed byte and a play word", {{0x0000, 0x80}}, {{0x0C00, 0x00001003}}, 0x783},
        {"one 0xFF in a record", {{0x0413, 0xFF}}, {}, 0x7FF},
        {"a play word past 0x800", {}, {{0x2BFC, 0x00000801}}, 1},
        {"sys_flag, sys_var and play_flag are not covered",
         {{0x6C00, 0x55}, {0x4C00, 1}, {0x2C00, 9}},
         {},
         0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image(CGameCom::kSaveImageSize, 0);
        for (auto [at, value] : c.bytes) {
            image[at] = static_cast<std::uint8_t>(value);
        }
        for (auto [at, value] : c.words) {
            std::memcpy(image.data() + at, &value, 4);
        }
        EXPECT_EQ(CGameCom::ComputeSaveChecksum(image.data()), c.expected) << c.what;
    }
    CGameCom fresh; // regions unbound: the new game's records alone
    // Each -1 in a record is four 0xFF bytes and adds -4. Character 0 gives -16, character 1 gives
    // 16 - 12 = 4 and character 2 gives 30 - 12 = 18, which makes 6.
    EXPECT_EQ(fresh.ComputeSaveChecksum(), 6u);
}

TEST(GameCom, NewGameRecordsAndTheirClampedAccess) {
    CGameCom game;
    // Words 6 to 11 of each character's record. The first three are main weapon, sub weapon and
    // costume, where -1 stands for none.
    const std::int32_t expected[3][6] = {
        {0, -1, 0, -1, -1, -1}, {4, 6, 6, -1, -1, -1}, {8, 10, 12, -1, -1, -1}};
    for (int character = 0; character < 3; ++character) {
        const std::int32_t* record = game.GetPlayerRecord(0, character);
        // Records lie in the save image itself, 0x400 bytes apart, so writing through the returned
        // pointer edits the save.
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(record), game.GetSaveImage() + character * 0x400);
        for (int word = 0; word < 6; ++word) {
            EXPECT_EQ(record[word], 0) << character << " " << word;
        }
        for (int word = 6; word < 12; ++word) {
            EXPECT_EQ(record[word], expected[character][word - 6]) << character << " " << word;
        }
    }
    // The character index is clamped to 0 through 2, but the first argument is not: 1 throws.
    EXPECT_EQ(game.GetPlayerRecord(0, 7), game.GetPlayerRecord(0, 2));
    EXPECT_EQ(game.GetPlayerRecord(0, -3), game.GetPlayerRecord(0, 0));
    EXPECT_EQ(thrownText([&] { game.GetPlayerRecord(1, 0); }), "invalid array<T, N> subscript");
    // Player 1 starts as character 0 with her equipment.
    EXPECT_EQ(game.player1.characterIndex, 0);
    EXPECT_STREQ(game.player1.characterName.GetString(), "pl00_eko");
    EXPECT_EQ(game.player1.costume, 0);
    EXPECT_EQ(game.player1.subWeapon, -1);
    EXPECT_EQ(game.player2.characterIndex, -1);
    EXPECT_EQ(game.player2.variableNames[5], "UseMainWeaponPlayer2");
}

// In the region a slot is aligned to its own width: the flag takes byte 0, the 16-bit value bytes
// 2 and 3, and the 32-bit value starts at 4. Byte 1 is padding and must keep its old content.
TEST(ScriptVariable, RegisterRegionLaysSlotsOutByWidth) {
    ScriptVariableBlobWriter writer;
    writer.flag("A", 0x01).i16("B", 0x1234).i32("C", 7);
    const std::vector<std::uint8_t> blob = writer.build();
    // The count and three offsets fill 16 bytes. Entry A has its type at 16, its name in two bytes
    // and its value at 19. B starts at 20 and its value moves from 23 up to 24; C starts at 26 and
    // its value moves from 29 up to 32.
    ASSERT_EQ(writer.valueOffsets(), (std::vector<std::uint32_t>{19, 24, 32}));
    ScriptVariableBlobWriter again;
    const std::vector<std::uint8_t> second = again.flag("A", 0x09).build();

    alignas(16) std::uint8_t region[16];
    std::memset(region, 0xEE, sizeof region);
    ScriptVariable store;
    EXPECT_EQ(store.RegisterRegion(blob.data(), static_cast<std::uint32_t>(blob.size()), region, 8), 3u);
    // Registering A again still counts as one bound entry in the return value, while the number of
    // names stays at 3.
    EXPECT_EQ(store.RegisterRegion(second.data(), static_cast<std::uint32_t>(second.size()), region + 8, 8),
              1u);
    EXPECT_EQ(region[0], 0x01);
    EXPECT_EQ(region[1], 0xEE); // between slots: untouched
    // Values are stored low byte first, so 0x1234 appears as 0x34, 0x12.
    EXPECT_EQ(region[2], 0x34);
    EXPECT_EQ(region[3], 0x12);
    EXPECT_EQ(region[4], 7);
    EXPECT_EQ(region[5], 0);
    EXPECT_EQ(region[8], 0x09);                  // the repeated name's default lands in its own slot...
    EXPECT_EQ(store.At(CHashWrap("A")), region); // ...but the name keeps its first one
    EXPECT_EQ(store.At(CHashWrap("B")), region + 2);
    EXPECT_EQ(store.At(CHashWrap("C")), region + 4);
    EXPECT_EQ(store.Size(), 3u);
    EXPECT_EQ(thrownText([&] { store.At(CHashWrap("D")); }), "invalid unordered_map<K, T> key");
}

// A game that reads a name its data never declared says so, once a name: by the name's text where the
// caller holds it, by its hash where only the data's hash is known.
TEST(ScriptVariable, AnUndeclaredNameIsLoggedOnce) {
    const std::vector<std::uint8_t> blob = ScriptVariableBlobWriter().i32("Declared", 5).build();
    alignas(16) std::uint8_t region[16] = {};
    ScriptVariable store;
    store.RegisterRegion(blob.data(), static_cast<std::uint32_t>(blob.size()), region, sizeof region);
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    testing::internal::CaptureStdout();
    // Three lookups of one name and two of the other must give two lines in all. The repeats go
    // through different methods, so these share one memory of what was already reported.
    EXPECT_EQ(thrownText([&] { store.At("Missing", 4); }), "invalid unordered_map<K, T> key");
    EXPECT_THROW(store.At("Missing"), std::out_of_range);
    EXPECT_THROW(store.TypeOf("Missing"), std::out_of_range);
    EXPECT_THROW(store.At(CHashWrap("FromData")), std::out_of_range);
    EXPECT_THROW(store.At(CHashWrap("FromData"), 4), std::out_of_range);
    // A declared name in the middle of the failures: it resolves to the first slot and must add
    // nothing to the log.
    EXPECT_EQ(store.At("Declared", 4), region);
    const std::string log = testing::internal::GetCapturedStdout();
    char hashed[64];
    std::snprintf(hashed, sizeof hashed, "script variable #%08x is not declared\n",
                  CHashWrap("FromData").GetHash());
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("script variable \"Missing\" is not declared\n"), std::string::npos) << log;
    EXPECT_NE(log.find(hashed), std::string::npos) << log;
}

// Entries before the faulty one stay bound, and the return value says how many there are. The
// damage therefore sits at a known entry: a fault in the second leaves 1, a fault in the third
// leaves 2.
TEST(ScriptVariable, RegisterRegionStopsAtTheFirstEntryThatDoesNotFit) {
    ScriptVariableBlobWriter writer;
    writer.i32("First", 1).i32("Second", 2).i32("Third", 3);
    const std::vector<std::uint8_t> blob = writer.build();
    alignas(16) std::uint8_t region[16] = {};

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t regionSize;
        std::uint32_t bound;
    };
    std::vector<std::uint8_t> badOffset = blob;
    badOffset[8] = 0xFF; // second entry's offset far past the blob
    std::vector<std::uint8_t> badType = blob;
    // The fourth word of the blob is the third entry's offset, and its low byte is enough to find
    // the entry, whose first byte is the type.
    badType[blob[12]] = 9; // third entry's type code
    std::vector<std::uint8_t> hugeCount = blob;
    // Sets the top byte of the count, making it 0x40000003. The offset table cannot fit in the
    // blob, so not even the intact entries are bound.
    hugeCount[3] = 0x40;
    const Case cases[] = {
        {"region of two slots", blob, 8, 2},
        {"offset outside the blob", badOffset, 16, 1},
        {"unknown type", badType, 16, 2},
        {"blob cut inside the last default", {blob.begin(), blob.end() - 2}, 16, 2},
        {"blob cut inside the last name", {blob.begin(), blob.begin() + writer.valueOffsets()[2] - 4}, 16, 2},
        {"count past the offset table", hugeCount, 16, 0},
        {"no bytes at all", {}, 16, 0},
    };
    for (const Case& c : cases) {
        // A new store for each case, since names left from an earlier one would change Size. The
        // region can be reused because its content is not checked.
        ScriptVariable store;
        EXPECT_EQ(store.RegisterRegion(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), region,
                                       c.regionSize),
                  c.bound)
            << c.what;
        EXPECT_EQ(store.Size(), c.bound) << c.what;
    }
}

// A context bound to a small set of variables, with at least one in each region.
struct BoundGameCom : ::testing::Test {
    void SetUp() override {
        pack.region("sys_var").i32("TotalPlayTime", 0).i32("RecordPlayTimeMax", 3).i16("Short", -2);
        pack.region("sys_flag").flag("SysFlag", 1);
        pack.region("play_var").i32("PlayInt", 5).f32("PlayFloat", 0.5f);
        // Declares a rank for each of the four difficulties of chapter 24, because asking for an
        // undeclared name throws.
        for (int difficulty = 1; difficulty <= 4; ++difficulty) {
            pack.region("play_var").i32("ResultChapterRank24_" + std::to_string(difficulty), 0);
        }
        pack.region("play_flag").flag("PlayFlag", 2);
        pack.region("tmp_var").i32("Temp", 7);
        // PlayInt is declared a second time here with another default, to show that the name keeps
        // resolving to its play_var slot.
        pack.region("adjust_var").f32("Adjust", 2.0f).i32("PlayInt", 99);
        ASSERT_TRUE(pack.bind(game, catalog));
    }

    TestSupport::TempDir dir{true};
    ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
};

TEST_F(BoundGameCom, RegionsSitInTheImageAndTypedAccessorsReadTheirWidths) {
    const std::uint8_t* image = game.GetSaveImage();
    EXPECT_EQ(game.GetVariables().At(CHashWrap("TotalPlayTime")), image + 0x4C00);
    EXPECT_EQ(game.GetVariables().At(CHashWrap("SysFlag")), image + 0x6C00);
    EXPECT_EQ(game.GetVariables().At(CHashWrap("PlayInt")), image + 0x0C00); // first region wins
    EXPECT_EQ(game.GetVariables().At(CHashWrap("PlayFlag")), image + 0x2C00);
    // The 16-bit getter does not extend the sign: the default of -2 reads as 0xFFFE.
    EXPECT_EQ(game.GetVar16("Short"), 0xFFFE);
    EXPECT_EQ(game.GetFlag("PlayFlag"), 2);
    EXPECT_EQ(game.GetVar("Temp"), 7);
    EXPECT_FLOAT_EQ(game.GetVarFloat("Adjust"), 2.0f);

    // Setters store just the width of the slot and drop the higher bits: 0x1FF becomes 0xFF, and
    // 0x12345 below becomes 0x2345.
    game.SetFlag("SysFlag", 0x1FF);
    EXPECT_EQ(image[0x6C00], 0xFF);
    game.SetVar16("Short", 0x12345);
    EXPECT_EQ(game.GetVar16("Short"), 0x2345);
    game.SetVarFloat("PlayFloat", -1.5f);
    EXPECT_FLOAT_EQ(game.GetVarFloat("PlayFloat"), -1.5f);
    EXPECT_EQ(thrownText([&] { game.GetVar("Undeclared"); }), "invalid unordered_map<K, T> key");
    // A null name fails like an undeclared one, with the same message.
    EXPECT_EQ(thrownText([&] { game.GetVarFloat(nullptr); }), "invalid unordered_map<K, T> key");

    EXPECT_FALSE(game.IsFinalChapterCleared());
    // A rank at a single difficulty is enough for the final chapter to count as cleared; the other
    // three are still 0.
    game.SetVar("ResultChapterRank24_4", 3);
    EXPECT_TRUE(game.HasChapterRank(24, 4));
    EXPECT_TRUE(game.IsFinalChapterCleared());

    // Five calls against a RecordPlayTimeMax of 3: the time stops there and does not go on to 5.
    for (int i = 0; i < 5; ++i) {
        game.AddPlayTime();
    }
    EXPECT_EQ(game.GetVar("TotalPlayTime"), 3);
}

// BindTmpVariables writes the declared defaults over current values, so Temp goes from 100 back to
// 7, and it drops the queued cutscenes as well.
TEST_F(BoundGameCom, TemporaryVariablesStartFromTheirDefaultsAgain) {
    game.SetVar("Temp", 100);
    game.queuedCutscenes.push_back("demo01");
    game.BindTmpVariables();
    EXPECT_EQ(game.GetVar("Temp"), 7);
    EXPECT_TRUE(game.queuedCutscenes.empty());
}

TEST_F(BoundGameCom, ResetThenWriteSavesOnlyTheDefaultsAndTheNewGameRecords) {
    CEvent hub;
    game.eventObject = &hub;
    int writes = 0;
    // Stands in for the code that writes the save: RequestWriteSave must reach it through the
    // context's event object, once.
    hub.Bind(CHashWrap("WriteSaveData"), [&](void*) {
        ++writes;
        return false;
    });
    // Dirties a variable, a record, a byte between slots and a byte beyond the bound regions, so a
    // reset that restored just the declared slots would fail the comparison below.
    game.SetVar("PlayInt", 1234);
    game.GetPlayerRecord(0, 1)[0] = 40;
    game.GetSaveImage()[0x6C01] = 0x77; // outside any slot
    game.GetSaveImage()[0x9000] = 0x33;
    game.player2.characterIndex = 2;

    game.ResetSaveData();
    game.RequestWriteSave();
    EXPECT_EQ(writes, 1);

    SaveImageWriter expected;
    // Slots in declaration order: the play time, its limit of 3, then -2 as the bytes 0xFE, 0xFF.
    expected.u32(0x4C00, 0).u32(0x4C04, 3).u8(0x4C08, 0xFE).u8(0x4C09, 0xFF);
    // 0x3F000000 is 0.5f. Variables whose default is 0, such as the chapter ranks, need no entry
    // here.
    expected.u8(0x6C00, 1).u32(0x0C00, 5).u32(0x0C04, 0x3F000000).u8(0x2C00, 2);
    const std::vector<std::uint8_t> image(game.GetSaveImage(),
                                          game.GetSaveImage() + CGameCom::kSaveImageSize);
    EXPECT_TRUE(image == expected.build());
    // The player slots lie outside the image, so their reset is checked on its own.
    EXPECT_EQ(game.player2.characterIndex, -1);
    EXPECT_EQ(game.player1.mainWeapon, 0);
}

// Both failures give the same message: in the first no pack was bound at all, in the second one
// blob is left out. A single absent region is enough to make binding throw.
TEST(GameCom, BindingWithoutThePackOrABlobFails) {
    TestSupport::TempDir dir{true};
    CGameCom game;
    EXPECT_EQ(thrownText([&] { game.BindRegions(); }), "invalid unordered_map<K, T> key");
    ScriptVariablePackWriter pack;
    pack.omit("adjust_var");
    CFileCatalog catalog;
    EXPECT_EQ(thrownText([&] { pack.bind(game, catalog); }), "invalid unordered_map<K, T> key");
}

} // namespace
