#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstdint>

// Least form: the collision shape setting of a pawn script (kind name, size, group and mask bits) with
// the six bit operations; the parts built from it come with the pawn scripts.
class CPawnScriptShape {
public:
    virtual ~CPawnScriptShape() = default;

    virtual void SetGroup(std::uint32_t bits) { group = bits; }
    virtual void AddGroup(std::uint32_t bits) { group |= bits; }
    virtual void ClearGroup(std::uint32_t bits) { group &= ~bits; }
    virtual void SetMask(std::uint32_t bits) { mask = bits; }
    virtual void AddMask(std::uint32_t bits) { mask |= bits; }
    virtual void ClearMask(std::uint32_t bits) { mask &= ~bits; }

    CStringHash kind;
    std::array<float, 4> size{};
    std::uint32_t group = 0;
    std::uint32_t mask = 0;
};
