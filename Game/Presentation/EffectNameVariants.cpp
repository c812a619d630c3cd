#include "Game/Presentation/EffectNameVariants.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>

namespace EffectNameVariants {
const tsd::string BloodMark("Bld_");
const tsd::string BlackBloodDigit("1");
const tsd::string LandMark("Land_");
const tsd::string WaterSuffix("wtr");
} // namespace EffectNameVariants

namespace {

std::atomic<std::int32_t> g_bloodColor{0};

void replaceTail(std::string& name, const tsd::string& tail) {
    const std::size_t count = tail.size() < name.size() ? tail.size() : name.size();
    name.replace(name.size() - count, count, tail.c_str());
}

} // namespace

void SetBloodColor(std::int32_t option) {
    g_bloodColor.store(option, std::memory_order_relaxed);
}

std::int32_t GetBloodColor() {
    return g_bloodColor.load(std::memory_order_relaxed);
}

std::string ApplyEffectNameVariants(const std::string& name, std::int32_t componentKind) {
    using namespace EffectNameVariants;
    std::string result = name;
    if (GetBloodColor() != 0 && result.find(BloodMark.c_str()) != std::string::npos) {
        replaceTail(result, BlackBloodDigit);
    }
    if (componentKind == 4 && result.find(LandMark.c_str()) != std::string::npos) {
        replaceTail(result, WaterSuffix);
    }
    return result;
}

namespace {
void resetForTesting() {
    SetBloodColor(0);
}
const Xellib::SingletonResetRegistration g_reset(&resetForTesting);
} // namespace
