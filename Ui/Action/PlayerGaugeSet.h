#pragma once

#include <array>
#include <cstdint>

class CActUiBase;
class CFileCatalog;
class CGameCom;
class CPlayerSlot;
namespace Xellib {
class Texture;
}

// One player's status group on the HUD (the current player's or the partner's): frame, HP gauge with
// digits, face gauge, item stocks, EXC gauges with their effects and the bouga gauge. Not an element:
// it drives the controller's widgets from the players' variables. Update thread, but for the HP digits,
// which the HP gauge's sync chooses from the frame's final HP (the hits land after the update).
class CPlayerGaugeSet {
public:
    // The widgets the controller hands over, in its order.
    struct Elements {
        CActUiBase* frame = nullptr;
        CActUiBase* hpGauge = nullptr;
        CActUiBase* faceGauge = nullptr;
        std::array<CActUiBase*, 3> items{};
        CActUiBase* aura = nullptr;
        std::array<CActUiBase*, 3> excEffects{};
        CActUiBase* excBase = nullptr;
        std::array<CActUiBase*, 3> excGauges{};
        CActUiBase* pinchFilter = nullptr;
        CActUiBase* bougaGauge = nullptr;
    };

    // Fills the record; built, not open.
    void Setup(CGameCom* game, CFileCatalog* catalog, const Elements& elements);
    void Open();
    void Refresh();
    void Close();
    // Lets go of the HP gauge, which may outlive the set.
    void Release();

    bool IsBuilt() const { return built != 0; }
    bool IsOpen() const { return open != 0; }
    std::int32_t GetBougaLevel() const { return bougaLevel; }

    CGameCom* game = nullptr;
    CFileCatalog* catalog = nullptr;
    Elements elements;
    std::uint8_t built = 0;
    std::uint8_t main = 0;
    std::uint8_t open = 0;
    std::int32_t characterId = 0;
    std::array<std::uint8_t, 3> excFull{};
    std::int32_t bougaLevel = 0;
    // The HP digits' pictures, red, plain and full, looked up in the update for the sync to choose from.
    std::array<std::array<const Xellib::Texture*, 10>, 3> digitPictures{};
    std::uint8_t digitsShown = 0;

private:
    // The set's player number: the current player for the main set, the other for the partner.
    std::int32_t Player() const;
    const CPlayerSlot& Slot() const;
    bool AllElements() const;
    void UpdateSpecialGauges();
    void UpdateItemStock();
    void UpdateBouga();
    void UpdateIcons();
    void FindDigitPictures();
    // Sync phase.
    void SyncDigits();
};
