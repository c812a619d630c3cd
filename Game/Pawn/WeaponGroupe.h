#pragma once

#include "Game/Pawn/PawnChild.h"
#include "Game/Presentation/FloatAmount.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <memory>
#include <vector>

// The weapon-group element's record.
struct CWeaponGroupeSetting {
    // The factor on sharpness changes while the character is cool.
    float coolSharpnessScale = 0.8f;
};

// The argument of "AddWeapon".
struct CWeaponSetting {
    CHashWrap name;
    float sharpnessDownOffset = 0.0f;
    float reloadShare = 0.0f;
    std::uint8_t isMain = 0;
    std::uint8_t powerUp = 0;
};

// One weapon of a group; the argument of "UpdateWeaponSharpness", "StartMainWeapon" and
// "StartSubWeapon".
struct WeaponEntry {
    WeaponEntry(const CWeaponSetting& setting, IEvent* pawnHub);

    // 0 sharp, 1 fully degraded.
    float Degradation() const { return 1.0f - sharpness.Rate(); }

    CHashWrap name;
    float sharpnessDownOffset = 0.0f;
    float reloadShare = 0.0f;
    std::uint8_t isMain = 0;
    std::uint8_t powerUp = 0;
    // 0..1, 1 at creation.
    CFloatAmount sharpness;
    IEvent* pawnHub = nullptr;
};

// The part holding a character's weapons: it selects one, wears the acting weapon down with each
// landed hit, restores it by reloading (taking a share of the gain from the others) and reports the
// degradation bands. Without weapons the selection, hits, reloads and the rate query do nothing.
// Threads: Update thread.
class TWeaponGroupe : public TPawnChild {
public:
    TWeaponGroupe(CEvent* pawnHub, const CStringHash& name, const CWeaponGroupeSetting& setting);

    // Idles: the part only answers events.
    std::int32_t first() override { return 3; }

    // An index outside the list throws "invalid vector<T> subscript" and changes nothing.
    void Select(std::int32_t index);
    void Reload(float amount);

    const std::vector<std::unique_ptr<WeaponEntry>>& GetWeapons() const { return _weapons; }
    const WeaponEntry* GetActingWeapon() const { return _acting; }
    const WeaponEntry* GetSelectedWeapon() const { return _selected; }
    std::int32_t GetSelectedIndex() const { return _selectedIndex; }

private:
    void bindEvents();
    void send(const char* name, void* data = nullptr);
    void hit(float sharpnessDown);
    void updateBands(const WeaponEntry& weapon);

    float _coolSharpnessScale;
    std::vector<std::unique_ptr<WeaponEntry>> _weapons;
    WeaponEntry* _acting = nullptr;
    WeaponEntry* _selected = nullptr;
    float _coolFactor = 1.0f;
    float _baseDownRate = 1.0f;
    float _lastMainDegradation = 0.0f;
    float _lastSubDegradation = 0.0f;
    std::int32_t _selectedIndex = 0;
    std::uint8_t _subPowerUp = 0;
};
