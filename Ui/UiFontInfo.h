#pragma once

#include "Ui/UiResources.h"

#include <array>
#include <cstdint>

namespace Xellib {
class Camera;
}

// The element's text-style holder: up to 32 text slots.
// Least form: keeps the element's text description, its text variants by name hash and each slot's
// text (bound by pointer) and world flag; the slots' layout, styles and drawing come with the text
// slots. Update thread; Sync and Draw on their phases' threads.
class CUiFontInfoQk7 {
public:
    static constexpr std::int32_t kSlotCount = 32;
    static constexpr std::int32_t kVariantCount = 32;

    // The main description (a json entry of the screen's text pack).
    void SetDescription(UiResource description) { _description = description; }
    bool HasDescription() const { return !_description.empty(); }
    // A per-animation variant under the name hash of its name; more than 32 are not kept.
    void AddVariant(std::uint32_t nameHash, UiResource variant);
    std::int32_t GetVariantCount() const { return _variantCount; }
    bool HasVariant(std::uint32_t nameHash) const;

    // The text a slot shows, bound by pointer: the caller keeps it alive. Clears the slot's follow flag.
    // slot is 0..31.
    void SetText(std::int32_t slot, const char* text) {
        _slots[std::size_t(slot)].text = text;
        _slots[std::size_t(slot)].follows = 0;
    }
    const char* GetText(std::int32_t slot) const { return _slots[std::size_t(slot)].text; }
    void SetWorld(std::int32_t slot, bool world) { _slots[std::size_t(slot)].world = world ? 1 : 0; }
    bool IsWorld(std::int32_t slot) const { return _slots[std::size_t(slot)].world != 0; }

    // The slots for the text set of the current animation (sync phase), and their draw (drawing
    // thread); nothing is laid out or drawn in this form.
    void Sync(std::uint32_t) {}
    void Draw(Xellib::Camera*, std::uint32_t) const {}

private:
    struct Slot {
        const char* text = nullptr;
        std::uint8_t follows = 1;
        std::uint8_t world = 0;
    };
    struct Variant {
        std::uint32_t nameHash = 0;
        UiResource document;
    };

    UiResource _description;
    std::array<Variant, kVariantCount> _variants{};
    std::int32_t _variantCount = 0;
    std::array<Slot, kSlotCount> _slots{};
};
