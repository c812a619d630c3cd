#pragma once

#include "Menu/Shop/ShopPage.h"
#include "Ui/Pause/PauseCharaSelect.h"

#include <array>
#include <cstdint>

class CFileCatalog;
class CGameCom;
class CMenuCtrlBase;
class CScriptUi;

// The status scale of the shown heroine: her four statuses (0 HP, 1 weapon power, 2 defence, 3 EXC
// gauge) as values and as gauge fills over their ranges, without and with her rings. Update thread.
class CStatusParams {
public:
    static constexpr std::int32_t kStatuses = 4;

    // Reads the eight ranges, then computes heroine 0; an undeclared range raises
    // "invalid unordered_map<K, T> key".
    void Init(CGameCom* game);
    // An empty range fills nothing rather than dividing by zero.
    void Compute(std::int32_t shown);

    float hpMax = 0.0f;
    float weaponPowerMax = 0.0f;
    float defenseMax = 0.0f;
    float excGaugeMax = 0.0f;
    float hpMin = 0.0f;
    float weaponPowerMin = 0.0f;
    float defenseMin = 0.0f;
    float excGaugeMin = 0.0f;
    std::int32_t heroine = 0;
    std::array<float, kStatuses> boostedRate{};
    std::array<float, kStatuses> baseRate{};
    std::array<std::int32_t, kStatuses> baseValue{};
    std::array<std::int32_t, kStatuses> boostedValue{};

private:
    CGameCom* _game = nullptr;
};

// The pause screen's status sub-screen, lent to the equipment mode too: the status page (the heroine's
// name, level, experience, profile, status gauges with her rings' effect and her three ring slots, where
// a ring is put on or taken off through the common select list) and the shop page, which hosts the shop's
// category selector and table. The heroine is switched with the heroine carousel ("CharacterCursor").
// The owner sets it up once, opens a page, updates it every frame and reads state (-1 closed) and result
// (-2 once the page closed itself). Update thread (the element hooks run in the elements' update).
class CStatusScreen {
public:
    static constexpr std::int32_t kSlots = 3;
    static constexpr std::int32_t kRingKinds = 18;
    static constexpr std::int32_t kMaxOwnedRings = 2;
    // Touch areas of the three ring slots and the wheel area.
    static constexpr std::int32_t kFirstSlotArea = 64;
    static constexpr std::int32_t kLastSlotArea = 66;
    static constexpr std::int32_t kWheelArea = 67;

    enum State : std::int32_t {
        kClosed = -1,
        kRingSlots = 1,
        kListOpening = 2,
        kListOpen = 3,
        kEquipped = 4,
        kShop = 5,
        kLeaving = 9,
        kClosing = 10,
    };

    CStatusScreen() { ringId.fill(-1); }
    CStatusScreen(const CStatusScreen&) = delete;
    CStatusScreen& operator=(const CStatusScreen&) = delete;

    // Loads the shop table, reads the status ranges, sets the shop selector, the hooks, the texts and the
    // carousel up on the owner's elements; a missing element, image or variable raises
    // "invalid unordered_map<K, T> key".
    void Setup(CGameCom* game, CFileCatalog* catalog, CMenuCtrlBase* owner);
    // Only after Setup. The equipment mode opens them with its phone frame already zoomed in.
    void OpenStatus(bool equip);
    void OpenShop(bool equip);
    void Update(float dt);
    // The pause screen closing: the page hides at once.
    void Close();

    std::array<std::array<char, 32>, kSlots> gaugeText{};
    std::array<float, kSlots> baseRate{};
    std::array<float, kSlots> boostedRate{};
    std::array<char, 32> levelText{};
    std::array<char, 2048> profile{};
    std::array<char, 32> heroineName{};
    std::array<std::array<char, 64>, kSlots> ringName{};
    std::array<bool, kSlots> slotSelected{};
    // The current heroine's rings; -1 for an empty slot (and for a ring id no ring has).
    std::array<std::int32_t, kSlots> ringId{};
    // The open ring list: entry 0 takes the ring off (-1), then one entry per ring kind on offer.
    std::array<std::int32_t, kRingKinds + 1> ringChoice{};
    std::array<std::array<char, 64>, kRingKinds + 1> ringChoiceText{};
    std::int32_t ringChoiceCount = 0;
    bool fromEquip = false;
    std::int32_t state = kClosed;
    std::int32_t result = 0;
    CStatusParams params;
    CShopPage shop;
    CPauseCharaSelect charaSelect;
    // The ring slot under the cursor.
    std::int32_t cursor = 0;
    std::int32_t tab = 0;
    std::int32_t scrollTop = 0;

private:
    static void leaveShop(void* self);
    CScriptUi* element(const char* name, std::int32_t index = 0) const;
    void baseHook(CScriptUi& base);
    void gaugeHook(CScriptUi& gauge);
    void ringPanelHook(CScriptUi& panel);
    void hideStatusJoints();
    std::int32_t heroine() const;
    void slotInput();
    void refreshRingNames();
    void refreshStatusTexts();
    void openRingList();
    void equip(std::int32_t ring);
    void showSlotHelp();
    void showListHelp();
    void finishClosing();

    CGameCom* _game = nullptr;
    CFileCatalog* _catalog = nullptr;
    CMenuCtrlBase* _owner = nullptr;
    CScriptUi* _layout = nullptr;
    CScriptUi* _status = nullptr;
    CScriptUi* _base = nullptr;
    CScriptUi* _frame = nullptr;
    CScriptUi* _expGauge = nullptr;
    std::array<CScriptUi*, kSlots> _gauges{};
    std::array<CScriptUi*, kSlots> _smallGauges{};
    std::array<CScriptUi*, kSlots> _ringPanels{};
};
