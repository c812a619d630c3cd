#include "PostEffect/PostEffectSettings.h"

#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/IEvent.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace {

using Setter = void (*)(std::uint32_t, float);
constexpr Setter kSetters[] = {&Yebis::setParameterInt, &Yebis::setParameterFloat};

constexpr std::uint32_t kValueKey = 5;
constexpr std::uint32_t kFirstKitTag = 9;
constexpr std::uint32_t kHalvedKitTag = 59;

float lerp(float a, float b, float t) {
    return (b - a) * t + a;
}

template <std::size_t N>
void lerpArray(std::array<float, N>& out, const std::array<float, N>& a, const std::array<float, N>& b,
               float t) {
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = lerp(a[i], b[i], t);
    }
}

// Reads attribute key as a float into field; a missing attribute leaves it.
void readFloat(const CXmlNode& element, std::uint32_t key, float& field) {
    std::uint32_t raw = 0;
    if (element.FindAttribute(key, raw)) {
        field = std::bit_cast<float>(raw);
    }
}

} // namespace

PostEffectSettings::PostEffectSettings() {
    for (Colour& corner : cornerColours) {
        corner = Colour{1.0f, 1.0f, 1.0f, 0.0f};
    }
}

std::int32_t PostEffectSettings::BlendModeByName(const CHashWrap& name) {
    static const std::unordered_map<std::uint32_t, std::int32_t> table = [] {
        static constexpr const char* kNames[] = {"Normal",    "Add",          "Sub",       "Reverse",
                                                 "HalfAdd",   "None",         "NoneColor", "Add_NoneA",
                                                 "Sub_NoneA", "Normal_NoneA", "Mul"};
        std::unordered_map<std::uint32_t, std::int32_t> built;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kNames)); ++i) {
            built.emplace(CHashWrap(kNames[i]).GetHash(), i);
        }
        return built;
    }();
    const auto found = table.find(name.GetHash());
    return found != table.end() ? found->second : -1;
}

void PostEffectSettings::Load(PostEffectSettings& settings, const CStringHash& name) {
    // Read into a copy so a document that turns out corrupt half-way changes nothing.
    PostEffectSettings loaded = settings;
    CPostEffectReader reader(loaded);
    reader.Parse(CPostEffectReader::Category(), name);
    settings = std::move(loaded);
}

void PostEffectSettings::Load(PostEffectSettings& settings, const DataPack::Head& pack,
                              const CStringHash& name) {
    PostEffectSettings loaded = settings;
    CPostEffectReader reader(loaded);
    reader.Parse(pack, CPostEffectReader::Category(), name);
    settings = std::move(loaded);
}

void PostEffectSettings::Lerp(PostEffectSettings& result, const PostEffectSettings& from,
                              const PostEffectSettings& to, float t) {
    PostEffectSettings out;
    for (std::size_t i = 0; i < out.cornerColours.size(); ++i) {
        lerpArray(out.cornerColours[i], from.cornerColours[i], to.cornerColours[i], t);
    }
    out.blendMode = to.blendMode;
    lerpArray(out.kitParameters, from.kitParameters, to.kitParameters, t);
    lerpArray(out.lightShaftSource, from.lightShaftSource, to.lightShaftSource, t);
    out.kitSwitch = to.kitSwitch;
    out.colorGrading = to.colorGrading;
    lerpArray(out.fogColour, from.fogColour, to.fogColour, t);
    out.fogPower = lerp(from.fogPower, to.fogPower, t);
    out.fogStart = lerp(from.fogStart, to.fogStart, t);
    out.fogRange = lerp(from.fogRange, to.fogRange, t);
    out.smaaSwitch = to.smaaSwitch;
    out.antiAliasingSwitch = to.antiAliasingSwitch;
    out.lightAngleX = lerp(from.lightAngleX, to.lightAngleX, t);
    out.lightAngleY = lerp(from.lightAngleY, to.lightAngleY, t);
    lerpArray(out.castShadowColour, from.castShadowColour, to.castShadowColour, t);
    lerpArray(out.secondColour, from.secondColour, to.secondColour, t);
    out.grayScaleStrength = lerp(from.grayScaleStrength, to.grayScaleStrength, t);
    out.grayScaleSecond = lerp(from.grayScaleSecond, to.grayScaleSecond, t);
    out.shadowFar = lerp(from.shadowFar, to.shadowFar, t);
    out.shadowBias = lerp(from.shadowBias, to.shadowBias, t);
    out.lightFollowsCamera = lerp(from.lightFollowsCamera, to.lightFollowsCamera, t);
    out.shadowWarpSwitch = lerp(from.shadowWarpSwitch, to.shadowWarpSwitch, t);
    out.shadowDepthMargin = lerp(from.shadowDepthMargin, to.shadowDepthMargin, t);
    result = std::move(out);
}

void PostEffectSettings::ApplyKitParameters(const PostEffectSettings& settings, IEvent* ownerHub) {
    for (std::size_t i = 0; i < Yebis::kParameterEntryCount; ++i) {
        const Yebis::ParameterEntry& row = Yebis::parameterEntries[i];
        if (row.type < 0 || static_cast<std::size_t>(row.type) >= std::size(kSetters)) {
            throw std::out_of_range("invalid array<T, N> subscript");
        }
        kSetters[row.type](row.kitName.GetHash(), settings.kitParameters[i]);
    }
    std::string colorGrading = settings.colorGrading;
    if (ownerHub != nullptr) {
        ownerHub->Send(CHashWrap("UpdateColorGrading"), &colorGrading);
    }
}

const CStringHash& CPostEffectReader::Category() {
    static const CStringHash category("PostEffect");
    return category;
}

void CPostEffectReader::OnNode(CXmlNode node) {
    VisitTree(
        node,
        [this](const CXmlNode& element) {
            if (element.IsElement()) {
                ReadElement(element);
            }
            return true;
        },
        [](const CXmlNode&) {});
}

void CPostEffectReader::ReadElement(const CXmlNode& element) {
    PostEffectSettings& s = *_target;
    const std::uint32_t tag = element.GetTag();
    if (tag == 0) {
        std::string text;
        if (element.GetAttributeString(0, text)) {
            const std::int32_t mode = PostEffectSettings::BlendModeByName(CHashWrap(text.c_str()));
            if (mode >= 0) {
                s.blendMode = mode;
            } else {
                DebugPrintf("PostEffect: unknown blend mode \"%s\" skipped\n", text.c_str());
            }
        }
    } else if (tag >= 1 && tag <= 4) {
        for (std::uint32_t key = 1; key <= 4; ++key) {
            readFloat(element, key, s.cornerColours[tag - 1][key - 1]);
        }
    } else if (tag == 5) {
        for (std::uint32_t key = 1; key <= 3; ++key) {
            readFloat(element, key, s.fogColour[key - 1]);
        }
    } else if (tag >= 6 && tag <= 8) {
        float* const fog[] = {&s.fogPower, &s.fogStart, &s.fogRange};
        readFloat(element, kValueKey, *fog[tag - 6]);
    } else if (tag >= kFirstKitTag && tag < kFirstKitTag + Yebis::kParameterEntryCount) {
        float& field = s.kitParameters[tag - kFirstKitTag];
        readFloat(element, kValueKey, field);
        if (tag == kHalvedKitTag && element.GetAttribute(kValueKey).IsPresent()) {
            field *= 0.5f;
        }
    } else if (tag == 130) {
        std::string text;
        if (element.GetAttributeString(6, text)) {
            s.colorGrading = std::move(text);
        }
    } else {
        float* const fields[] = {&s.kitSwitch,
                                 &s.lightShaftSource[0],
                                 &s.lightShaftSource[1],
                                 &s.lightShaftSource[2],
                                 nullptr,
                                 &s.smaaSwitch,
                                 &s.antiAliasingSwitch,
                                 &s.lightAngleX,
                                 &s.lightAngleY,
                                 &s.castShadowColour[0],
                                 &s.castShadowColour[1],
                                 &s.castShadowColour[2],
                                 &s.castShadowColour[3],
                                 &s.secondColour[0],
                                 &s.secondColour[1],
                                 &s.secondColour[2],
                                 &s.secondColour[3],
                                 &s.grayScaleStrength,
                                 &s.grayScaleSecond,
                                 &s.shadowFar,
                                 &s.shadowBias,
                                 &s.lightFollowsCamera,
                                 &s.shadowWarpSwitch,
                                 &s.shadowDepthMargin};
        constexpr std::uint32_t kFirst = 126;
        if (tag >= kFirst && tag - kFirst < std::size(fields) && fields[tag - kFirst] != nullptr) {
            readFloat(element, kValueKey, *fields[tag - kFirst]);
        } else {
            DebugPrintf("PostEffect: element tag %u skipped\n", tag);
        }
    }
}
