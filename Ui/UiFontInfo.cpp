#include "Ui/UiFontInfo.h"

void CUiFontInfoQk7::AddVariant(std::uint32_t nameHash, UiResource variant) {
    if (_variantCount < kVariantCount) {
        _variants[std::size_t(_variantCount++)] = Variant{nameHash, variant};
    }
}

bool CUiFontInfoQk7::HasVariant(std::uint32_t nameHash) const {
    for (std::int32_t i = 0; i < _variantCount; ++i) {
        if (_variants[std::size_t(i)].nameHash == nameHash) {
            return true;
        }
    }
    return false;
}
