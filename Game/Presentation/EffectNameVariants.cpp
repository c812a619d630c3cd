#include "Game/Presentation/EffectNameVariants.h"
#include "Common/StartSettingsReader.h"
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

constexpr std::array<float, 4> kRed{1.0f, 0.0f, 0.0f, 1.0f};
std::array<float, 4> g_screenBlood = kRed;
std::array<float, 4> g_decalBlood = kRed;
std::array<float, 4> g_skinBlood = kRed;

std::array<float, 4> readColor(CStartSettingsReader& settings, const char* entry) {
    const CStartSettingsReader::Color color = settings.ReadColor(CHashWrap(entry));
    return {color.r, color.g, color.b, color.a};
}

void replaceTail(std::string& name, const tsd::string& tail) {
    const std::size_t count = tail.size() < name.size() ? tail.size() : name.size();
    name.replace(name.size() - count, count, tail.c_str());
}

} // namespace

void SetBloodColor(std::int32_t option) {
    g_bloodColor.store(option, std::memory_order_relaxed);
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        return;
    }
    const bool black = option == 1;
    const std::array<float, 4> screen = readColor(*settings, black ? "ScreenBloodBlack" : "ScreenBloodRed");
    const std::array<float, 4> decal = readColor(*settings, black ? "DecalBloodBlack" : "DecalBloodRed");
    const std::array<float, 4> skin = readColor(*settings, black ? "SkinBloodBlack" : "SkinBloodRed");
    g_screenBlood = screen;
    g_decalBlood = decal;
    g_skinBlood = skin;
}

const std::array<float, 4>& ScreenBloodColor() {
    return g_screenBlood;
}

const std::array<float, 4>& DecalBloodColor() {
    return g_decalBlood;
}

const std::array<float, 4>& SkinBloodColor() {
    return g_skinBlood;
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
void resetEffectNameVariantsForTesting() {
    g_bloodColor = 0;
    g_screenBlood = kRed;
    g_decalBlood = kRed;
    g_skinBlood = kRed;
}
const Xellib::SingletonResetRegistration g_resetEffectNameVariants(&resetEffectNameVariantsForTesting);
} // namespace
