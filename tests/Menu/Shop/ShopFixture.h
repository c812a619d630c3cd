#pragma once
// The shop page on the screen kit: the pause screen of the shared writer (its shop elements, icon and
// per-language packs), the shop's touch areas, its texts and variables, the price list in the
// system document pack, the common screen, an inventory and the system sounds with purchase voices.

#include "Game/Inventory/GameInventory.h"
#include "Menu/MenuCommon.h"
#include "Menu/Shop/ShopPage.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/ShopData.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Xellib/Source/Resource/XmlReader.h"
#include "tests/support/ScreenKit.h"
#include "tests/support/StoreAchievements.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// A screen that runs the shop page on its frames, as the status screen does in its shop state.
class ShopTestScreen : public CMenuCtrlBase {
public:
    using CMenuCtrlBase::CMenuCtrlBase;
    void UpdateScreen(float) override {
        if (page != nullptr) {
            page->Update();
        }
    }
    CShopPage* page = nullptr;
};

class ShopFixture : public ScreenFixture {
protected:
    static constexpr const char* kScreen = "Pause";
    // Touch areas: the category buttons, the seven rows, the scroll bar, buy and the arrows, the wheels.
    static constexpr std::array<std::int32_t, 4> kButtonRect[2] = {{100, 100, 300, 150},
                                                                   {100, 200, 300, 250}};
    static constexpr std::int32_t kRowTop = 100;
    static constexpr std::int32_t kRowHeight = 60;
    static constexpr std::array<std::int32_t, 4> kBarRect = {1300, 100, 1330, 520};
    static constexpr std::array<std::int32_t, 4> kBuyRect = {800, 800, 1000, 850};
    static constexpr std::array<std::int32_t, 4> kLeftRect = {600, 700, 650, 750};
    static constexpr std::array<std::int32_t, 4> kRightRect = {1100, 700, 1150, 750};
    static constexpr std::int32_t kSlotTop = 600;

    void SetUp() override {
        ScreenFixture::SetUp();
        common.Init();
        common.gameCom = &game;
        // The pause screen's shop elements come with the shared writer.
        pauseScreen();
        std::vector<std::array<std::int32_t, 4>> areas(83, {0, 0, 1, 1});
        areas[68] = kButtonRect[0];
        areas[69] = kButtonRect[1];
        for (int row = 0; row < 7; ++row) {
            areas[static_cast<std::size_t>(70 + row)] = {500, kRowTop + kRowHeight * row, 1200,
                                                         kRowTop + kRowHeight * row + 50};
        }
        areas[77] = kBarRect;
        areas[78] = kBuyRect;
        areas[79] = kLeftRect;
        areas[80] = kRightRect;
        areas[81] = {50, 50, 350, 300};
        areas[82] = {450, 50, 1350, 560};
        // The status page's three ring slots and their wheel area.
        for (int slot = 0; slot < 3; ++slot) {
            areas[static_cast<std::size_t>(64 + slot)] = {1500, kSlotTop + 100 * slot, 1800,
                                                          kSlotTop + 100 * slot + 80};
        }
        areas[67] = {1500, kSlotTop, 1800, kSlotTop + 300};
        touchAreas(areas);

        DeclareShopVariables(variables);
        systemTexts.add("MANEY_VALUE", "%d G").add("UNKNOWN_LISTNAME", "???");
        for (int k = 0; k < 3; ++k) {
            systemTexts.add("SHOP_SYS", "shop " + std::to_string(k));
        }
        systemTexts.add("SHOP_HELP", "pick a category")
            .add("SHOP_KEYHELP", "category keys")
            .add("SHOP_KEYHELP", "list keys")
            .add("SHOP_BUY_HELP", "how many?")
            .add("SHOP_BUY_KEYHELP", "buy keys");
        for (const char* text : {"Buy", "unused", "Total", "Money", "%d/%d owned"}) {
            systemTexts.add("SHOP_BUY_SYS", text);
        }
        for (int j = 0; j < 7; ++j) {
            systemTexts.add("ITEM_MENU_HELP", "item help " + std::to_string(j));
            nameTexts.add("ITEM_NAME", "item " + std::to_string(j));
        }
        for (int j = 0; j < 18; ++j) {
            systemTexts.add("RING_DISC", "ring help " + std::to_string(j));
            nameTexts.add("RING_NAME", "ring " + std::to_string(j));
        }
        // Items 0-4 priced, item 5 has no price; every ring 500.
        itemPrices = {{0, 100}, {1, 250}, {2, 80}, {3, 40}, {4, 1000}};
        for (int j = 0; j < 18; ++j) {
            ringPrices.push_back({j, 500});
        }
    }
    void TearDown() override {
        CXmlReader::SetSystemDocumentPack(nullptr);
        sounds.reset();
        ScreenFixture::TearDown();
    }
    void releaseScreens() override {
        screen.Release();
        common.Release();
    }

    // Loads the screen, the texts and the price list and makes the sounds; the variables can be set then.
    void loadData() {
        loaded = true;
        packs["XmlScript"].addDocument("Menu", "Shop",
                                       ShopPriceDocument(itemPrices, ringPrices, strayPrices));
        loadScreens();
        CXmlReader::SetSystemDocumentPack(catalog.Find(CHashWrap("XmlScript")));
        for (const char* language : {"ja", "en"}) {
            texts.addGameTexts(language, {systemTexts, nameTexts, {}, profileTexts});
        }
        texts.boot();
        std::vector<CueSpec> cues;
        for (const char* cue : {"sys_cursor_1", "sys_decision_2", "sys_ng_1", "sys_cancel_1",
                                "sys_window_open_1", "sys_window_close_1", "sys_purchase", "sys_pause"}) {
            cues.push_back({cue, 1});
        }
        const char* heroines[] = {"eko", "venn", "oru"};
        // Each heroine's ring (16), small (21) and big (22) purchase voices, in the list's order.
        const std::pair<int, const char*> voices[] = {{16, "_ring"}, {21, "_buy"}, {22, "_bigbuy"}};
        for (const char* heroine : heroines) {
            for (const auto& [kind, suffix] : voices) {
                cues.push_back({std::string(heroine) + suffix, 100});
            }
        }
        sounds = std::make_unique<ScreenSounds>(game, manager.get(), cues);
        voiceHeader.assign(4 + 3 * 23 * 4, 0);
        voiceInfo.assign(4 + 9 * 32, 0);
        for (int h = 0; h < 3; ++h) {
            for (int v = 0; v < 3; ++v) {
                voiceHeader[static_cast<std::size_t>(4 + (h * 23 + voices[v].first) * 4)] = 1;
                const std::string cue = std::string(heroines[h]) + voices[v].second;
                std::memcpy(voiceInfo.data() + 4 + (h * 3 + v) * 32, cue.data(), cue.size());
            }
        }
        sounds->sound.SetVoiceList({voiceHeader.data(), static_cast<std::uint32_t>(voiceHeader.size())},
                                   {voiceInfo.data(), static_cast<std::uint32_t>(voiceInfo.size())}, &game);
    }
    // The shop page set up on the screen, as the status screen sets it up.
    void setUpShop() {
        screen.Init();
        screen.Load(&catalog, kScreen);
        screen.Setup();
        ASSERT_TRUE(screen.IsBuilt());
        page.Setup(
            &game, &catalog, &screen, [](void* self) { ++static_cast<ShopFixture*>(self)->leaves; }, this);
        screen.page = &page;
    }
    // The shop opened and run until its window has come in.
    void openShop() {
        page.Open();
        frames(6);
    }
    void frames(int n) { step(screen, n); }
    // The effects played from now on.
    std::size_t mark() const { return sounds->audio->cuesOn(5).size(); }
    std::vector<std::string> effectsSince(std::size_t from) const {
        const std::vector<std::string> all = sounds->audio->cuesOn(5);
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }
    std::string slot(CScriptUi* element, int slot) const {
        const char* text = element->GetFontInfo().GetSlot(slot).text;
        return text != nullptr ? text : "";
    }
    // The element shows that picture of the pack on its "item_icon" joint.
    bool showsIcon(CScriptUi* element, const char* pack, const char* picture) {
        const Xellib::TextureRecord* shown =
            element->GetTextureSet().getRecord(element->GetJointIndex("item_icon"));
        return shown != nullptr && shown == FindPackImage(&catalog, pack, picture)->getRecord(0);
    }
    std::string help0() const { return common.hicPanel.GetText0(); }
    void open(const char* pattern, int j) {
        char name[32];
        std::snprintf(name, sizeof name, pattern, j);
        game.SetFlag(name, 1);
    }
    void setRing(int j, std::int32_t count) {
        char name[32];
        std::snprintf(name, sizeof name, "RingNum%02d", j);
        game.SetVar(name, count);
    }

    ShopCategoryUI& category() { return page.category; }
    ShopListUI& list() { return page.category.list; }
    ShopBuyUI& buy() { return page.category.list.buy; }

    StoreAchievements store;
    GameTextBlockWriter systemTexts;
    GameTextBlockWriter nameTexts;
    // Category 3 (the heroines' profiles).
    GameTextBlockWriter profileTexts;
    TextPackFolder texts;
    std::vector<ShopPrice> itemPrices;
    std::vector<ShopPrice> ringPrices;
    std::vector<ShopPrice> strayPrices;
    CCommonUiCtrl common;
    CGameInventory inventory{game};
    std::unique_ptr<ScreenSounds> sounds;
    std::vector<std::uint8_t> voiceHeader;
    std::vector<std::uint8_t> voiceInfo;
    ShopTestScreen screen{&game};
    CShopPage page;
    int leaves = 0;
    bool loaded = false;
};

} // namespace TestSupport
