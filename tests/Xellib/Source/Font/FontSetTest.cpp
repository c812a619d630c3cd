#include "Xellib/Source/Font/FontSet.h"

#include <gtest/gtest.h>

#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Font/FontResource.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Resource/System.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/FontSets.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::FontBinaryWriter;
namespace Resource = Xellib::Font::Resource;

std::atomic<std::int32_t> g_language{0};
std::int32_t language() {
    return g_language.load();
}

class FontRegistry : public ::testing::Test {
protected:
    void SetUp() override { g_language = 0; }
    TestSupport::TempDir dir{true};
};

TEST_F(FontRegistry, TheRegistryIsMadeOnceAndHoldsItsCapacity) {
    TestSupport::FontSets fonts(2);
    testing::internal::CaptureStdout();
    Resource::setNumOfAssumedType(15);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Xellib::Font::Resource::setNumOfAssumedType() already called.\n");
    EXPECT_FALSE(Xellib::Font::isAnyFontSetLoaded());
    EXPECT_TRUE(fonts.add("First", TestSupport::asciiFont()));
    EXPECT_TRUE(Xellib::Font::isAnyFontSetLoaded());
    EXPECT_TRUE(fonts.add("Second", TestSupport::asciiFont()));
    // The capacity stays 2 although the second call asked for 15.
    EXPECT_FALSE(fonts.add("Third", TestSupport::asciiFont()));
    EXPECT_EQ(Resource::getNumOfTypes(), 2u);
    EXPECT_EQ(Resource::find(Xellib::hashName("Third")), nullptr);
}

TEST_F(FontRegistry, ASetHoldsWhatItsTableSays) {
    TestSupport::FontSets fonts;
    ASSERT_TRUE(fonts.add("Faces", FontBinaryWriter()
                                       .sizes(30, 34, 50)
                                       .distanceField(true)
                                       .glyphs("xy", 16)
                                       .picture("pad", {{2, 0, 0, 1, 1}})
                                       .build()));
    const Xellib::Font::FontSet* set = Resource::find(Xellib::hashName("Faces"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getBaseSize(), 30);
    EXPECT_EQ(set->getCellSize(), 34);
    EXPECT_EQ(set->getLineHeight(), 50);
    EXPECT_TRUE(set->isDistanceField());
    EXPECT_EQ(set->glyphs().size(), 2u);
    ASSERT_NE(set->findPicture(Xellib::hashName("pad")), nullptr);
    EXPECT_EQ(set->findPicture(Xellib::hashName("pad"))->texture, 2u);
    ASSERT_NE(set->pictureTexture(), nullptr);
    EXPECT_EQ(set->pictureTexture()->getCount(), 1);
    EXPECT_EQ(set->bodyWidth(), 1.5f);
    EXPECT_EQ(set->blendRange(), 0.2f);
}

TEST_F(FontRegistry, EmptyHandlesAreRefusedWithTheirTextsAndARefusedTableRegistersNothing) {
    TestSupport::FontSets fonts;
    Xellib::Resource::Handle none;
    TestSupport::writeBytes("GameData/Font/a.lds", TestSupport::dataTextureImage(1));
    TestSupport::writeBytes("GameData/Font/a.bin", TestSupport::asciiFont());
    TestSupport::writeBytes("GameData/Font/bad.bin", std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF});
    Xellib::Resource::System* system = fonts.catalog().GetSystem();
    const auto thrown = [](auto call) {
        try {
            call();
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string("nothing");
    };
    Xellib::Resource::Handle table = system->loadFontBinary("Font/a.bin");
    EXPECT_EQ(thrown([&] { Resource::pushType("A", none, table); }),
              "In function Xellib::Font::Resource::pushType(char const*, View, View)\n    tex is invalid.");
    EXPECT_TRUE(table.empty()); // released all the same
    Xellib::Resource::Handle image = system->loadTexture("Font/a.lds");
    EXPECT_EQ(thrown([&] { Resource::pushType("A", image, none); }),
              "In function Xellib::Font::Resource::pushType(char const*, View, View)\n    info is invalid.");

    // A table the loader refused never loads: pushType says so instead of waiting.
    image = system->loadTexture("Font/a.lds");
    Xellib::Resource::Handle bad = system->loadFontBinary("Font/bad.bin");
    testing::internal::CaptureStdout();
    Resource::pushType("Bad", image, bad);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Bad"), std::string::npos);
    EXPECT_EQ(Resource::getNumOfTypes(), 0u);
    EXPECT_TRUE(image.empty());
    EXPECT_TRUE(bad.empty());
}

TEST_F(FontRegistry, SetsAreFoundForTheCurrentTextLanguage) {
    TestSupport::FontSets fonts;
    ASSERT_TRUE(fonts.add("BasicFont", TestSupport::asciiFont()));
    ASSERT_TRUE(fonts.add("BasicFont_10", TestSupport::asciiFont()));
    const Xellib::Font::FontSet* japanese = Resource::find(0x3D8DDCB6u);
    const Xellib::Font::FontSet* chinese = Resource::find(0x6090DE92u);
    ASSERT_NE(japanese, nullptr);
    ASSERT_NE(chinese, nullptr);
    Xellib::Font::setTextLanguageSource(&language);

    Xellib::Font::DrawParam param;
    Xellib::Font::findFontSet(param, "BasicFont");
    EXPECT_EQ(param.fontSet, japanese);
    g_language = 10;
    Xellib::Font::findFontSet(param, "BasicFont");
    EXPECT_EQ(param.fontSet, chinese);
    // Unknown: the result is left as it was.
    g_language = 1;
    Xellib::Font::findFontSet(param, "BasicFont");
    EXPECT_EQ(param.fontSet, chinese);
    const Xellib::Font::FontSet* cleared = nullptr;
    Xellib::Font::findFontSet(cleared, nullptr);
    EXPECT_EQ(cleared, nullptr);
}

TEST_F(FontRegistry, TwoThreadsLookUpLocalizedNamesAtOnce) {
    TestSupport::FontSets fonts;
    ASSERT_TRUE(fonts.add("BasicFont_10", TestSupport::asciiFont()));
    ASSERT_TRUE(fonts.add("PopFury36_10", TestSupport::asciiFont()));
    Xellib::Font::setTextLanguageSource(&language);
    g_language = 10;
    const auto lookUp = [](const char* name, const Xellib::Font::FontSet* expected, int& wrong) {
        for (int i = 0; i < 20000; ++i) {
            const Xellib::Font::FontSet* found = nullptr;
            Xellib::Font::findFontSet(found, name);
            wrong += found != expected ? 1 : 0;
        }
    };
    int wrongBasic = 0;
    int wrongPop = 0;
    std::thread other(lookUp, "PopFury36", Resource::find(Xellib::hashName("PopFury36_10")),
                      std::ref(wrongPop));
    lookUp("BasicFont", Resource::find(Xellib::hashName("BasicFont_10")), wrongBasic);
    other.join();
    EXPECT_EQ(wrongBasic, 0);
    EXPECT_EQ(wrongPop, 0);
}

} // namespace
