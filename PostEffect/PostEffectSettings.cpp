#include "PostEffect/PostEffectSettings.h"

#include "Xellib/Source/System/IEvent.h"

#include <stdexcept>

namespace {

using Setter = void (*)(std::uint32_t, float);
constexpr Setter kSetters[] = {&Yebis::setParameterInt, &Yebis::setParameterFloat};

} // namespace

void PostEffectSettings::applyKitParameters(const PostEffectSettings& settings, IEvent* ownerHub) {
    for (std::size_t i = 0; i < Yebis::kParameterEntryCount; ++i) {
        const Yebis::ParameterEntry& row = Yebis::parameterEntries[i];
        if (row.type < 0 || static_cast<std::size_t>(row.type) >= std::size(kSetters)) {
            throw std::out_of_range("invalid array<T, N> subscript");
        }
        kSetters[row.type](row.kitName.GetHash(), settings.values[i]);
    }
    std::string colorGrading = settings.colorGrading;
    if (ownerHub != nullptr) {
        ownerHub->Send(CHashWrap("UpdateColorGrading"), &colorGrading);
    }
}
